#include "platform/x11/SelectionProbe.h"

#include <poll.h>

#include <chrono>

#include "platform/x11/OwnerPath.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace norvessa {

namespace {

std::string atomName(Display* d, Atom atom) {
    if (atom == 0) return std::string();
    char* name = XGetAtomName(d, atom);
    if (name == nullptr) return std::string();
    std::string out(name);
    XFree(name);
    return out;
}

}  // namespace

SelectionProbe::SelectionProbe(OwnerPath& connection) : connection_(connection) {}

SelectionProbe::~SelectionProbe() {
    if (window_ != 0 && connection_.display() != nullptr) {
        XDestroyWindow(connection_.display(), window_);
        XFlush(connection_.display());
    }
}

SelectionProbe::Answer SelectionProbe::convert(const std::string& target, int timeoutMs) {
    Answer answer;
    Display* d = connection_.display();
    if (d == nullptr) return answer;
    ScopedXErrorIgnore ignoreErrors(d);
    if (window_ == 0) {
        window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(d, window_, PropertyChangeMask);
    }
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom targetAtom = XInternAtom(d, target.c_str(), False);
    const Atom property = XInternAtom(d, "NORVESSA_PROBE", False);
    const Atom incr = XInternAtom(d, "INCR", False);

    // Drop what an earlier, abandoned probe may have left behind.
    XEvent stale;
    while (XCheckTypedWindowEvent(d, window_, SelectionNotify, &stale)) {
    }
    XDeleteProperty(d, window_, property);
    XConvertSelection(d, clipboard, targetAtom, property, window_, CurrentTime);
    XFlush(d);

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    XEvent event;
    bool got = false;
    for (;;) {
        while (XCheckTypedWindowEvent(d, window_, SelectionNotify, &event)) {
            if (event.xselection.target == targetAtom) {
                got = true;
                break;
            }
        }
        if (got) break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd pfd{ConnectionNumber(d), POLLIN, 0};
        ::poll(&pfd, 1, static_cast<int>(left));
        XEventsQueued(d, QueuedAfterReading);
    }
    if (!got) {
        // The owner may still answer later; a fresh window keeps that late answer
        // (or a half-started INCR transfer) away from the next probe.
        XDestroyWindow(d, window_);
        window_ = 0;
        XFlush(d);
        return answer;
    }
    if (event.xselection.property == 0) {
        answer.outcome = Outcome::Refused;
        return answer;
    }

    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Read at most a small list (atoms); for anything else only the size matters.
    if (XGetWindowProperty(d, window_, property, 0, 1024, False, AnyPropertyType, &type, &format, &items,
                           &after, &data) != Success) {
        answer.outcome = Outcome::Refused;
        return answer;
    }
    answer.outcome = Outcome::Answered;
    answer.type = atomName(d, type);
    const std::size_t wireUnit = format == 32 ? 4 : format == 16 ? 2 : 1;
    answer.size = items * wireUnit + after;
    if (format == 8 && data != nullptr) answer.bytes.assign(reinterpret_cast<const char*>(data), items);
    if (type == XA_ATOM && format == 32 && data != nullptr) {
        const long* atoms = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < items; ++i)
            answer.atoms.push_back(atomName(d, static_cast<Atom>(atoms[i])));
    }
    if (data != nullptr) XFree(data);
    if (type == incr) {
        // We never take part in the transfer: a new window next time tells the
        // owner nobody is listening any more.
        XDestroyWindow(d, window_);
        window_ = 0;
    } else {
        XDeleteProperty(d, window_, property);
    }
    XFlush(d);
    return answer;
}

}  // namespace norvessa
