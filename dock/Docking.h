#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace norvessa {

struct Settings;

// Pixels a slide step moves the main window.
inline constexpr std::int32_t SlideStep = 50;

// Values of DockEdge: the edge the next slide step works on.
inline constexpr std::uint8_t kDockTop = 0;
inline constexpr std::uint8_t kDockLeft = 1;
inline constexpr std::uint8_t kDockBottom = 2;
inline constexpr std::uint8_t kDockRight = 3;

// One monitor's full geometry in desktop coordinates.
struct MonitorRect {
    std::int32_t x, y, width, height;
};

// What one docking tick looks at: the window's edges and outer size, the
// primary screen's size, the pointer and its left button, and the auto-hide
// switches of the four edges.
struct DockInput {
    std::int32_t L, T, W, H, SW, SH, X, Y;
    bool leftButton;
    bool autoHideTop, autoHideLeft, autoHideRight, autoHideBottom;
};

// The window's edges after the tick. Only the coordinate a step works on
// changes; the caller moves the window by the edge that differs.
struct DockTickResult {
    std::int32_t L, T;
};

DockInput dockInput(std::int32_t L, std::int32_t T, std::int32_t W, std::int32_t H, std::int32_t SW,
                    std::int32_t SH, std::int32_t X, std::int32_t Y, bool leftButton,
                    const Settings& settings);

// One tick of the docking timer: the over-window test, then the four edge tests
// in the order left, top, right, bottom, each on the position the earlier steps
// left. Sets DockEdge for every test that holds, also where that edge's
// auto-hide is off (the step is then left out).
DockTickResult dockTick(const DockInput& in, std::uint8_t& DockEdge);

// The pointer positions at which a tick counts the pointer as over the window:
// X from L + 1 to L + W - 1, Y from T to T + H (one column short of the window
// on its left, one row past it below).
MonitorRect overRegion(std::int32_t L, std::int32_t T, std::int32_t W, std::int32_t H);

// What the docking waits for after a tick that ran with the pointer. The tick is
// a function of the window's place, the pointer and its left button; while none
// of them changes, ticking again changes nothing. So the next tick comes in 15 ms
// only while the window slides or while it rests in a state whose end no event
// reports; otherwise the docking waits for the pointer to come into `enter`
// (monitor coordinates, like the input) or to leave the window, which its
// caller learns from the window's own leave event, and for the window to be
// moved or its settings changed.
// pointerInWindow: the window itself has the pointer (it had the enter event
// and not yet the leave event). buttonHeld: some pointer button is down, the left
// one or another; then a program may hold the pointer grabbed, which keeps the
// pointer's moves from every other window, and only ticks see them (a press is
// an event the caller hears, so a resting window need not wait for one).
struct DockWait {
    bool tick = false;
    std::optional<MonitorRect> enter;
};
DockWait dockWait(const DockInput& in, const DockTickResult& after, bool pointerInWindow, bool buttonHeld);

// One step into view / out of view at DockEdge, on L or T. The out-step does
// nothing while the left button is down.
void SlideInStep(std::uint8_t DockEdge, std::int32_t& L, std::int32_t& T, std::int32_t W, std::int32_t H,
                 std::int32_t SW, std::int32_t SH);
void SlideOutStep(std::uint8_t DockEdge, bool leftButton, std::int32_t& L, std::int32_t& T, std::int32_t W,
                  std::int32_t H, std::int32_t SW, std::int32_t SH);

// False when no pointer position and no button state can make the tick move the
// window: it touches no edge whose auto-hide is on. The timer then skips the
// pointer query and the tick altogether. (A skipped tick may leave DockEdge as it
// was where the full tick would have set it for an edge with auto-hide off; the
// steps are the only readers of DockEdge and always set it first.)
bool dockTickNeedsPointer(std::int32_t L, std::int32_t T, std::int32_t W, std::int32_t H, std::int32_t SW,
                          std::int32_t SH, const Settings& settings);

// Where a docking tick works when several monitors make up the desktop: the
// monitor the window is on (the one it overlaps most; the first, the primary,
// when it overlaps none), and which of that monitor's edges are outer edges of
// the desktop, where no other monitor continues beside the window. An edge
// with a monitor beyond it never hides the window: it would slide onto that
// monitor, in full view. The tick runs on the monitor's own coordinates.
struct DockArea {
    MonitorRect monitor;
    bool top, left, bottom, right;  // outer edges
};
DockArea dockArea(const std::vector<MonitorRect>& monitors, std::int32_t L, std::int32_t T, std::int32_t W,
                  std::int32_t H);
// The auto-hide switches the tick sees in that area: an edge hides only where
// it is on and the edge is an outer one.
Settings autoHideIn(const DockArea& area, const Settings& settings);

// The position clamp of the first show and the tray restore, on the remembered
// position, for a window of W x H on a screen of SW x SH.
void positionClamp(std::int32_t& PositionX, std::int32_t& PositionY, std::int32_t W, std::int32_t H,
                   std::int32_t SW, std::int32_t SH);

struct ScreenPoint {
    std::int32_t x, y;
};

// The window centred on the screen: the integer nearest to SW / 2 - W / 2 (and
// likewise for the height), an exact half going to the even neighbour.
ScreenPoint centredPosition(std::int32_t SW, std::int32_t SH, std::int32_t W, std::int32_t H);

// A window slid away at edges whose auto-hide is on, as it stands in view at
// them (where a slide in ends); nothing when it is not slid away.
std::optional<ScreenPoint> inViewPosition(std::int32_t L, std::int32_t T, std::int32_t W, std::int32_t H,
                                          std::int32_t SW, std::int32_t SH, const Settings& settings);

// The Options dialog's pull-off from edges whose auto-hide is off, tested on the
// window's actual edges. The position is the remembered one with the rules
// applied; the window is moved only along the axes the flags name.
struct PullOff {
    std::int32_t PositionX, PositionY;
    bool moveHorizontally, moveVertically;
};
PullOff pullOffEdges(const Settings& settings, std::int32_t left, std::int32_t top, std::int32_t width,
                     std::int32_t height, std::int32_t SW, std::int32_t SH);

// The resize rule of the main window: refused when neither the proposed width
// NW exceeds 210 nor the proposed height NH exceeds 653. Otherwise the clip
// grid's new width and height, each only for the dimension that exceeds its
// bound, from the window's size W x H before the change.
struct ResizeDecision {
    bool allowed;
    std::optional<std::int32_t> gridWidth, gridHeight;
};
ResizeDecision FormCanResize(std::int32_t NW, std::int32_t NH, std::int32_t W, std::int32_t H);

}  // namespace norvessa
