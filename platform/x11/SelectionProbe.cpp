#include "platform/x11/SelectionProbe.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/x11/OwnerPath.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace norvessa {

namespace {

using Clock = std::chrono::steady_clock;

// Without XFixes, how often a quiet wait asks whether the owner is still the one
// asked. How long an owner that lost the clipboard to another may still take to
// answer (many do at once, with the content of their time as owner; a request
// that reached the next owner instead may never be answered, when that one died
// meanwhile, and in a storm of changes every such wait costs the clips after it).
constexpr int kOwnerCheckMs = 100;
constexpr int kOwnerGoneGraceMs = 150;
// A property is read in parts of this many bytes, so a large answer is never held
// twice (Xlib's reply and our copy) in full.
constexpr long kReadPartBytes = 4 << 20;
// What an INCR announcement may make us reserve ahead without a limit; a larger
// text still fits, the string grows.
constexpr std::size_t kMaxReserve = std::size_t{512} << 20;
// A window a request was abandoned on stays this long for the owner's late answer.
constexpr long long kLateAnswerMs = 30000;
// Atom names remembered at most; an owner can list any number of atoms.
constexpr std::size_t kMaxKnownAtoms = 4096;

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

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

// Makes room for `extra` more bytes. Below a quarter of the limit the string
// doubles as it would by itself; beyond that, room for the whole limit (and the
// part that finds it exceeded) is taken at once. Growing copies what arrived
// so far, and this way the copy never holds more than the limit beside its old
// bytes, while room not yet written costs no memory.
void makeRoom(std::string& out, std::size_t extra, std::size_t maxBytes) {
    const std::size_t need = out.size() + extra;
    if (need <= out.capacity()) return;
    std::size_t room = std::max(need, out.capacity() * 2);
    if (maxBytes != kNoLimit && room > maxBytes / 2) room = std::max(need, maxBytes + kReadPartBytes);
    out.reserve(room);
}

}  // namespace

// The time an owner has to answer, and what became of it meanwhile. Given the
// owner's window, a wait ends at once when that window or its client is gone,
// and gives a short grace once another owns the clipboard: such an owner may
// still answer, or may never do so (it was killed).
class AnswerWait {
  public:
    AnswerWait(Display* d, Window owner, int selectionEventType, int wakeFd, int answerMs, int wholeMs)
        : d_(d),
          owner_(owner),
          selectionEventType_(selectionEventType),
          wakeFd_(wakeFd),
          answerMs_(answerMs) {
        if (wholeMs > 0) whole_ = Clock::now() + std::chrono::milliseconds(wholeMs);
        restart();
    }

    // Something arrived: the owner has its time again (within the whole time).
    void restart() {
        deadline_ = Clock::now() + std::chrono::milliseconds(ownerChanged_ ? kOwnerGoneGraceMs : answerMs_);
        if (whole_ && *whole_ < deadline_) deadline_ = *whole_;
    }

    // Waits for the next events; false once the time is up, the owner is gone
    // or the wait was woken.
    bool wait() {
        if (gone_ || woken_) return false;
        // Events read from the connection meanwhile (while a reply was awaited)
        // are in Xlib's queue, where the poll below does not see them: news of
        // the owner is taken from there, and anything else that came is for the
        // caller to look at first. What was queued when the caller looked last
        // is not.
        if (owner_ != None) {
            const int queued = XQLength(d_);
            const int taken = ownerEvents(false);
            if (gone_) return false;
            if (XQLength(d_) > queued - taken) return true;
        }
        const int left = msLeft(deadline_);
        if (left == 0) {
            timedOut_ = whole_ && Clock::now() >= *whole_;
            return false;
        }
        const bool poll = owner_ != None && !ownerChanged_ && selectionEventType_ < 0;
        const bool arrived = waitForEvents(poll ? std::min(left, kOwnerCheckMs) : left);
        if (woken_) return false;
        if (owner_ != None) ownerEvents(poll && !arrived);
        return !gone_;
    }

    bool ownerChanged() const { return ownerChanged_ || gone_; }
    bool ownerGone() const { return gone_; }
    bool timedOut() const { return timedOut_; }
    bool woken() const { return woken_; }

  private:
    // Takes the queued news about the owner, and tells how many events that
    // was; `ask`: ask the server in any case.
    int ownerEvents(bool ask) {
        int taken = 0;
        bool tookOver = false;
        XEvent event;
        while (selectionEventType_ >= 0 && XCheckTypedEvent(d_, selectionEventType_, &event)) {
            ++taken;
            ask = true;
            // Another window took the clipboard meanwhile and may have been
            // sent the request, also when the owner asked has it back by the
            // time we look (two windows of one program taking turns): that
            // owner never got the request.
            const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
            if (notify.subtype == XFixesSetSelectionOwnerNotify && notify.owner != owner_) tookOver = true;
        }
        while (XCheckTypedWindowEvent(d_, owner_, DestroyNotify, &event)) {
            ++taken;
            gone_ = true;
        }
        if (tookOver && !gone_) changed();
        if (ask && !gone_) ownerNow(XGetSelectionOwner(d_, XInternAtom(d_, "CLIPBOARD", False)));
        return taken;
    }

    void ownerNow(Window now) {
        if (now == owner_) return;
        if (now == None) {
            gone_ = true;
        } else {
            changed();
        }
    }
    void changed() {
        if (ownerChanged_) return;
        ownerChanged_ = true;
        deadline_ = std::min(deadline_, Clock::now() + std::chrono::milliseconds(kOwnerGoneGraceMs));
    }

    // Blocks until the connection has something to read, the wake descriptor is
    // readable or waitMs have passed, then moves what arrived into Xlib's queue;
    // false when nothing came.
    bool waitForEvents(int waitMs) {
        pollfd fds[2] = {{ConnectionNumber(d_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int n = ::poll(fds, wakeFd_ >= 0 ? 2 : 1, waitMs);
        if (n > 0 && wakeFd_ >= 0 && (fds[1].revents & POLLIN) != 0) woken_ = true;
        XEventsQueued(d_, QueuedAfterReading);
        return n > 0 && (fds[0].revents & POLLIN) != 0;
    }

    Display* d_;
    Window owner_;
    int selectionEventType_;
    int wakeFd_;
    int answerMs_;
    std::optional<Clock::time_point> whole_;
    bool ownerChanged_ = false;
    bool gone_ = false;
    bool timedOut_ = false;
    bool woken_ = false;
    Clock::time_point deadline_;
};

namespace {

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
PropertyPart appendPart(Display* d, Window w, Atom property, long offsetUnits, bool remove, std::string& out,
                        std::size_t maxBytes) {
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
    if (data != nullptr) {
        makeRoom(out, part.items * unit, maxBytes);
        out.append(reinterpret_cast<const char*>(data), part.items * unit);
        XFree(data);
    }
    return part;
}

}  // namespace

SelectionProbe::SelectionProbe(OwnerPath& connection) : connection_(connection) {}

const std::string& SelectionProbe::nameOf(Display* d, unsigned long atom) {
    if (atomNames_.size() >= kMaxKnownAtoms) atomNames_.clear();
    auto [at, added] = atomNames_.try_emplace(atom);
    if (added) at->second = atomName(d, atom);
    return at->second;
}

std::vector<std::string> SelectionProbe::namesOf(Display* d, const unsigned long* atoms, std::size_t count) {
    // An atom's name never changes while the server runs: the names of a
    // target list are asked for once, the ones not known yet in one round trip.
    if (atomNames_.size() + count > kMaxKnownAtoms) atomNames_.clear();
    std::vector<Atom> unknown;
    for (std::size_t i = 0; i < count; ++i)
        if (atoms[i] != None && !atomNames_.contains(atoms[i])) unknown.push_back(atoms[i]);
    std::sort(unknown.begin(), unknown.end());
    unknown.erase(std::unique(unknown.begin(), unknown.end()), unknown.end());
    if (!unknown.empty()) {
        // An atom the server does not know gets no name, and is not kept.
        std::vector<char*> names(unknown.size(), nullptr);
        XGetAtomNames(d, unknown.data(), static_cast<int>(unknown.size()), names.data());
        for (std::size_t i = 0; i < unknown.size(); ++i) {
            if (names[i] == nullptr) continue;
            atomNames_[unknown[i]] = names[i];
            XFree(names[i]);
        }
    }
    std::vector<std::string> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto known = atomNames_.find(atoms[i]);
        out.push_back(known != atomNames_.end() ? known->second : std::string());
    }
    return out;
}

SelectionProbe::~SelectionProbe() {
    Display* d = connection_.display();
    if (d == nullptr) return;
    if (window_ != 0) XDestroyWindow(d, window_);
    for (const Dropped& old : dropped_) XDestroyWindow(d, old.window);
    XFlush(d);
}

std::optional<unsigned long> SelectionProbe::ownerByEvents() {
    std::optional<unsigned long> owner;
    Display* d = connection_.display();
    if (d == nullptr || selectionEventType_ < 0) return owner;
    XEventsQueued(d, QueuedAfterReading);
    XEvent event;
    while (XCheckTypedEvent(d, selectionEventType_, &event)) {
        const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
        // A window destroyed or a client gone while it owned the clipboard leaves it to nobody.
        owner = notify.subtype == XFixesSetSelectionOwnerNotify ? notify.owner : None;
    }
    return owner;
}

unsigned long SelectionProbe::window(Display* d) {
    if (!watchSetUp_) {
        watchSetUp_ = true;
        int eventBase = 0;
        int errorBase = 0;
        if (XFixesQueryExtension(d, &eventBase, &errorBase)) {
            selectionEventType_ = eventBase + XFixesSelectionNotify;
            XFixesSelectSelectionInput(d, DefaultRootWindow(d), XInternAtom(d, "CLIPBOARD", False),
                                       XFixesSetSelectionOwnerNotifyMask |
                                           XFixesSelectionWindowDestroyNotifyMask |
                                           XFixesSelectionClientCloseNotifyMask);
        }
    }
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
    // Late answers to dropped windows, and the owner events of earlier requests,
    // are never read; they must not pile up in the queue.
    XEvent event;
    while (XCheckIfEvent(
        d, &event,
        [](Display*, XEvent* e, XPointer current) {
            return e->xany.window != *reinterpret_cast<Window*>(current) ? True : False;
        },
        reinterpret_cast<XPointer>(&window_))) {
    }
}

bool SelectionProbe::request(Display* d, unsigned long owner, unsigned long target, unsigned long property,
                             AnswerWait& wait, unsigned long& answeredProperty, bool& reachedOwner,
                             const std::function<void()>& meanwhile) {
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    XConvertSelection(d, clipboard, target, property, window_, CurrentTime);
    XFlush(d);
    reachedOwner = owner == None || XGetSelectionOwner(d, clipboard) == owner;
    if (!reachedOwner) return false;
    if (meanwhile) meanwhile();
    return awaitAnswer(d, target, wait, answeredProperty);
}

bool SelectionProbe::awaitAnswer(Display* d, unsigned long target, AnswerWait& wait,
                                 unsigned long& answeredProperty) {
    const Window w = window_;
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

bool SelectionProbe::takeSelectionEvents(Display* d) {
    bool any = false;
    XEvent event;
    while (XCheckTypedEvent(d, selectionEventType_, &event)) any = true;
    return any;
}

namespace {

// Readies the window for a request: drops what earlier requests left behind
// (an abandoned answer, the notices of property changes only a large transfer
// reads), and clears the property.
void clearWindow(Display* d, Window w, Atom property) {
    XEvent stale;
    while (XCheckTypedWindowEvent(d, w, SelectionNotify, &stale)) {
    }
    while (XCheckTypedWindowEvent(d, w, PropertyNotify, &stale)) {
    }
    XDeleteProperty(d, w, property);
}

void unwatchOwner(Display* d, Window owner) {
    if (owner != None) XSelectInput(d, owner, NoEventMask);
}

}  // namespace

SelectionProbe::Answer SelectionProbe::convert(const std::string& target, int timeoutMs, unsigned long owner,
                                               const std::function<void()>& meanwhile) {
    Answer answer;
    Display* d = connection_.display();
    if (d == nullptr) return answer;
    ScopedXErrorIgnore ignoreErrors(d);
    const Atom targetAtom = XInternAtom(d, target.c_str(), False);
    const Atom property = XInternAtom(d, "NORVESSA_PROBE", False);

    const Window w = window(d);
    clearWindow(d, w, property);
    // Its destruction from now on ends the wait at once.
    if (owner != None) XSelectInput(d, owner, StructureNotifyMask);
    AnswerWait wait(d, owner, selectionEventType_, wakeFd_, timeoutMs, 0);
    unsigned long answered = 0;
    bool reachedOwner = true;
    const bool got = request(d, owner, targetAtom, property, wait, answered, reachedOwner, meanwhile);
    unwatchOwner(d, owner);
    return finishConvert(d, property, got && reachedOwner, answered, !reachedOwner || wait.ownerChanged());
}

SelectionProbe::Answer SelectionProbe::convertPresent(const std::string& target, int timeoutMs,
                                                      unsigned long& owner,
                                                      const std::function<void()>& meanwhile) {
    owner = None;
    Display* d = connection_.display();
    if (d == nullptr) return Answer{};
    ScopedXErrorIgnore ignoreErrors(d);
    const Window w = window(d);
    // Without selection events nothing tells whether the owner changed between
    // the request and the question; with them, the request is sent first and
    // the owner asked in the same round trip.
    if (selectionEventType_ >= 0) {
        const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
        const Atom targetAtom = XInternAtom(d, target.c_str(), False);
        const Atom property = XInternAtom(d, "NORVESSA_PROBE", False);
        clearWindow(d, w, property);
        // What the events told before the request is old news.
        XEventsQueued(d, QueuedAfterReading);
        takeSelectionEvents(d);
        XConvertSelection(d, clipboard, targetAtom, property, w, CurrentTime);
        const Window present = XGetSelectionOwner(d, clipboard);
        if (present == None) return Answer{};  // the server itself refuses the request
        // A change of owner before the answer to the question would have come
        // first: without one, the request went to the owner named.
        if (!takeSelectionEvents(d)) {
            owner = present;
            XSelectInput(d, owner, StructureNotifyMask);
            AnswerWait wait(d, owner, selectionEventType_, wakeFd_, timeoutMs, 0);
            if (meanwhile) meanwhile();
            unsigned long answered = 0;
            const bool got = awaitAnswer(d, targetAtom, wait, answered);
            unwatchOwner(d, owner);
            return finishConvert(d, property, got, answered, wait.ownerChanged());
        }
        // The clipboard changed hands just then: asked again the slow way.
        dropWindow(d);
    }
    owner = connection_.ownerWindow();
    return owner != None ? convert(target, timeoutMs, owner, meanwhile) : Answer{};
}

SelectionProbe::Answer SelectionProbe::finishConvert(Display* d, unsigned long property, bool got,
                                                     unsigned long answered, bool ownerChanged) {
    Answer answer;
    const Window w = window_;
    const Atom incr = XInternAtom(d, "INCR", False);
    if (!got) {
        // The owner may still answer later; a fresh window keeps that late answer
        // (or a half-started INCR transfer) away from the next probe.
        dropWindow(d);
        if (ownerChanged) answer.outcome = Outcome::OwnerGone;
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
    if (XGetWindowProperty(d, w, property, 0, 1024, False, AnyPropertyType, &type, &format, &items, &after,
                           &data) != Success) {
        answer.outcome = Outcome::Refused;
        return answer;
    }
    answer.outcome = Outcome::Answered;
    answer.type = nameOf(d, type);
    const std::size_t wireUnit = format == 32 ? 4 : format == 16 ? 2 : 1;
    answer.size = items * wireUnit + after;
    if (format == 8 && data != nullptr) answer.bytes.assign(reinterpret_cast<const char*>(data), items);
    if (type == XA_ATOM && format == 32 && data != nullptr && items > 0)
        answer.atoms = namesOf(d, reinterpret_cast<const Atom*>(data), items);
    if (data != nullptr) XFree(data);
    if (type == incr) {
        // We never take part in the transfer: a new window next time tells the
        // owner nobody is listening any more.
        dropWindow(d);
    } else {
        XDeleteProperty(d, w, property);
        XFlush(d);
    }
    return answer;
}

SelectionProbe::Transfer SelectionProbe::transfer(const std::string& target, const Limits& limits,
                                                  const std::function<void(const std::string&)>& onPart,
                                                  unsigned long asked) {
    Transfer result;
    Display* d = connection_.display();
    if (d == nullptr) return result;
    ScopedXErrorIgnore ignoreErrors(d);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom targetAtom = XInternAtom(d, target.c_str(), False);
    const Atom property = XInternAtom(d, "NORVESSA_TRANSFER", False);
    const Atom incr = XInternAtom(d, "INCR", False);
    const Window w = window(d);
    const Window owner = asked != 0 ? asked : XGetSelectionOwner(d, clipboard);
    if (owner == None) {
        result.outcome = TransferOutcome::NoOwner;
        return result;
    }
    clearWindow(d, w, property);
    // As for a question: the owner is watched from before the request.
    XSelectInput(d, owner, StructureNotifyMask);
    struct Unwatch {
        Display* d;
        Window owner;
        ~Unwatch() { unwatchOwner(d, owner); }
    } unwatch{d, owner};
    AnswerWait wait(d, owner, selectionEventType_, wakeFd_, limits.answerMs, limits.wholeMs);
    // What a wait that ended without the content means.
    auto givenUp = [&] {
        if (wait.ownerChanged()) return TransferOutcome::Broken;
        return wait.timedOut() ? TransferOutcome::TimedOut : TransferOutcome::NoAnswer;
    };

    unsigned long answered = 0;
    bool reachedOwner = true;
    if (!request(d, owner, targetAtom, property, wait, answered, reachedOwner)) {
        dropWindow(d);
        result.outcome = reachedOwner ? givenUp() : TransferOutcome::Broken;
        if (result.outcome == TransferOutcome::NoAnswer && XGetSelectionOwner(d, clipboard) != owner)
            result.outcome = TransferOutcome::Broken;
        return result;
    }
    if (answered == 0) {
        result.outcome = TransferOutcome::Refused;
        return result;
    }

    // A whole answer in the property: read it in parts, then tell the owner we
    // are done with it by deleting it.
    std::string announced;
    PropertyPart part = appendPart(d, w, property, 0, false, announced, kNoLimit);
    if (!part.ok) {
        result.outcome = TransferOutcome::Refused;
        return result;
    }
    if (part.type != incr) {
        result.type = nameOf(d, part.type);
        if (static_cast<std::size_t>(part.wireBytes) + part.after > limits.maxBytes) {
            XDeleteProperty(d, w, property);
            XFlush(d);
            result.size = static_cast<std::size_t>(part.wireBytes) + part.after;
            result.outcome = TransferOutcome::TooLarge;
            return result;
        }
        result.bytes = std::move(announced);
        long offset = part.wireBytes;
        while (part.ok && part.after > 0) {
            part = appendPart(d, w, property, offset / 4, false, result.bytes, limits.maxBytes);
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
        if (lowerBound > 0 && static_cast<std::size_t>(lowerBound) > limits.maxBytes) {
            dropWindow(d);
            result.outcome = TransferOutcome::TooLarge;
            result.refusedUnread = true;
            return result;
        }
        if (lowerBound > 0)
            makeRoom(result.bytes, std::min(static_cast<std::size_t>(lowerBound), kMaxReserve),
                     limits.maxBytes);
    }
    XEvent stale;
    while (XCheckTypedWindowEvent(d, w, PropertyNotify, &stale)) {
    }
    XDeleteProperty(d, w, property);
    XFlush(d);
    wait.restart();
    for (;;) {
        XEvent event;
        bool newPart = false;
        while (!newPart && XCheckTypedWindowEvent(d, w, PropertyNotify, &event))
            newPart = event.xproperty.atom == property && event.xproperty.state == PropertyNewValue;
        if (newPart) {
            // Deleting happens with the read that leaves nothing after it: a part
            // larger than one read is taken in several.
            part = appendPart(d, w, property, 0, true, result.bytes, limits.maxBytes);
            long offset = part.wireBytes;
            while (part.ok && part.after > 0) {
                part = appendPart(d, w, property, offset / 4, true, result.bytes, limits.maxBytes);
                offset += part.wireBytes;
            }
            XFlush(d);
            if (!part.ok) {
                result.outcome = TransferOutcome::Broken;
                break;
            }
            // No property at all is no part (a notice that crossed our delete).
            if (part.type == None) continue;
            if (result.type.empty()) result.type = nameOf(d, part.type);
            if (offset == 0) {
                result.outcome = TransferOutcome::Complete;
                return result;
            }
            // An owner that never stops sending is not followed past the limit.
            if (result.bytes.size() > limits.maxBytes) {
                result.outcome = TransferOutcome::TooLarge;
                break;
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
            result.outcome = givenUp();
            break;
        }
    }
    result.bytes = std::string();
    dropWindow(d);
    return result;
}

}  // namespace norvessa
