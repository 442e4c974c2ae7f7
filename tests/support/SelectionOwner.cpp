// The other X client every clipboard test needs beside xclip: an owner of the
// CLIPBOARD selection that behaves as told, well or badly.
//
//   selection_owner [--selection NAME] MODE ...
//
// NAME is the selection to own (CLIPBOARD by default). The modes:
//
//   selection_owner text TEXT
//       Offers TEXT and answers every request for it.
//   selection_owner silent
//       Takes the selection and never answers a request (not even TARGETS).
//   selection_owner targets-only
//       Answers TARGETS (a text is announced) but never hands over the data.
//   selection_owner secret TEXT
//       Offers TEXT the way a password manager marks a copied password: beside
//       the text targets, x-kde-passwordManagerHint with the value "secret".
//   selection_owner endless KILOBYTES
//       Offers a text and hands it over as a large (INCR) transfer that never
//       ends: a part of KILOBYTES each time the requestor has taken the last.
//   selection_owner trickle MILLISECONDS
//       The same transfer, one byte every MILLISECONDS.
//   selection_owner announce MEGABYTES
//       The endless transfer in parts of a kilobyte, announced as one of at
//       least MEGABYTES (the others announce a megabyte).
//   selection_owner die-at-request
//       Ends at the first request it gets, without an answer (its window and
//       connection go with it).
//   selection_owner leave-before-text
//       Answers TARGETS (a text is announced) and ends at the request for the
//       text, without an answer.
//   selection_owner burst SECONDS RATE PREFIX
//       Changes the owner RATE times a second for SECONDS (two windows taking
//       turns), the n-th owner offering the text "PREFIX-<n>", and answers every
//       request with the text of the owner it was made to. Prints
//       "burst <changes> <milliseconds>" when done and then keeps the last text.
//   selection_owner mixed COUNT MILLISECONDS EVERY PREFIX
//       COUNT owner changes MILLISECONDS apart, as burst does, except that every
//       EVERY-th owner is a process of its own that ends at the first request
//       (die-at-request). Prints "mixed <changes> <milliseconds>" when done, and
//       then keeps the last text.
//   selection_owner race TEXT_A TEXT_B MICROSECONDS fresh|stale
//       Two owners on two connections: A offers TEXT_A at once and answers
//       every request. At the line "go" on the standard input A's connection
//       closes (its program ends, as far as the X server can tell), and
//       MICROSECONDS later B takes the selection with TEXT_B: stamped
//       CurrentTime (fresh), or with the server time B fetched just before A
//       ended (stale: the time of the key press that made the copy, say).
//       Prints "b-owner yes" or "b-owner no" (whether the server gave it to B)
//       and "put-back before" or "put-back none" (whether another client took
//       the selection between A's exit and B's copy), then answers for TEXT_B
//       until another client takes the selection.
//   selection_owner click X Y
//       Not an owner: clicks at (X, Y) (XTEST) and prints "click <ms>", the time
//       from the press until another client took the CLIPBOARD selection, or
//       "click none" when nobody did within 10 s.
//
// Prints "owner" once it owns the selection and "request <target>" for each
// request it is sent (not in a burst); the endless and trickling owners print
// "sent <bytes>" every megabyte. Ends when another client takes the selection
// (burst, mixed: after their changes), or when killed.
//
// Lines on the standard input make the text, silent, targets-only and secret
// owners act while they run: "clear" gives the selection up on purpose (owner
// None) and prints "cleared"; "handover" asks the clipboard manager to keep the
// content (SAVE_TARGETS) and prints "handover yes", "handover no" or
// "handover nomanager".
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

namespace {

long long nowMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The selection owned (--selection).
const char* gSelection = "CLIPBOARD";

struct Atoms {
    Atom clipboard, targets, utf8, text, plain, plainUtf8, hint, timestamp, incr, manager, saveTargets,
        handoverAnswer;
};

Atoms internAtoms(Display* d) {
    const char* names[] = {gSelection,
                           "TARGETS",
                           "UTF8_STRING",
                           "TEXT",
                           "text/plain",
                           "text/plain;charset=utf-8",
                           "x-kde-passwordManagerHint",
                           "TIMESTAMP",
                           "INCR",
                           "CLIPBOARD_MANAGER",
                           "SAVE_TARGETS",
                           "SELECTION_OWNER_HANDOVER"};
    Atom a[12];
    XInternAtoms(d, const_cast<char**>(names), 12, False, a);
    return {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11]};
}

bool isTextTarget(const Atoms& a, Atom target) {
    return target == a.utf8 || target == XA_STRING || target == a.text || target == a.plain ||
           target == a.plainUtf8;
}

// A requestor that vanished must not end the owner (Xlib's default handler exits).
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

void printRequest(Display* d, Atom target) {
    char* name = XGetAtomName(d, target);
    std::printf("request %s\n", name != nullptr ? name : "?");
    std::fflush(stdout);
    if (name != nullptr) XFree(name);
}

// Answers one request with `text` (and the hint when `secret`).
void answer(Display* d, const Atoms& a, const XSelectionRequestEvent& req, const std::string& text,
            bool secret) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = d;
    reply.requestor = req.requestor;
    reply.selection = req.selection;
    reply.target = req.target;
    reply.time = req.time;
    reply.property = None;
    const Atom property = req.property != None ? req.property : req.target;
    const Atom textTargets[] = {a.utf8, XA_STRING, a.text, a.plain, a.plainUtf8};
    if (req.target == a.targets) {
        std::vector<Atom> list{a.targets, a.utf8, XA_STRING, a.text, a.plain, a.plainUtf8};
        if (secret) list.push_back(a.hint);
        XChangeProperty(d, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
        reply.property = property;
    } else if (secret && req.target == a.hint) {
        XChangeProperty(d, req.requestor, property, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>("secret"), 6);
        reply.property = property;
    } else {
        for (Atom t : textTargets) {
            if (req.target != t) continue;
            XChangeProperty(d, req.requestor, property, t == XA_STRING ? XA_STRING : a.utf8, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
            reply.property = property;
        }
    }
    XSendEvent(d, req.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
}

bool takeSelection(Display* d, const Atoms& a, Window w) {
    XSetSelectionOwner(d, a.clipboard, w, CurrentTime);
    return XGetSelectionOwner(d, a.clipboard) == w;
}

// Runs one command read from the standard input.
void command(Display* d, const Atoms& a, Window w, const std::string& line) {
    if (line == "clear") {
        XSetSelectionOwner(d, a.clipboard, None, CurrentTime);
        XSync(d, False);
        std::printf("cleared\n");
    } else if (line == "handover") {
        if (XGetSelectionOwner(d, a.manager) == None) {
            std::printf("handover nomanager\n");
        } else {
            XConvertSelection(d, a.manager, a.saveTargets, a.handoverAnswer, w, CurrentTime);
            XFlush(d);
            // Only the manager's answer is awaited; requests meanwhile wait
            // (the manager must not need them to answer).
            XEvent reply;
            XIfEvent(
                d, &reply, [](Display*, XEvent* ev, XPointer) -> Bool { return ev->type == SelectionNotify; },
                nullptr);
            std::printf("handover %s\n", reply.xselection.property != None ? "yes" : "no");
        }
    }
    std::fflush(stdout);
}

int serve(Display* d, const Atoms& a, const std::string& mode, const std::string& text) {
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    if (!takeSelection(d, a, w)) return 3;
    std::printf("owner\n");
    std::fflush(stdout);
    std::string input;
    bool stdinOpen = true;
    for (;;) {
        while (XPending(d) == 0) {
            pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {0, POLLIN, 0}};
            ::poll(fds, stdinOpen ? 2 : 1, -1);
            if (!stdinOpen || (fds[1].revents & (POLLIN | POLLHUP)) == 0) continue;
            char buffer[256];
            const ssize_t n = ::read(0, buffer, sizeof buffer);
            if (n <= 0) {
                stdinOpen = false;
                continue;
            }
            input.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t eol; (eol = input.find('\n')) != std::string::npos; input.erase(0, eol + 1))
                command(d, a, w, input.substr(0, eol));
        }
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == SelectionClear) return 0;
        if (e.type != SelectionRequest) continue;
        const XSelectionRequestEvent& req = e.xselectionrequest;
        printRequest(d, req.target);
        if (mode == "silent") continue;
        if (mode == "targets-only" && req.target != a.targets) continue;
        answer(d, a, req, text, mode == "secret");
        XFlush(d);
    }
}

// An owner whose text comes as a large transfer without end: `partBytes` each
// time the requestor has taken the last part, or (with `pauseMs`) one byte that
// long after it did. Its announcement says at least `lowerBound` bytes.
int incrOwner(Display* d, const Atoms& a, std::size_t partBytes, int pauseMs, long lowerBound = 1 << 20) {
    XSetErrorHandler(ignoreErrors);
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    if (!takeSelection(d, a, w)) return 3;
    std::printf("owner\n");
    std::fflush(stdout);
    struct Transfer {
        Window requestor;
        Atom property;
        long long dueMs;  // when the next part is to go (-1: when the last is taken)
    };
    std::vector<Transfer> transfers;
    const std::string part(partBytes, 'x');
    long long sent = 0;
    long long reported = 0;
    auto send = [&](Transfer& t) {
        const std::size_t n = pauseMs > 0 ? 1 : part.size();
        XChangeProperty(d, t.requestor, t.property, a.utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(part.data()), static_cast<int>(n));
        sent += static_cast<long long>(n);
        t.dueMs = -1;
        if (sent - reported >= (1 << 20) || pauseMs > 0) {
            std::printf("sent %lld\n", sent);
            std::fflush(stdout);
            reported = sent;
        }
    };
    for (;;) {
        long long wait = -1;
        for (const Transfer& t : transfers)
            if (t.dueMs >= 0) wait = wait < 0 ? t.dueMs - nowMs() : std::min(wait, t.dueMs - nowMs());
        if (XPending(d) == 0) {
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            ::poll(&p, 1, wait < 0 ? 1000 : static_cast<int>(std::max(0LL, wait)));
        }
        for (Transfer& t : transfers)
            if (t.dueMs >= 0 && t.dueMs <= nowMs()) send(t);
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == SelectionClear) return 0;
            if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete) {
                for (Transfer& t : transfers) {
                    if (t.requestor != e.xproperty.window || t.property != e.xproperty.atom) continue;
                    if (pauseMs > 0)
                        t.dueMs = nowMs() + pauseMs;
                    else
                        send(t);
                }
                continue;
            }
            if (e.type != SelectionRequest) continue;
            const XSelectionRequestEvent& req = e.xselectionrequest;
            printRequest(d, req.target);
            if (!isTextTarget(a, req.target)) {
                answer(d, a, req, "", false);
                continue;
            }
            // The announcement: a large text is coming, in parts.
            const Atom property = req.property != None ? req.property : req.target;
            XSelectInput(d, req.requestor, PropertyChangeMask);
            XChangeProperty(d, req.requestor, property, a.incr, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&lowerBound), 1);
            XSelectionEvent reply{};
            reply.type = SelectionNotify;
            reply.display = d;
            reply.requestor = req.requestor;
            reply.selection = req.selection;
            reply.target = req.target;
            reply.time = req.time;
            reply.property = property;
            XSendEvent(d, req.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
            transfers.push_back({req.requestor, property, -1});
        }
        XFlush(d);
    }
}

// Ends at the first request (any target, or the text alone), without a word.
// Given `readyFd`, tells it (instead of printing) once it owns the selection.
int leaver(Display* d, const Atoms& a, bool atTargets, int readyFd = -1) {
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    if (!takeSelection(d, a, w)) return 3;
    if (readyFd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(readyFd, "1", 1);
        ::close(readyFd);
    } else {
        std::printf("owner\n");
        std::fflush(stdout);
    }
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == SelectionClear) return 0;
        if (e.type != SelectionRequest) continue;
        const XSelectionRequestEvent& req = e.xselectionrequest;
        printRequest(d, req.target);
        if (atTargets || isTextTarget(a, req.target)) ::_exit(0);
        answer(d, a, req, "never delivered", false);
        XFlush(d);
    }
}

// The server's time now, from the PropertyNotify of a zero-length append.
Time serverTime(Display* d, Window w) {
    const Atom stamp = XInternAtom(d, "_SELECTION_OWNER_TIME", False);
    XSelectInput(d, w, PropertyChangeMask);
    XChangeProperty(d, w, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent e;
    XIfEvent(
        d, &e, [](Display*, XEvent* ev, XPointer) -> Bool { return ev->type == PropertyNotify; }, nullptr);
    return e.xproperty.time;
}

int race(Display* dA, const Atoms& a, const std::string& textA, const std::string& textB, long delayUs,
         bool stale) {
    XSetErrorHandler(ignoreErrors);
    Display* dB = XOpenDisplay(nullptr);
    if (dB == nullptr) return 2;
    const Window wA = XCreateSimpleWindow(dA, DefaultRootWindow(dA), 0, 0, 1, 1, 0, 0, 0);
    const Window wB = XCreateSimpleWindow(dB, DefaultRootWindow(dB), 0, 0, 1, 1, 0, 0, 0);
    XSync(dB, False);
    if (!takeSelection(dA, a, wA)) return 3;
    std::printf("owner\n");
    std::fflush(stdout);
    std::string input;
    while (input.find("go\n") == std::string::npos) {
        pollfd fds[2] = {{ConnectionNumber(dA), POLLIN, 0}, {0, POLLIN, 0}};
        if (XPending(dA) == 0) ::poll(fds, 2, -1);
        if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
            char buffer[64];
            const ssize_t n = ::read(0, buffer, sizeof buffer);
            if (n <= 0) return 0;
            input.append(buffer, static_cast<std::size_t>(n));
        }
        while (XPending(dA) > 0) {
            XEvent e;
            XNextEvent(dA, &e);
            if (e.type == SelectionRequest) answer(dA, a, e.xselectionrequest, textA, false);
        }
        XFlush(dA);
    }
    // B hears of every owner from now on: whether anyone took the clipboard
    // between A's exit and B's copy (the put-back) is told afterwards.
    int fixesEvent = 0;
    int fixesError = 0;
    if (!XFixesQueryExtension(dB, &fixesEvent, &fixesError)) return 2;
    XFixesSelectSelectionInput(dB, DefaultRootWindow(dB), a.clipboard, XFixesSetSelectionOwnerNotifyMask);
    XSync(dB, False);
    const Time stamp = stale ? serverTime(dB, wB) : CurrentTime;
    XCloseDisplay(dA);
    timespec gone{};
    ::clock_gettime(CLOCK_MONOTONIC, &gone);
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if ((now.tv_sec - gone.tv_sec) * 1000000L + (now.tv_nsec - gone.tv_nsec) / 1000 >= delayUs) break;
    }
    XSetSelectionOwner(dB, a.clipboard, wB, stamp);
    std::printf("b-owner %s\n", XGetSelectionOwner(dB, a.clipboard) == wB ? "yes" : "no");
    bool putBack = false;
    for (XEvent e; XCheckTypedEvent(dB, fixesEvent + XFixesSelectionNotify, &e);) {
        const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(e);
        if (notify.owner == wB) break;
        putBack = putBack || notify.owner != None;
    }
    std::printf("put-back %s\n", putBack ? "before" : "none");
    std::fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(dB, &e);
        if (e.type == SelectionClear) return 0;
        if (e.type == SelectionRequest) answer(dB, a, e.xselectionrequest, textB, false);
        XFlush(dB);
    }
}

int click(Display* d, const Atoms& a, int x, int y) {
    int eventBase = 0, errorBase = 0;
    if (!XFixesQueryExtension(d, &eventBase, &errorBase)) return 2;
    XFixesSelectSelectionInput(d, DefaultRootWindow(d), a.clipboard, XFixesSetSelectionOwnerNotifyMask);
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XSync(d, False);
    XEvent e;
    while (XPending(d) > 0) XNextEvent(d, &e);  // owner changes before the click
    const long long pressed = nowMs();
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    while (nowMs() - pressed < 10000) {
        if (XPending(d) == 0) {
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            ::poll(&p, 1, 50);
            continue;
        }
        XNextEvent(d, &e);
        if (e.type == eventBase + XFixesSelectionNotify) {
            std::printf("click %lld\n", nowMs() - pressed);
            std::fflush(stdout);
            return 0;
        }
    }
    std::printf("click none\n");
    std::fflush(stdout);
    return 1;
}

int burst(Display* d, const Atoms& a, double seconds, double rate, const std::string& prefix, int dieEvery) {
    const Window windows[2] = {XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0),
                               XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0)};
    // The text each window offers now; a request made to a window that has
    // since lost the selection still gets the text of its time as owner.
    std::string current[2];
    long long changes = 0;
    const long long start = nowMs();
    const long long total = static_cast<long long>(seconds * rate);
    auto pump = [&](int timeoutMs) {
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        if (XPending(d) == 0) ::poll(&p, 1, timeoutMs);
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != SelectionRequest) continue;
            const XSelectionRequestEvent& req = e.xselectionrequest;
            answer(d, a, req, current[req.owner == windows[1] ? 1 : 0], false);
        }
        XFlush(d);
    };
    bool announced = false;
    // Owners of their own that were slow to take the selection (a loaded
    // machine): the end is told only once they have, so that none takes it
    // from a copy the test makes next.
    std::vector<int> late;
    while (changes < total) {
        const long long due = start + static_cast<long long>(changes * 1000.0 / rate);
        const long long now = nowMs();
        if (now < due) {
            pump(static_cast<int>(due - now));
            continue;
        }
        if (dieEvery > 0 && changes % dieEvery == dieEvery - 1) {
            // An owner of its own that dies at the first request. The next change
            // waits until it owns the selection (or has died already).
            XFlush(d);
            int ready[2];
            if (::pipe(ready) != 0) return 2;
            if (::fork() == 0) {
                ::close(ready[0]);
                Display* own = XOpenDisplay(nullptr);
                if (own == nullptr) ::_exit(2);
                ::_exit(leaver(own, internAtoms(own), true, ready[1]));
            }
            ::close(ready[1]);
            // Requests to the other owners are answered meanwhile.
            bool taken = false;
            for (const long long asked = nowMs(); !taken && nowMs() - asked < 1000;) {
                pollfd p{ready[0], POLLIN, 0};
                taken = ::poll(&p, 1, 0) > 0;
                if (!taken) pump(2);
            }
            if (taken)
                ::close(ready[0]);
            else
                late.push_back(ready[0]);
            ++changes;
            while (::waitpid(-1, nullptr, WNOHANG) > 0) {
            }
            continue;
        }
        const int i = static_cast<int>(changes % 2);
        current[i] = prefix + "-" + std::to_string(changes);
        XSetSelectionOwner(d, a.clipboard, windows[i], CurrentTime);
        ++changes;
        if (!announced) {
            std::printf("owner\n");
            std::fflush(stdout);
            announced = true;
        }
        pump(0);
    }
    for (const int fd : late) {
        for (const long long asked = nowMs(); nowMs() - asked < 30000;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0) break;  // taken, or the owner has ended
            pump(2);
        }
        ::close(fd);
    }
    // Every change is through before the end is told: a copy the test makes next
    // is not overtaken by one of ours still on its way to the server.
    XSync(d, False);
    std::printf("%s %lld %lld\n", dieEvery > 0 ? "mixed" : "burst", changes, nowMs() - start);
    std::fflush(stdout);
    for (;;) pump(1000);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "--selection") == 0) {
        gSelection = argv[2];
        argv += 2;
        argc -= 2;
    }
    const std::string mode = argc > 1 ? argv[1] : "";
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return 2;
    const Atoms a = internAtoms(d);
    if (mode == "text" && argc == 3) return serve(d, a, mode, argv[2]);
    if (mode == "silent" || mode == "targets-only") return serve(d, a, mode, "never delivered");
    if (mode == "secret" && argc == 3) return serve(d, a, mode, argv[2]);
    if (mode == "endless" && argc == 3) return incrOwner(d, a, std::strtoul(argv[2], nullptr, 10) << 10, 0);
    if (mode == "trickle" && argc == 3) return incrOwner(d, a, 1, std::atoi(argv[2]));
    if (mode == "announce" && argc == 3) return incrOwner(d, a, 1 << 10, 0, std::atol(argv[2]) << 20);
    if (mode == "die-at-request") return leaver(d, a, true);
    if (mode == "leave-before-text") return leaver(d, a, false);
    if (mode == "burst" && argc == 5) return burst(d, a, std::atof(argv[2]), std::atof(argv[3]), argv[4], 0);
    if (mode == "mixed" && argc == 6) {
        const double count = std::atof(argv[2]);
        const double intervalMs = std::atof(argv[3]);
        return burst(d, a, count * intervalMs / 1000.0, 1000.0 / intervalMs, argv[5], std::atoi(argv[4]));
    }
    if (mode == "race" && argc == 6)
        return race(d, a, argv[2], argv[3], std::atol(argv[4]), std::strcmp(argv[5], "stale") == 0);
    if (mode == "click" && argc == 4) return click(d, a, std::atoi(argv[2]), std::atoi(argv[3]));
    std::fprintf(
        stderr,
        "usage: selection_owner [--selection NAME] text TEXT|silent|targets-only|secret TEXT|endless KB|"
        "trickle MS|die-at-request|leave-before-text|burst SECONDS RATE PREFIX|"
        "mixed COUNT MS EVERY PREFIX|race TEXT_A TEXT_B MICROSECONDS fresh|stale|click X Y\n");
    return 2;
}
