#include "platform/WindowRole.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QWidget>
#include <QWindow>

#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
// An X event type by that name would hide QEvent::Expose.
#undef Expose

namespace norvessa {

namespace {

constexpr const char* kRoleProperty = "_norvessa_window_role";
constexpr const char* kIconifiedProperty = "_norvessa_iconified_as_normal";
constexpr int kDock = 1;
constexpr int kTool = 2;

bool onXcb() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

Display* toolkitDisplay() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->display() : nullptr;
}

void setAtoms(Display* d, Window w, const char* property, const std::vector<const char*>& names) {
    std::vector<Atom> atoms;
    atoms.reserve(names.size());
    for (const char* name : names) atoms.push_back(XInternAtom(d, name, False));
    XChangeProperty(d, w, XInternAtom(d, property, False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
}

// Adds states to _NET_WM_STATE of a window that is not mapped yet; Qt merges what
// is there with its own states when it maps the window.
void addStatesUnmapped(Display* d, Window w, const std::vector<const char*>& names) {
    const Atom netWmState = XInternAtom(d, "_NET_WM_STATE", False);
    std::vector<Atom> atoms;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, netWmState, 0, 1024, False, XA_ATOM, &type, &format, &items, &after,
                           &data) == Success &&
        data != nullptr) {
        if (type == XA_ATOM && format == 32) {
            const auto* existing = reinterpret_cast<const Atom*>(data);
            atoms.assign(existing, existing + items);
        }
        XFree(data);
    }
    for (const char* name : names) {
        const Atom a = XInternAtom(d, name, False);
        bool present = false;
        for (Atom have : atoms) present = present || have == a;
        if (!present) atoms.push_back(a);
    }
    XChangeProperty(d, w, netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
}

// Asks the window manager to add states to a mapped window (EWMH client message).
void addStatesMapped(Display* d, Window w, const std::vector<const char*>& names) {
    for (std::size_t i = 0; i < names.size(); i += 2) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1;  // _NET_WM_STATE_ADD
        e.xclient.data.l[1] = static_cast<long>(XInternAtom(d, names[i], False));
        e.xclient.data.l[2] =
            i + 1 < names.size() ? static_cast<long>(XInternAtom(d, names[i + 1], False)) : 0;
        e.xclient.data.l[3] = 1;  // source: an application
        XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    }
}

void applyHints(QWidget* window, bool mapped) {
    if (!onXcb() || window == nullptr || window->internalWinId() == 0) return;
    Display* d = toolkitDisplay();
    if (d == nullptr) return;
    const int role = window->property(kRoleProperty).toInt();
    const Window w = static_cast<Window>(window->internalWinId());
    if (window->property(kIconifiedProperty).toBool()) {
        // An ordinary window the window manager lists and can bring back: no dock
        // type, and no states left over from the dock that would hide it.
        if (!mapped) {
            setAtoms(d, w, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_NORMAL"});
            XDeleteProperty(d, w, XInternAtom(d, "_NET_WM_STATE", False));
            XFlush(d);
        }
        return;
    }
    std::vector<const char*> states = {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                                       "_NET_WM_STATE_SKIP_PAGER"};
    if (role == kDock) setAtoms(d, w, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DOCK"});
    if (role != kDock && role != kTool) return;
    if (mapped)
        addStatesMapped(d, w, states);
    else
        addStatesUnmapped(d, w, states);
    // Xlib buffers; the toolkit maps the window on the same connection right after.
    XFlush(d);
}

// Re-asserts the hints each time the window is about to be mapped (the window
// manager drops _NET_WM_STATE when a window is withdrawn), and lets a dock take
// the keyboard focus when it is clicked: not every window manager focuses docks
// by itself.
//
// The window manager drops the states when it gets to the withdrawal, which can
// be after a quick hide and show has already written them again; so once the
// window is mapped the states are asked for once more, the way a mapped window
// asks (EWMH client messages, harmless when they are already set).
class RoleFilter : public QObject {
  public:
    explicit RoleFilter(QWidget* widget) : QObject(widget), widget_(widget) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_) {
            switch (event->type()) {
                case QEvent::Show:
                    applyHints(widget_, false);
                    watchWindow();
                    mappedPending_ = true;
                    break;
                case QEvent::MouseButtonPress:
                    if (widget_->property(kRoleProperty).toInt() == kDock) activateDock(widget_);
                    break;
                default:
                    break;
            }
        } else if (event->type() == QEvent::Expose && mappedPending_ && widget_->windowHandle() != nullptr &&
                   widget_->windowHandle()->isExposed()) {
            mappedPending_ = false;
            applyHints(widget_, true);
        }
        return false;
    }

  private:
    void watchWindow() {
        QWindow* window = widget_->windowHandle();
        if (window == nullptr || window == watchedWindow_) return;
        window->installEventFilter(this);
        watchedWindow_ = window;
    }

    static void activateDock(QWidget* widget) {
        QWidget* window = widget->window();
        if (window->isActiveWindow()) return;
        activateNow(window);
    }

    QWidget* widget_;
    QWindow* watchedWindow_ = nullptr;
    bool mappedPending_ = false;
};

void installFilter(QWidget* window) {
    if (window->property("_norvessa_role_filter").toBool()) return;
    window->setProperty("_norvessa_role_filter", true);
    window->installEventFilter(new RoleFilter(window));
}

}  // namespace

void makeDockWindow(QWidget* window) {
    if (window == nullptr) return;
    const Qt::WindowFlags kept = window->windowFlags() & ~Qt::WindowType_Mask;
    window->setWindowFlags(kept | Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setProperty(kRoleProperty, kDock);
    installFilter(window);
    if (!onXcb()) return;
    // The type must be on the window before it is first mapped: make the native
    // window now and mark it.
    window->winId();
    applyHints(window, window->isVisible());
}

void makeToolWindow(QWidget* window, QWidget* owner) {
    if (window == nullptr) return;
    const Qt::WindowFlags kept = window->windowFlags() & ~Qt::WindowType_Mask;
    window->setParent(owner, kept | Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    window->setProperty(kRoleProperty, kTool);
    installFilter(window);
    if (window->internalWinId() != 0) applyHints(window, window->isVisible());
}

void iconifyAsNormalWindow(QWidget* window) {
    if (window == nullptr) return;
    window->hide();
    window->setProperty(kIconifiedProperty, true);
    window->showMinimized();
}

bool isIconifiedAsNormalWindow(QWidget* window) {
    return window != nullptr && window->property(kIconifiedProperty).toBool();
}

void endIconifiedAsNormalWindow(QWidget* window) {
    if (window == nullptr || !isIconifiedAsNormalWindow(window)) return;
    window->hide();
    window->setProperty(kIconifiedProperty, false);
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
}

void activateNow(QWidget* window) {
    if (window == nullptr) return;
    window->raise();
    window->activateWindow();
    if (!onXcb() || window->internalWinId() == 0) return;
    if (Display* d = toolkitDisplay()) {
        XRaiseWindow(d, static_cast<Window>(window->internalWinId()));
        XSetInputFocus(d, static_cast<Window>(window->internalWinId()), RevertToParent, CurrentTime);
        XFlush(d);
    }
}

unsigned long long nativeWindowOf(QWidget* window) {
    return window != nullptr ? static_cast<unsigned long long>(window->internalWinId()) : 0;
}

void applyWindowRoleHints(QWidget* window) {
    if (window == nullptr) return;
    applyHints(window, window->isVisible() && window->windowHandle() != nullptr &&
                           window->windowHandle()->isExposed());
}

}  // namespace norvessa
