#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>

struct _XDisplay;
class QSocketNotifier;

namespace norvessa {

// The program's part as the desktop's clipboard manager, on an X connection of
// its own, served from the event loop:
//
// - It follows the CLIPBOARD owner through XFixes and tells how the last owner
//   left: replaced or emptied on purpose by a living client, or gone with its
//   window or its whole program. The toolkit reports all of these as one kind
//   of change; only the last kind leaves content behind that users expect to
//   stay pasteable.
// - It holds the CLIPBOARD_MANAGER selection when nobody else does (and takes it
//   when the manager holding it lets go), and answers the freedesktop
//   clipboard-manager handover: an owner about to exit converts
//   CLIPBOARD_MANAGER to SAVE_TARGETS, and waits for our answer before it goes.
//   A request from any program but the owner's is refused.
//   Another manager that holds the selection is left alone.
// - It puts content back on a clipboard its owner left empty, and holds it
//   there itself (see putBack()).
//
// Without an X display, or without XFixes, it does nothing and reports nothing.
class ClipboardManager {
  public:
    ClipboardManager();
    ~ClipboardManager();
    ClipboardManager(const ClipboardManager&) = delete;
    ClipboardManager& operator=(const ClipboardManager&) = delete;

    // Handles every event the X server sent before this call: afterwards the
    // view below is at least as new as any change notification the toolkit has
    // delivered.
    void sync();
    // The CLIPBOARD owner as far as the events tell; 0 for none.
    unsigned long owner() const { return owner_; }
    // When the latest thing that happened to CLIPBOARD was its owner going away
    // (its window destroyed, its client's connection closed): that owner.
    // Otherwise 0 (owned now, or emptied on purpose by a living client).
    unsigned long vanishedOwner() const { return vanished_; }
    // We hold CLIPBOARD_MANAGER.
    bool isManager() const { return isManager_; }

    // Asked for each handover with the window that owns CLIPBOARD at the time:
    // true keeps its content (the owner is told so), false refuses. Without a
    // handler every handover is refused, at once.
    void setHandoverHandler(std::function<bool(unsigned long owner)> handler) {
        handover_ = std::move(handler);
    }

    // One target of content held on CLIPBOARD: the X type it is handed over
    // as, and its bytes, made when first asked for.
    struct Format {
        std::string target;
        std::string type;
        std::function<QByteArray()> bytes;
    };
    // Puts content back on the clipboard its owner left empty (vanishedOwner()),
    // held by this connection from then on. The toolkit cannot make such a
    // write: it stamps its writes with the time of the last event it handled
    // (here the owner's exit), so another program's copy stamped a moment
    // before that (with the time of the key press that made it) would be
    // refused by the X server after the put-back, and one that came first
    // would be overwritten. So the clipboard is taken only if it has no owner,
    // checked and taken under a server grab, and with the time its last owner
    // took it: any copy made since wins over the put-back. False when the
    // clipboard has an owner again: nothing is put back, and that owner's
    // change is reported as any other.
    bool putBack(std::vector<Format> formats);
    // The clipboard holds content put back here that nobody has replaced since.
    bool holdsClipboard() const { return held_ != nullptr; }
    // The held content's bytes for `target`; nothing when none is held or it
    // offers no such target.
    std::optional<QByteArray> heldData(const std::string& target);
    // The window the content is held with (the owner() of that time).
    unsigned long window() const { return window_; }

    // Gives up CLIPBOARD_MANAGER and closes the connection. Runs by itself when
    // the application is about to quit: the toolkit hands our own clipboard
    // content to a clipboard manager at its exit and waits for the answer, which
    // an event loop that has ended could never give.
    void close();

  private:
    void pump();
    void handle(void* event);
    void tryToBecomeManager();
    void answerRequest(void* request);
    // A request for the content held on CLIPBOARD: true when answered.
    bool answerHeld(const void* request, unsigned long property);
    // One target of it into the requestor's property: true when given.
    bool answerTarget(unsigned long requestor, unsigned long target, unsigned long property);
    // The requestor took the last part of a large transfer (or left).
    void continueTransfer(void* event);
    unsigned long serverTime();

    _XDisplay* display_ = nullptr;
    int fixesEventBase_ = 0;
    unsigned long window_ = 0;
    unsigned long owner_ = 0;
    unsigned long vanished_ = 0;
    bool isManager_ = false;
    // The server tells the client behind a window (X-Resource).
    bool hasXRes_ = false;
    unsigned long managerSince_ = 0;
    struct Atoms;
    std::unique_ptr<Atoms> atoms_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<bool(unsigned long)> handover_;
    // The time CLIPBOARD's owner of the last notification took it (the server
    // keeps it when that owner goes away).
    unsigned long lastChange_ = 0;
    struct Held;
    std::unique_ptr<Held> held_;
    // Large content goes to a requestor in parts (INCR), each once it has taken
    // the one before.
    struct Transfer;
    std::vector<Transfer> transfers_;
    long partBytes_ = 0;
};

}  // namespace norvessa
