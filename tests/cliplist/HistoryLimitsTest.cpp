// The bounds on the history over a real clip file: exactly the oldest clips
// go, from the table and from the list, and the IDs go on as before.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSignalSpy>
#include <QTime>

#include <string>
#include <vector>

#include "cliplist/ClipList.h"
#include "cliplist/ClipListModel.h"
#include "cliplist/HistoryLimits.h"
#include "fake/FakePlatform.h"
#include "history/ClipHistory.h"
#include "store/ClipDatabase.h"
#include "store/DateTimeText.h"
#include "support/TestDatabase.h"

namespace norvessa::testing {
namespace {

using Ids = std::vector<std::int64_t>;

// A history whose clips were captured in this order, with these IDs.
class History {
  public:
    explicit History(const Ids& ids) {
        for (const std::int64_t id : ids)
            dir.addText(id, "clip " + std::to_string(id), "text " + std::to_string(id));
    }
    // The list as the program reads it at the start.
    void load() {
        db.setFileName(dir.dbPath());
        history.open();
        history.reload();
        history.loaded();
    }
    Ids listed() const {
        Ids ids;
        for (const ClipListEntry& e : clips.entries()) ids.push_back(e.id);
        return ids;
    }
    Ids stored() {
        Ids ids;
        auto statement = db.prepare("select ID from ClipsData;");
        while (statement->step() == StepResult::Row) ids.push_back(statement->columnInt64(0));
        return ids;
    }
    // What the grid shows, top row first.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (int r = 0; r < model.rowCount(); ++r)
            out.push_back(model.index(r, 1).data().toString().toStdString());
        return out;
    }
    static std::vector<std::string> rowsOf(const Ids& oldestFirst) {
        std::vector<std::string> out;
        for (auto it = oldestFirst.rbegin(); it != oldestFirst.rend(); ++it)
            out.push_back("clip " + std::to_string(*it));
        if (out.empty()) out.emplace_back();  // the blank row of an empty list
        return out;
    }

    TestAppDir dir;
    ClipDatabase db;
    FakeClipboard clipboard;
    ClipHistory history{db, clipboard, [](const std::function<void()>& write) { write(); }};
    ClipList& clips = history.clips();
    ClipListModel model{clips, false};
};

TEST(KeepNewestClips, DeletesExactlyTheOldestBeyondTheBound) {
    struct Case {
        const char* what;
        Ids captured;  // oldest first
        std::int32_t keep;
        Ids left;
    } cases[] = {
        {"fewer than the bound", {1, 2, 3}, 10, {1, 2, 3}},
        {"as many as the bound", {1, 2, 3}, 3, {1, 2, 3}},
        {"two over", {1, 2, 3, 4, 5}, 3, {3, 4, 5}},
        {"down to the newest", {1, 2, 3, 4, 5}, 1, {5}},
        {"a bound below one keeps the newest", {1, 2, 3}, 0, {3}},
        // The order of capture counts, not the IDs (a file written elsewhere).
        {"IDs out of order", {7, 3, 9, 4, 8}, 2, {4, 8}},
        {"an empty history", {}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        History h(c.captured);
        h.load();
        const std::int64_t lastId = h.history.lastClipId();
        const DuplicateReference reference = h.history.duplicateReference();
        const std::int32_t deleted = keepNewestClips(h.clips, h.db, c.keep);
        EXPECT_EQ(deleted, static_cast<std::int32_t>(c.captured.size() - c.left.size()));
        EXPECT_EQ(h.listed(), c.left);
        EXPECT_EQ(h.stored(), c.left);
        EXPECT_EQ(h.rows(), History::rowsOf(c.left));
        // IDs go on past every one handed out; the duplicate reference stays.
        EXPECT_EQ(h.history.lastClipId(), lastId);
        EXPECT_EQ(h.history.duplicateReference(), reference);
        EXPECT_EQ(h.history.nextId(), lastId + 1);
    }
}

TEST(DeleteClipsCapturedBefore, DeletesTheClipsOfEarlierDaysWhereverTheyAre) {
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    const QDate today(2024, 3, 20);
    const std::int64_t firstKept = firstKeptDay(today, 7);
    ASSERT_EQ(firstKept, QDate(2024, 3, 13).toJulianDay());
    const auto daysAgo = [&](int days) {
        return dateTimeText(QDateTime(today.addDays(-days), QTime(23, 59, 59)), locale);
    };

    struct Case {
        const char* what;
        std::vector<std::string> stamps;  // of clips 1, 2, ... oldest first
        Ids left;
    } cases[] = {
        {"none old enough", {daysAgo(7), daysAgo(0)}, {1, 2}},
        {"the oldest ones", {daysAgo(30), daysAgo(8), daysAgo(7), daysAgo(1)}, {3, 4}},
        {"every one", {daysAgo(9), daysAgo(8)}, {}},
        // A clock that was once wrong: the clip's own day counts.
        {"an old stamp among newer ones", {daysAgo(2), daysAgo(400), daysAgo(1)}, {1, 3}},
        {"a stamp that names no day is kept", {"", "garbage", daysAgo(10)}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ids captured;
        for (std::size_t i = 0; i < c.stamps.size(); ++i)
            captured.push_back(static_cast<std::int64_t>(i + 1));
        History h(captured);
        for (std::size_t i = 0; i < c.stamps.size(); ++i)
            h.dir.exec("update ClipsData set TimeStamp = '" + c.stamps[i] +
                       "' where ID = " + std::to_string(i + 1) + ";");
        h.load();
        const std::int64_t lastId = h.history.lastClipId();
        EXPECT_EQ(deleteClipsCapturedBefore(h.clips, h.db, firstKept, locale),
                  static_cast<std::int32_t>(captured.size() - c.left.size()));
        EXPECT_EQ(h.listed(), c.left);
        EXPECT_EQ(h.stored(), c.left);
        EXPECT_EQ(h.rows(), History::rowsOf(c.left));
        EXPECT_EQ(h.history.lastClipId(), lastId);
    }
}

// Old clips scattered through a long history: the list keeps the others in
// their order, and the grid follows (row signals for a few runs, one reset for
// many).
TEST(DeleteClipsCapturedBefore, ScatteredOldClipsLeaveTheOthersInOrder) {
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    const QDate today(2024, 3, 20);
    for (const int period : {50, 2}) {
        SCOPED_TRACE(period);
        const auto stampOf = [&](int daysAgo) {
            return "'" + dateTimeText(QDateTime(today.addDays(-daysAgo), QTime(8, 0)), locale) + "'";
        };
        Ids left;
        for (std::int64_t id = 1; id <= 300; ++id)
            if (id % period != 0) left.push_back(id);
        History h({});
        h.dir.exec(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 300) "
            "insert into ClipsData (ID, Title, TimeStamp, DataFormat, Size, Content) "
            "select i, 'clip ' || i, case when i % " +
            std::to_string(period) + " = 0 then " + stampOf(40) + " else " + stampOf(1) +
            " end, 1, 4, 'text' from n;");
        h.load();
        QSignalSpy removed(&h.model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy resets(&h.model, &QAbstractItemModel::modelReset);
        deleteClipsCapturedBefore(h.clips, h.db, firstKeptDay(today, 30), locale);
        EXPECT_EQ(h.listed(), left);
        EXPECT_EQ(h.stored(), left);
        EXPECT_EQ(h.rows(), History::rowsOf(left));
        if (period == 50) {
            EXPECT_EQ(removed.count(), 6);
            EXPECT_EQ(resets.count(), 0);
        } else {
            EXPECT_EQ(resets.count(), 1);
        }
    }
}

}  // namespace
}  // namespace norvessa::testing
