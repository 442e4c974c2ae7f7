#include "platform/x11/X11Desktop.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>

#include <X11/Xlib.h>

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
        if (XQueryPointer(display_, root_, &rootReturn, &child, &rootX, &rootY, &winX, &winY, &mask)) {
            // Qt places windows in device-independent pixels; X reports device pixels.
            const QScreen* screen = QGuiApplication::primaryScreen();
            const qreal ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
            state.x = ratio == 1.0 ? rootX : qRound(rootX / ratio);
            state.y = ratio == 1.0 ? rootY : qRound(rootY / ratio);
            state.leftButton = (mask & Button1Mask) != 0;
            return state;
        }
    }
    const QPoint pos = QCursor::pos();
    state.x = pos.x();
    state.y = pos.y();
    state.leftButton = (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
    return state;
}

ScreenSize X11Desktop::screenSize() {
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
    if (out.empty()) return Desktop::monitors();
    return out;
}

bool X11Desktop::trayAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

}  // namespace norvessa
