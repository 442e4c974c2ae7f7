#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QByteArray>

#include "core/ClipKind.h"

namespace norvessa {

class ClipDatabase;

// A clip's title is the first 40 characters of its text (or of a picture's
// "Graphic: " caption); a cut never splits a character.
constexpr std::size_t kTitleChars = 40;

// The write side of a new clip (InsertClip).
struct NewClip {
    std::int64_t id = 0;
    std::string title;
    std::string creator;
    std::string timeStamp;
    ClipKind kind = ClipKind::Text;
    std::int32_t size = 0;
    std::string text;   // the content of a text clip: valid UTF-8, as every text
                        // the clipboard hands over (bound without a check or copy)
    QByteArray bitmap;  // the BMP image of a bitmap clip (bound without a copy)
};

// What SelectClipDetails reads (Size as its decimal text, Modified empty when NULL).
struct ClipDetails {
    std::string text;   // content of a text clip
    QByteArray bitmap;  // content of a bitmap clip
    std::string title;
    std::string size;
    std::string creator;
    std::string timeStamp;
    std::string modified;
};

// One function per catalogue statement that has a single use shape. Each
// prepares, binds, steps and finalizes within the call; errors raise SqliteError.
std::string selectClipContentText(ClipDatabase& db, std::int64_t id);
QByteArray selectClipContentBlob(ClipDatabase& db, std::int64_t id);
// The blob content of the clip with this ID; nothing when no row matches (the
// clip was deleted meanwhile).
std::optional<QByteArray> findClipContentBlob(ClipDatabase& db, std::int64_t id);
// Hands the clip's text content to `use` where SQLite holds it, without a copy
// where the file keeps it as valid UTF-8 (a long text read for its digest
// alone); an empty text when no row matches.
void readClipContentText(ClipDatabase& db, std::int64_t id, const std::function<void(std::string_view)>& use);
// The first `bytes` bytes of a clip's blob content and its whole size, read
// without the rest (the row SelectClipContent reads); nothing when no row
// matches or the content is not a blob.
struct ContentHead {
    QByteArray head;
    std::int64_t size = 0;
};
std::optional<ContentHead> selectClipContentHead(ClipDatabase& db, std::int64_t id, std::size_t bytes);
// A picture clip's whole stored file, read on a connection of its own to the
// database at `path` (any thread may call it) straight into the buffer it
// returns: a screenshot of tens of megabytes is neither copied twice nor read
// one page per system call. Empty when no row matches or the content is not a
// blob; errors raise SqliteError.
QByteArray readClipFile(const std::string& path, std::int64_t id);
// The details of a text clip with only the start of its content: at most
// `bytes` bytes of it in details.text, cut where no character is split, read
// without the rest; contentBytes is the whole content's length. Empty details
// when no row matches.
struct TextClipHead {
    ClipDetails details;
    std::int64_t contentBytes = 0;
};
TextClipHead selectTextClipHead(ClipDatabase& db, std::int64_t id, std::size_t bytes);
// A text clip's whole content as UTF-8, read as readClipFile reads a picture;
// nothing when no row matches. Errors raise SqliteError.
std::optional<QByteArray> readClipText(const std::string& path, std::int64_t id);
// `busyAttempts` as for ClipStatement::step: a caller that waits out a lock in
// its own way asks for a single try.
void insertClip(ClipDatabase& db, const NewClip& clip, int busyAttempts = 8);
// The largest Content a new clip can have: SQLite's length limit, less what the
// other columns of the row take at most.
std::size_t largestClipBytes(ClipDatabase& db);
// The largest ID in the table (0 when it is empty): where new IDs go on after
// another program took the next one.
std::int64_t largestClipId(ClipDatabase& db);
void deleteClip(ClipDatabase& db, std::int64_t id);
void deleteAllClips(ClipDatabase& db);
ClipDetails selectClipDetails(ClipDatabase& db, std::int64_t id, ClipKind kind);
void updateClipTitle(ClipDatabase& db, std::int64_t id, const std::string& title);
void updateClipContent(ClipDatabase& db, std::int64_t id, const std::string& text);
void updateClipModified(ClipDatabase& db, std::int64_t id, const std::string& modified);

}  // namespace norvessa
