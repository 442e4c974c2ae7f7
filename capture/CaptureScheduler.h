#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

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

    // The clipboard changed (not by us): it is read now. Once the program has
    // been busy without a pause for a while, changes come faster than it reads
    // them, and read one by one they would pile up in the event queue without
    // end, holding up the user's input behind them: then the read waits for the
    // event loop's next turn, once for every notification that came meanwhile,
    // and the newest wins. Errors go to showError.
    void captureChange();
    // Reads a change still to be read, then completes every held-back capture;
    // each error goes to showError.
    void storeAll();
    // A text from outside the clipboard (the command line's add), after every
    // held-back capture: captured at once. The new clip's ID, 0 for a duplicate;
    // errors are raised.
    std::int64_t addText(std::string text, std::string creator);
    bool waiting() const { return readPending_ || !queue_.empty(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void readPending();
    void storeSome();
    void scheduled();

    Clipboard& clipboard_;
    WithContext withContext_;
    std::function<void(const std::exception&)> showError_;
    CaptureQueue queue_;
    QTimer timer_;
    bool filtering_ = false;
    bool readPending_ = false;
    bool readPosted_ = false;
    // When the event loop last waited for events: a pause in the work.
    std::chrono::steady_clock::time_point lastPause_ = std::chrono::steady_clock::now();
};

}  // namespace norvessa
