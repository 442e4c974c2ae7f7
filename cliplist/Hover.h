#pragma once

#include <cstdint>
#include <functional>

#include <QPoint>

namespace norvessa {

class ClipGrid;
class ClipList;
class Clock;

// The hover state of one grid: which row's icon the pointer last entered, whether
// it is over the icon column now, and where that icon cell is on the screen.
struct HoverState {
    std::int32_t row = -2;  // -2: none
    bool active = false;
    QPoint anchor;
};

constexpr std::uint32_t kHoverDelay = 300;

// What the hover does with its properties window.
struct HoverWindow {
    std::function<bool()> isVisible;
    std::function<void()> close;           // writes back edits, hides
    std::function<void(int row)> showFor;  // shows it for a row, or raises it when shown
};

// The pointer moved to (x, y) of the grid's client area. Resting on a row's icon
// cell shows the window for that row kHoverDelay ms later; events go on being
// dispatched while it waits (so this runs re-entrantly).
void hoverMouseMove(ClipList& list, ClipGrid& grid, HoverState& state, int x, int y,
                    const HoverWindow& window, Clock& clock);
void hoverMouseLeave(HoverState& state);

// Waits at least `ms` milliseconds of the tick counter (or until it reads lower
// than at the start) while the user interface goes on dispatching events.
void waitDispatching(Clock& clock, std::uint32_t ms);

}  // namespace norvessa
