#include "platform/x11/SelectionProbe.h"

#include <poll.h>

#include <algorithm>
#include <chrono>

#include "platform/x11/OwnerPath.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace norvessa {

namespace {

using Clock = std::chrono::steady_clock;

// How often a transfer that waits for its owner looks whether the owner is
// still the one it asked, and how long an owner that lost the clipboard may
// still take to answer.
constexpr int kOwnerCheckMs = 100;
constexpr int kOwnerGoneGraceMs = 500;
// A property is read in parts of this many bytes, so a large answer is never held
// twice (Xlib's reply and our copy) in full.
constexpr long kReadPartBytes = 4 << 20;
// What an INCR announcement may make us reserve ahead; a larger text still fits,
// the string grows.
constexpr std::size_t kMaxReserve = std::size_t{512} << 20;
// A window a request was abandoned on stays this long for the owner's late answer.
constexpr long long kLateAnswerMs = 30000;

std::string atomName(Display* d, Atom atom) {
    if (atom == 0) return std::string();
    char* name = XGetAtomName(d, atom);
    if (name == nullptr) return std::string();
    std::string out(name);
    XFree(name);
    return out;
}

long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

int msLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Blocks until the connection has something to read or waitMs have passed, then
// moves what arrived into Xlib's queue; false when nothing came.
bool waitForEvents(Display* d, int waitMs) {
    pollfd pfd{ConnectionNumber(d), POLLIN, 0};
    const bool readable = ::poll(&pfd, 1, waitMs) > 0;
    XEventsQueued(d, QueuedAfterReading);
    return readable;
}

// The time an owner has to answer. Given the owner's window, it also notices
// when that owner loses the clipboard: such an owner may still answer (many do,
// with the content of their time as owner) or may never do so (it was killed),
// so from then on it has a short grace instead of the whole time-out.
class AnswerWait {
  public:
    AnswerWait(Display* d, Window owner, int timeoutMs) : d_(d), owner_(owner), timeoutMs_(timeoutMs) {
        restart();
    }

    // Something arrived: the owner has its time again.
    void restart() {
        deadline_ = Clock::now() + std::chrono::milliseconds(ownerChanged_ ? kOwnerGoneGraceMs : timeoutMs_);
    }

    // Waits for the next events; false once the time is up.
    bool wait() {
        const int left = msLeft(deadline_);
        if (left == 0) return false;
        const bool watch = owner_ != None && !ownerChanged_;
        // Only a quiet connection is worth the round trip of asking for the owner
        // (and the events it reads along are looked at before the next wait).
        if (!waitForEvents(d_, watch ? std::min(left, kOwnerCheckMs) : left) && watch &&
            XGetSelectionOwner(d_, XInternAtom(d_, "CLIPBOARD", False)) != owner_) {
            ownerChanged_ = true;
            deadline_ = std::min(deadline_, Clock::now() + std::chrono::milliseconds(kOwnerGoneGraceMs));
        }
        return true;
    }

    bool ownerChanged() const { return ownerChanged_; }

  private:
    Display* d_;
    Window owner_;
    int timeoutMs_;
    bool ownerChanged_ = false;
    Clock::time_point deadline_;
};

struct PropertyPart {
    bool ok = false;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    long wireBytes = 0;  // what this read took off the property
};

// Appends 8-bit property data from `offsetUnits` (4-byte units) on; reads at
// most one part.
PropertyPart appendPart(Display* d, Window w, Atom property, long offsetUnits, bool remove,
                        std::string& out) {
    PropertyPart part;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, offsetUnits, kReadPartBytes / 4, remove ? True : False,
                           AnyPropertyType, &part.type, &part.format, &part.items, &part.after,
                           &data) != Success)
        return part;
    part.ok = true;
    // Xlib hands 32-bit items as longs: in memory they are wider than on the wire.
    const std::size_t unit = part.format == 32 ? sizeof(long) : part.format == 16 ? sizeof(short) : 1;
    part.wireBytes = static_cast<long>(part.items) * (part.format / 8);
    if (data != nullptr) out.append(reinterpret_cast<const char*>(data), part.items * unit);
    if (data != nullptr) XFree(data);
    return part;
}

}  // namespace

SelectionProbe::SelectionProbe(OwnerPath& connection) : connection_(connection) {}

SelectionProbe::~SelectionProbe() {
    Display* d = connection_.display();
    if (d == nullptr) return;
    if (window_ != 0) XDestroyWindow(d, window_);
    for (const Dropped& old : dropped_) XDestroyWindow(d, old.window);
    XFlush(d);
}

unsigned long SelectionProbe::window(Display* d) {
    sweepDroppedWindows(d);
    if (window_ == 0) {
        window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(d, window_, PropertyChangeMask);
    }
    return window_;
}

void SelectionProbe::dropWindow(Display* d) {
    if (window_ == 0) return;
    dropped_.push_back({window_, nowMs()});
    window_ = 0;
    XFlush(d);
}

void SelectionProbe::sweepDroppedWindows(Display* d) {
    const long long now = nowMs();
    std::erase_if(dropped_, [&](const Dropped& old) {
        if (now - old.droppedAtMs < kLateAnswerMs) return false;
        XDestroyWindow(d, old.window);
        return true;
    });
    // Late answers to dropped windows are never read; they must not pile up in
    // the queue. Only those windows get events on this connection.
    XEvent event;
    while (XCheckIfEvent(
        d, &event,
        [](Display*, XEvent* e, XPointer current) {
            return e->xany.window != *reinterpret_cast<Window*>(current) ? True : False;
        },
        reinterpret_cast<XPointer>(&window_))) {
    }
}

bool SelectionProbe::request(Display* d, unsigned long target, unsigned long property, int timeoutMs,
                             unsigned long owner, unsigned long& answeredProperty) {
    const Window w = window(d);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    // Drop what earlier requests left behind: an abandoned answer, and the notices
    // of every property change on this window, which only a large transfer reads.
    XEvent stale;
    while (XCheckTypedWindowEvent(d, w, SelectionNotify, &stale)) {
    }
    while (XCheckTypedWindowEvent(d, w, PropertyNotify, &stale)) {
    }
    XDeleteProperty(d, w, property);
    XConvertSelection(d, clipboard, target, property, w, CurrentTime);
    XFlush(d);

    AnswerWait wait(d, owner, timeoutMs);
    XEvent event;
    do {
        while (XCheckTypedWindowEvent(d, w, SelectionNotify, &event)) {
            if (event.xselection.target == target) {
                answeredProperty = event.xselection.property;
                return true;
            }
        }
    } while (wait.wait());
    return false;
}

SelectionProbe::Answer SelectionProbe::convert(const std::string& target, int timeoutMs) {
    Answer answer;
    Display* d = connection_.display();
    if (d == nullptr) return answer;
    ScopedXErrorIgnore ignoreErrors(d);
    const Atom targetAtom = XInternAtom(d, target.c_str(), False);
    const Atom property = XInternAtom(d, "NORVESSA_PROBE", False);
    const Atom incr = XInternAtom(d, "INCR", False);

    unsigned long answered = 0;
    if (!request(d, targetAtom, property, timeoutMs, None, answered)) {
        // The owner may still answer later; a fresh window keeps that late answer
        // (or a half-started INCR transfer) away from the next probe.
        dropWindow(d);
        return answer;
    }
    if (answered == 0) {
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
        dropWindow(d);
    } else {
        XDeleteProperty(d, window_, property);
        XFlush(d);
    }
    return answer;
}

SelectionProbe::Transfer SelectionProbe::transfer(const std::string& target, int timeoutMs,
                                                  const std::function<void(const std::string&)>& onPart) {
    Transfer result;
    Display* d = connection_.display();
    if (d == nullptr) return result;
    ScopedXErrorIgnore ignoreErrors(d);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom targetAtom = XInternAtom(d, target.c_str(), False);
    const Atom property = XInternAtom(d, "NORVESSA_TRANSFER", False);
    const Atom incr = XInternAtom(d, "INCR", False);
    const Window owner = XGetSelectionOwner(d, clipboard);
    if (owner == None) {
        result.outcome = TransferOutcome::NoOwner;
        return result;
    }

    unsigned long answered = 0;
    if (!request(d, targetAtom, property, timeoutMs, owner, answered)) {
        dropWindow(d);
        result.outcome =
            XGetSelectionOwner(d, clipboard) == owner ? TransferOutcome::NoAnswer : TransferOutcome::Broken;
        return result;
    }
    if (answered == 0) {
        result.outcome = TransferOutcome::Refused;
        return result;
    }
    const Window w = window_;

    // A whole answer in the property: read it in parts, then tell the owner we
    // are done with it by deleting it.
    std::string announced;
    PropertyPart part = appendPart(d, w, property, 0, false, announced);
    if (!part.ok) {
        result.outcome = TransferOutcome::Refused;
        return result;
    }
    if (part.type != incr) {
        result.type = atomName(d, part.type);
        result.bytes = std::move(announced);
        long offset = part.wireBytes;
        while (part.ok && part.after > 0) {
            part = appendPart(d, w, property, offset / 4, false, result.bytes);
            offset += part.wireBytes;
        }
        XDeleteProperty(d, w, property);
        XFlush(d);
        result.outcome = part.ok ? TransferOutcome::Complete : TransferOutcome::Broken;
        if (part.ok && onPart) onPart(result.bytes);
        return result;
    }

    // INCR: the announcement holds a lower bound of the size. Deleting the
    // property asks for the first part; each part is read and deleted, which asks
    // for the next, and an empty part ends the transfer.
    if (announced.size() >= sizeof(long)) {
        long lowerBound = 0;
        std::copy_n(announced.data(), sizeof(long), reinterpret_cast<char*>(&lowerBound));
        if (lowerBound > 0) result.bytes.reserve(std::min(static_cast<std::size_t>(lowerBound), kMaxReserve));
    }
    XEvent stale;
    while (XCheckTypedWindowEvent(d, w, PropertyNotify, &stale)) {
    }
    XDeleteProperty(d, w, property);
    XFlush(d);
    AnswerWait wait(d, owner, timeoutMs);
    for (;;) {
        XEvent event;
        bool newPart = false;
        while (!newPart && XCheckTypedWindowEvent(d, w, PropertyNotify, &event))
            newPart = event.xproperty.atom == property && event.xproperty.state == PropertyNewValue;
        if (newPart) {
            // Deleting happens with the read that leaves nothing after it: a part
            // larger than one read is taken in several.
            part = appendPart(d, w, property, 0, true, result.bytes);
            long offset = part.wireBytes;
            while (part.ok && part.after > 0) {
                part = appendPart(d, w, property, offset / 4, true, result.bytes);
                offset += part.wireBytes;
            }
            XFlush(d);
            if (!part.ok) {
                result.outcome = TransferOutcome::Broken;
                break;
            }
            // No property at all is no part (a notice that crossed our delete).
            if (part.type == None) continue;
            if (result.type.empty()) result.type = atomName(d, part.type);
            if (offset == 0) {
                result.outcome = TransferOutcome::Complete;
                return result;
            }
            // The read deleted the property, which asked the owner for the next
            // part: what happens here overlaps with its work.
            if (onPart) onPart(result.bytes);
            wait.restart();
            continue;
        }
        // An owner that was killed or replaced may send nothing more: it is not
        // waited for to the end of the time-out.
        if (!wait.wait()) {
            result.outcome = wait.ownerChanged() ? TransferOutcome::Broken : TransferOutcome::NoAnswer;
            break;
        }
    }
    result.bytes = std::string();
    dropWindow(d);
    return result;
}

}  // namespace norvessa
