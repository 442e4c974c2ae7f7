#include "platform/x11/ClipboardManager.h"

#include <poll.h>

#include <algorithm>

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>

#include "platform/x11/OwnerPath.h"

// X11 last: its headers define None, Bool, Status and friends.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/Xfixes.h>

namespace norvessa {

namespace {

constexpr long kOwnerEvents = XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                              XFixesSelectionClientCloseNotifyMask;
// How long to wait for the X server to stamp a property change with its time.
constexpr int kTimestampWaitMs = 1000;

}  // namespace

struct ClipboardManager::Held {
    Time since = CurrentTime;
    std::vector<Format> formats;
    std::vector<Atom> targets;  // formats[i].target, interned
    std::vector<Atom> types;
    std::vector<std::optional<QByteArray>> made;

    const QByteArray* bytes(std::size_t i) {
        if (!made[i]) made[i] = formats[i].bytes ? formats[i].bytes() : QByteArray();
        return &*made[i];
    }
};

struct ClipboardManager::Transfer {
    Window requestor = None;
    Atom property = None;
    Atom type = None;
    QByteArray bytes;
    qsizetype sent = 0;
};

struct ClipboardManager::Atoms {
    Atom clipboard = 0;
    Atom manager = 0;
    Atom saveTargets = 0;
    Atom targets = 0;
    Atom timestamp = 0;
    Atom managerMessage = 0;
    Atom stamp = 0;
    Atom incr = 0;
    Atom multiple = 0;
};

ClipboardManager::ClipboardManager() : atoms_(std::make_unique<Atoms>()) {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return;
    int errorBase = 0;
    int major = 2;
    int minor = 0;
    if (!XFixesQueryExtension(display_, &fixesEventBase_, &errorBase) ||
        !XFixesQueryVersion(display_, &major, &minor) || major < 1) {
        XCloseDisplay(display_);
        display_ = nullptr;
        return;
    }
    int resEventBase = 0;
    int resErrorBase = 0;
    hasXRes_ = XResQueryExtension(display_, &resEventBase, &resErrorBase);
    Atoms& a = *atoms_;
    a.clipboard = XInternAtom(display_, "CLIPBOARD", False);
    a.manager = XInternAtom(display_, "CLIPBOARD_MANAGER", False);
    a.saveTargets = XInternAtom(display_, "SAVE_TARGETS", False);
    a.targets = XInternAtom(display_, "TARGETS", False);
    a.timestamp = XInternAtom(display_, "TIMESTAMP", False);
    a.managerMessage = XInternAtom(display_, "MANAGER", False);
    a.stamp = XInternAtom(display_, "_NORVESSA_MANAGER_TIME", False);
    a.incr = XInternAtom(display_, "INCR", False);
    a.multiple = XInternAtom(display_, "MULTIPLE", False);
    // What one request can carry, less its header.
    partBytes_ = XMaxRequestSize(display_) * 4 - 100;

    const Window root = DefaultRootWindow(display_);
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    window_ = XCreateWindow(display_, root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                            CWEventMask, &attributes);
    // Watched before the owners are read, so no change between falls through.
    XFixesSelectSelectionInput(display_, root, a.clipboard, kOwnerEvents);
    XFixesSelectSelectionInput(display_, root, a.manager, kOwnerEvents);
    owner_ = XGetSelectionOwner(display_, a.clipboard);
    tryToBecomeManager();

    if (QCoreApplication* app = QCoreApplication::instance()) {
        notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { pump(); });
        QObject::connect(app, &QCoreApplication::aboutToQuit, notifier_.get(), [this] { close(); });
    }
    pump();
}

ClipboardManager::~ClipboardManager() {
    close();
}

void ClipboardManager::close() {
    if (display_ == nullptr) return;
    notifier_.reset();
    if (isManager_) {
        // Given up explicitly and synced: the toolkit asks for the manager right
        // after this, and must find none rather than wait for us.
        XSetSelectionOwner(display_, atoms_->manager, None, managerSince_);
        isManager_ = false;
    }
    XSync(display_, False);
    XCloseDisplay(display_);
    display_ = nullptr;
}

void ClipboardManager::sync() {
    if (display_ == nullptr) return;
    XSync(display_, False);
    pump();
}

void ClipboardManager::pump() {
    if (display_ == nullptr) return;
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        handle(&event);
        if (display_ == nullptr) return;  // closed by a handler
    }
}

void ClipboardManager::handle(void* raw) {
    XEvent& event = *static_cast<XEvent*>(raw);
    const Atoms& a = *atoms_;
    if (event.type == fixesEventBase_ + XFixesSelectionNotify) {
        const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
        if (notify.selection == a.clipboard) {
            lastChange_ = notify.selection_timestamp;
            if (notify.subtype == XFixesSetSelectionOwnerNotify) {
                owner_ = notify.owner;
                vanished_ = 0;
            } else {
                // The server names no owner for these: it is the one we saw last.
                vanished_ = owner_;
                owner_ = 0;
            }
        } else if (notify.selection == a.manager && notify.owner != window_ && !isManager_ &&
                   (notify.subtype != XFixesSetSelectionOwnerNotify || notify.owner == None)) {
            // The manager that held it has let go: the handover is ours to answer.
            tryToBecomeManager();
        }
        return;
    }
    if (event.type == SelectionClear && event.xselectionclear.window == window_ &&
        event.xselectionclear.selection == a.manager) {
        // Another manager took over; it is left to do the work.
        isManager_ = false;
        return;
    }
    if (event.type == SelectionClear && event.xselectionclear.window == window_ &&
        event.xselectionclear.selection == a.clipboard) {
        // A newer copy; transfers under way finish with what they have.
        held_.reset();
        return;
    }
    if (event.type == SelectionRequest) answerRequest(&event.xselectionrequest);
    if ((event.type == PropertyNotify && event.xproperty.state == PropertyDelete) ||
        event.type == DestroyNotify)
        continueTransfer(&event);
}

bool ClipboardManager::putBack(std::vector<Format> formats) {
    if (display_ == nullptr) return false;
    const Atoms& a = *atoms_;
    pump();
    auto held = std::make_unique<Held>();
    // Its last owner's time: whatever copy comes after the exit, stamped before
    // or after it, is newer. (Unknown only before any notification came.)
    held->since = owner_ == None && lastChange_ != 0 ? lastChange_ : CurrentTime;
    for (const Format& format : formats) {
        held->targets.push_back(XInternAtom(display_, format.target.c_str(), False));
        held->types.push_back(XInternAtom(display_, format.type.c_str(), False));
    }
    held->made.resize(formats.size());
    held->formats = std::move(formats);
    // No other client can take the clipboard between the look and the write.
    XGrabServer(display_);
    bool taken = false;
    if (XGetSelectionOwner(display_, a.clipboard) == None) {
        XSetSelectionOwner(display_, a.clipboard, window_, held->since);
        taken = XGetSelectionOwner(display_, a.clipboard) == window_;
    }
    XUngrabServer(display_);
    XFlush(display_);
    if (!taken) return false;
    held_ = std::move(held);
    owner_ = window_;
    vanished_ = 0;
    return true;
}

std::optional<QByteArray> ClipboardManager::heldData(const std::string& target) {
    if (!held_) return std::nullopt;
    for (std::size_t i = 0; i < held_->formats.size(); ++i)
        if (held_->formats[i].target == target) return *held_->bytes(i);
    return std::nullopt;
}

bool ClipboardManager::answerHeld(const void* raw, unsigned long property) {
    const XSelectionRequestEvent& request = *static_cast<const XSelectionRequestEvent*>(raw);
    const Atoms& a = *atoms_;
    // A request older than the put-back is for content that is gone (ICCCM).
    if (!held_ || (request.time != CurrentTime && request.time < held_->since)) return false;
    if (request.target != a.multiple) return answerTarget(request.requestor, request.target, property);
    // Several targets at once: pairs of target and property, each property set
    // to None where its target is not given.
    if (request.property == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, request.requestor, request.property, 0, 1024, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) != Success ||
        data == nullptr || format != 32) {
        if (data != nullptr) XFree(data);
        return false;
    }
    auto* pairs = reinterpret_cast<Atom*>(data);  // format 32 comes as longs
    for (unsigned long i = 0; i + 1 < count; i += 2)
        if (pairs[i] == a.multiple || !answerTarget(request.requestor, pairs[i], pairs[i + 1]))
            pairs[i + 1] = None;
    XChangeProperty(display_, request.requestor, request.property, type, 32, PropModeReplace, data,
                    static_cast<int>(count));
    XFree(data);
    return true;
}

bool ClipboardManager::answerTarget(unsigned long requestor, unsigned long target, unsigned long property) {
    const Atoms& a = *atoms_;
    if (property == None) return false;
    if (target == a.targets) {
        // The list Qt gives for the same content, so a put-back offers what a
        // retrieval does.
        std::vector<Atom> list{a.targets, a.multiple, a.timestamp, a.saveTargets};
        list.insert(list.end(), held_->targets.begin(), held_->targets.end());
        XChangeProperty(display_, requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
        return true;
    }
    if (target == a.timestamp) {
        const long time = static_cast<long>(held_->since);
        XChangeProperty(display_, requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&time), 1);
        return true;
    }
    for (std::size_t i = 0; i < held_->targets.size(); ++i) {
        if (held_->targets[i] != target) continue;
        const QByteArray& bytes = *held_->bytes(i);
        if (bytes.size() <= partBytes_) {
            XChangeProperty(display_, requestor, property, held_->types[i], 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(bytes.constData()),
                            static_cast<int>(bytes.size()));
            return true;
        }
        // Too large for one request: announced, then sent in parts as the
        // requestor deletes each one.
        XSelectInput(display_, requestor, PropertyChangeMask | StructureNotifyMask);
        const long size = static_cast<long>(bytes.size());
        XChangeProperty(display_, requestor, property, a.incr, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        transfers_.push_back(Transfer{requestor, property, held_->types[i], bytes, 0});
        return true;
    }
    return false;
}

void ClipboardManager::continueTransfer(void* raw) {
    const XEvent& event = *static_cast<const XEvent*>(raw);
    const Window window = event.type == DestroyNotify ? event.xdestroywindow.window : event.xproperty.window;
    for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
        if (it->requestor != window) continue;
        if (event.type == DestroyNotify) {
            transfers_.erase(it);
            return;
        }
        if (it->property != event.xproperty.atom) continue;
        ScopedXErrorIgnore ignoreErrors(display_);  // the requestor may be gone already
        const qsizetype part = std::min<qsizetype>(partBytes_, it->bytes.size() - it->sent);
        // The last part is an empty one.
        XChangeProperty(display_, window, it->property, it->type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(it->bytes.constData() + it->sent),
                        static_cast<int>(part));
        it->sent += part;
        if (part == 0) {
            transfers_.erase(it);
            bool more = false;
            for (const Transfer& t : transfers_) more = more || t.requestor == window;
            if (!more) XSelectInput(display_, window, NoEventMask);
        }
        XFlush(display_);
        return;
    }
}

unsigned long ClipboardManager::serverTime() {
    // A zero-length append changes nothing but brings a PropertyNotify carrying
    // the server's time, as ICCCM asks for in place of CurrentTime.
    XChangeProperty(display_, window_, atoms_->stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XFlush(display_);
    XEvent event;
    for (int waited = 0; waited < kTimestampWaitMs; waited += 10) {
        if (XCheckTypedWindowEvent(display_, window_, PropertyNotify, &event) &&
            event.xproperty.atom == atoms_->stamp)
            return event.xproperty.time;
        pollfd pfd{ConnectionNumber(display_), POLLIN, 0};
        ::poll(&pfd, 1, 10);
        XEventsQueued(display_, QueuedAfterReading);
    }
    return CurrentTime;
}

void ClipboardManager::tryToBecomeManager() {
    const Atoms& a = *atoms_;
    if (isManager_ || XGetSelectionOwner(display_, a.manager) != None) return;
    const unsigned long time = serverTime();
    XSetSelectionOwner(display_, a.manager, window_, time);
    if (XGetSelectionOwner(display_, a.manager) != window_) return;  // another manager was quicker
    isManager_ = true;
    managerSince_ = time;
    // The ICCCM announcement of a new manager selection owner.
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = DefaultRootWindow(display_);
    message.xclient.message_type = a.managerMessage;
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(time);
    message.xclient.data.l[1] = static_cast<long>(a.manager);
    message.xclient.data.l[2] = static_cast<long>(window_);
    XSendEvent(display_, DefaultRootWindow(display_), False, StructureNotifyMask, &message);
    XFlush(display_);
}

void ClipboardManager::answerRequest(void* raw) {
    const XSelectionRequestEvent& request = *static_cast<const XSelectionRequestEvent*>(raw);
    const Atoms& a = *atoms_;
    // Obsolete clients name no property: the target is used in its place.
    const Atom property = request.property != None ? request.property : request.target;
    bool answered = false;
    if (request.selection == a.clipboard && request.owner == window_) {
        ScopedXErrorIgnore ignoreErrors(display_);  // the requestor may be gone already
        answered = answerHeld(&request, property);
    } else if (request.selection == a.manager && request.owner == window_ && isManager_ &&
               (request.time == CurrentTime || request.time >= managerSince_)) {
        ScopedXErrorIgnore ignoreErrors(display_);  // the requestor may be gone already
        if (request.target == a.targets) {
            const Atom list[] = {a.targets, a.saveTargets, a.timestamp};
            XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list), 3);
            answered = true;
        } else if (request.target == a.timestamp) {
            const long time = static_cast<long>(managerSince_);
            XChangeProperty(display_, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&time), 1);
            answered = true;
        } else if (request.target == a.saveTargets) {
            // The content was taken when it was copied; whether it stays is the
            // program's decision, asked now while the owner waits. Only the
            // owner's own program may ask (its requestor is a window of the same
            // client): a yes for anyone else would put back content that its
            // owner later clears on purpose.
            const unsigned long owner = XGetSelectionOwner(display_, a.clipboard);
            const unsigned long client = owner != None && hasXRes_ ? clientBaseOfWindow(display_, owner) : 0;
            answered = client != 0 && clientBaseOfWindow(display_, request.requestor) == client &&
                       handover_ && handover_(owner);
        }
    }
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = answered ? property : None;
    reply.xselection.time = request.time;
    {
        ScopedXErrorIgnore ignoreErrors(display_);
        XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
    }
    XFlush(display_);
}

}  // namespace norvessa
