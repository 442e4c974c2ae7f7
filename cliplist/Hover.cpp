/*
 * Turns mouse positions over one grid into hover signals, with a single-shot timer measuring the
 * rest. Leaving the icon column clears row_, but waitingRow_ and anchor_ stay for the timer still
 * running.
 */
#include "cliplist/Hover.h"

#include "cliplist/ClipGrid.h"
#include "cliplist/ClipList.h"

namespace norvessa {

HoverController::HoverController(ClipGrid& grid) : grid_(grid) {
    wait_.setSingleShot(true);
    wait_.setInterval(kHoverDelay);
    // A coarse timer may fire a few per cent early; the delay is a lower bound.
    wait_.setTimerType(Qt::PreciseTimer);
    connect(&wait_, &QTimer::timeout, this, [this] { emit hoverRested(waitingRow_, anchor_); });
}

void HoverController::mouseMoved(QPoint pos) {
    if (grid_.list().empty()) return;
    int column = -1;
    int row = -1;
    grid_.cellAt(pos.x(), pos.y(), column, row);
    if (row < 0 || column != 0) {
        mouseLeft();
        return;
    }
    active_ = true;
    if (row == row_) return;
    row_ = row;
    waitingRow_ = row;
    const QRect cell = grid_.visualRect(grid_.model()->index(row, 0));
    anchor_ = grid_.viewport()->mapToGlobal(cell.topLeft());
    emit hoverStarted(row);
    // Starting a running timer begins its interval again, so the wait for the previous row is
    // dropped.
    wait_.start();
}

void HoverController::mouseLeft() {
    active_ = false;
    row_ = -1;
}

}  // namespace norvessa
