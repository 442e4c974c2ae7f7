#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QWidget>

#include "cliplist/ClipGrid.h"
#include "cliplist/ClipListModel.h"
#include "store/ClipDatabase.h"
#include "support/TestDatabase.h"

namespace norvessa::testing {
namespace {

// The rows a model signal names: first and last.
std::pair<int, int> rowsOf(const QList<QVariant>& signal) {
    return {signal.at(1).toInt(), signal.at(2).toInt()};
}

class Model : public ::testing::Test {
  protected:
    ClipList list;
    ClipListModel model{list, false};
    QSignalSpy inserted{&model, &QAbstractItemModel::rowsInserted};
    QSignalSpy removed{&model, &QAbstractItemModel::rowsRemoved};
    QSignalSpy changed{&model, &QAbstractItemModel::dataChanged};
    QSignalSpy resets{&model, &QAbstractItemModel::modelReset};

    std::string title(int row) const { return model.index(row, 1).data().toString().toStdString(); }
    void clearSpies() {
        inserted.clear();
        removed.clear();
        changed.clear();
        resets.clear();
    }
};

TEST_F(Model, ANewClipIsARowInsertedOnTop) {
    list.append("first", 1);
    // An empty list shows one blank row: the first clip takes it.
    EXPECT_EQ(inserted.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(model.rowCount(), 1);
    list.append("second", 1);
    list.append("third", 1);
    ASSERT_EQ(inserted.count(), 2);
    EXPECT_EQ(rowsOf(inserted[0]), std::make_pair(0, 0));
    EXPECT_EQ(rowsOf(inserted[1]), std::make_pair(0, 0));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(title(0), "third");
    EXPECT_EQ(title(2), "first");
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(Model, ADeletedClipIsItsRowRemovedAndTheLastLeavesTheBlankRow) {
    for (const char* t : {"a", "b", "c"}) list.append(t, 1);
    clearSpies();
    list.removeAt(0);  // "a", the oldest: the bottom row
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(rowsOf(removed[0]), std::make_pair(2, 2));
    list.removeAt(1);  // "c", the newest: row 0
    EXPECT_EQ(rowsOf(removed[1]), std::make_pair(0, 0));
    list.removeAt(0);
    EXPECT_EQ(removed.count(), 2);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(title(0), "");
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(Model, LoadAndClearResetAndARetitleChangesItsRow) {
    TestAppDir dir;
    dir.addText(1, "one", "one");
    dir.addText(2, "two", "two");
    TClipDatabase db;
    db.setFileName(dir.dbPath());
    list.loadFromDatabase(db);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 2);
    list.retitle(0, "one again");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(title(1), "one again");
    list.clear();
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(inserted.count() + removed.count(), 0);
}

// The selection is a row index, as it was with every repaint: the newest clip
// is the selected one when row 0 was, and a row further down stays that row.
TEST_F(Model, TheGridKeepsItsSelectedRowIndexAcrossInsertsAndRemovals) {
    QWidget page;
    ClipGrid grid(model, &page);
    for (const char* t : {"a", "b", "c"}) list.append(t, 1);
    grid.setSelectedRow(0);
    list.append("d", 1);
    EXPECT_EQ(grid.selectedRow(), 0);
    grid.setSelectedRow(2);
    list.append("e", 1);
    EXPECT_EQ(grid.selectedRow(), 2);
    list.removeAt(list.count() - 1);
    EXPECT_EQ(grid.selectedRow(), 2);
    // The selected row's own clip deleted: the row below moves up into it.
    grid.setSelectedRow(0);
    list.removeAt(list.count() - 1);
    EXPECT_EQ(grid.selectedRow(), 0) << "at once";
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.selectedRow(), 0);
    EXPECT_EQ(list.positionForRow(grid.selectedRow()), list.count() - 1);
    list.clear();
    EXPECT_EQ(grid.selectedRow(), 0);
}

}  // namespace
}  // namespace norvessa::testing
