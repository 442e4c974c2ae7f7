#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// The X11 CLIPBOARD selection through QClipboard (Mode::Clipboard; PRIMARY is not
// watched). Another program's content is read by a ClipboardReader on a thread
// and an X connection of its own; the owner lookup and the clipboard manager
// use connections of their own too. All of them are absent on non-X
// platforms, where the clipboard is Qt's in-process one and every content is
// the program's own. The source token is the owner window.
class QtClipboard : public Clipboard {
  public:
    // ownerPath may be null (no X display): then there is no reader and no
    // creator. Without a manager, how an owner left and the handover are not
    // known (vanishedSource() is 0, nothing is handed over).
    explicit QtClipboard(OwnerPath* ownerPath, ClipboardManager* manager = nullptr);
    ~QtClipboard() override;
    QtClipboard(const QtClipboard&) = delete;
    QtClipboard& operator=(const QtClipboard&) = delete;

    void setText(const std::string& utf8) override;
    void setFormats(std::vector<ClipboardFormat> formats) override;
    void setBitmap(const QImage& image) override;
    void setBitmapFile(std::function<QByteArray()> read) override;
    // Qt's own content as the X server confirms it, or the content the
    // clipboard manager put back.
    bool holdsOwnContent() override;
    // Held by the clipboard manager's connection (ClipboardManager::putBack);
    // without a manager, written through Qt with the change not reported.
    bool putBackText(const std::string& utf8) override;
    bool putBackBitmapFile(QByteArray bmp) override;
    void setChangeHandler(std::function<void()> handler) override;
    // The owner window is no longer the one the last change notification found.
    bool changePending() override;
    // The owner window the last change notification found.
    std::uint64_t source() override { return ownerAtChange(); }
    std::uint64_t vanishedSource() override;
    // Through the clipboard manager (CLIPBOARD_MANAGER, SAVE_TARGETS), when there is one.
    bool hearsHandovers() override { return manager_ != nullptr; }
    void setHandoverHandler(std::function<bool(std::uint64_t source)> handler) override;
    // Another program's content is read by a ClipboardReader, off the
    // user-interface thread; our own content is Qt's, read at once.
    void read(const ClipboardRequest& request, std::function<void(ClipboardContent)> done) override;
    void finishRead(int timeoutMs) override;

  private:
    // The program's own content, as Qt holds it.
    ClipboardContent readOwn(const ClipboardRequest& request);
    std::string ownExecutable();
    // Hands our content to the clipboard; raises when the X server did not make
    // us the owner.
    void publish(QMimeData* data);
    // The clipboard holds our own content: Qt's view of it, as the X server
    // confirms it.
    bool ownsClipboard();
    // The clipboard holds the content the manager put back.
    bool heldByManager();
    // Hands the put-back content to the manager, or (without one) to Qt.
    bool putBack(const std::function<bool()>& byManager, const std::function<void()>& byToolkit);
    // A put-back through Qt is under way: its change is not reported.
    bool quiet_ = false;

    OwnerPath* ownerPath_;
    ClipboardManager* manager_;
    std::unique_ptr<QObject> context_;
    // Destroyed before context_: its thread may still post to it until it is joined.
    std::unique_ptr<ClipboardReader> reader_;
    std::function<void()> handler_;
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
