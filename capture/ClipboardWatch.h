#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QObject>

#include "capture/CaptureScheduler.h"

namespace norvessa {

class Clipboard;

// The program's one watch on the system clipboard: it hears every change, and
// while capture is on it hands each change that is not the program's own to
// the capture.
class ClipboardWatch : public QObject {
    Q_OBJECT

  public:
    // `services` are what the capture of a change runs with (see
    // CaptureScheduler); its errors are shown there. Installs the clipboard's
    // change handler.
    ClipboardWatch(Clipboard& clipboard, const CaptureServices& services, QObject* parent = nullptr);
    ~ClipboardWatch() override;
    ClipboardWatch(const ClipboardWatch&) = delete;
    ClipboardWatch& operator=(const ClipboardWatch&) = delete;

    bool capturing() const { return capturing_; }
    // On: the content on the clipboard now is captured, and stored, before this
    // returns (unless it is the program's own write, which is skipped once);
    // from then on every change is. Off: changes are no longer read. Emits
    // stateChanged after a change of state (after that first capture); nothing
    // when the state is already as asked.
    void setCapturing(bool on);

    // Runs a write of the program's own to the clipboard: the change it causes is
    // not captured. The skip is set only for a write that happens: when `write`
    // raises, the skip is cleared again and the error goes on.
    void writeOwn(const std::function<void()>& write);
    // A write of the program's own is waiting for its change to be skipped (the
    // change comes while capture is off only once capture is switched on).
    bool ownChangePending() const { return ownChangePending_; }

    // A text from outside the clipboard (the command line's add), captured at
    // once after every held-back capture, capture on or off. The new clip's ID,
    // 0 for a duplicate; errors are raised.
    std::int64_t addText(std::string text, std::string creator);

    // Whether captures are held back for the event loop (a burst being read).
    bool captureWaiting() const { return scheduler_ && scheduler_->waiting(); }

  signals:
    void stateChanged(bool capturing);

  private:
    void changed();
    // Captures the clipboard's content; `storeNow` completes it before returning.
    void capture(bool storeNow);
    CaptureScheduler& scheduler();

    Clipboard& clipboard_;
    CaptureServices services_;
    // Made by the first capture; holds back what a burst of changes has read.
    std::unique_ptr<CaptureScheduler> scheduler_;
    bool capturing_ = false;
    bool ownChangePending_ = false;
};

}  // namespace norvessa
