/*
 * Lays out one tab at fixed coordinates and carries that layout along when the font or the window
 * changes its size. Button clicks leave as the page's own signals, so the owner decides what is
 * deleted, while hovering is answered here through the window that the caller's function supplies.
 */
#include "app/ClipListPage.h"

#include <algorithm>

#include <QLabel>
#include <QPushButton>

#include "cliplist/ClipGrid.h"
#include "core/Guard.h"
#include "properties/AbstractClipPropertiesWindow.h"

namespace norvessa {

namespace {

constexpr int kGridWidth = 184;

}  // namespace

ClipListPage::ClipListPage(ClipListModel& model, const Names& names, QWidget* parent) : QWidget(parent) {
    setObjectName(names.page);
    caption_ = new QLabel("Click to retrieve it", this);
    caption_->setObjectName("clipPanelCaption");
    caption_->setGeometry(2, 2, 192, 19);
    grid_ = new ClipGrid(model, this);
    grid_->setObjectName(names.grid);
    grid_->setAccessibleName(names.gridAccessibleName);
    grid_->placeWithScrollBar(2, 22, kGridWidth, 465);
    deleteSelected_ = new QPushButton("Delete Selected", this);
    deleteSelected_->setObjectName(names.deleteSelected);
    deleteSelected_->setGeometry(10, 490, 83, 25);
    // Inside a dialog, Enter could otherwise press an auto-default button, and this one deletes.
    deleteSelected_->setAutoDefault(false);
    deleteAll_ = new QPushButton("Delete All", this);
    deleteAll_->setObjectName(names.deleteAll);
    deleteAll_->setGeometry(102, 490, 86, 25);
    deleteAll_->setAutoDefault(false);
    connect(deleteSelected_, &QPushButton::clicked, this, &ClipListPage::deleteSelectedClicked);
    connect(deleteAll_, &QPushButton::clicked, this, &ClipListPage::deleteAllClicked);
}

// windowOf is kept and asked at each hover, as the window may not exist yet when this is called; a
// null answer skips the step.
void ClipListPage::showPropertiesOnHover(std::function<AbstractClipPropertiesWindow*()> windowOf) {
    // Entering another row's icon closes the window shown (writing back its
    // edits) before that row's wait; resting there shows the window for it.
    connectGuarded(&grid_->hover(), &HoverController::hoverStarted, this, [windowOf] {
        AbstractClipPropertiesWindow* detail = windowOf();
        if (detail && detail->isVisible()) detail->writeBackAndHide();
    });
    connectGuarded(&grid_->hover(), &HoverController::hoverRested, this, [windowOf](int row, QPoint) {
        if (AbstractClipPropertiesWindow* detail = windowOf()) detail->showForRow(row);
    });
}

void ClipListPage::fitTitleColumn() {
    // Column 1 takes all the width beyond the designed one: in a grid 200 wide it gains 16. A
    // second call would add the 16 again.
    grid_->setColumnWidth(1, grid_->columnWidth(1) + grid_->width() - kGridWidth);
}

void ClipListPage::stretch(int dx, int dy) {
    caption_->resize(caption_->width() + dx, caption_->height());
    const QRect g = grid_->geometry();
    grid_->placeWithScrollBar(g.x(), g.y(), g.width() + dx, g.height() + dy);
    // A negative dx narrows the column, but not below zero: 30 with dx -40 gives 0.
    grid_->setColumnWidth(1, std::max(0, grid_->columnWidth(1) + dx));
    for (QPushButton* button : {deleteSelected_, deleteAll_}) button->move(button->x(), button->y() + dy);
}

}  // namespace norvessa
