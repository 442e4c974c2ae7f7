#include "capture/Pipeline.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <limits>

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

constexpr std::size_t kTitleChars = 40;

std::int32_t sizeField(std::size_t bytes) {
    // The column is 32-bit; a larger clip records the largest value it can hold.
    return bytes > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())
               ? std::numeric_limits<std::int32_t>::max()
               : static_cast<std::int32_t>(bytes);
}

// A waiting capture holds its own copy of the text besides the duplicate
// reference; above this size the copy costs more than a burst can gain, and such
// a text is completed at once, as one-by-one capture always did.
constexpr std::size_t kWaitingTextMaxBytes = 1 << 20;
// A clipboard that never stops changing must not hold clips back for ever: they
// are stored one per turn of the event loop instead, between the reads.
constexpr auto kWaitingMaxAge = std::chrono::seconds(1);
constexpr std::size_t kWaitingMaxBytes = 16 << 20;
// Every waiting capture is completed before the user's next input; this many,
// at a few milliseconds of commit each, keep that wait short.
constexpr std::size_t kWaitingMaxCount = 100;

// Everything of a text capture after the read, at once.
void captureTextNow(CaptureContext& c, std::string text, std::string creator) {
    if (c.setCaptureState) c.setCaptureState("Capturing");
    if (c.settings.EnableSound) c.sound.play(kOkSound);
    NewClip clip;
    clip.title = firstChars(text, kTitleChars);
    clip.id = c.clips.append(clip.title, kTextClip);
    clip.size = sizeField(text.size());
    // From here the text is the duplicate reference, whatever fails later. One
    // copy of a large text is enough: the clip holds it for the insert and the
    // reference takes it back afterwards.
    clip.text = std::move(text);
    struct KeepReference {
        ClipList& clips;
        std::string& text;
        ~KeepReference() { clips.lastClipText = std::move(text); }
    } keep{c.clips, clip.text};
    clip.creator = std::move(creator);
    clip.timeStamp = dateTimeText(c.clock.now());
    clip.dataFormat = kTextClip;
    insertClip(c.database, clip);
    if (c.repaint) c.repaint();
}

// `bmp` (or `readError`), `creator` and `owner` are what the clipboard gave at
// the read.
void captureBitmap(CaptureContext& c, const QByteArray& bmp, const std::exception_ptr& readError,
                   std::string creator, std::uint64_t owner) {
    c.clips.lastClipText.clear();
    if (c.setCaptureState) c.setCaptureState("Capturing");
    if (c.settings.EnableSound) c.sound.play(kOkSound);
    NewClip clip;
    clip.title = firstChars("Graphic: " + dateTimeText(c.clock.now()), kTitleChars);
    clip.id = c.clips.append(clip.title, kBitmapClip);
    if (readError) std::rethrow_exception(readError);
    if (bmp.isEmpty()) throw AppError("Cannot open clipboard");
    clip.bitmap = bmp;
    clip.creator = std::move(creator);
    clip.timeStamp = dateTimeText(c.clock.now());
    clip.dataFormat = kBitmapClip;
    clip.size = sizeField(static_cast<std::size_t>(clip.bitmap.size()));
    insertClip(c.database, clip);
    c.clips.kept = KeptContent{KeptContent::Kind::Bitmap, clip.id, owner, false};
    if (c.repaint) c.repaint();
}

// The text read from `owner` is the duplicate reference from now on.
void keepText(ClipList& clips, std::uint64_t owner) {
    const KeptContent& before = clips.kept;
    const bool handedOver =
        before.kind == KeptContent::Kind::Text && before.owner == owner && before.handedOver;
    clips.kept = KeptContent{KeptContent::Kind::Text, 0, owner, handedOver};
}

// The clipboard is empty: when the owner of the content captured last went
// away (or had asked that it be kept), that content goes back on the clipboard
// as a retrieval would write it. True when it did.
bool putBack(CaptureContext& c) {
    KeptContent& kept = c.clips.kept;
    if (kept.kind == KeptContent::Kind::None || !c.writeOwn) return false;
    const std::uint64_t vanished = c.clipboard.vanishedOwner();
    if (!kept.handedOver && (vanished == 0 || vanished != kept.owner)) return false;
    if (kept.kind == KeptContent::Kind::Text) {
        c.writeOwn([&] { c.clipboard.setText(c.clips.lastClipText); });
    } else {
        auto statement = c.database.prepare(sql::SelectClipContent);
        statement->bindInt64(1, kept.clipId);
        if (statement->step() != StepResult::Row) return false;  // the clip was deleted meanwhile
        const auto* data = static_cast<const char*>(statement->columnBlob(0));
        const QImage image = bmpToBitmap(data, static_cast<std::size_t>(statement->columnBytes(0)));
        c.writeOwn([&] { c.clipboard.setBitmap(image); });
    }
    // The program owns it now: only the user's next copy replaces it, and a
    // program that empties the clipboard on purpose later is obeyed.
    kept.owner = 0;
    kept.handedOver = false;
    return true;
}

}  // namespace

bool acceptHandover(ClipList& clips, std::uint64_t owner) {
    KeptContent& kept = clips.kept;
    if (kept.kind == KeptContent::Kind::None || owner == 0 || kept.owner != owner) return false;
    kept.handedOver = true;
    return true;
}

void runCapturePipeline(CaptureContext& c) {
    CaptureQueue queue;
    queue.read(c);
    queue.storeAll(c);
}

void CaptureQueue::read(CaptureContext& c) {
    // A password manager's secret is never kept, not even as the duplicate reference.
    if (c.clipboard.isSecret()) {
        c.clips.kept = KeptContent{};
        return;
    }
    if (c.clipboard.hasText()) {
        if (!c.settings.EnableText) {
            c.clips.kept = KeptContent{};
            return;
        }
        const std::uint64_t owner = c.clipboard.owner();
        std::string text = c.clipboard.getText();
        Waiting w;
        w.readAt = std::chrono::steady_clock::now();
        if (text == c.clips.lastClipText) {
            keepText(c.clips, owner);
            w.duplicate = true;
            if (!c.firstShowPending && c.settings.EnableSound) w.sound = kFailSound;
            waiting_.push_back(std::move(w));
            return;
        }
        // The list refuses an ID past the largest one, and then the text must not
        // become the reference: only the list itself can tell, when it gets there.
        const auto idsLeft =
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() - c.clips.lastClipId);
        std::string creator = c.clipboard.ownerPath();
        keepText(c.clips, owner);
        if (text.size() > kWaitingTextMaxBytes || idsLeft <= textsWaiting_) {
            storeAll(c);
            captureTextNow(c, std::move(text), std::move(creator));
            return;
        }
        if (c.settings.EnableSound) w.sound = kOkSound;
        w.creator = std::move(creator);
        w.timeStamp = dateTimeText(c.clock.now());
        w.text = text;
        c.clips.lastClipText = std::move(text);
        ++textsWaiting_;
        bytesWaiting_ += w.text.size();
        waiting_.push_back(std::move(w));
        return;
    }
    // Read before the waiting captures are completed: a new owner may come
    // while they are.
    if (c.clipboard.hasBitmap()) {
        c.clips.kept = KeptContent{};
        if (!c.settings.EnableImage) return;
        const std::uint64_t owner = c.clipboard.owner();
        QByteArray bmp;
        std::string creator;
        std::exception_ptr readError;
        try {
            bmp = c.clipboard.getBitmapAsBmp();
            if (!bmp.isEmpty()) creator = c.clipboard.ownerPath();
        } catch (const std::exception&) {
            readError = std::current_exception();
        }
        storeAll(c);
        captureBitmap(c, bmp, readError, std::move(creator), owner);
    } else {
        storeAll(c);
        if (putBack(c)) return;
        c.clips.lastClipText.clear();
        c.clips.kept = KeptContent{};
    }
}

bool CaptureQueue::storeNext(CaptureContext& c) {
    if (waiting_.empty()) return false;
    // Taken out first: an error box shown for it may run the event loop, and
    // whatever completes waiting captures there goes on with the next one.
    Waiting w = std::move(waiting_.front());
    waiting_.pop_front();
    if (!w.duplicate) {
        --textsWaiting_;
        bytesWaiting_ -= w.text.size();
    }
    if (w.duplicate) {
        if (c.setCaptureState) c.setCaptureState("Duplicate Clip");
        if (!w.sound.empty()) c.sound.play(w.sound);
        return true;
    }
    if (c.setCaptureState) c.setCaptureState("Capturing");
    if (!w.sound.empty()) c.sound.play(w.sound);
    NewClip clip;
    clip.title = firstChars(w.text, kTitleChars);
    clip.id = c.clips.append(clip.title, kTextClip);
    clip.size = sizeField(w.text.size());
    clip.text = std::move(w.text);
    clip.creator = std::move(w.creator);
    clip.timeStamp = std::move(w.timeStamp);
    clip.dataFormat = kTextClip;
    insertClip(c.database, clip);
    if (c.repaint) c.repaint();
    return true;
}

std::int64_t CaptureQueue::addText(CaptureContext& c, std::string text, std::string creator) {
    storeAll(c);
    if (text == c.clips.lastClipText) {
        if (c.setCaptureState) c.setCaptureState("Duplicate Clip");
        if (!c.firstShowPending && c.settings.EnableSound) c.sound.play(kFailSound);
        return 0;
    }
    captureTextNow(c, std::move(text), std::move(creator));
    return c.clips.lastClipId;
}

bool CaptureQueue::overdue(std::chrono::steady_clock::time_point now) const {
    return !waiting_.empty() && (now - waiting_.front().readAt >= kWaitingMaxAge ||
                                 bytesWaiting_ >= kWaitingMaxBytes || waiting_.size() >= kWaitingMaxCount);
}

void CaptureQueue::storeAll(CaptureContext& c) {
    std::exception_ptr first;
    for (;;) {
        try {
            if (!storeNext(c)) break;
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
