#include "capture/Pipeline.h"

#include <QDateTime>
#include <algorithm>
#include <utility>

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

}  // namespace

ClipboardRequest CaptureQueue::request() const {
    ClipboardRequest request;
    request.text = s_.settings.EnableText;
    request.image = s_.settings.EnableImage;
    request.maxBytes = largestClipBytes(s_.history.store());
    return request;
}

void runCapturePipeline(const CaptureServices& services, Clipboard& clipboard) {
    CaptureQueue queue(services);
    queue.read(clipboard);
    queue.storeAll();
}

void CaptureQueue::read(Clipboard& clipboard) {
    bool answered = false;
    const ClipboardRequest asked = request();
    clipboard.read(asked, [&](ClipboardContent content) {
        answered = true;
        add(std::move(content), asked);
    });
    if (!answered) throw AppError(kCannotOpenClipboard);
}

std::size_t CaptureQueue::bytesOf(const Waiting& w) const {
    return w.clip.text.size() + static_cast<std::size_t>(w.clip.bmp.size());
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

bool CaptureQueue::add(ClipboardContent content, const ClipboardRequest& asked, bool readBeforeShow) {
    ClipHistory& history = s_.history;
    ++reads_;
    // An owner that left before its content came left nothing.
    if (content.sourceLeft) return false;
    // A password manager's secret is never kept, not even as the duplicate
    // reference; nor is what the filters leave out (it was not even read).
    if (content.secret || (content.hasText && !(asked.text && s_.settings.EnableText))) {
        history.dropKept();
        return false;
    }
    if (content.hasBitmap) {
        history.dropKept();
        if (!(asked.image && s_.settings.EnableImage)) return false;
        history.clearReference();
    }
    if (!content.error.empty()) {
        // Any owner can announce any size again and again: a modal box for each
        // would lock the user out of the list.
        if (content.refusedUnread && s_.errors) {
            s_.errors->tell(content.error);
            return false;
        }
        throw AppError(content.error);
    }
    Waiting w;
    w.readAt = SteadyClock::now();
    w.read = reads_;
    w.readBeforeShow = readBeforeShow;
    const bool quiet = readBeforeShow || firstShowPending();
    CapturedClip& clip = w.clip;
    if (content.hasText) {
        if (history.isDuplicate(content.text)) {
            history.keepTextOf(content.source);
            w.duplicate = true;
            if (!quiet && s_.settings.EnableSound) w.sound = kFailSound;
            push(std::move(w));
            return false;
        }
        clip.kind = ClipKind::Text;
        clip.text = std::move(content.text);
    } else if (content.hasBitmap) {
        clip.kind = ClipKind::Bitmap;
        clip.bmp = std::move(content.bmp);
        clip.title = firstChars("Graphic: " + dateTimeText(s_.clock.now()), kTitleChars);
    } else {
        // Neither text nor a picture. What waits is stored first: an emptied
        // clipboard may get the content captured last back.
        storeAll();
        switch (history.putBack()) {
            case ClipHistory::PutBack::Done:
                return true;
            case ClipHistory::PutBack::TooLate:
                return false;  // the newer copy decides what the reference is
            case ClipHistory::PutBack::No:
                break;
        }
        history.clearReference();
        history.dropKept();
        return false;
    }
    // Behind a blocked insert the clips wait, up to a bound.
    if (blocked_ && (waiting_.size() >= kWaitingMaxCount || bytesWaiting_ + bytesOf(w) > kBlockedMaxBytes)) {
        if (dropsShown_) return false;
        dropsShown_ = true;
        throw AppError(std::to_string(waiting_.size()) + " clips wait to be stored (" + blockedBy_ +
                       "): clips copied from now on are not kept until they are");
    }
    if (s_.settings.EnableSound) w.sound = kOkSound;
    clip.owner = content.source;
    clip.creator = std::move(content.creator);
    clip.timeStamp = dateTimeText(s_.clock.now());
    if (clip.kind == ClipKind::Bitmap) {
        push(std::move(w));
        return false;
    }
    clip.title = firstChars(clip.text, kTitleChars);
    history.keepTextOf(clip.owner);
    if (clip.text.size() <= kWaitingTextMaxBytes) {
        history.setReference(clip.text);
        push(std::move(w));
        return false;
    }
    // A large text is stored now, the ones before it first; held once, it
    // becomes the reference when stored (or once it has to wait).
    storeAll();
    clip.becomesReference = true;
    push(std::move(w));
    if (waiting_.size() == 1 && storeNext() != Store::Blocked) return false;
    CapturedClip& held = waiting_.back().clip;
    if (held.becomesReference) {
        held.becomesReference = false;
        history.setReference(held.text);
    }
    return false;
}

void CaptureQueue::referenceAfterFailure(const Waiting& w) {
    if (w.clip.kind != ClipKind::Text || w.clip.becomesReference) return;
    for (const Waiting& later : waiting_)
        if (later.clip.kind == ClipKind::Text) return;
    s_.history.textNotStored(w.clip.text);
}

// The capture state and the sound of a clip, once: after its first try to be
// stored, so that neither holds up the row.
void CaptureQueue::announce(Waiting& w) {
    if (w.announced) return;
    w.announced = true;
    // A duplicate read before the first show leaves the state that show wrote.
    const bool showsState = !(w.duplicate && w.readBeforeShow && !firstShowPending());
    if (s_.showState && showsState)
        s_.showState(w.duplicate ? CaptureState::Duplicate : CaptureState::Capturing);
    if (!w.sound.empty()) s_.sound.play(w.sound);
}

// The oldest clip is not stored: announced as any other, then taken out.
void CaptureQueue::failFront() {
    announce(waiting_.front());
    referenceAfterFailure(pop());
}

CaptureQueue::Store CaptureQueue::storeNext() {
    if (waiting_.empty()) return Store::Nothing;
    Waiting& w = waiting_.front();
    const auto now = SteadyClock::now();
    if (w.duplicate) {
        announce(w);
        pop();
        return Store::Done;
    }
    // A clip that failed for good leaves the lock it met in place: the next one
    // tries at once, and the time waited counts on.
    if (blocked_ && now < w.nextTry) return Store::Blocked;
    try {
        (void)s_.history.nextId();
    } catch (const std::exception&) {
        // Taken out first: the error box shown for it may run the event loop, and
        // whatever completes waiting captures there goes on with the next one.
        failFront();
        throw;
    }
    // A picture stored is what goes back when its owner leaves, unless the
    // clipboard has moved on since (to anything else that was read).
    w.clip.stillOnClipboard = w.read == reads_;
    try {
        s_.history.capture(w.clip);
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
                announce(w);
                // A full disk is told once; the clip waits for room.
                if (!locked && !blockedShown_) {
                    blockedShown_ = true;
                    const AppError waits(blockedBy_ + ": the clip waits to be stored until there is room");
                    if (s_.errors)
                        s_.errors->show(waits.what());
                    else
                        throw waits;
                }
                return Store::Blocked;
            }
        }
        const std::string message = notStored(e);
        failFront();
        throw AppError(message);
    } catch (const std::exception& e) {
        const std::string message = notStored(e);
        failFront();
        throw AppError(message);
    }
    announce(w);
    pop();
    blocked_ = false;
    blockedShown_ = false;
    dropsShown_ = false;
    return Store::Done;
}

std::int64_t CaptureQueue::addText(std::string text, std::string creator) {
    storeAll();
    if (blocked_) throw AppError(blockedBy_ + ": the clip was not stored");
    ++reads_;
    Waiting w;
    w.readAt = SteadyClock::now();
    w.read = reads_;
    if (s_.history.isDuplicate(text)) {
        w.duplicate = true;
        if (!firstShowPending() && s_.settings.EnableSound) w.sound = kFailSound;
        push(std::move(w));
        storeNext();
        return 0;
    }
    if (s_.settings.EnableSound) w.sound = kOkSound;
    // The command line's add goes through the capture's store, so that it keeps
    // its place behind what waits and meets a lock or a full disk as a capture does.
    CapturedClip& clip = w.clip;
    clip.kind = ClipKind::Text;
    clip.title = firstChars(text, kTitleChars);
    clip.text = std::move(text);
    clip.creator = std::move(creator);
    clip.timeStamp = dateTimeText(s_.clock.now());
    // Not from the clipboard: nothing of it goes back there.
    s_.history.dropKept();
    clip.becomesReference = true;
    push(std::move(w));
    if (storeNext() == Store::Done) return s_.history.lastClipId();
    // A lock or a full disk: the caller is told, rather than given an ID that
    // is not there yet.
    const std::string message = blockedBy_ + ": the clip was not stored";
    clear();
    throw AppError(message);
}

bool CaptureQueue::overdue(SteadyClock::time_point now) const {
    return !waiting_.empty() && (now - waiting_.front().readAt >= kWaitingMaxAge ||
                                 bytesWaiting_ >= kWaitingMaxBytes || waiting_.size() >= kWaitingMaxCount);
}

SteadyClock::time_point CaptureQueue::retryAt() const {
    return waiting_.empty() ? SteadyClock::now() : waiting_.front().nextTry;
}

void CaptureQueue::clear() {
    waiting_.clear();
    bytesWaiting_ = 0;
    blocked_ = false;
    blockedBy_.clear();
    blockedShown_ = false;
    dropsShown_ = false;
}

void CaptureQueue::storeAll() {
    std::exception_ptr first;
    for (;;) {
        try {
            const Store result = storeNext();
            if (result != Store::Done) break;
        } catch (const std::exception& e) {
            if (s_.errors)
                s_.errors->show(e.what());
            else if (!first)
                first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

}  // namespace norvessa
