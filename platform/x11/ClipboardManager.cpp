#include "platform/x11/ClipboardManager.h"

#include <poll.h>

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

// The X client behind a window, as the base of its resource IDs; 0 when the
// server cannot tell (no X-Resource extension, the window is gone).
unsigned long clientOf(Display* display, Window window) {
    XResClientIdSpec query;
    query.client = window;
    query.mask = XRES_CLIENT_ID_XID_MASK;
    long count = 0;
    XResClientIdValue* values = nullptr;
    if (XResQueryClientIds(display, 1, &query, &count, &values) != Success) return 0;
    unsigned long client = 0;
    for (long i = 0; i < count && client == 0; ++i)
        if (XResGetClientIdType(&values[i]) == XRES_CLIENT_ID_XID) client = values[i].spec.client;
    XResClientIdsDestroy(count, values);
    return client;
}

}  // namespace

struct ClipboardManager::Atoms {
    Atom clipboard = 0;
    Atom manager = 0;
    Atom saveTargets = 0;
    Atom targets = 0;
    Atom timestamp = 0;
    Atom managerMessage = 0;
    Atom stamp = 0;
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
    if (event.type == SelectionRequest) answerRequest(&event.xselectionrequest);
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
    if (request.selection == a.manager && request.owner == window_ && isManager_ &&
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
            const unsigned long client = owner != None && hasXRes_ ? clientOf(display_, owner) : 0;
            answered = client != 0 && clientOf(display_, request.requestor) == client && handover_ &&
                       handover_(owner);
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
