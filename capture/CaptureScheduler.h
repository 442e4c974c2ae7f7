#pragma once

#include <exception>
#include <functional>

#include <QObject>
#include <QTimer>

#include "capture/Pipeline.h"

namespace norvessa {

class Clipboard;

// Runs the capture of each clipboard change through a CaptureQueue and completes
// the captures it holds back from the event loop: one a turn, and only while no
// further change is on its way (the next read comes first), unless they have
// waited too long. Before the user's next input is handled, all of them are
// completed, so whatever the user does sees every clip copied before it.
class CaptureScheduler : public QObject {
  public:
    // `withContext` calls its argument with a capture context and returns true,
    // or returns false when there is nothing to capture into (no database).
    using WithContext = std::function<bool(const std::function<void(CaptureContext&)>&)>;

    CaptureScheduler(Clipboard& clipboard, WithContext withContext,
                     std::function<void(const std::exception&)> showError);
    ~CaptureScheduler() override;

    // The clipboard changed (not by us): read it now. Errors of the read are
    // raised; those of completing earlier captures go to showError.
    void captureChange();
    // Completes every held-back capture now; each error goes to showError.
    void storeAll();
    bool waiting() const { return !queue_.empty(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void storeSome();
    void scheduled();

    Clipboard& clipboard_;
    WithContext withContext_;
    std::function<void(const std::exception&)> showError_;
    CaptureQueue queue_;
    QTimer timer_;
    bool filtering_ = false;
};

}  // namespace norvessa
