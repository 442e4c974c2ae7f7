#include "cliplist/ClipGrid.h"

#include <algorithm>

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "cliplist/ClipList.h"
#include "platform/skin/Skin.h"
#include "store/Statements.h"

namespace norvessa {

namespace {

constexpr int kRowHeight = 28;

}  // namespace

ClipGridDelegate::ClipGridDelegate(ClipListModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

void ClipGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    // The background and the selection highlight come from the view's style.
    QStyleOptionViewItem panel = option;
    initStyleOption(&panel, index);
    panel.text.clear();
    panel.icon = QIcon();
    panel.features &= ~QStyleOptionViewItem::HasDisplay;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    if (style) style->drawControl(QStyle::CE_ItemViewItem, &panel, painter, widget);

    ClipList& list = model_.list();
    const int position = list.positionForRow(index.row());
    if (position < 0) return;
    const ClipListEntry& entry = list.entries()[static_cast<std::size_t>(position)];
    const bool known = model_.textOnly() || entry.kind == ClipKind::Text || entry.kind == ClipKind::Bitmap;
    if (!known) return;
    const QRect r = option.rect;
    if (index.column() == 0) {
        static const QPixmap textIcon = skin::kindImage(0);
        static const QPixmap pictureIcon = skin::kindImage(1);
        const bool picture = !model_.textOnly() && entry.kind == ClipKind::Bitmap;
        painter->drawPixmap(r.left() + 4, r.top() + 7, picture ? pictureIcon : textIcon);
    } else {
        painter->save();
        painter->setPen(option.state & QStyle::State_Selected ? option.palette.highlightedText().color()
                                                              : option.palette.text().color());
        painter->setFont(option.font);
        const QRect textRect(r.left() + 4, r.top() + 7, r.width() - 4, r.height() - 7);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          ClipListModel::displayTitle(list.title(entry)));
        painter->restore();
    }
}

ClipGrid::ClipGrid(ClipListModel& model, QWidget* parent) : QTableView(parent), model_(&model) {
    setUp();
}

ClipGrid::ClipGrid(ClipList& list, bool textOnly, QWidget* parent) : QTableView(parent) {
    // Parented to the grid, which therefore deletes it; the other constructor's model stays its
    // caller's.
    model_ = new ClipListModel(list, textOnly, this);
    setUp();
}

void ClipGrid::setUp() {
    // The selected row is noted before the view's selection model hears of a
    // change (it moves the current row off a removed one), and set again after
    // the view has followed it: so these come before and after setModel().
    for (auto about : {&QAbstractItemModel::rowsAboutToBeInserted, &QAbstractItemModel::rowsAboutToBeRemoved})
        connect(model_, about, this, [this] { rowsAboutToChange(); });
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { rowsAboutToChange(); });
    setModel(model_);
    for (auto done : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model_, done, this, [this] { rowsChanged(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { rowsChanged(); });
    setItemDelegate(new ClipGridDelegate(*model_, this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(kRowHeight);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(10);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Widths take effect only once setModel() has given the header its sections.
    setColumnWidth(0, 24);
    setColumnWidth(1, 153);
    setShowGrid(true);
    setGridStyle(Qt::SolidLine);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Scroll values count rows, not pixels, so keptScroll_ is the number of the top row.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrap(false);
    setMouseTracking(true);
    setTabKeyNavigation(false);
    setFrameShape(QFrame::Box);

    // The bar is a sibling of the grid, so both are placed in the same parent's coordinates.
    sideBar_ = new QScrollBar(Qt::Vertical, parentWidget());
    sideBar_->setTracking(true);  // thumb tracking: the rows follow the thumb
    sideBar_->hide();
    QScrollBar* inner = verticalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, this, [this] { syncSideBar(); });
    // Each bar writes to the other only when the values differ, so a change crosses once: a thumb
    // moved to 5 sets the inner bar to 5, whose signal finds 5 already there and stops.
    connect(inner, &QScrollBar::valueChanged, sideBar_, [this](int v) {
        if (sideBar_->value() != v) sideBar_->setValue(v);
    });
    connect(sideBar_, &QScrollBar::valueChanged, inner, [inner](int v) {
        if (inner->value() != v) inner->setValue(v);
    });
    setSelectedRow(0);
}

void ClipGrid::syncSideBar() {
    QScrollBar* inner = verticalScrollBar();
    // The range goes before the value, because setValue() clamps to the range in force.
    sideBar_->setRange(inner->minimum(), inner->maximum());
    sideBar_->setPageStep(inner->pageStep());
    sideBar_->setSingleStep(inner->singleStep());
    sideBar_->setValue(inner->value());
    sideBar_->setVisible(inner->maximum() > inner->minimum() && isVisible());
}

void ClipGrid::placeWithScrollBar(int x, int y, int width, int height) {
    setGeometry(x, y, width, height);
    sideBar_->setGeometry(x + width, y, 10, height);
    syncSideBar();
}

int ClipGrid::selectedRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ClipGrid::setSelectedRow(int row) {
    // Also reached with row 0 of an empty grid, and with -1 from rowsChanged() when the last row
    // has gone.
    if (row < 0 || row >= model_->rowCount()) {
        clearSelection();
        return;
    }
    const QModelIndex index = model_->index(row, 1);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ClipGrid::rowsAboutToChange() {
    // Like any grid, it always has a selected row: the top one until the user
    // picks another.
    keptRow_ = std::max(selectedRow(), 0);
    keptScroll_ = verticalScrollBar()->value();
}

void ClipGrid::rowsChanged() {
    // With three rows and row 2 kept, removing one gives min(2, 1), so row 1 is selected. The
    // scroll value is restored afterwards because making a row current can scroll the view to it.
    setSelectedRow(std::min(keptRow_, model_->rowCount() - 1));
    verticalScrollBar()->setValue(keptScroll_);
    syncSideBar();
    viewport()->update();
}

void ClipGrid::cellAt(int x, int y, int& column, int& row) const {
    column = columnAt(x);
    row = rowAt(y);
    // A miss in one direction voids both, so callers may test either value.
    if (column < 0 || row < 0) {
        column = -1;
        row = -1;
    }
}

void ClipGrid::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    // Tests the viewport, not a row: a release below the last row counts, one dragged outside the
    // grid does not.
    if (event->button() == Qt::LeftButton && viewport()->rect().contains(event->position().toPoint()))
        emit gridClick();
}

void ClipGrid::mouseMoveEvent(QMouseEvent* event) {
    // Dragging must not sweep the selection across rows; only the hover follows the pointer.
    hover_.mouseMoved(event->position().toPoint());
    event->accept();
}

void ClipGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // The press already selected (and the click retrieved); a double click adds
    // only what the window makes of it (pasting).
    event->accept();
    // Qt sends press, release, double click, release, so gridClick comes before this signal and
    // can follow it again.
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        emit rowDoubleClicked();
}

void ClipGrid::keyPressEvent(QKeyEvent* event) {
    // Enter on the number pad carries KeypadModifier. With Ctrl, Shift or Alt held, these keys go
    // to the base class.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                event->accept();
                emit rowEntered();
                return;
            case Qt::Key_Escape:
                event->accept();
                emit escapePressed();
                return;
            default:
                break;
        }
    }
    // Comparing rows around the base call keeps quiet the keys that move nothing, such as Down on
    // the last row.
    const int before = selectedRow();
    QTableView::keyPressEvent(event);
    if (selectedRow() != before) emit gridClick();
}

bool ClipGrid::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) hover_.mouseLeft();
    if (event->type() == QEvent::Show || event->type() == QEvent::Resize) syncSideBar();
    return QTableView::viewportEvent(event);
}

}  // namespace norvessa
