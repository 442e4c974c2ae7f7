#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include <QByteArray>

class QImage;

namespace norvessa {

// What one read of the clipboard for a capture is to take.
struct ClipboardRequest {
    bool text = true;   // the text, when plain text is offered
    bool image = true;  // the picture as a BMP file, when a picture and no text is offered
    // The largest text or BMP file to take (the largest clip the store can hold);
    // a larger one is refused with an error naming the size.
    std::size_t maxBytes = std::numeric_limits<std::size_t>::max();
};

// What one read found. The formats are looked at in the capture's order: a
// password manager's secret, then plain text before a picture.
struct ClipboardContent {
    bool secret = false;
    bool hasText = false;
    bool hasBitmap = false;  // a picture is offered and no text
    // The owner went away (or gave the clipboard to another) before its content
    // had arrived: nothing to capture and nothing to report, as its going is a
    // change of its own.
    bool ownerLeft = false;
    std::string text;         // hasText and asked for: valid UTF-8 up to the first zero byte
    QByteArray bmp;           // hasBitmap and asked for: the BMP file
    std::string creator;      // the owner's executable, once text or a picture was read
    std::uint64_t owner = 0;  // the owner read from, as owner() tells it
    // The clipboard had changed again by the end of the read, as far as the
    // reader was told (a hint, like changePending(); false where not known).
    bool changedSince = false;
    // Not empty: the read failed, and this is the message naming what failed.
    std::string error;
    // The error refuses content for a size its owner only announced (the header
    // of a transfer in parts): nothing was read, and an owner can repeat that
    // as often as it likes at no cost.
    bool refusedUnread = false;
};

// The messages of reads that failed.
inline constexpr const char* kCannotOpenClipboard = "Cannot open clipboard";
inline constexpr const char* kPictureUndecodable = "The picture on the clipboard cannot be decoded";
// A text or picture larger than the largest clip (`limit` bytes). `bytes` is its
// size, or 0 when only "more than the limit" is known (it was still arriving).
std::string clipTooLargeMessage(bool picture, std::size_t bytes, std::size_t limit);
// A picture whose header declares more pixels than a clip keeps (kMaxPicturePixels).
std::string pictureTooLargeMessage(std::uint64_t width, std::uint64_t height);

// The system clipboard as the program uses it. Texts are UTF-8. Reads and writes
// that cannot reach the clipboard raise AppError("Cannot open clipboard").
class Clipboard {
  public:
    virtual ~Clipboard() = default;

    // Plain text is offered. Asks only for the list of formats, never the data.
    virtual bool hasText() = 0;
    // An image Qt can read is offered (image/png, image/bmp, ...).
    virtual bool hasBitmap() = 0;
    // The offered plain text, byte for byte; empty when there is none.
    virtual std::string getText() = 0;
    // Empties the clipboard, then it holds exactly this text as plain text.
    virtual void setText(const std::string& utf8) = 0;
    // The offered image; a null image when there is none or it cannot be decoded.
    // One whose header declares more than kMaxPicturePixels is refused before
    // it is decoded: AppError(pictureTooLargeMessage).
    virtual QImage getBitmap() = 0;
    // The offered image as the BMP file a picture clip stores (bitmapToBmp of
    // getBitmap()); empty when there is none or it cannot be decoded; refused
    // for its size as getBitmap() refuses it.
    virtual QByteArray getBitmapAsBmp() = 0;
    virtual void setBitmap(const QImage& image) = 0;
    // Takes the clipboard at once for a picture kept as the bytes of a BMP file
    // elsewhere (a stored clip). `read` gives those bytes; it is called when a
    // program first asks for the picture, not before, and every format offered
    // is made from them then (image/bmp is the bytes as they are). A read that
    // fails or gives no loadable BMP leaves the requests unanswered.
    virtual void setBitmapFile(std::function<QByteArray()> read) = 0;
    // A password manager marked the content as a secret
    // (x-kde-passwordManagerHint = "secret"); such content is never captured.
    virtual bool isSecret() = 0;
    // Full path of the executable of the process that owns the clipboard, at most
    // 255 bytes; empty when any step of finding it fails.
    virtual std::string ownerPath() = 0;
    // Called on the user-interface thread once for each change of the clipboard
    // (also for the program's own writes).
    virtual void setChangeHandler(std::function<void()> handler) = 0;
    // The clipboard has changed again since the change handler was last called,
    // so another call is on its way. A hint for putting off work that would delay
    // that call; false where it cannot be told cheaply.
    virtual bool changePending() { return false; }

    // The owner when the change handler was last called, as a token that stays
    // the same for one owner and differs from every other owner of the time (a
    // token may come back after its owner is gone); 0 for none, or where owners
    // cannot be told apart.
    virtual std::uint64_t owner() { return 0; }
    // The clipboard was left empty by the change last notified because its
    // owner went away (its window was destroyed, its program ended), not
    // because a living owner emptied it on purpose: that owner's token.
    // Otherwise 0.
    virtual std::uint64_t vanishedOwner() { return 0; }
    // Puts content captured earlier back on a clipboard its owner left empty
    // (see vanishedOwner()), the program holding it from then on. Unlike a
    // write, only while the clipboard still has no owner, and so that any copy
    // another program makes from then on wins over it (also one that program
    // stamped before the put-back went out). No change is reported for the
    // put-back itself. True when the content is back; false when another owner
    // has the clipboard by then (its change is reported as any other).
    virtual bool putBackText(const std::string& utf8) = 0;
    // The same for a picture kept as the bytes of a BMP file (as
    // setBitmapFile offers it).
    virtual bool putBackBitmapFile(QByteArray bmp) = 0;

    // Owners that follow the desktop's clipboard-manager convention ask, just
    // before they exit, that their content be kept after them. The handler gets
    // the asking owner's token and answers whether the program keeps that
    // content. Without a handler every such request is refused.
    virtual void setHandoverHandler(std::function<bool(std::uint64_t owner)> handler) { (void)handler; }

    // Reads the current content for a capture and hands it to `done`, once, on the
    // user-interface thread: at once, or later when the owner must be waited for
    // (no owner can then hold up the user-interface thread). One read at a time:
    // the caller starts the next once `done` has been called. The content reads
    // the way the operations above read it; the clipboard's own content is read
    // at once.
    virtual void read(const ClipboardRequest& request, std::function<void(ClipboardContent)> done);
    // Hands the result of a read still in progress to its `done` now, when it
    // arrives within timeoutMs (start-up: the content already on the clipboard is
    // captured before the window is shown). Nothing happens when no read is on
    // its way.
    virtual void finishRead(int timeoutMs) { (void)timeoutMs; }
};

}  // namespace norvessa
