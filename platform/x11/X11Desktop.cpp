/*
 * Answers where the pointer is and how big the screens are, and calls a handler when the pointer
 * enters one of the watched regions. With Qt's xcb platform it works over an X connection of its
 * own; otherwise the pointer comes from Qt and no region is watched. watchPointer covers the
 * regions with input-only windows and selects raw button presses, and readEvents drains the
 * connection and calls the handler. A reply read from X can also queue events inside Xlib, so
 * readEventsSoon schedules a drain for those.
 */
#include "platform/x11/X11Desktop.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cmath>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace norvessa {

X11Desktop::X11Desktop() {
    // Only the xcb platform shares its display with us; on any other (offscreen)
    // a stray DISPLAY must not make us read a different screen than Qt shows.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        display_ = XOpenDisplay(nullptr);
        if (display_ != nullptr) root_ = DefaultRootWindow(display_);
    }
}

X11Desktop::~X11Desktop() {
    // The notifier goes first: it watches the descriptor that XCloseDisplay closes, and a drain
    // still scheduled is bound to it and dies with it.
    events_.reset();
    if (display_ != nullptr) XCloseDisplay(display_);
}

PointerState X11Desktop::pointer() {
    PointerState state;
    if (display_ != nullptr) {
        Window rootReturn = 0;
        Window child = 0;
        int rootX = 0;
        int rootY = 0;
        int winX = 0;
        int winY = 0;
        unsigned int mask = 0;
        // False means the pointer is on another X screen than root_; Qt's answer below is used
        // then.
        if (XQueryPointer(display_, root_, &rootReturn, &child, &rootX, &rootY, &winX, &winY, &mask)) {
            // Qt places windows in device-independent pixels; X reports device pixels.
            const QScreen* screen = QGuiApplication::primaryScreen();
            const qreal ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
            // With a ratio of 1.5, device position 300 becomes 200.
            state.x = ratio == 1.0 ? rootX : qRound(rootX / ratio);
            state.y = ratio == 1.0 ? rootY : qRound(rootY / ratio);
            state.leftButton = (mask & Button1Mask) != 0;
            state.anyButton =
                (mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)) != 0;
            // The reply may have brought events with it, which the socket no
            // longer announces.
            readEventsSoon();
            return state;
        }
    }
    const QPoint pos = QCursor::pos();
    state.x = pos.x();
    state.y = pos.y();
    state.leftButton = (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
    state.anyButton = QGuiApplication::mouseButtons() != Qt::NoButton;
    return state;
}

ScreenSize X11Desktop::screenSize() {
    // Qt's size is in device-independent pixels; the X fallback below gives the whole X screen in
    // device pixels.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect geometry = screen->geometry();
        return ScreenSize{geometry.width(), geometry.height()};
    }
    if (display_ != nullptr) {
        const int screen = DefaultScreen(display_);
        return ScreenSize{DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
    }
    return ScreenSize{};
}

std::vector<ScreenRect> X11Desktop::monitors() {
    std::vector<ScreenRect> out;
    QScreen* primary = QGuiApplication::primaryScreen();
    const auto add = [&out](const QScreen* screen) {
        const QRect g = screen->geometry();
        out.push_back(ScreenRect{g.x(), g.y(), g.width(), g.height()});
    };
    if (primary != nullptr) add(primary);
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary) add(screen);
    // Without any screen known to Qt the base class answers, so its rule decides what the caller
    // gets.
    if (out.empty()) return Desktop::monitors();
    return out;
}

bool X11Desktop::trayAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void X11Desktop::watchPointer(std::vector<ScreenRect> regions, std::function<void()> entered) {
    // The handler is replaced on each call, even when the regions stay the same.
    entered_ = std::move(entered);
    if (display_ == nullptr) return;
    // Set up on the first call and kept for later ones.
    if (!events_) {
        events_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
        QObject::connect(events_.get(), &QSocketNotifier::activated, events_.get(), [this] { readEvents(); });
        // Raw button presses reach every client that asks, whoever holds a grab
        // (from version 2.1 of the extension on).
        int event = 0;
        int error = 0;
        int major = 2;
        int minor = 2;
        if (XQueryExtension(display_, "XInputExtension", &xinputOpcode_, &event, &error) &&
            (XIQueryVersion(display_, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1)))
            xinputOpcode_ = -1;
    }
    // An empty list switches the raw presses off here and leaves no window below, which ends the
    // watching.
    selectRawPresses(!regions.empty());
    if (regions == watched_) {
        // Another program's window may have been raised above them meanwhile.
        for (const unsigned long w : watchWindows_) XRaiseWindow(display_, w);
        XFlush(display_);
        return;
    }
    // New windows rather than moved ones: the pointer already inside a new
    // region gets its enter event when the window is mapped.
    for (const unsigned long w : watchWindows_) XDestroyWindow(display_, w);
    watchWindows_.clear();
    watched_ = std::move(regions);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
    for (const ScreenRect& r : watched_) {
        // X refuses a window of zero width or height with an error, so an empty region gets none.
        if (r.width <= 0 || r.height <= 0) continue;
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;  // no window manager frames or moves it
        attributes.event_mask = EnterWindowMask;
        // The edges are rounded outwards so the window covers the whole region. With a ratio of
        // 1.5, x 3 and width 3 give a left edge of 4 (from 4.5) and a right edge of 9, so 5 device
        // pixels.
        const int x = static_cast<int>(std::floor(r.x * ratio));
        const int y = static_cast<int>(std::floor(r.y * ratio));
        const int right = static_cast<int>(std::ceil((r.x + r.width) * ratio));
        const int bottom = static_cast<int>(std::ceil((r.y + r.height) * ratio));
        const Window w = XCreateWindow(display_, root_, x, y, static_cast<unsigned>(right - x),
                                       static_cast<unsigned>(bottom - y), 0, 0, InputOnly, CopyFromParent,
                                       CWOverrideRedirect | CWEventMask, &attributes);
        XMapRaised(display_, w);
        watchWindows_.push_back(w);
    }
    XFlush(display_);
    readEventsSoon();
}

void X11Desktop::selectRawPresses(bool on) {
    if (xinputOpcode_ < 0 || on == rawPresses_) return;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) XISetMask(bits, XI_RawButtonPress);
    // The new mask replaces the earlier one for these devices, so one without bits ends the
    // selection.
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display_, root_, &mask, 1);
    rawPresses_ = on;
}

void X11Desktop::readEventsSoon() {
    // QueuedAlready counts only what Xlib holds in memory and does not touch the socket.
    // readPending_ keeps it to one timer at a time, and the timer keeps the handler from running
    // inside pointer() or watchPointer().
    if (display_ == nullptr || !events_ || readPending_ || XEventsQueued(display_, QueuedAlready) == 0)
        return;
    readPending_ = true;
    QTimer::singleShot(0, events_.get(), [this] { readEvents(); });
}

// Runs from the notifier or from a timer bound to it. The notifier exists only with a display, so
// display_ needs no test here.
void X11Desktop::readEvents() {
    readPending_ = false;
    bool entered = false;
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == GenericEvent && event.xcookie.extension == xinputOpcode_ &&
            event.xcookie.evtype == XI_RawButtonPress) {
            // A press anywhere on the screen counts as an entry while a region is watched, not
            // only one inside a region.
            entered = entered || !watchWindows_.empty();
            continue;
        }
        if (event.type != EnterNotify) continue;
        // Events of windows already destroyed match nothing in the list and are dropped.
        for (const unsigned long w : watchWindows_)
            if (event.xcrossing.window == w) entered = true;
    }
    // The handler runs once after the queue is drained, however many events matched.
    if (!entered) return;
    // The handler may watch other regions, which replaces it.
    if (const std::function<void()> handler = entered_) handler();
}

}  // namespace norvessa
