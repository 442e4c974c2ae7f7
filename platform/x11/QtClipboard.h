#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QStringList>

#include "platform/Clipboard.h"

class QByteArray;
class QMimeData;
class QObject;
class QString;

namespace norvessa {

class ClipboardManager;
class ClipboardReader;
class OwnerPath;
class SelectionProbe;

// The X11 CLIPBOARD selection through QClipboard (Mode::Clipboard; PRIMARY is not
// watched). Owner path, the check of empty reads and the read of UTF8_STRING
// texts use their own X connection; all are absent on non-X platforms, where
// the clipboard is Qt's in-process one.
//
// A read the owner never answers: Qt's xcb backend waits 5 s and then returns
// empty data, exactly what a real empty text looks like. So an empty answer is
// never taken at its word while an owner exists: a read that took most of Qt's
// time-out is that time-out; a quick empty answer is checked by asking the owner
// once more on our own connection (1 s limit), and only an owner that answers
// with nothing there makes it empty. An image or a hint is never empty. Any
// other outcome raises "Cannot open clipboard", and so does a present owner
// that does not list its formats; the latter is remembered until the next
// change, so repeated questions do not wait out the time-out again.
class QtClipboard : public Clipboard {
  public:
    // ownerPath may be null (no X display): then ownerPath() is empty and an empty
    // read is taken at its word. Without a manager, how an owner left and the
    // handover are not known (vanishedOwner() is 0, nothing is handed over).
    explicit QtClipboard(OwnerPath* ownerPath, ClipboardManager* manager = nullptr);
    ~QtClipboard() override;
    QtClipboard(const QtClipboard&) = delete;
    QtClipboard& operator=(const QtClipboard&) = delete;

    bool hasText() override;
    bool hasBitmap() override;
    // Valid UTF-8 up to the first zero byte (the plain-text rule): invalid
    // sequences become U+FFFD, valid text comes back byte for byte.
    std::string getText() override;
    void setText(const std::string& utf8) override;
    QImage getBitmap() override;
    QByteArray getBitmapAsBmp() override;
    void setBitmap(const QImage& image) override;
    void setBitmapFile(std::function<QByteArray()> read) override;
    // Held by the clipboard manager's connection (ClipboardManager::putBack);
    // without a manager, written through Qt with the change not reported.
    bool putBackText(const std::string& utf8) override;
    bool putBackBitmapFile(QByteArray bmp) override;
    bool isSecret() override;
    std::string ownerPath() override;
    void setChangeHandler(std::function<void()> handler) override;
    // The owner window is no longer the one the last change notification found.
    bool changePending() override;
    // The owner window the last change notification found.
    std::uint64_t owner() override { return ownerAtChange(); }
    std::uint64_t vanishedOwner() override;
    void setHandoverHandler(std::function<bool(std::uint64_t owner)> handler) override;
    // Another program's content is read by a ClipboardReader, off the
    // user-interface thread; our own content is Qt's, read at once.
    void read(const ClipboardRequest& request, std::function<void(ClipboardContent)> done) override;
    void finishRead(int timeoutMs) override;

  private:
    // The owner's formats, asked for once a change: each question costs round
    // trips to the X server and the owner, and a capture asks several times.
    QStringList formats();
    QStringList listFormats();
    // Hands our content to the clipboard; raises when the X server did not make
    // us the owner.
    void publish(QMimeData* data);
    // The first offered picture that decodes, leaving out the format `tried`.
    QImage decodeOffered(const QStringList& formats, const QString& tried);
    // The data of an offered format; raises "Cannot open clipboard" when it came
    // back empty because the owner did not answer (not because it is empty).
    QByteArray readFormat(const QString& format, bool mayBeEmpty);
    // The clipboard holds our own content: Qt's view of it, as the X server
    // confirms it.
    bool ownsClipboard();
    // The clipboard holds the content the manager put back.
    bool heldByManager();
    // Hands the put-back content to the manager, or (without one) to Qt.
    bool putBack(const std::function<bool()>& byManager, const std::function<void()>& byToolkit);
    // A put-back through Qt is under way: its change is not reported.
    bool quiet_ = false;
    bool ownerAnswersEmpty(const std::string& x11Target, bool isText);
    std::string textTarget();

    OwnerPath* ownerPath_;
    ClipboardManager* manager_;
    std::unique_ptr<SelectionProbe> probe_;
    std::unique_ptr<QObject> context_;
    // Destroyed before context_: its thread may still post to it until it is joined.
    std::unique_ptr<ClipboardReader> reader_;
    std::function<void()> handler_;
    // The owner did not answer for its target list: every read fails at once until
    // the clipboard changes, instead of waiting out the time-out again.
    bool unreadable_ = false;
    std::optional<QStringList> formats_;
    // The read on its way to the user-interface thread.
    struct PendingRead;
    std::shared_ptr<PendingRead> pending_;
    // The CLIPBOARD owner when the last change was notified (0: none, or unknown);
    // asked for on first use after the notification.
    unsigned long ownerAtChange();
    std::optional<unsigned long> ownerAtChange_ = 0UL;
    // The window IDs of Qt's own X connection: base and mask (0: not on X).
    unsigned long toolkitIdBase_ = 0;
    unsigned long toolkitIdMask_ = 0;
};

}  // namespace norvessa
