#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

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

// Qt's model tester checks the model's answers after every signal against the
// item-model contract (row counts before and after, indexes, parents, data of
// each role); it tells of a breach as a warning of its own category, which this
// collects while it lives.
class ModelContract {
  public:
    explicit ModelContract(QAbstractItemModel& model)
        : tester_(watching(model), QAbstractItemModelTester::FailureReportingMode::Warning) {}
    ~ModelContract() { qInstallMessageHandler(previous_); }
    ModelContract(const ModelContract&) = delete;
    ModelContract& operator=(const ModelContract&) = delete;

    static std::vector<std::string>& breaches() {
        static std::vector<std::string> told;
        return told;
    }

  private:
    QAbstractItemModel* watching(QAbstractItemModel& model) {
        breaches().clear();
        previous_ = qInstallMessageHandler(record);
        return &model;
    }
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type != QtDebugMsg && context.category && std::string_view(context.category) == "qt.modeltest")
            breaches().push_back(message.toStdString());
    }

    QtMessageHandler previous_ = nullptr;
    QAbstractItemModelTester tester_;
};

class Model : public ::testing::Test {
  protected:
    void TearDown() override { EXPECT_EQ(ModelContract::breaches(), std::vector<std::string>{}); }

    ClipList list;
    ClipListModel model{list, false};
    // Every test of the model runs under the tester.
    ModelContract contract{model};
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
    list.append(list.count() + 1, "first", ClipKind::Text);
    // An empty list shows one blank row: the first clip takes it.
    EXPECT_EQ(inserted.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(model.rowCount(), 1);
    list.append(list.count() + 1, "second", ClipKind::Text);
    list.append(list.count() + 1, "third", ClipKind::Text);
    ASSERT_EQ(inserted.count(), 2);
    EXPECT_EQ(rowsOf(inserted[0]), std::make_pair(0, 0));
    EXPECT_EQ(rowsOf(inserted[1]), std::make_pair(0, 0));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(title(0), "third");
    EXPECT_EQ(title(2), "first");
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(Model, ADeletedClipIsItsRowRemovedAndTheLastLeavesTheBlankRow) {
    for (const char* t : {"a", "b", "c"}) list.append(list.count() + 1, t, ClipKind::Text);
    clearSpies();
    list.removeEntry(0);  // "a", the oldest: the bottom row
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(rowsOf(removed[0]), std::make_pair(2, 2));
    list.removeEntry(1);  // "c", the newest: row 0
    EXPECT_EQ(rowsOf(removed[1]), std::make_pair(0, 0));
    list.removeEntry(0);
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
    ClipDatabase db;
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

TEST_F(Model, RunsOfRemovedClipsAndTakenOverListsAreRowsRemovedAndResets) {
    for (int i = 0; i < 10; ++i) list.append(list.count() + 1, "clip " + std::to_string(i), ClipKind::Text);
    clearSpies();
    list.removeEntries(2, 3);  // clips 2-4: rows 5-7
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(rowsOf(removed[0]), std::make_pair(5, 7));
    list.removeIds({list.at(0).id, list.at(2).id, list.at(6).id});  // clips 0, 5 and 9
    EXPECT_EQ(removed.count(), 4);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(title(0), "clip 8");
    EXPECT_EQ(title(3), "clip 1");

    ClipList found;
    found.append(7, "seventh", ClipKind::Text);
    found.append(3, "third", ClipKind::Text);
    list.adoptEntries(found);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(title(0), "third");
    list.removeEntries(0, 2);  // every entry: a reset, and the blank row
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(model.rowCount(), 1);
    list.append(4, "fourth", ClipKind::Text);
    list.clearEntries();
    EXPECT_EQ(resets.count(), 3);
}

// The selection is a row index, as it was with every repaint: the newest clip
// is the selected one when row 0 was, and a row further down stays that row.
TEST_F(Model, TheGridKeepsItsSelectedRowIndexAcrossInsertsAndRemovals) {
    QWidget page;
    ClipGrid grid(model, &page);
    for (const char* t : {"a", "b", "c"}) list.append(list.count() + 1, t, ClipKind::Text);
    grid.setSelectedRow(0);
    list.append(list.count() + 1, "d", ClipKind::Text);
    EXPECT_EQ(grid.selectedRow(), 0);
    grid.setSelectedRow(2);
    list.append(list.count() + 1, "e", ClipKind::Text);
    EXPECT_EQ(grid.selectedRow(), 2);
    list.removeEntry(list.count() - 1);
    EXPECT_EQ(grid.selectedRow(), 2);
    // The selected row's own clip deleted: the row below moves up into it.
    grid.setSelectedRow(0);
    list.removeEntry(list.count() - 1);
    EXPECT_EQ(grid.selectedRow(), 0) << "at once";
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.selectedRow(), 0);
    EXPECT_EQ(list.positionForRow(grid.selectedRow()), list.count() - 1);
    list.clear();
    EXPECT_EQ(grid.selectedRow(), 0);
}

}  // namespace
}  // namespace norvessa::testing
