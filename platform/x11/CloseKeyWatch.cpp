// Alt+F4 on the program's windows that the window manager will not close.
//
// Window managers bind Alt+F4 with a grab on the root window, so the key never
// reaches the focused window; they then close it, unless it is a kind they do
// not close: the main window is a dock, and for a dock Alt+F4 did nothing. The
// key is seen here as an XInput2 raw event (delivered whatever grabs are
// active), and a window of ours that has the focus and is not offered a close
// by the window manager is closed as its close button would close it.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <set>
#include <vector>

#include "platform/WindowRole.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

namespace norvessa {

namespace {

// A key the window itself got is handled there; the raw event of the same key
// press waits this long for that to be known.
constexpr int kSettleMs = 120;
QElapsedTimer& handledByWindow() {
    static QElapsedTimer timer;
    return timer;
}

bool hasAtom(Display* d, Window w, Atom property, Atom wanted) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(d, w, property, 0, 64, False, XA_ATOM, &type, &format, &items, &after, &data) ==
            Success &&
        data != nullptr) {
        if (type == XA_ATOM && format == 32) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < items; ++i) found = found || atoms[i] == wanted;
        }
        XFree(data);
    }
    return found;
}

int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

class CloseKeyWatch {
  public:
    CloseKeyWatch() {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) return;
        int opcode = 0, event = 0, error = 0;
        int major = 2, minor = 1;
        if (!XQueryExtension(display_, "XInputExtension", &opcode, &event, &error) ||
            XIQueryVersion(display_, &major, &minor) != Success) {
            XCloseDisplay(display_);
            display_ = nullptr;
            return;
        }
        opcode_ = opcode;
        f4_ = XKeysymToKeycode(display_, XK_F4);
        for (KeySym alt : {XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_Meta_R})
            altKeys_.push_back(XKeysymToKeycode(display_, alt));
        for (KeySym other : {XK_Shift_L, XK_Shift_R, XK_Control_L, XK_Control_R, XK_Super_L, XK_Super_R})
            otherModifierKeys_.push_back(XKeysymToKeycode(display_, other));
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
        XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
        XFlush(display_);
        notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { pump(); });
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, notifier_.get(), [this] { close(); });
    }
    ~CloseKeyWatch() { close(); }

  private:
    void close() {
        notifier_.reset();
        if (display_ != nullptr) XCloseDisplay(display_);
        display_ = nullptr;
    }

    void pump() {
        while (display_ != nullptr && XPending(display_) > 0) {
            XEvent e;
            XNextEvent(display_, &e);
            if (e.xcookie.type != GenericEvent || e.xcookie.extension != opcode_) continue;
            if (!XGetEventData(display_, &e.xcookie)) continue;
            const bool press = e.xcookie.evtype == XI_RawKeyPress;
            const int key = static_cast<const XIRawEvent*>(e.xcookie.data)->detail;
            XFreeEventData(display_, &e.xcookie);
            // The modifiers as the raw events tell them, in order: by the time
            // the event is read here the keys may long have been let go.
            if (press)
                held_.insert(key);
            else
                held_.erase(key);
            if (press && key == f4_ && onlyAltHeld()) closeKeyPressed();
        }
    }

    bool onlyAltHeld() const {
        bool alt = false;
        for (int k : altKeys_) alt = alt || (k != 0 && held_.count(k) > 0);
        for (int k : otherModifierKeys_)
            if (k != 0 && held_.count(k) > 0) return false;
        return alt;
    }

    void closeKeyPressed() {
        QWidget* window = focusedWindowTheManagerDoesNotClose();
        if (window == nullptr) return;
        QPointer<QWidget> target(window);
        QTimer::singleShot(kSettleMs, target, [target] {
            const QElapsedTimer& handled = handledByWindow();
            if (handled.isValid() && handled.elapsed() < 2 * kSettleMs) return;
            if (target && target->isVisible()) target->close();
        });
    }

    QWidget* focusedWindowTheManagerDoesNotClose() {
        const auto previous = XSetErrorHandler(ignoreErrors);
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        QWidget* found = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->internalWinId() != 0 &&
                static_cast<Window>(w->internalWinId()) == focus) {
                found = w;
                break;
            }
        }
        const Window root = DefaultRootWindow(display_);
        // Without a window manager the key reaches the window, which handles it.
        const bool managed = hasAnyProperty(root, XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False));
        if (found != nullptr &&
            (!managed || hasAtom(display_, focus, XInternAtom(display_, "_NET_WM_ALLOWED_ACTIONS", False),
                                 XInternAtom(display_, "_NET_WM_ACTION_CLOSE", False))))
            found = nullptr;
        XSync(display_, False);
        XSetErrorHandler(previous);
        return found;
    }

    bool hasAnyProperty(Window w, Atom property) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const bool ok = XGetWindowProperty(display_, w, property, 0, 1, False, AnyPropertyType, &type,
                                           &format, &items, &after, &data) == Success &&
                        type != None;
        if (data != nullptr) XFree(data);
        return ok;
    }

    Display* display_ = nullptr;
    int opcode_ = 0;
    int f4_ = 0;
    std::vector<int> altKeys_;
    std::vector<int> otherModifierKeys_;
    std::set<int> held_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace

void watchCloseKey() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    static CloseKeyWatch* watch = nullptr;
    if (watch == nullptr) watch = new CloseKeyWatch;  // lives as long as the process
}

void noteCloseKeyHandled() {
    handledByWindow().start();
}

}  // namespace norvessa
