#include "dock/DockController.h"

#include <utility>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "core/Guard.h"
#include "dock/Docking.h"
#include "platform/System.h"
#include "platform/WindowRole.h"
#include "settings/Settings.h"

namespace norvessa {

namespace {

// Asked for as fast as the platform's timer allows; 15 ms gives the intended
// slide speed of 50 pixels a tick.
constexpr int kDockTick = 15;

}  // namespace

DockController::DockController(QWidget& window, Desktop& desktop, const Settings& settings)
    : QObject(&window), window_(window), desktop_(desktop), settings_(settings) {
    timer_ = new QTimer(this);
    timer_->setObjectName("Timer1");
    timer_->setInterval(kDockTick);
    connectGuarded(timer_, &QTimer::timeout, this, &DockController::tick);
    timer_->start();
    window_.installEventFilter(this);
    // A monitor that comes, goes or changes moves the edges.
    const auto watchScreen = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, &DockController::wake);
    };
    for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen* screen) {
        watchScreen(screen);
        wake();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, &DockController::wake);
}

DockController::~DockController() {
    desktop_.watchPointer({}, {});
}

DockArea DockController::areaHere() const {
    std::vector<MonitorRect> monitors;
    for (const ScreenRect& m : desktop_.monitors()) monitors.push_back({m.x, m.y, m.width, m.height});
    return dockArea(monitors, window_.x(), window_.y(), window_.width(), window_.height());
}

std::optional<QPoint> DockController::inViewPosition() const {
    const DockArea area = areaHere();
    const std::optional<ScreenPoint> p = norvessa::inViewPosition(
        window_.x() - area.monitor.x, window_.y() - area.monitor.y, window_.width(), window_.height(),
        area.monitor.width, area.monitor.height, autoHideIn(area, settings_));
    if (!p) return std::nullopt;
    return QPoint(p->x + area.monitor.x, p->y + area.monitor.y);
}

void DockController::holdInView() {
    held_ = true;
    heldAt_ = window_.pos();
}

void DockController::releaseHold() {
    held_ = false;
    wake();
}

void DockController::tick() {
    // Iconified where there is no tray: nothing on the screen to dock. Hidden,
    // nothing moves it; held in view, it stays while the user works in it,
    // until it is taken somewhere else (where the docking rules apply again) or
    // released.
    if (isIconifiedAsNormalWindow(&window_) || !window_.isVisible() || (held_ && window_.pos() == heldAt_))
        return rest({});
    held_ = false;
    // The tick runs on the monitor the window is on, in that monitor's own
    // coordinates, and only its outer edges hide the window.
    const DockArea area = areaHere();
    const Settings edges = autoHideIn(area, settings_);
    const std::int32_t SW = area.monitor.width;
    const std::int32_t SH = area.monitor.height;
    const std::int32_t L = window_.x() - area.monitor.x;
    const std::int32_t T = window_.y() - area.monitor.y;
    const std::int32_t W = window_.width();
    const std::int32_t H = window_.height();
    // Away from every edge that hides, no pointer position can move the window:
    // the tick then asks nothing of the X server.
    if (!dockTickNeedsPointer(L, T, W, H, SW, SH, edges)) return rest({});
    const PointerState pointer = desktop_.pointer();
    const DockInput in = dockInput(L, T, W, H, SW, SH, pointer.x - area.monitor.x, pointer.y - area.monitor.y,
                                   pointer.leftButton, edges);
    DockTickResult result = dockTick(in, edge_);
    const DockWait wait = dockWait(in, result, window_.underMouse(), pointer.anyButton);
    if (wait.tick) {
        // The watched regions would lie where the window no longer is.
        if (watching_) desktop_.watchPointer({}, {});
        watching_ = false;
        if (!timer_->isActive()) timer_->start(kDockTick);
    } else {
        const MonitorRect& r = *wait.enter;
        rest({ScreenRect{r.x + area.monitor.x, r.y + area.monitor.y, r.width, r.height}});
    }
    const bool sliding = result.L != L || result.T != T;
    result.L += area.monitor.x;
    result.T += area.monitor.y;
    try {
        if (sliding) window_.move(result.L, result.T);
    } catch (...) {
        // A step that cannot move the window is skipped; the next tick goes on.
    }
}

void DockController::rest(std::vector<ScreenRect> regions) {
    timer_->stop();
    if (regions.empty() && !watching_) return;
    watching_ = !regions.empty();
    desktop_.watchPointer(std::move(regions), [this] { wake(); });
}

void DockController::wake() {
    if (!timer_->isActive()) timer_->start(kDockTick);
}

bool DockController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        switch (event->type()) {
            case QEvent::Enter:  // the pointer came into or left the window
            case QEvent::Leave:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::Resize:
            case QEvent::Move:               // wherever it went, it may now touch an edge
            case QEvent::WindowStateChange:  // iconified or back
                wake();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace norvessa
