#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <QByteArray>

class QImage;

namespace norvessa {

// The MIME types a capture looks at, besides the text and picture formats
// (ClipboardFormats.h): a password manager's mark of a secret.
inline constexpr const char* kSecretHintFormat = "x-kde-passwordManagerHint";

// What one read of the clipboard for a capture is to take.
struct ClipboardRequest {
    bool text = true;   // the text, when plain text is offered
    bool image = true;  // the picture as a BMP file, when a picture and no text is offered
    // The largest text or BMP file to take (the largest clip the store can hold);
    // a larger one is refused with an error naming the size.
    std::size_t maxBytes = std::numeric_limits<std::size_t>::max();
};

// What one read found: the formats the source offers and, for the two kinds
// of clip, what was made of the bytes asked for. The formats are looked at in
// the capture's order: a password manager's secret, then plain text before a
// picture.
struct ClipboardContent {
    // The formats the source offers, as it lists them: MIME types, and on X11
    // the target names that are none (UTF8_STRING, STRING, TEXT, TARGETS).
    std::vector<std::string> formats;
    bool secret = false;     // the secret hint is offered and says "secret": nothing else is read
    bool hasText = false;    // a plain-text format is offered
    bool hasBitmap = false;  // a picture format the program decodes is offered, and no text
    std::string text;        // hasText and asked for: valid UTF-8 up to the first zero byte
    QByteArray bmp;          // hasBitmap and asked for: the picture as a BMP file
    // The content is the program's own (its write or put-back), not another's.
    bool own = false;
    // The source went away (or gave the clipboard to another) before its content
    // had arrived: nothing to capture and nothing to report, as its going is a
    // change of its own.
    bool sourceLeft = false;
    // The source read from, as Clipboard::source() tells it.
    std::uint64_t source = 0;
    // The path of the source's executable, once text or a picture was read;
    // empty where the backend cannot tell.
    std::string creator;
    // The clipboard had changed again by the end of the read, as far as the
    // reader was told (a hint, like changePending(); false where not known).
    bool changedSince = false;
    // Not empty: the read failed, and this is the message naming what failed.
    std::string error;
    // The error refuses content for a size its source only announced (the
    // header of a transfer in parts): nothing was read, and a source can repeat
    // that as often as it likes at no cost.
    bool refusedUnread = false;

    bool offers(const std::string& format) const;
};

// One format of the program's own write: its MIME type and its bytes as they
// are handed to a program that asks for it.
struct ClipboardFormat {
    std::string mime;
    QByteArray data;
};

// The messages of reads that failed.
inline constexpr const char* kCannotOpenClipboard = "Cannot open clipboard";
inline constexpr const char* kPictureUndecodable = "The picture on the clipboard cannot be decoded";
// A text or picture larger than the largest clip (`limit` bytes). `bytes` is its
// size, or 0 when only "more than the limit" is known (it was still arriving).
std::string clipTooLargeMessage(bool picture, std::size_t bytes, std::size_t limit);
// A picture whose header declares more pixels than a clip keeps (kMaxPicturePixels).
std::string pictureTooLargeMessage(std::uint64_t width, std::uint64_t height);

// The system clipboard as the program uses it. Texts are UTF-8. Writes that
// cannot reach the clipboard raise AppError("Cannot open clipboard").
//
// Another program's content is read only through read(), in the capture's
// order and off the user-interface thread where a source can hold it up. What
// identifies a source is an opaque token (an X window, a Wayland data source);
// the path of the program behind it is a separate answer of each read, which
// a backend may not know.
class Clipboard {
  public:
    virtual ~Clipboard() = default;

    // Empties the clipboard, then it holds exactly this text as plain text.
    virtual void setText(const std::string& utf8) = 0;
    // Empties the clipboard, then it offers exactly these formats as the
    // program's own content, each with its bytes as given (a clip of several
    // formats, such as HTML with its plain text). A plain-text format among
    // them is the text a read of the own content gives.
    virtual void setFormats(std::vector<ClipboardFormat> formats) = 0;
    virtual void setBitmap(const QImage& image) = 0;
    // Takes the clipboard at once for a picture kept as the bytes of a BMP file
    // elsewhere (a stored clip). `read` gives those bytes; it is called when a
    // program first asks for the picture, not before, and every format offered
    // is made from them then (image/bmp is the bytes as they are). A read that
    // fails or gives no loadable BMP leaves the requests unanswered.
    virtual void setBitmapFile(std::function<QByteArray()> read) = 0;
    // The clipboard holds the program's own content (its last write or put-back),
    // as far as can be told without asking another program.
    virtual bool holdsOwnContent() = 0;

    // Called on the user-interface thread once for each change of the clipboard
    // (also for the program's own writes).
    virtual void setChangeHandler(std::function<void()> handler) = 0;
    // The clipboard has changed again since the change handler was last called,
    // so another call is on its way. A hint for putting off work that would delay
    // that call; false where it cannot be told cheaply.
    virtual bool changePending() { return false; }

    // The source when the change handler was last called, as a token that
    // stays the same for one source and differs from every other source of the
    // time (a token may come back after its source is gone); 0 for none, or
    // where sources cannot be told apart.
    virtual std::uint64_t source() { return 0; }
    // The clipboard was left empty by the change last notified because its
    // source went away (its window was destroyed, its program ended), not
    // because a living program emptied it on purpose: that source's token.
    // Otherwise 0, also where the backend cannot tell the two apart.
    virtual std::uint64_t vanishedSource() { return 0; }
    // Puts content captured earlier back on a clipboard its source left empty
    // (see vanishedSource()), the program holding it from then on. Unlike a
    // write, only while the clipboard is still empty, and so that any copy
    // another program makes from then on wins over it (also one that program
    // stamped before the put-back went out). No change is reported for the
    // put-back itself. True when the content is back; false when another
    // source has the clipboard by then (its change is reported as any other).
    virtual bool putBackText(const std::string& utf8) = 0;
    // The same for a picture kept as the bytes of a BMP file (as
    // setBitmapFile offers it).
    virtual bool putBackBitmapFile(QByteArray bmp) = 0;

    // Sources that follow the desktop's clipboard-manager convention ask, just
    // before they exit, that their content be kept after them. A backend that
    // can hear them says so here; one that cannot never calls the handler.
    virtual bool hearsHandovers() { return false; }
    // The handler gets the asking source's token and answers whether the
    // program keeps that content. Without a handler every such request is
    // refused.
    virtual void setHandoverHandler(std::function<bool(std::uint64_t source)> handler) { (void)handler; }

    // Reads the current content for a capture and hands it to `done`, once, on the
    // user-interface thread: at once, or later when the source must be waited for
    // (no source can then hold up the user-interface thread). One read at a time:
    // the caller starts the next once `done` has been called. The program's own
    // content is read at once.
    virtual void read(const ClipboardRequest& request, std::function<void(ClipboardContent)> done) = 0;
    // Hands the result of a read still in progress to its `done` now, when it
    // arrives within timeoutMs (start-up: the content already on the clipboard is
    // captured before the window is shown). Nothing happens when no read is on
    // its way.
    virtual void finishRead(int timeoutMs) { (void)timeoutMs; }
};

}  // namespace norvessa
