/*
 * Runs the command-line commands and turns their results into exit statuses. The commands show,
 * toggle and quit need a running copy; copy and add ask one first and turn to the database only
 * when none runs; list and get read the database directly. Problems found on the way are thrown,
 * and runCommand turns them into one line on err and a status.
 */
#include "remote/Commands.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QImageWriter>

#include <charconv>
#include <cstdint>
#include <optional>
#include <ostream>

#include "core/Bmp.h"
#include "core/Error.h"
#include "core/Utf8.h"
#include "remote/Client.h"
#include "store/ClipDatabase.h"
#include "store/ClipQueries.h"
#include "store/DateTimeText.h"
#include "store/Statements.h"

namespace norvessa::remote {

namespace {

constexpr std::int64_t kDefaultListCount = 20;

// A type of its own so that runCommand can tell a wrong use (exit 2) from the failures that exit
// with 1.
struct UsageError : AppError {
    using AppError::AppError;
};

// The whole text has to be the number: "12x", "+5", an empty text and a value beyond 64 bits all
// give nothing. "-3" is read as -3, so a caller that needs a positive number checks that itself.
std::optional<std::int64_t> parseNumber(const std::string& text) {
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// args[0] is the command itself, so one argument makes a size of 2.
std::int64_t clipId(const std::vector<std::string>& args) {
    if (args.size() != 2) throw UsageError("usage: norvessa " + args[0] + " ID");
    const auto id = parseNumber(args[1]);
    if (!id) throw UsageError("'" + args[1] + "' is not a clip ID");
    return *id;
}

void noArguments(const std::vector<std::string>& args) {
    if (args.size() != 1) throw UsageError("usage: norvessa " + args[0] + " (it takes no arguments)");
}

// Hands back the caller's own object, so that opening can stand inside the call of a query.
ClipDatabase& openDatabase(ClipDatabase& db, const std::string& path) {
    db.setFileName(path);
    db.open();
    return db;
}

// Caps instead of wrapping: 3000000000 bytes are stored as 2147483647, where a plain cast would
// give a negative size.
std::int32_t sizeField(std::size_t bytes) {
    return bytes > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<std::int32_t>(bytes);
}

// As a capture stores a clipboard text: the ID after the largest one, unless
// the text is the newest clip's own (the duplicate rule). Two statements; the
// ID column is unique, so an insert that met a clip stored in between fails and
// is tried again after it.
void addDirectly(ClipDatabase& db, const std::string& text, const std::string& creator) {
    // Each round reads the newest clip again, so both the ID and the duplicate rule follow what
    // another writer has just stored. With 41 as the largest ID the insert tries 42; if that was
    // taken meanwhile, the next round sees 42 and tries 43. The fifth failure in a row (attempt 4)
    // is passed on.
    for (int attempt = 0;; ++attempt) {
        const StoredClip newest = selectNewestClip(db);
        if (newest.found && newest.kind == ClipKind::Text && newest.text == text) return;
        // Keeps the + 1 below from overflowing a signed number.
        if (newest.largestId == INT64_MAX)
            throw AppError("No clip ID is left after " + std::to_string(newest.largestId));
        NewClip clip;
        clip.id = newest.found ? newest.largestId + 1 : 1;
        clip.title = firstChars(text, kTitleChars);
        clip.creator = creator;
        clip.timeStamp = dateTimeText(QDateTime::currentDateTime());
        clip.kind = ClipKind::Text;
        clip.size = sizeField(text.size());
        clip.text = text;
        try {
            insertClip(db, clip);
            return;
        } catch (const SqliteError& e) {
            // SQLITE_CONSTRAINT: another writer took this ID first.
            if (e.code() != 19 || attempt >= 4) throw;
        }
    }
}

Outcome tellRunningCopy(CommandEnvironment& env, const Request& request) {
    return send(env.socketPath, request);
}

// The answer of a running copy as the exit status; NotRunning is the caller's.
int replied(CommandEnvironment& env, const Outcome& o) {
    if (o.status == Outcome::Status::Failed) {
        *env.err << "norvessa: " << o.error << '\n';
        return kExitFailure;
    }
    if (!o.reply.ok) {
        *env.err << "norvessa: " << o.reply.message << '\n';
        return kExitFailure;
    }
    return kExitOk;
}

int run(const std::vector<std::string>& args, CommandEnvironment& env) {
    // Relies on runCommand having turned away an empty args.
    const std::string& command = args[0];
    if (command == "show" || command == "toggle" || command == "quit") {
        noArguments(args);
        const Outcome o = tellRunningCopy(env, Request{command, "", ""});
        if (o.status == Outcome::Status::NotRunning) {
            // Without a safe folder for the socket a running copy cannot be
            // told from none: the user is told why instead.
            if (env.socketPath.empty() && !env.noSocketReason.empty())
                *env.err << "norvessa: cannot reach a running Norvessa: no private folder for its socket ("
                         << env.noSocketReason << ")\n";
            else
                *env.err << "norvessa: Norvessa is not running\n";
            return kExitFailure;
        }
        return replied(env, o);
    }
    if (command == "list") {
        if (args.size() > 2) throw UsageError("usage: norvessa list [N]");
        std::int64_t count = kDefaultListCount;
        if (args.size() == 2) {
            const auto n = parseNumber(args[1]);
            // Zero and negative counts are refused here, so the query gets at least 1.
            if (!n || *n < 1) throw UsageError("'" + args[1] + "' is not a number of clips");
            count = *n;
        }
        ClipDatabase db;
        for (const ClipSummary& c : selectNewestClips(openDatabase(db, env.databasePath), count))
            *env.out << listLine(c.id, c.kind, c.title) << '\n';
        return kExitOk;
    }
    if (command == "get") {
        const std::int64_t id = clipId(args);
        ClipDatabase db;
        const StoredClip clip = selectClip(openDatabase(db, env.databasePath), id);
        if (!clip.found) throw AppError("no clip has the ID " + std::to_string(id));
        const std::string bytes = clipOutput(clip);
        // Written by length, since a PNG, and possibly a text, contains zero bytes.
        env.out->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        env.out->flush();
        return kExitOk;
    }
    if (command == "copy") {
        const std::int64_t id = clipId(args);
        // The parsed number is sent, not the typed text, so "007" goes out as "7".
        const Outcome o = tellRunningCopy(env, Request{"copy", std::to_string(id), ""});
        // A failed exchange ends here too, with exit status 1; the database is used only when no
        // copy runs.
        if (o.status != Outcome::Status::NotRunning) return replied(env, o);
        ClipDatabase db;
        const StoredClip clip = selectClip(openDatabase(db, env.databasePath), id);
        if (!clip.found) throw AppError("no clip has the ID " + std::to_string(id));
        // Holding the clipboard can last until another program takes it, so the database is not
        // kept open for that time. The clip has been read by then.
        db.close();
        return env.holdClipboard(clip, *env.err);
    }
    if (command == "add") {
        noArguments(args);
        std::string text = env.readInput();
        // Checked against the limit that parseHeader also applies, so an input too large is
        // refused before anything is sent. Exactly 268435456 bytes still pass.
        if (text.size() > kMaxPayload) throw AppError("the text is larger than 256 MB");
        // Every stored text is valid UTF-8; what is not is replaced as a clipboard
        // text would be.
        if (!isValidUtf8(text)) text = toUtf8(toUtf16(text));
        // The text moves into the request, so from here on it is found in request.payload, which
        // the fallback below stores.
        const Request request{"add", "", std::move(text)};
        const Outcome o = tellRunningCopy(env, request);
        if (o.status != Outcome::Status::NotRunning) return replied(env, o);
        ClipDatabase db;
        addDirectly(openDatabase(db, env.databasePath), request.payload, env.executablePath);
        return kExitOk;
    }
    throw UsageError("unknown command '" + command + "' (try norvessa --help)");
}

}  // namespace

// These words have to match the branches in run: one missing here is not recognised as a command,
// and one without a branch ends in run's "unknown command".
bool isCommand(const std::string& word) {
    for (const char* c : {"show", "toggle", "quit", "list", "get", "copy", "add"})
        if (word == c) return true;
    return false;
}

int runCommand(const std::vector<std::string>& args, CommandEnvironment& env) {
    if (args.empty()) {
        *env.err << "norvessa: no command given\n";
        return kExitUsage;
    }
    try {
        // The handler for UsageError stands before the general one; the other way round, a wrong
        // use would exit with 1.
        return run(args, env);
    } catch (const UsageError& e) {
        *env.err << "norvessa: " << e.what() << '\n';
        return kExitUsage;
    } catch (const std::exception& e) {
        *env.err << "norvessa: " << e.what() << '\n';
        return kExitFailure;
    }
}

std::string listLine(std::int64_t id, ClipKind kind, const std::string& title) {
    // One line of plain characters: the title's line breaks, tabs and every other
    // control character (a zero byte, a terminal's escape) come out as spaces.
    std::string shown = title;
    // Without the cast, where char is signed, the bytes of a multi-byte UTF-8 character would be
    // negative (0xC3 is -61), count as below 0x20 and become spaces.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') c = ' ';
    return std::to_string(id) + '\t' + (kind == ClipKind::Bitmap ? "picture" : "text") + '\t' + shown;
}

// A text goes out byte for byte, with no line break added; a stored bitmap is decoded and encoded
// again as PNG in memory, so a failure throws before get has written anything.
std::string clipOutput(const StoredClip& clip) {
    if (clip.kind != ClipKind::Bitmap) return clip.text;
    const QImage image = bmpToBitmap(clip.bitmap.constData(), static_cast<std::size_t>(clip.bitmap.size()));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "PNG");
    if (!writer.write(image)) throw AppError("the picture cannot be written as PNG");
    return png.toStdString();
}

}  // namespace norvessa::remote
