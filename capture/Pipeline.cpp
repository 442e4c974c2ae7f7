#include "capture/Pipeline.h"

#include <QByteArray>
#include <QDateTime>
#include <limits>

#include "cliplist/ClipList.h"
#include "platform/Clipboard.h"
#include "platform/Error.h"
#include "platform/System.h"
#include "settings/Settings.h"
#include "store/DateTimeText.h"
#include "store/Statements.h"
#include "store/Text.h"

namespace norvessa {

namespace {

constexpr std::size_t kTitleChars = 40;

std::int32_t sizeField(std::size_t bytes) {
    // The column is 32-bit; a larger clip records the largest value it can hold.
    return bytes > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())
               ? std::numeric_limits<std::int32_t>::max()
               : static_cast<std::int32_t>(bytes);
}

void captureText(CaptureContext& c) {
    if (!c.settings.EnableText) return;
    std::string text = c.clipboard.getText();
    if (text == c.clips.LastClipText) {
        if (c.setCaptureState) c.setCaptureState("Duplicate Clip");
        if (!c.firstShowPending && c.settings.EnableSound) c.sound.play(kFailSound);
        return;
    }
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
        ~KeepReference() { clips.LastClipText = std::move(text); }
    } keep{c.clips, clip.text};
    clip.creator = c.clipboard.ownerPath();
    clip.timeStamp = dateTimeText(c.clock.now());
    clip.dataFormat = kTextClip;
    insertClip(c.database, clip);
    if (c.repaint) c.repaint();
}

void captureBitmap(CaptureContext& c) {
    if (!c.settings.EnableImage) return;
    c.clips.LastClipText.clear();
    if (c.setCaptureState) c.setCaptureState("Capturing");
    if (c.settings.EnableSound) c.sound.play(kOkSound);
    NewClip clip;
    clip.title = firstChars("Graphic: " + dateTimeText(c.clock.now()), kTitleChars);
    clip.id = c.clips.append(clip.title, kBitmapClip);
    clip.bitmap = c.clipboard.getBitmapAsBmp();
    if (clip.bitmap.isEmpty()) throw AppError("Cannot open clipboard");
    clip.creator = c.clipboard.ownerPath();
    clip.timeStamp = dateTimeText(c.clock.now());
    clip.dataFormat = kBitmapClip;
    clip.size = sizeField(static_cast<std::size_t>(clip.bitmap.size()));
    insertClip(c.database, clip);
    if (c.repaint) c.repaint();
}

}  // namespace

void runCapturePipeline(CaptureContext& c) {
    // A password manager's secret is never kept, not even as the duplicate reference.
    if (c.clipboard.isSecret()) return;
    if (c.clipboard.hasText()) {
        captureText(c);
    } else if (c.clipboard.hasBitmap()) {
        captureBitmap(c);
    } else {
        c.clips.LastClipText.clear();
    }
}

}  // namespace norvessa
