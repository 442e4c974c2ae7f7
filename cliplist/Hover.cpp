/*
 * Turns pointer moves over the grid's column 0 into a delayed showing of the properties window.
 * HoverState remembers the last row entered, so further moves within that cell start nothing new;
 * leaving the column or the grid resets it, and the same row can trigger again.
 */
#include "cliplist/Hover.h"

#include <QEventLoop>
#include <QTimer>

#include "cliplist/ClipGrid.h"
#include "cliplist/ClipList.h"
#include "platform/System.h"

namespace norvessa {

void waitDispatching(Clock& clock, std::uint32_t ms) {
    const std::uint32_t start = clock.tickCount();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        const std::uint32_t now = clock.tickCount();
        if (now < start || now - start >= ms) loop.quit();
    });
    poll.start();
    // A wait started by an event dispatched here runs its own loop inside this one, so the outer
    // wait can last longer than ms.
    loop.exec();
}

void hoverMouseMove(ClipList& list, ClipGrid& grid, HoverState& state, int x, int y,
                    const HoverWindow& window, Clock& clock) {
    if (list.empty()) return;
    int column = -1;
    int row = -1;
    grid.cellAt(x, y, column, row);
    if (row < 0 || column != 0) {
        state.active = false;
        state.row = -2;
        return;
    }
    state.active = true;
    if (row == state.row) return;
    // Stored before the wait, which dispatches events: a nested move on the same row then returns
    // above.
    state.row = row;
    const int position = list.positionForRow(row);
    if (position >= 0) {
        const IconRect& r = list.entries()[static_cast<std::size_t>(position)].iconRect;
        state.anchor = grid.viewport()->mapToGlobal(QPoint(r.left, r.top));
    }
    if (window.isVisible && window.isVisible() && window.close) window.close();
    waitDispatching(clock, kHoverDelay);
    if (window.showFor) window.showFor(row);
}

void hoverMouseLeave(HoverState& state) {
    state.active = false;
    state.row = -2;
}

}  // namespace norvessa
