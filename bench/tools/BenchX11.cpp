// X11 timing probes for the whole-program figures; event driven, so no polling
// interval adds to a figure. Times are CLOCK_MONOTONIC, comparable across processes.
//   mapwatch NAME TIMEOUT_MS   prints "ready" once it listens, then "mapped NS WINDOW"
//                              when a top-level window named NAME is mapped
//   click X Y TARGET SETTLE_MS takes the CLIPBOARD itself, moves the pointer to X,Y,
//                              waits SETTLE_MS, clicks, and times the click to the
//                              next owner ("owned_ms") and, unless TARGET is "-",
//                              to the data of TARGET read in full ("data_ms", "bytes")
//   disown                     leaves the CLIPBOARD without an owner (takes it, then exits)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// One integer of nanoseconds, so that deadlines, differences and the printed stamp need no
// timespec arithmetic.
long long nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Ends the process with status 1 after one JSON line on stdout, where the results go too. The text
// is not escaped, so it must hold no quote or backslash.
[[noreturn]] void fail(const char* what) {
    std::printf("{\"error\": \"%s\"}\n", what);
    std::fflush(stdout);
    std::exit(1);
}

// The next event, or false once `deadlineNs` has passed.
bool nextEvent(Display* d, XEvent& ev, long long deadlineNs) {
    // Asked before the poll because events may already sit in Xlib's own queue, where the socket
    // shows nothing; XPending also flushes requests not yet sent. A queued event is returned even
    // when the deadline has passed.
    while (XPending(d) == 0) {
        const long long left = deadlineNs - nowNs();
        if (left <= 0) return false;
        pollfd pfd{ConnectionNumber(d), POLLIN, 0};
        // Rounded up to a whole millisecond: with 400000 ns left the division gives 0, and poll(0)
        // would spin until the deadline. The result is not needed, since the loop asks XPending
        // and the clock again.
        poll(&pfd, 1, static_cast<int>(left / 1000000 + 1));
    }
    XNextEvent(d, &ev);
    return true;
}

// Prefers the UTF-8 title and falls back to the older WM_NAME when that is absent, empty or of
// another type. A window with neither gives an empty string.
std::string windowName(Display* d, Window w) {
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;
    // The length counts 32-bit units, so 1024 reads at most 4096 bytes of the title.
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &n, &after, &data) ==
            Success &&
        data != nullptr && type == utf8) {
        name.assign(reinterpret_cast<char*>(data), n);
    }
    if (data) XFree(data);
    if (name.empty()) {
        char* legacy = nullptr;
        if (XFetchName(d, w, &legacy) && legacy) {
            name = legacy;
            XFree(legacy);
        }
    }
    return name;
}

int mapwatch(const char* name, int timeoutMs) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) fail("no display");
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    // Waits until the server has handled the event selection, so a window mapped after "ready" is
    // printed cannot be missed.
    XSync(d, False);
    std::printf("ready\n");
    std::fflush(stdout);
    const long long deadline = nowNs() + static_cast<long long>(timeoutMs) * 1000000LL;
    XEvent ev;
    while (nextEvent(d, ev, deadline)) {
        if (ev.type != MapNotify) continue;
        // Taken before the name is looked up, as the round trips to the server would add to the
        // figure.
        const long long t = nowNs();
        if (windowName(d, ev.xmap.window) == name) {
            std::printf("mapped %lld 0x%lx\n", t, ev.xmap.window);
            std::fflush(stdout);
            return 0;
        }
    }
    fail("window not mapped in time");
}

// A request for the selection we hold only to see the next owner: refused.
void refuse(Display* d, const XSelectionRequestEvent& req) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = req.display;
    reply.xselection.requestor = req.requestor;
    reply.xselection.selection = req.selection;
    reply.xselection.target = req.target;
    // A property of None is how a selection owner says no; without an answer the requestor would
    // wait for its own timeout.
    reply.xselection.property = None;
    reply.xselection.time = req.time;
    XSendEvent(d, req.requestor, False, NoEventMask, &reply);
    XFlush(d);
}

int click(int x, int y, const char* targetName, int settleMs) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) fail("no display");
    int fixesEvent = 0, fixesError = 0, xtEvent = 0, xtError = 0, major = 0, minor = 0;
    if (!XFixesQueryExtension(d, &fixesEvent, &fixesError)) fail("no XFixes");
    if (!XTestQueryExtension(d, &xtEvent, &xtError, &major, &minor)) fail("no XTest");
    const Window root = DefaultRootWindow(d);
    // Never mapped: it only owns the selection and later receives the data.
    const Window self = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    // The chunks of an incremental transfer are announced only by property changes on this window.
    XSelectInput(d, self, PropertyChangeMask);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom prop = XInternAtom(d, "NORVESSA_BENCH_DATA", False);
    const Atom incr = XInternAtom(d, "INCR", False);
    // Selected before the selection is taken, so that our own takeover is reported too.
    XFixesSelectSelectionInput(d, root, clipboard, XFixesSetSelectionOwnerNotifyMask);
    XSetSelectionOwner(d, clipboard, self, CurrentTime);
    XFlush(d);

    const int ownerNotify = fixesEvent + XFixesSelectionNotify;
    XEvent ev;
    // Wait until our own ownership is seen; from then on the next owner is the clicked program.
    for (long long deadline = nowNs() + 5000000000LL;;) {
        if (!nextEvent(d, ev, deadline)) fail("own ownership not seen");
        if (ev.type == SelectionRequest) refuse(d, ev.xselectionrequest);
        if (ev.type == ownerNotify && reinterpret_cast<XFixesSelectionNotifyEvent&>(ev).owner == self) break;
    }
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XFlush(d);
    // Requests are still answered while the pointer rests, so a program that reads the clipboard
    // on a change is not left hanging. Owner changes read here are dropped.
    for (long long until = nowNs() + static_cast<long long>(settleMs) * 1000000LL; nextEvent(d, ev, until);)
        if (ev.type == SelectionRequest) refuse(d, ev.xselectionrequest);

    // Read before the press is queued, so both figures include sending the click.
    const long long t0 = nowNs();
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    long long owned = 0;
    for (long long deadline = t0 + 10000000000LL; owned == 0;) {
        if (!nextEvent(d, ev, deadline)) fail("no new owner after the click");
        if (ev.type == SelectionRequest) refuse(d, ev.xselectionrequest);
        if (ev.type == ownerNotify) {
            const auto& n = reinterpret_cast<XFixesSelectionNotifyEvent&>(ev);
            // A notice without an owner only says that the clipboard was given up, so the wait
            // goes on. A nonzero time also ends the loop.
            if (n.owner != self && n.owner != None) owned = nowNs();
        }
    }
    if (std::strcmp(targetName, "-") == 0) {
        std::printf("{\"owned_ms\": %.3f}\n", static_cast<double>(owned - t0) / 1e6);
        return 0;
    }

    const Atom target = XInternAtom(d, targetName, False);
    XConvertSelection(d, clipboard, target, prop, self, CurrentTime);
    XFlush(d);
    // One limit of 60 seconds for the whole transfer, not for each chunk.
    const long long deadline = nowNs() + 60000000000LL;
    bool incremental = false;
    long long bytes = 0;
    auto takeProperty = [&](long long& got) {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        // Reads the whole property at once and deletes it (the True). In an incremental transfer
        // the deletion tells the owner to send the next chunk, so without it the transfer would
        // stall.
        if (XGetWindowProperty(d, self, prop, 0, 0x1fffffff, True, AnyPropertyType, &type, &format, &n,
                               &after, &data) != Success)
            fail("property read failed");
        // Size as transferred: 3 items of format 32 count as 12 bytes, although Xlib holds each in
        // a long.
        got = static_cast<long long>(n) * (format / 8);
        if (data) XFree(data);
        return type;
    };
    for (;;) {
        if (!nextEvent(d, ev, deadline)) fail("no data in time");
        if (ev.type == SelectionNotify) {
            if (ev.xselection.property == None) fail("the owner refused the target");
            long long got = 0;
            if (takeProperty(got) == incr) {
                incremental = true;  // the size announcement; the chunks follow
                continue;
            }
            bytes = got;
            break;
        }
        // Our own deletions raise PropertyNotify as well, hence the test for a new value. Until
        // INCR is seen these events are ignored, because SelectionNotify reports the data.
        if (incremental && ev.type == PropertyNotify && ev.xproperty.atom == prop &&
            ev.xproperty.state == PropertyNewValue) {
            long long got = 0;
            takeProperty(got);
            // An empty chunk ends the transfer: chunks of 65536, 1000 and 0 bytes give 66536.
            if (got == 0) break;
            bytes += got;
        }
    }
    // Both figures count from the click, so data_ms includes owned_ms.
    const long long done = nowNs();
    std::printf("{\"owned_ms\": %.3f, \"data_ms\": %.3f, \"bytes\": %lld}\n",
                static_cast<double>(owned - t0) / 1e6, static_cast<double>(done - t0) / 1e6, bytes);
    return 0;
}

int disown() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) fail("no display");
    const Window self = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False), self, CurrentTime);
    // Makes sure the takeover has reached the server, and so displaced the earlier owner, before
    // the connection closes.
    XSync(d, False);
    // Closing the connection destroys the window, and with it the ownership.
    XCloseDisplay(d);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "mapwatch") == 0) return mapwatch(argv[2], std::atoi(argv[3]));
    if (argc == 6 && std::strcmp(argv[1], "click") == 0)
        return click(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], std::atoi(argv[5]));
    if (argc == 2 && std::strcmp(argv[1], "disown") == 0) return disown();
    std::fprintf(
        stderr, "usage: norvessa-bench-x11 mapwatch NAME TIMEOUT_MS | click X Y TARGET SETTLE_MS | disown\n");
    // Wrong usage gives 2, apart from the 1 of a probe that failed.
    return 2;
}
