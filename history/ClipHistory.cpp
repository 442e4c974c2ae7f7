#include "history/ClipHistory.h"

#include <QImage>
#include <algorithm>
#include <limits>
#include <utility>

#include "core/Bmp.h"
#include "core/Error.h"
#include "platform/Clipboard.h"
#include "store/ClipDatabase.h"
#include "store/Statements.h"

namespace norvessa {

namespace {

std::int32_t sizeField(std::size_t bytes) {
    // The column is 32-bit; a larger clip records the largest value it can hold.
    return bytes > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())
               ? std::numeric_limits<std::int32_t>::max()
               : static_cast<std::int32_t>(bytes);
}

}  // namespace

ClipHistory::ClipHistory(ClipDatabase& store, Clipboard& clipboard, OwnWrite writeOwn, QObject* parent)
    : QObject(parent), store_(store), clipboard_(clipboard), writeOwn_(std::move(writeOwn)) {}

// --- the list and the store ------------------------------------------------------

bool ClipHistory::takesClips() const {
    return open_ && !store_.readOnly();
}

void ClipHistory::loaded() {
    kept_ = Kept{};
    if (clips_.empty()) return;
    // The next ID goes past every ID in the table: in a file written by another
    // program (or edited by hand) the newest row need not hold the largest one,
    // and its ID + 1 may already be taken.
    std::int64_t largest = clips_.entries().back().id;
    for (const ClipListEntry& entry : clips_.entries()) largest = std::max(largest, entry.id);
    lastClipId_ = largest;
    // The content is read in any case, as the catalogue statement is run for the
    // newest row; only a text clip becomes the duplicate reference.
    const ClipListEntry& newest = clips_.entries().back();
    // A long text is read where SQLite holds it, for its digest alone.
    readClipContentText(store_, newest.id, [&](std::string_view text) {
        if (newest.kind == ClipKind::Text) reference_ = text;
    });
}

void ClipHistory::reload() {
    clips_.loadFromDatabase(store_);
}

// --- what a new clip goes through ------------------------------------------------

std::int64_t ClipHistory::nextId() const {
    if (lastClipId_ == std::numeric_limits<std::int64_t>::max())
        throw AppError("No clip ID is left after " + std::to_string(lastClipId_));
    return lastClipId_ + 1;
}

void ClipHistory::keepTextOf(std::uint64_t owner) {
    const bool handedOver = kept_.kind == Kept::Kind::Text && kept_.owner == owner && kept_.handedOver;
    kept_ = Kept{Kept::Kind::Text, 0, owner, handedOver};
}

bool ClipHistory::acceptHandover(std::uint64_t owner) {
    if (kept_.kind == Kept::Kind::None || owner == 0 || kept_.owner != owner) return false;
    kept_.handedOver = true;
    return true;
}

bool ClipHistory::capturedText(std::string& text) {
    if (const std::string* held = reference_.text()) {
        text = *held;
        return true;
    }
    if (clips_.empty() || clips_.entries().back().kind != ClipKind::Text) return false;
    text = selectClipContentText(store_, clips_.entries().back().id);
    return reference_.matches(text);  // not when edited since
}

ClipHistory::PutBack ClipHistory::putBack() {
    if (kept_.kind == Kept::Kind::None) return PutBack::No;
    const std::uint64_t vanished = clipboard_.vanishedSource();
    if (!kept_.handedOver && (vanished == 0 || vanished != kept_.owner)) return PutBack::No;
    bool back = false;
    if (kept_.kind == Kept::Kind::Text) {
        std::string text;
        if (!capturedText(text)) return PutBack::No;
        back = clipboard_.putBackText(text);
    } else {
        std::optional<QByteArray> bmp = findClipContentBlob(store_, kept_.clipId);
        if (!bmp) return PutBack::No;  // the clip was deleted meanwhile
        const auto size = static_cast<std::size_t>(bmp->size());
        if (!plainBgrRowsOf(bmp->constData(), size)) (void)bmpToBitmap(bmp->constData(), size);
        back = clipboard_.putBackBitmapFile(std::move(*bmp));
    }
    if (!back) return PutBack::TooLate;
    // The program owns it now: only the user's next copy replaces it, and a
    // program that empties the clipboard on purpose later is obeyed.
    kept_.owner = 0;
    kept_.handedOver = false;
    return PutBack::Done;
}

void ClipHistory::textNotStored(std::string_view text) {
    if (reference_ != text) return;
    reference_.clear();
    kept_ = Kept{};
    referenceFromNewest();
}

void ClipHistory::referenceFromNewest() {
    if (clips_.empty() || clips_.entries().back().kind != ClipKind::Text) return;
    try {
        reference_ = selectClipContentText(store_, clips_.entries().back().id);
    } catch (const std::exception&) {
        // Unreadable now: an empty reference refuses nothing but an empty text.
    }
}

std::int64_t ClipHistory::insertAndList(NewClip& clip, int busyAttempts) {
    clip.id = nextId();
    for (bool again = true;; again = false) {
        try {
            insertClip(store_, clip, busyAttempts);
            break;
        } catch (const SqliteError& e) {
            // Another program took the ID (or wrote IDs out of order since the
            // list was read): the clip goes past the largest one.
            if (!again || !isConstraintError(e)) throw;
            const std::int64_t largest = largestClipId(store_);
            if (largest < clip.id) throw;
            lastClipId_ = largest;
            clip.id = nextId();
        }
    }
    lastClipId_ = clip.id;
    clips_.append(clip.id, clip.title, clip.kind);
    return clip.id;
}

std::int64_t ClipHistory::capture(CapturedClip& captured) {
    NewClip clip;
    clip.title = captured.title;
    clip.creator = captured.creator;
    clip.timeStamp = captured.timeStamp;
    clip.kind = captured.kind;
    clip.size = sizeField(captured.text.size() + static_cast<std::size_t>(captured.bmp.size()));
    clip.bitmap = captured.bmp;
    // The text is bound in place, and stays the captured clip's: a clip that
    // waits for a lock is tried again with it.
    struct Lend {
        std::string& from;
        std::string& to;
        Lend(std::string& f, std::string& t) : from(f), to(t) { to.swap(from); }
        ~Lend() { to.swap(from); }
    };
    std::int64_t id = 0;
    {
        Lend lend(captured.text, clip.text);
        // A lock is waited out by the caller, between the events, not by sleeping.
        id = insertAndList(clip, 1);
    }
    if (captured.becomesReference) reference_ = captured.text;
    // A picture stored is what goes back when its owner leaves, unless the
    // clipboard has moved on since (to anything else that was read).
    if (captured.kind == ClipKind::Bitmap && captured.stillOnClipboard)
        kept_ = Kept{Kept::Kind::Bitmap, id, captured.owner, false};
    return id;
}

std::int64_t ClipHistory::addEmpty(std::string timeStamp) {
    NewClip clip;
    clip.title = "Empty Clip";
    clip.creator = "Created by Norvessa";
    clip.timeStamp = std::move(timeStamp);
    clip.kind = ClipKind::Text;
    clip.size = 0;
    const std::int64_t id = insertAndList(clip, ClipStatement::kBusyAttempts);
    reference_.clear();
    kept_ = Kept{};
    writeOwn_([this] { clipboard_.setText(std::string()); });
    return id;
}

// --- the clips --------------------------------------------------------------------

void ClipHistory::retrieve(const ClipListEntry& entry) {
    retrieveClip(store_, clipboard_, entry, writeOwn_);
}

void ClipHistory::retrieve(std::int64_t id) {
    for (const ClipListEntry& entry : clips_.entries()) {
        if (entry.id != id) continue;
        retrieveClip(store_, clipboard_, entry, writeOwn_);
        return;
    }
    throw AppError("no clip has the ID " + std::to_string(id));
}

void ClipHistory::retrieveText(std::int64_t id) {
    norvessa::retrieveText(store_, clipboard_, id, writeOwn_);
}

void ClipHistory::forgetKeptContentOf(std::int64_t id) {
    // A kept text is the duplicate reference, which is the newest clip's text.
    const bool keptText = kept_.kind == Kept::Kind::Text && !clips_.empty() &&
                          clips_.entries().back().id == id && clips_.entries().back().kind == ClipKind::Text;
    const bool keptPicture = kept_.kind == Kept::Kind::Bitmap && kept_.clipId == id;
    if (keptText || keptPicture) kept_ = Kept{};
}

void ClipHistory::remove(std::int64_t id) {
    deleteClip(store_, id);
    forgetKeptContentOf(id);
    clips_.removeIds({id});
}

void ClipHistory::removeFound(const std::vector<std::int64_t>& ids) {
    for (const std::int64_t id : ids) {
        forgetKeptContentOf(id);
        deleteClip(store_, id);
    }
    clips_.loadFromDatabase(store_);
}

void ClipHistory::removeAll() {
    // The table first: were the list emptied before a failing delete, IDs would
    // restart at 1 while the old rows keep theirs, and every later insert would
    // collide with them.
    deleteAllClips(store_);
    clips_.clear();
    lastClipId_ = 0;
    reference_.clear();
    kept_ = Kept{};
}

}  // namespace norvessa
