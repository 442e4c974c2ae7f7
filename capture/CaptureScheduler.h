#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include <QObject>
#include <QTimer>

#include "capture/Pipeline.h"

namespace norvessa {

class Clipboard;
struct ClipboardContent;
struct ClipboardRequest;

// Reads each clipboard change through the clipboard's read, which may take its
// time off the user-interface thread, and passes what it found to a
// CaptureQueue; then completes the captures the queue holds from the event loop:
// one a turn, and only while no further change is on its way (the next read
// comes first), unless they have waited too long, and an insert that waits for
// a lock or for room when its time has come. Before the user's next input is
// handled, every capture read so far that can be stored is stored, so whatever
// the user does sees every clip copied before it.
// Nothing is read or stored while the history takes no clips (no database
// open, or one that cannot be written); what waits then is dropped.
class CaptureScheduler : public QObject {
  public:
    // The errors of the captures go to `services.errors`.
    CaptureScheduler(Clipboard& clipboard, const CaptureServices& services);
    ~CaptureScheduler() override;

    // The clipboard changed (not by us): it is read. A change that comes while a
    // read is on its way is read once that one is done, together with any others
    // that came meanwhile: the newest wins. Errors go to showError.
    void captureChange();
    // Completes the read on its way, when it has arrived, then every held-back
    // capture that can be. A read that began before the window was first shown
    // (what capture finds at start-up) is waited for a while: it is dealt with
    // before the window is shown, unless its owner is slow.
    void finishRead();
    // Completes every held-back capture that can be; each error goes to showError.
    // A read on its way is not waited for.
    void storeAll();
    // A text from outside the clipboard (the command line's add), after every
    // held-back capture: captured at once. The new clip's ID, 0 for a duplicate;
    // errors are raised.
    std::int64_t addText(std::string text, std::string creator);
    bool waiting() const { return reading_ || readPending_ || !queue_.empty(); }
    // The program has just written the clipboard itself (a retrieval): a change
    // that came before it and is not read yet is gone from the clipboard, and
    // reading now would find the program's own content and store it again.
    void ownWriteDone() { readPending_ = false; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void startRead();
    void readDone(ClipboardContent content, const ClipboardRequest& asked, bool startedBeforeShow);
    // Completes the oldest waiting capture unless it waits for a lock, or (with
    // `askPending`) a change is on its way.
    void storeSome(bool askPending);
    void scheduled();
    void showError(const std::exception& e);
    // Each operation on the queue runs inside one: the history is open, and
    // `captured` runs once the outermost has ended. False, and the waiting
    // captures dropped, when the history has no database.
    class Turn;
    friend class Turn;

    Clipboard& clipboard_;
    CaptureServices services_;
    CaptureQueue queue_;
    int turns_ = 0;
    QTimer timer_;
    bool filtering_ = false;
    bool reading_ = false;
    bool readBeforeShow_ = false;  // the read on its way began before the first show
    bool readPending_ = false;
    bool startingRead_ = false;  // inside the clipboard's read call
    // Held by the reads on their way: a result that arrives after this object is
    // gone finds it expired.
    std::shared_ptr<CaptureScheduler*> self_;
};

}  // namespace norvessa
