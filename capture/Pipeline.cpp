#include "capture/Pipeline.h"

#include <QDateTime>
#include <QImage>
#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "cliplist/ClipList.h"
#include "core/Bmp.h"
#include "core/Error.h"
#include "core/Utf8.h"
#include "platform/Clipboard.h"
#include "platform/System.h"
#include "settings/Settings.h"
#include "store/ClipDatabase.h"
#include "store/DateTimeText.h"
#include "store/Statements.h"

namespace norvessa {

namespace {

using SteadyClock = std::chrono::steady_clock;

std::int32_t sizeField(std::size_t bytes) {
    // The column is 32-bit; a larger clip records the largest value it can hold.
    return bytes > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())
               ? std::numeric_limits<std::int32_t>::max()
               : static_cast<std::int32_t>(bytes);
}

// A waiting capture holds its own copy of the text besides the duplicate
// reference; above this size the copy costs more than a burst can gain, and such
// a text is stored at once, as one-by-one capture always did.
constexpr std::size_t kWaitingTextMaxBytes = 1 << 20;
// A clipboard that never stops changing must not hold clips back for ever: they
// are stored one per turn of the event loop instead, between the reads.
constexpr auto kWaitingMaxAge = std::chrono::seconds(1);
constexpr std::size_t kWaitingMaxBytes = 16 << 20;
// Every waiting capture is completed before the user's next input; this many,
// at a few milliseconds of commit each, keep that wait short.
constexpr std::size_t kWaitingMaxCount = 100;
// Behind an insert that waits for a lock or for room: at most this many clips,
// or this many bytes of them, wait too.
constexpr std::size_t kBlockedMaxBytes = 256 << 20;
// How long a lock is waited out in all (a backup or sync tool reading the file,
// the sqlite3 shell in the middle of a query), and the pauses between the tries.
constexpr auto kLockPatience = std::chrono::seconds(10);
constexpr std::chrono::milliseconds kLockPauses[] = {
    std::chrono::milliseconds(20), std::chrono::milliseconds(50), std::chrono::milliseconds(100),
    std::chrono::milliseconds(200)};
constexpr auto kFullPause = std::chrono::seconds(1);

std::string notStored(const std::exception& e) {
    return std::string(e.what()) + ": the clip was not stored";
}

// The text read from `owner` is the duplicate reference from now on.
void keepText(ClipList& clips, std::uint64_t owner) {
    const KeptContent& before = clips.kept;
    const bool handedOver =
        before.kind == KeptContent::Kind::Text && before.owner == owner && before.handedOver;
    clips.kept = KeptContent{KeptContent::Kind::Text, 0, owner, handedOver};
}

// The text captured last, to go back on the clipboard: a long one is kept as
// its digest alone, and is read from the newest clip when that holds it.
std::optional<std::string> capturedText(CaptureContext& c) {
    const DuplicateReference& reference = c.clips.lastClipText;
    if (const std::string* text = reference.text()) return *text;
    if (c.clips.empty() || c.clips.entries().back().dataFormat != kTextClip) return std::nullopt;
    std::string stored = selectClipContentText(c.database, c.clips.entries().back().id);
    if (!reference.matches(stored)) return std::nullopt;  // edited since
    return stored;
}
enum class PutBack {
    No,       // nothing to put back
    Done,     // the content captured last is back
    TooLate,  // another program has copied since: its change is read next
};

// The clipboard is empty: when the owner of the content captured last went
// away (or had asked that it be kept), that content goes back on the clipboard,
// as a retrieval gives it, unless another program has copied meanwhile.
PutBack putBack(CaptureContext& c) {
    KeptContent& kept = c.clips.kept;
    if (kept.kind == KeptContent::Kind::None || !c.writeOwn) return PutBack::No;
    const std::uint64_t vanished = c.clipboard.vanishedSource();
    if (!kept.handedOver && (vanished == 0 || vanished != kept.owner)) return PutBack::No;
    bool back = false;
    if (kept.kind == KeptContent::Kind::Text) {
        const std::optional<std::string> text = capturedText(c);
        if (!text) return PutBack::No;
        back = c.clipboard.putBackText(*text);
    } else {
        auto statement = c.database.prepare(sql::SelectClipContent);
        statement->bindInt64(1, kept.clipId);
        if (statement->step() != StepResult::Row) return PutBack::No;  // the clip was deleted meanwhile
        const auto* data = static_cast<const char*>(statement->columnBlob(0));
        const auto size = static_cast<std::size_t>(statement->columnBytes(0));
        // A picture that does not load is reported, as its retrieval reports it.
        if (!plainBgrRowsOf(data, size)) (void)bmpToBitmap(data, size);
        back = c.clipboard.putBackBitmapFile(QByteArray(data, statement->columnBytes(0)));
    }
    if (!back) return PutBack::TooLate;
    // The program owns it now: only the user's next copy replaces it, and a
    // program that empties the clipboard on purpose later is obeyed.
    kept.owner = 0;
    kept.handedOver = false;
    return PutBack::Done;
}

}  // namespace

bool acceptHandover(ClipList& clips, std::uint64_t owner) {
    KeptContent& kept = clips.kept;
    if (kept.kind == KeptContent::Kind::None || owner == 0 || kept.owner != owner) return false;
    kept.handedOver = true;
    return true;
}

ClipboardRequest CaptureQueue::request(CaptureContext& c) {
    ClipboardRequest request;
    request.text = c.settings.EnableText;
    request.image = c.settings.EnableImage;
    request.maxBytes = largestClipBytes(c.database);
    return request;
}

void runCapturePipeline(CaptureContext& c) {
    CaptureQueue queue;
    queue.read(c);
    queue.storeAll(c);
}

void CaptureQueue::read(CaptureContext& c) {
    bool answered = false;
    const ClipboardRequest asked = request(c);
    c.clipboard.read(asked, [&](ClipboardContent content) {
        answered = true;
        add(c, std::move(content), asked);
    });
    if (!answered) throw AppError(kCannotOpenClipboard);
}

std::size_t CaptureQueue::bytesOf(const Waiting& w) const {
    return w.text.size() + static_cast<std::size_t>(w.bmp.size());
}

void CaptureQueue::push(Waiting w) {
    bytesWaiting_ += bytesOf(w);
    waiting_.push_back(std::move(w));
}

CaptureQueue::Waiting CaptureQueue::pop() {
    Waiting w = std::move(waiting_.front());
    waiting_.pop_front();
    bytesWaiting_ -= bytesOf(w);
    return w;
}

bool CaptureQueue::add(CaptureContext& c, ClipboardContent content, const ClipboardRequest& asked) {
    ++reads_;
    // An owner that left before its content came left nothing.
    if (content.sourceLeft) return false;
    // A password manager's secret is never kept, not even as the duplicate
    // reference; nor is what the filters leave out (it was not even read).
    if (content.secret || (content.hasText && !(asked.text && c.settings.EnableText))) {
        c.clips.kept = KeptContent{};
        return false;
    }
    if (content.hasBitmap) {
        c.clips.kept = KeptContent{};
        if (!(asked.image && c.settings.EnableImage)) return false;
        c.clips.lastClipText.clear();
    }
    if (!content.error.empty()) {
        // Any owner can announce any size again and again: a modal box for each
        // would lock the user out of the list.
        if (content.refusedUnread && c.tell) {
            c.tell(content.error);
            return false;
        }
        throw AppError(content.error);
    }
    Waiting w;
    w.readAt = SteadyClock::now();
    w.read = reads_;
    if (content.hasText) {
        if (content.text == c.clips.lastClipText) {
            keepText(c.clips, content.source);
            w.duplicate = true;
            if (!c.firstShowPending && c.settings.EnableSound) w.sound = kFailSound;
            push(std::move(w));
            return false;
        }
        w.dataFormat = kTextClip;
        w.text = std::move(content.text);
    } else if (content.hasBitmap) {
        w.dataFormat = kBitmapClip;
        w.bmp = std::move(content.bmp);
        w.title = firstChars("Graphic: " + dateTimeText(c.clock.now()), kTitleChars);
    } else {
        // Neither text nor a picture. What waits is stored first: an emptied
        // clipboard may get the content captured last back.
        storeAll(c);
        switch (putBack(c)) {
            case PutBack::Done:
                return true;
            case PutBack::TooLate:
                return false;  // the newer copy decides what the reference is
            case PutBack::No:
                break;
        }
        c.clips.lastClipText.clear();
        c.clips.kept = KeptContent{};
        return false;
    }
    // Behind a blocked insert the clips wait, up to a bound.
    if (blocked_ && (waiting_.size() >= kWaitingMaxCount || bytesWaiting_ + bytesOf(w) > kBlockedMaxBytes)) {
        if (dropsShown_) return false;
        dropsShown_ = true;
        throw AppError(std::to_string(waiting_.size()) + " clips wait to be stored (" + blockedBy_ +
                       "): clips copied from now on are not kept until they are");
    }
    if (c.settings.EnableSound) w.sound = kOkSound;
    w.owner = content.source;
    w.creator = std::move(content.creator);
    w.timeStamp = dateTimeText(c.clock.now());
    if (w.dataFormat == kBitmapClip) {
        push(std::move(w));
        return false;
    }
    w.title = firstChars(w.text, kTitleChars);
    keepText(c.clips, w.owner);
    if (w.text.size() <= kWaitingTextMaxBytes) {
        c.clips.lastClipText = w.text;
        push(std::move(w));
        return false;
    }
    // A large text is stored now, the ones before it first; held once, it
    // becomes the reference when stored (or once it has to wait).
    storeAll(c);
    w.referenceFollows = true;
    push(std::move(w));
    if (waiting_.size() == 1 && storeNext(c) != Store::Blocked) return false;
    Waiting& held = waiting_.back();
    if (held.referenceFollows) {
        held.referenceFollows = false;
        c.clips.lastClipText = held.text;
    }
    return false;
}

void CaptureQueue::referenceAfterFailure(CaptureContext& c, const Waiting& w) {
    if (w.dataFormat != kTextClip || w.referenceFollows || c.clips.lastClipText != w.text) return;
    for (const Waiting& later : waiting_)
        if (later.dataFormat == kTextClip) return;
    c.clips.lastClipText.clear();
    c.clips.kept = KeptContent{};
    if (c.clips.empty() || c.clips.entries().back().dataFormat != kTextClip) return;
    try {
        c.clips.lastClipText = selectClipContentText(c.database, c.clips.entries().back().id);
    } catch (const std::exception&) {
        // Unreadable now: an empty reference refuses nothing but an empty text.
    }
}

// The capture state and the sound of a clip, once: after its first try to be
// stored, so that neither holds up the row.
void CaptureQueue::announce(CaptureContext& c, Waiting& w) {
    if (w.announced) return;
    w.announced = true;
    if (c.setCaptureState) c.setCaptureState(w.duplicate ? "Duplicate Clip" : "Capturing");
    if (!w.sound.empty()) c.sound.play(w.sound);
}

// The oldest clip is not stored: announced as any other, then taken out.
void CaptureQueue::failFront(CaptureContext& c) {
    announce(c, waiting_.front());
    referenceAfterFailure(c, pop());
}

CaptureQueue::Store CaptureQueue::storeNext(CaptureContext& c) {
    if (waiting_.empty()) return Store::Nothing;
    Waiting& w = waiting_.front();
    const auto now = SteadyClock::now();
    if (w.duplicate) {
        announce(c, w);
        pop();
        return Store::Done;
    }
    // A clip that failed for good leaves the lock it met in place: the next one
    // tries at once, and the time waited counts on.
    if (blocked_ && now < w.nextTry) return Store::Blocked;
    NewClip clip;
    try {
        clip.id = c.clips.nextId();
    } catch (const std::exception&) {
        // Taken out first: the error box shown for it may run the event loop, and
        // whatever completes waiting captures there goes on with the next one.
        failFront(c);
        throw;
    }
    clip.title = w.title;
    clip.creator = w.creator;
    clip.timeStamp = w.timeStamp;
    clip.dataFormat = w.dataFormat;
    clip.size = sizeField(bytesOf(w));
    // The content is bound in place; the entry outlives the insert.
    struct Lend {
        std::string& from;
        std::string& to;
        Lend(std::string& f, std::string& t) : from(f), to(t) { to.swap(from); }
        ~Lend() { to.swap(from); }
    };
    try {
        Lend lend(w.text, clip.text);
        clip.bitmap = w.bmp;
        for (bool again = true;; again = false) {
            try {
                // A lock is waited out here, between the events, not by sleeping.
                insertClip(c.database, clip, 1);
                break;
            } catch (const SqliteError& e) {
                // Another program took the ID (or wrote IDs out of order since the
                // list was read): the clip goes past the largest one.
                if (!again || !isConstraintError(e)) throw;
                const std::int64_t largest = largestClipId(c.database);
                if (largest < clip.id) throw;
                c.clips.lastClipId = largest;
                clip.id = c.clips.nextId();
            }
        }
    } catch (const SqliteError& e) {
        if (isLockedError(e) || isFullError(e)) {
            const bool locked = isLockedError(e);
            // One lock or one full disk, however many clips meet it.
            if (!blocked_ || blockedBy_ != e.what()) {
                blocked_ = true;
                blockedBy_ = e.what();
                blockedShown_ = false;
                blockedSince_ = now;
            }
            const auto refused = now - blockedSince_;
            if (!locked || refused < kLockPatience) {
                // Short pauses first, longer ones the longer the lock stays; and
                // never less than a few times what a try costs (a large clip is
                // copied into its row again at every try).
                std::size_t pause = 0;
                while (pause + 1 < std::size(kLockPauses) && refused >= kLockPauses[pause]) ++pause;
                const auto tryCost = SteadyClock::now() - now;
                w.nextTry = SteadyClock::now() + std::max<SteadyClock::duration>(
                                                     locked ? kLockPauses[pause] : kFullPause, 4 * tryCost);
                announce(c, w);
                // A full disk is told once; the clip waits for room.
                if (!locked && !blockedShown_) {
                    blockedShown_ = true;
                    const AppError waits(blockedBy_ + ": the clip waits to be stored until there is room");
                    if (c.reportError)
                        c.reportError(waits);
                    else
                        throw waits;
                }
                return Store::Blocked;
            }
        }
        const std::string message = notStored(e);
        failFront(c);
        throw AppError(message);
    } catch (const std::exception& e) {
        const std::string message = notStored(e);
        failFront(c);
        throw AppError(message);
    }
    announce(c, w);
    Waiting done = pop();
    blocked_ = false;
    blockedShown_ = false;
    dropsShown_ = false;
    c.clips.append(done.title, done.dataFormat);
    if (done.referenceFollows) c.clips.lastClipText = std::move(done.text);
    // A picture stored is what goes back when its owner leaves, unless the
    // clipboard has moved on since (to anything else that was read).
    if (done.dataFormat == kBitmapClip && done.read == reads_)
        c.clips.kept = KeptContent{KeptContent::Kind::Bitmap, clip.id, done.owner, false};
    return Store::Done;
}

std::int64_t CaptureQueue::addText(CaptureContext& c, std::string text, std::string creator) {
    storeAll(c);
    if (blocked_) throw AppError(blockedBy_ + ": the clip was not stored");
    ++reads_;
    Waiting w;
    w.readAt = SteadyClock::now();
    w.read = reads_;
    if (text == c.clips.lastClipText) {
        w.duplicate = true;
        if (!c.firstShowPending && c.settings.EnableSound) w.sound = kFailSound;
        push(std::move(w));
        storeNext(c);
        return 0;
    }
    if (c.settings.EnableSound) w.sound = kOkSound;
    w.dataFormat = kTextClip;
    w.title = firstChars(text, kTitleChars);
    w.text = std::move(text);
    w.creator = std::move(creator);
    w.timeStamp = dateTimeText(c.clock.now());
    // Not from the clipboard: nothing of it goes back there.
    c.clips.kept = KeptContent{};
    w.referenceFollows = true;
    push(std::move(w));
    if (storeNext(c) == Store::Done) return c.clips.lastClipId;
    // A lock or a full disk: the caller is told, rather than given an ID that
    // is not there yet.
    const std::string message = blockedBy_ + ": the clip was not stored";
    waiting_.clear();
    bytesWaiting_ = 0;
    blocked_ = false;
    throw AppError(message);
}

bool CaptureQueue::overdue(SteadyClock::time_point now) const {
    return !waiting_.empty() && (now - waiting_.front().readAt >= kWaitingMaxAge ||
                                 bytesWaiting_ >= kWaitingMaxBytes || waiting_.size() >= kWaitingMaxCount);
}

SteadyClock::time_point CaptureQueue::retryAt() const {
    return waiting_.empty() ? SteadyClock::now() : waiting_.front().nextTry;
}

void CaptureQueue::storeAll(CaptureContext& c) {
    std::exception_ptr first;
    for (;;) {
        try {
            const Store result = storeNext(c);
            if (result != Store::Done) break;
        } catch (const std::exception& e) {
            if (c.reportError)
                c.reportError(e);
            else if (!first)
                first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

}  // namespace norvessa
