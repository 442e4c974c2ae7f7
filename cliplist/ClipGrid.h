#pragma once

#include <QStyledItemDelegate>
#include <QTableView>

#include "cliplist/ClipListModel.h"
#include "cliplist/Hover.h"

class QScrollBar;

namespace norvessa {

// Paints a cell: the kind icon at (left + 4, top + 7) in column 0, the title at
// the same offset in column 1. Nothing for a kind other than text or picture.
class ClipGridDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    explicit ClipGridDelegate(ClipListModel& model, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  private:
    ClipListModel& model_;
};

// A clip grid: two columns of 24 and 153 pixels, rows of 28, silver grid lines,
// whole-row selection, with its own scroll bar beside it shown only when needed.
class ClipGrid : public QTableView {
    Q_OBJECT

  public:
    // A grid on `model`, which outlives it.
    ClipGrid(ClipListModel& model, QWidget* parent);
    // A grid with a model of its own over `list`.
    ClipGrid(ClipList& list, bool textOnly, QWidget* parent);

    // The row index the grid keeps selected: it stays a row index when rows come
    // and go (a new clip on top is the one selected when row 0 was); -1 when none.
    int selectedRow() const;
    void setSelectedRow(int row);
    // The cell under a point of the grid's client area: column and row, each -1
    // when the point lies outside every cell.
    void cellAt(int x, int y, int& column, int& row) const;
    QScrollBar* sideScrollBar() const { return sideBar_; }
    // Places the grid and its scroll bar: the bar stands right of the grid.
    void placeWithScrollBar(int x, int y, int width, int height);
    ClipListModel& gridModel() const { return *model_; }
    ClipList& list() const { return model_->list(); }
    // Where the pointer rests on the grid, for its properties window.
    HoverController& hover() { return hover_; }

  signals:
    // A click on the grid (after the selection moved) or a keyboard move of the
    // selection.
    void gridClick();
    // Enter or Return on a row, a double click on one, Escape.
    void rowEntered();
    void rowDoubleClicked();
    void escapePressed();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

  private:
    void setUp();
    void syncSideBar();
    // Around every change of the rows: the selected row index and the scroll
    // position stay where they were (within the rows there are).
    void rowsAboutToChange();
    void rowsChanged();

    ClipListModel* model_;
    QScrollBar* sideBar_;
    HoverController hover_{*this};
    int keptRow_ = 0;
    int keptScroll_ = 0;
};

}  // namespace norvessa
