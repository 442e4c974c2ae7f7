// A CLIPBOARD owner that behaves badly, for the whole-program tests.
//
//   hostile_owner silent
//       Takes the selection and never answers a request (not even TARGETS).
//   hostile_owner targets-only
//       Answers TARGETS (a text is announced) but never hands over the data.
//   hostile_owner secret TEXT
//       Offers TEXT the way a password manager marks a copied password: beside
//       the text targets, x-kde-passwordManagerHint with the value "secret".
//   hostile_owner burst SECONDS RATE PREFIX
//       Changes the owner RATE times a second for SECONDS (two windows taking
//       turns), the n-th owner offering the text "PREFIX-<n>", and answers every
//       request with the text of the owner it was made to. Prints
//       "burst <changes> <milliseconds>" when done and then keeps the last text.
//
// Prints "owner" once it owns the selection and "request <target>" for each
// request it is sent (not in a burst). Ends when another client takes the
// selection (burst: after the burst), or when killed.
#include <poll.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

long long nowMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct Atoms {
    Atom clipboard, targets, utf8, text, plain, plainUtf8, hint, timestamp;
};

Atoms internAtoms(Display* d) {
    const char* names[] = {"CLIPBOARD",
                           "TARGETS",
                           "UTF8_STRING",
                           "TEXT",
                           "text/plain",
                           "text/plain;charset=utf-8",
                           "x-kde-passwordManagerHint",
                           "TIMESTAMP"};
    Atom a[8];
    XInternAtoms(d, const_cast<char**>(names), 8, False, a);
    return {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]};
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

int serve(Display* d, const Atoms& a, const std::string& mode, const std::string& text) {
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    if (!takeSelection(d, a, w)) return 3;
    std::printf("owner\n");
    std::fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == SelectionClear) return 0;
        if (e.type != SelectionRequest) continue;
        const XSelectionRequestEvent& req = e.xselectionrequest;
        char* name = XGetAtomName(d, req.target);
        std::printf("request %s\n", name != nullptr ? name : "?");
        std::fflush(stdout);
        if (name != nullptr) XFree(name);
        if (mode == "silent") continue;
        if (mode == "targets-only" && req.target != a.targets) continue;
        answer(d, a, req, text, mode == "secret");
        XFlush(d);
    }
}

int burst(Display* d, const Atoms& a, double seconds, double rate, const std::string& prefix) {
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
    while (changes < total) {
        const long long due = start + static_cast<long long>(changes * 1000.0 / rate);
        const long long now = nowMs();
        if (now < due) {
            pump(static_cast<int>(due - now));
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
    std::printf("burst %lld %lld\n", changes, nowMs() - start);
    std::fflush(stdout);
    for (;;) pump(1000);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return 2;
    const Atoms a = internAtoms(d);
    if (mode == "silent" || mode == "targets-only") return serve(d, a, mode, "never delivered");
    if (mode == "secret" && argc == 3) return serve(d, a, mode, argv[2]);
    if (mode == "burst" && argc == 5) return burst(d, a, std::atof(argv[2]), std::atof(argv[3]), argv[4]);
    std::fprintf(stderr, "usage: hostile_owner silent|targets-only|secret TEXT|burst SECONDS RATE PREFIX\n");
    return 2;
}
