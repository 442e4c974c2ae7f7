#include "dock/Docking.h"

#include <algorithm>

#include "settings/Settings.h"

namespace norvessa {

namespace {

// Sums of positions and sizes are formed in 64 bits: a remembered position read
// from the settings file can be anything a 32-bit integer holds.
using Wide = std::int64_t;

constexpr Wide S = SlideStep;

// Strict on all four sides: X from L + 1 to L + W - 1, Y from T to T + H.
bool pointerOver(const DockInput& in) {
    const Wide L = in.L, T = in.T;
    return L < in.X && in.X < L + in.W && T - 1 < in.Y && in.Y < T + in.H + 1;
}

}  // namespace

DockInput dockInput(std::int32_t L, std::int32_t T, std::int32_t W, std::int32_t H, std::int32_t SW,
                    std::int32_t SH, std::int32_t X, std::int32_t Y, bool leftButton,
                    const Settings& settings) {
    DockInput in{L, T, W, H, SW, SH, X, Y, leftButton, false, false, false, false};
    in.autoHideTop = settings.AutoHideTop;
    in.autoHideLeft = settings.AutoHideLeft;
    in.autoHideRight = settings.AutoHideRight;
    in.autoHideBottom = settings.AutoHideBottom;
    return in;
}

void SlideInStep(std::uint8_t DockEdge, std::int32_t& L, std::int32_t& T, std::int32_t W, std::int32_t H,
                 std::int32_t SW, std::int32_t SH) {
    switch (DockEdge) {
        case kDockTop:
            T = Wide{T} >= -S - 1 ? -1 : static_cast<std::int32_t>(Wide{T} + S);
            break;
        case kDockLeft:
            L = Wide{L} >= -S - 1 ? -1 : static_cast<std::int32_t>(Wide{L} + S);
            break;
        case kDockRight:
            L = static_cast<std::int32_t>(Wide{L} <= Wide{SW} - W + S + 1 ? Wide{SW} - W + 1 : Wide{L} - S);
            break;
        case kDockBottom:
            T = static_cast<std::int32_t>(Wide{T} <= Wide{SH} - H + S + 1 ? Wide{SH} - H + 1 : Wide{T} - S);
            break;
        default:
            break;
    }
}

void SlideOutStep(std::uint8_t DockEdge, bool leftButton, std::int32_t& L, std::int32_t& T, std::int32_t W,
                  std::int32_t H, std::int32_t SW, std::int32_t SH) {
    // The user may be dragging the window along the edge or pressing into it.
    if (leftButton) return;
    switch (DockEdge) {
        case kDockTop:
            T = static_cast<std::int32_t>(Wide{T} <= S + 1 - H ? 3 - Wide{H} : Wide{T} - S);
            break;
        case kDockLeft:
            L = static_cast<std::int32_t>(Wide{L} <= S + 1 - W ? 3 - Wide{W} : Wide{L} - S);
            break;
        case kDockRight:
            L = static_cast<std::int32_t>(Wide{L} > Wide{SW} - S ? Wide{SW} - 3 : Wide{L} + S);
            break;
        case kDockBottom:
            T = static_cast<std::int32_t>(Wide{T} > Wide{SH} - S ? Wide{SH} - 3 : Wide{T} + S);
            break;
        default:
            break;
    }
}

DockTickResult dockTick(const DockInput& in, std::uint8_t& DockEdge) {
    std::int32_t L = in.L;
    std::int32_t T = in.T;
    const Wide W = in.W, H = in.H, SW = in.SW, SH = in.SH;
    const bool over = pointerOver(in);

    if (over) {
        if (L <= 0) {
            DockEdge = kDockLeft;
            if (in.autoHideLeft) SlideInStep(DockEdge, L, T, in.W, in.H, in.SW, in.SH);
        }
        if (T <= 0) {
            DockEdge = kDockTop;
            if (in.autoHideTop) SlideInStep(DockEdge, L, T, in.W, in.H, in.SW, in.SH);
        }
        if (SW + 1 < L + W) {
            DockEdge = kDockRight;
            if (in.autoHideRight) SlideInStep(DockEdge, L, T, in.W, in.H, in.SW, in.SH);
        }
        if (SH - 1 < T + H) {
            DockEdge = kDockBottom;
            if (in.autoHideBottom) SlideInStep(DockEdge, L, T, in.W, in.H, in.SW, in.SH);
        }
    } else {
        if (L <= 1) {
            DockEdge = kDockLeft;
            if (in.autoHideLeft) SlideOutStep(DockEdge, in.leftButton, L, T, in.W, in.H, in.SW, in.SH);
        }
        if (T <= 1) {
            DockEdge = kDockTop;
            if (in.autoHideTop) SlideOutStep(DockEdge, in.leftButton, L, T, in.W, in.H, in.SW, in.SH);
        }
        if (L + W >= SW - 1) {
            DockEdge = kDockRight;
            if (in.autoHideRight) SlideOutStep(DockEdge, in.leftButton, L, T, in.W, in.H, in.SW, in.SH);
        }
        if (T + H >= SH - 1) {
            DockEdge = kDockBottom;
            if (in.autoHideBottom) SlideOutStep(DockEdge, in.leftButton, L, T, in.W, in.H, in.SW, in.SH);
        }
    }
    return {L, T};
}

MonitorRect overRegion(std::int32_t L, std::int32_t T, std::int32_t W, std::int32_t H) {
    return MonitorRect{static_cast<std::int32_t>(Wide{L} + 1), T, std::max(W - 1, 0),
                       static_cast<std::int32_t>(Wide{H} + 1)};
}

DockWait dockWait(const DockInput& in, const DockTickResult& after, bool pointerInWindow, bool buttonHeld) {
    if (after.L != in.L || after.T != in.T || buttonHeld || in.leftButton)
        return DockWait{true, std::nullopt};
    if (pointerOver(in)) {
        // Over it but not in it: on the row below the window, or on a menu or
        // another program's window above it. Nothing of ours hears the pointer
        // go from there.
        if (!pointerInWindow) return DockWait{true, std::nullopt};
        // In the window, the pointer stops counting as over it in the window's
        // first column (which the window's leave event does not report), or
        // when it leaves the window.
        return DockWait{false, MonitorRect{in.L, in.T, 1, in.H}};
    }
    return DockWait{false, overRegion(in.L, in.T, in.W, in.H)};
}

bool dockTickNeedsPointer(std::int32_t L, std::int32_t T, std::int32_t W, std::int32_t H, std::int32_t SW,
                          std::int32_t SH, const Settings& settings) {
    // The pointer-over conditions each imply their pointer-away twin (L <= 0
    // implies L <= 1, and so on), so the looser set decides. Only a test whose
    // step can run matters, and a later test sees a moved window only after an
    // earlier step ran, which already made this true.
    const Wide l = L, t = T, w = W, h = H;
    return (settings.AutoHideLeft && l <= 1) || (settings.AutoHideTop && t <= 1) ||
           (settings.AutoHideRight && l + w >= Wide{SW} - 1) ||
           (settings.AutoHideBottom && t + h >= Wide{SH} - 1);
}

void positionClamp(std::int32_t& PositionX, std::int32_t& PositionY, std::int32_t W, std::int32_t H,
                   std::int32_t SW, std::int32_t SH) {
    if (PositionY < 1) PositionY = 2;
    if (Wide{SH} - H - 4 < PositionY) PositionY = static_cast<std::int32_t>(Wide{SH} - H - 4);
    if (PositionX < 2) PositionX = 2;
    if (Wide{SW} - W - 2 < PositionX) PositionX = static_cast<std::int32_t>(Wide{SW} - W - 2);
}

namespace {

// (a - b) / 2 rounded to the nearest integer, an exact half to the even one.
std::int32_t halfRoundedEven(Wide a, Wide b) {
    const Wide d = a - b;
    const Wide q = d >> 1;  // floor, also for negative d
    if ((d & 1) == 0) return static_cast<std::int32_t>(q);
    return static_cast<std::int32_t>((q & 1) == 0 ? q : q + 1);
}

}  // namespace

ScreenPoint centredPosition(std::int32_t SW, std::int32_t SH, std::int32_t W, std::int32_t H) {
    return {halfRoundedEven(SW, W), halfRoundedEven(SH, H)};
}

PullOff pullOffEdges(const Settings& settings, std::int32_t left, std::int32_t top, std::int32_t width,
                     std::int32_t height, std::int32_t SW, std::int32_t SH) {
    PullOff r{settings.PositionX, settings.PositionY, false, false};
    if (!settings.AutoHideTop && top < 1) {
        r.PositionY = 2;
        r.moveVertically = true;
    }
    if (!settings.AutoHideBottom && Wide{SH} - height - 4 < top) {
        r.PositionY = static_cast<std::int32_t>(Wide{SH} - height - 4);
        r.moveVertically = true;
    }
    if (!settings.AutoHideLeft && left < 2) {
        r.PositionX = 2;
        r.moveHorizontally = true;
    }
    if (!settings.AutoHideRight && Wide{SW} - width - 2 < left) {
        r.PositionX = static_cast<std::int32_t>(Wide{SW} - width - 2);
        r.moveHorizontally = true;
    }
    return r;
}

ResizeDecision FormCanResize(std::int32_t NW, std::int32_t NH, std::int32_t W, std::int32_t H) {
    if (NW <= 210 && NH <= 653) return {false, std::nullopt, std::nullopt};
    ResizeDecision d{true, std::nullopt, std::nullopt};
    if (NW > 210) d.gridWidth = static_cast<std::int32_t>(Wide{W} - 210 + 196);
    if (NH > 653) d.gridHeight = static_cast<std::int32_t>(Wide{H} - 653 + 463);
    return d;
}

std::optional<ScreenPoint> inViewPosition(std::int32_t L, std::int32_t T, std::int32_t W, std::int32_t H,
                                          std::int32_t SW, std::int32_t SH, const Settings& settings) {
    Wide left = L;
    Wide top = T;
    if (settings.AutoHideLeft && left < -1) left = -1;
    if (settings.AutoHideTop && top < -1) top = -1;
    if (settings.AutoHideRight && left > Wide{SW} - W + 1) left = Wide{SW} - W + 1;
    if (settings.AutoHideBottom && top > Wide{SH} - H + 1) top = Wide{SH} - H + 1;
    if (left == L && top == T) return std::nullopt;
    return ScreenPoint{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top)};
}

namespace {

std::int64_t overlap(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
    return std::max<std::int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

}  // namespace

DockArea dockArea(const std::vector<MonitorRect>& monitors, std::int32_t L, std::int32_t T, std::int32_t W,
                  std::int32_t H) {
    DockArea area{MonitorRect{0, 0, 0, 0}, true, true, true, true};
    if (monitors.empty()) return area;
    const std::int64_t r = std::int64_t{L} + W;
    const std::int64_t b = std::int64_t{T} + H;
    std::size_t on = 0;
    std::int64_t most = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const MonitorRect& m = monitors[i];
        const std::int64_t shared = overlap(L, r, m.x, std::int64_t{m.x} + m.width) *
                                    overlap(T, b, m.y, std::int64_t{m.y} + m.height);
        if (shared > most) {
            most = shared;
            on = i;
        }
    }
    const MonitorRect& m = monitors[on];
    area.monitor = m;
    const std::int64_t mr = std::int64_t{m.x} + m.width;
    const std::int64_t mb = std::int64_t{m.y} + m.height;
    // Along the window's extent, clipped to its monitor (a slid-out window
    // reaches past it); a window on no monitor counts as beside all of it.
    std::int64_t spanX0 = std::max<std::int64_t>(L, m.x), spanX1 = std::min(r, mr);
    std::int64_t spanY0 = std::max<std::int64_t>(T, m.y), spanY1 = std::min(b, mb);
    if (most == 0) {
        spanX0 = m.x, spanX1 = mr;
        spanY0 = m.y, spanY1 = mb;
    }
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (i == on) continue;
        const MonitorRect& n = monitors[i];
        const std::int64_t nr = std::int64_t{n.x} + n.width;
        const std::int64_t nb = std::int64_t{n.y} + n.height;
        const bool besideVertically = overlap(spanY0, spanY1, n.y, nb) > 0;
        const bool besideHorizontally = overlap(spanX0, spanX1, n.x, nr) > 0;
        // A monitor continues an edge when it holds the pixels just beyond it.
        if (besideVertically && n.x <= mr && mr < nr) area.right = false;
        if (besideVertically && n.x < m.x && m.x <= nr) area.left = false;
        if (besideHorizontally && n.y <= mb && mb < nb) area.bottom = false;
        if (besideHorizontally && n.y < m.y && m.y <= nb) area.top = false;
    }
    return area;
}

Settings autoHideIn(const DockArea& area, const Settings& settings) {
    Settings s = settings;
    s.AutoHideTop = s.AutoHideTop && area.top;
    s.AutoHideLeft = s.AutoHideLeft && area.left;
    s.AutoHideBottom = s.AutoHideBottom && area.bottom;
    s.AutoHideRight = s.AutoHideRight && area.right;
    return s;
}

}  // namespace norvessa
