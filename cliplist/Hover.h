#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>

namespace norvessa {

class ClipGrid;

// How long the pointer rests on a row's icon before that row's properties show (ms).
constexpr int kHoverDelay = 300;

// The hover of one grid, fed by the grid's own mouse moves and leaves. The
// pointer entering a row's icon cell (column 0) begins a wait of kHoverDelay ms
// for that row; entering another row's icon begins it again for that one, so a
// sweep down the column rests only on the last row. Moving within the cell
// changes nothing, and leaving the icon column does not cancel the wait: the
// properties window's own close check sees active() false and closes it again
// unless the pointer is over that window. Over an empty list nothing happens.
class HoverController : public QObject {
    Q_OBJECT

  public:
    explicit HoverController(ClipGrid& grid);

    // The pointer at `pos` of the grid's viewport.
    void mouseMoved(QPoint pos);
    // The pointer left the grid.
    void mouseLeft();

    // The row whose icon the pointer is on; -1 when it is on none.
    int row() const { return row_; }
    // Whether the pointer is on the icon column now.
    bool active() const { return active_; }
    // The top-left corner on the screen of the icon cell the pointer entered last.
    QPoint anchor() const { return anchor_; }

  signals:
    // The pointer entered `row`'s icon cell: its wait begins.
    void hoverStarted(int row);
    // The wait for `row` ended with no other row's icon entered since; `anchor`
    // is that icon cell's top-left corner on the screen. The row is the one
    // entered, even when clips added since make it show another clip.
    void hoverRested(int row, QPoint anchor);

  private:
    ClipGrid& grid_;
    QTimer wait_;
    int row_ = -1;
    int waitingRow_ = -1;
    bool active_ = false;
    QPoint anchor_;
};

}  // namespace norvessa
