// Other programs on the clipboard, for the burst and capture-error tests.
//
//   clipboard_burst write COUNT RATE PREFIX
//       Makes COUNT clipboard changes at RATE a second, each from a process of its
//       own: every change forks a child that connects to the X server, takes the
//       CLIPBOARD selection with the text "PREFIX-<i>", answers requests for it
//       and exits when another client takes the selection. Prints
//       "written <count> <milliseconds> <failed>" once all writers but the one
//       holding the selection have ended (failed: writers that could not reach
//       the X server), then waits for its stdin to close, ends the last writer and
//       exits.
//
//   clipboard_burst mute TEXT
//       Takes the selection with a text it lists among its targets but never
//       hands over (a hung program): prints "owner", exits when another client
//       takes the selection.
//
//   clipboard_burst watch
//       Counts CLIPBOARD owner changes as the X server reports them (XFixes) until
//       its stdin closes, then prints "changes <count> <first-to-last ms>". This is
//       how the tests measure the rate the clipboard really changed at.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

long long nowNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void sleepUntilNs(long long when) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(when / 1000000000LL);
    ts.tv_nsec = static_cast<long>(when % 1000000000LL);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// True once stdin is at its end (the test is done with us).
bool stdinClosed(int timeoutMs) {
    pollfd p{0, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char buffer[256];
    return ::read(0, buffer, sizeof buffer) <= 0;
}

// One writer: owns the selection with `text` until someone else takes it. A mute
// one lists its targets but never hands the text over.
[[noreturn]] void serve(const std::string& text, bool mute = false) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) std::_Exit(2);
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const char* names[] = {"CLIPBOARD", "TARGETS",    "UTF8_STRING",
                           "TEXT",      "text/plain", "text/plain;charset=utf-8"};
    Atom atoms[6];
    XInternAtoms(d, const_cast<char**>(names), 6, False, atoms);
    const Atom clipboard = atoms[0], targets = atoms[1];
    const Atom textTargets[] = {atoms[2], XA_STRING, atoms[3], atoms[4], atoms[5]};
    XSetSelectionOwner(d, clipboard, w, CurrentTime);
    if (mute) {
        if (XGetSelectionOwner(d, clipboard) != w) std::_Exit(3);
        std::printf("owner\n");
        std::fflush(stdout);
    }
    XFlush(d);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        // Requests routed to us before we lost the selection come before the
        // clear, so every one of them has been answered when we leave.
        if (e.type == SelectionClear) break;
        if (e.type != SelectionRequest) continue;
        const XSelectionRequestEvent& req = e.xselectionrequest;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = d;
        reply.requestor = req.requestor;
        reply.selection = req.selection;
        reply.target = req.target;
        reply.time = req.time;
        reply.property = None;
        const Atom property = req.property != None ? req.property : req.target;
        if (req.target == targets) {
            std::vector<Atom> list{targets};
            list.insert(list.end(), std::begin(textTargets), std::end(textTargets));
            XChangeProperty(d, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list.data()),
                            static_cast<int>(list.size()));
            reply.property = property;
        } else if (!mute) {
            for (Atom t : textTargets) {
                if (req.target != t) continue;
                XChangeProperty(d, req.requestor, property, t, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
                reply.property = property;
            }
        }
        if (reply.property == None && mute) continue;
        XSendEvent(d, req.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
        XFlush(d);
    }
    XCloseDisplay(d);
    std::_Exit(0);
}

int ended_ = 0;
int failed_ = 0;

void reaped(int status) {
    ++ended_;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed_;
}

int write(int count, double rate, const std::string& prefix) {
    std::vector<pid_t> children;
    const long long start = nowNs();
    const long long step = static_cast<long long>(1e9 / rate);
    for (int i = 0; i < count; ++i) {
        sleepUntilNs(start + step * i);
        const pid_t pid = ::fork();
        if (pid < 0) {
            std::perror("fork");
            return 1;
        }
        if (pid == 0) serve(prefix + "-" + std::to_string(i));
        children.push_back(pid);
        // Reap the ones that are done, so the process table stays small.
        int status = 0;
        while (::waitpid(-1, &status, WNOHANG) > 0) reaped(status);
    }
    // Every writer takes the selection once and ends when the next one takes it:
    // when all but one have ended, the burst is over.
    while (ended_ < count - 1) {
        int status = 0;
        if (::waitpid(-1, &status, 0) > 0) reaped(status);
    }
    std::printf("written %d %lld %d\n", count, (nowNs() - start) / 1000000LL, failed_);
    std::fflush(stdout);
    while (!stdinClosed(-1)) {
    }
    for (pid_t pid : children) ::kill(pid, SIGTERM);
    while (::waitpid(-1, nullptr, 0) > 0) {
    }
    return 0;
}

int watch() {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return 2;
    int eventBase = 0, errorBase = 0;
    if (!XFixesQueryExtension(d, &eventBase, &errorBase)) return 3;
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    XFixesSelectSelectionInput(d, DefaultRootWindow(d), clipboard, XFixesSetSelectionOwnerNotifyMask);
    XSync(d, False);
    std::printf("watching\n");
    std::fflush(stdout);
    long count = 0;
    Time first = 0, last = 0;
    auto drain = [&] {
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != eventBase + XFixesSelectionNotify) continue;
            const auto& n = reinterpret_cast<const XFixesSelectionNotifyEvent&>(e);
            if (n.subtype != XFixesSetSelectionOwnerNotify || n.owner == None) continue;
            if (count++ == 0) first = n.selection_timestamp;
            last = n.selection_timestamp;
        }
    };
    for (;;) {
        drain();
        pollfd p[2] = {{ConnectionNumber(d), POLLIN, 0}, {0, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 && errno != EINTR) return 1;
        if (p[1].revents != 0 && stdinClosed(0)) break;
    }
    // Every change the server made before now is among the events after a round trip.
    XSync(d, False);
    drain();
    std::printf("changes %ld %lu\n", count, static_cast<unsigned long>(last - first));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "write") == 0)
        return write(std::atoi(argv[2]), std::atof(argv[3]), argv[4]);
    if (argc == 2 && std::strcmp(argv[1], "watch") == 0) return watch();
    if (argc == 3 && std::strcmp(argv[1], "mute") == 0) serve(argv[2], true);
    std::fprintf(stderr, "usage: clipboard_burst write COUNT RATE PREFIX | watch | mute TEXT\n");
    return 2;
}
