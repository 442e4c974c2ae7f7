#pragma once

#include <string>

struct _XDisplay;

namespace norvessa {

// Finds the process behind the CLIPBOARD selection's owner: the owner window ->
// its client's PID from the X-Resource extension (_NET_WM_PID of the window as a
// fallback) -> readlink /proc/PID/exe. Keeps its own X connection, opened on first
// use, so it never waits behind the toolkit's event traffic.
// The X client behind a window, as the base of its resource IDs (X-Resource);
// 0 when the server cannot tell (no such extension, the window is gone).
unsigned long clientBaseOfWindow(_XDisplay* display, unsigned long window);

class OwnerPath {
  public:
    OwnerPath();
    ~OwnerPath();
    OwnerPath(const OwnerPath&) = delete;
    OwnerPath& operator=(const OwnerPath&) = delete;

    // The owner's executable path, at most 255 bytes; empty when any step fails
    // (no owner, no X display, owner of another user, owner gone).
    std::string path();
    // The owner's process id, or 0.
    long ownerPid();
    // The process id of the client behind a window, or 0 (window gone, no display).
    long pidOfWindow(unsigned long window);
    // Whether anyone owns CLIPBOARD at this moment.
    bool hasOwner();
    // The window that owns CLIPBOARD at this moment, or 0 (also without a display).
    unsigned long ownerWindow();

    // Our connection to the display, opened on first use; nullptr when there is
    // no X display.
    _XDisplay* display();

  private:
    _XDisplay* display_ = nullptr;
    bool triedOpen_ = false;
    bool hasXRes_ = false;
};

// While it lives, X errors of the requests this thread makes (a window that
// vanished under us) are ignored instead of ending the process; the destructor
// syncs first so every error of the guarded requests has arrived. Xlib has one
// error handler for the whole process, and connections live on more than one
// thread: the handler is installed once and tells the threads apart, so no
// thread puts back a handler another one has replaced meanwhile.
class ScopedXErrorIgnore {
  public:
    explicit ScopedXErrorIgnore(_XDisplay* display);
    ~ScopedXErrorIgnore();
    ScopedXErrorIgnore(const ScopedXErrorIgnore&) = delete;
    ScopedXErrorIgnore& operator=(const ScopedXErrorIgnore&) = delete;

  private:
    _XDisplay* display_;
};

// Installs that one handler (call on the thread that starts the others, before
// they use X). Errors of threads that do not ignore them go on to the handler
// that was there before.
void installXErrorRouting();
// Every X error the calling thread gets is ignored from now on (a thread whose
// only connection deals with other clients' windows, which may go at any time).
void ignoreXErrorsOnThisThread();

// readlink of /proc/PID/exe cut to at most 255 bytes (never splitting a UTF-8
// sequence); empty when it cannot be read.
std::string executableOfPid(long pid);

}  // namespace norvessa
