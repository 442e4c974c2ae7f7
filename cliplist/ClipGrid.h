#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include "cliplist/Hover.h"

class QScrollBar;

namespace norvessa {

class ClipList;

// The grid's model: a virtual view of a clip list, so a long history costs the
// vector of entries and nothing per row. Column 1 answers each title as display
// text (screen readers read the rows); column 0 names the kind.
class ClipGridModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    ClipGridModel(ClipList& list, bool textOnly, QObject* parent);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // The columns' names, as screen readers announce them (the grid shows no
    // header): "Kind" and "Title".
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void refresh();
    ClipList& list() const { return list_; }
    bool textOnly() const { return textOnly_; }

  private:
    ClipList& list_;
    bool textOnly_;
};

// Paints a cell: the kind icon at (left + 4, top + 7) in column 0, which also
// records the cell rectangle in the entry; the title at the same offset in
// column 1. Nothing for a kind other than text or picture.
class ClipGridDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    explicit ClipGridDelegate(ClipGridModel& model, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  private:
    ClipGridModel& model_;
};

// A clip grid: two columns of 24 and 153 pixels, rows of 28, silver grid lines,
// whole-row selection, with its own scroll bar beside it shown only when needed.
class ClipGrid : public QTableView {
    Q_OBJECT

  public:
    ClipGrid(ClipList& list, bool textOnly, QWidget* parent);

    // The row index the grid keeps selected (it stays a row index when entries
    // are added at the top); -1 when none.
    int selectedRow() const;
    void setSelectedRow(int row);
    // Row count follows the list again; the selected row index is kept.
    void refresh();
    // The cell under a point of the grid's client area: column and row, each -1
    // when the point lies outside every cell.
    void cellAt(int x, int y, int& column, int& row) const;
    QScrollBar* sideScrollBar() const { return sideBar_; }
    // Places the grid and its scroll bar: the bar stands right of the grid.
    void placeWithScrollBar(int x, int y, int width, int height);
    ClipGridModel& gridModel() const { return *model_; }
    ClipList& list() const { return model_->list(); }
    // Where the pointer rests on the grid, for its properties window.
    HoverState& hover() { return hover_; }

  signals:
    // A click on the grid (after the selection moved) or a keyboard move of the
    // selection.
    void gridClick();
    // Enter or Return on a row, a double click on one, Escape.
    void rowEntered();
    void rowDoubleClicked();
    void escapePressed();
    void gridMouseMove(int x, int y);
    void gridMouseLeave();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

  private:
    void syncSideBar();

    ClipGridModel* model_;
    QScrollBar* sideBar_;
    HoverState hover_;
};

}  // namespace norvessa
