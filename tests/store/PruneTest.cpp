// Deleting clips in bulk and finding the clips captured before a day.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QThread>
#include <QTime>
#include <string>
#include <vector>

#include "store/ClipDatabase.h"
#include "store/DateTimeText.h"
#include "store/Prune.h"
#include "store/Statements.h"
#include "tests/store/ClipsFile.h"

namespace norvessa {
namespace {

using test::bytesOnDisk;
using test::RawConnection;
using test::TempClips;
using test::textClip;
using Ids = std::vector<std::int64_t>;

Ids idsInTable(ClipDatabase& db) {
    Ids ids;
    auto statement = db.prepare("select ID from ClipsData;");
    while (statement->step() == StepResult::Row) ids.push_back(statement->columnInt64(0));
    return ids;
}

std::string secretOf(std::int64_t id) {
    std::string text = "secret-of-clip-" + std::to_string(id) + ";";
    // Long enough for overflow pages, which are freed and zeroed as well.
    while (text.size() < 9000) text += "filler-" + std::to_string(id) + "-" + std::to_string(text.size());
    return text;
}

TEST(DeleteClips, DeletesExactlyTheGivenClipsAndOverwritesTheirContent) {
    struct Case {
        const char* what;
        Ids deleted;
        Ids left;
    } cases[] = {
        {"none", {}, {1, 2, 3, 5, 8, 9}},
        {"the oldest", {1}, {2, 3, 5, 8, 9}},
        {"the oldest three", {1, 2, 3}, {5, 8, 9}},
        {"some apart, in any order", {8, 2}, {1, 3, 5, 9}},
        {"one that is not there among them", {4, 5}, {1, 2, 3, 8, 9}},
        {"every one", {9, 8, 5, 3, 2, 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempClips tmp;
        ClipDatabase db;
        db.setFileName(tmp.file());
        for (const std::int64_t id : {1, 2, 3, 5, 8, 9}) insertClip(db, textClip(id, secretOf(id)));
        deleteClips(db, c.deleted);
        EXPECT_EQ(idsInTable(db), c.left);
        const QByteArray bytes = bytesOnDisk(tmp.file());
        for (const std::int64_t id : {1, 2, 3, 5, 8, 9}) {
            const bool kept = std::find(c.left.begin(), c.left.end(), id) != c.left.end();
            const std::string marker = "filler-" + std::to_string(id) + "-";
            EXPECT_EQ(bytes.contains(marker.c_str()), kept) << "clip " << id;
        }
        db.close();
    }
}

// An outside reader (the command line listing, a backup) can hold an older
// snapshot when the clips are deleted, and the fold of the log that erases
// them must wait for it. It is not left to the next deletion: once the reader
// is done the deleted text is gone from the file and the log.
TEST(DeleteClips, TheErasureWaitsOutAReaderAndThenHappens) {
    TempClips tmp;
    ClipDatabase db;
    db.setFileName(tmp.file());
    for (const std::int64_t id : {1, 2}) insertClip(db, textClip(id, secretOf(id)));
    {
        RawConnection reader(tmp.file());
        reader.exec("begin;");
        EXPECT_EQ(reader.scalar("select count(*) from ClipsData"), "2");
        deleteClips(db, {1});
        EXPECT_TRUE(bytesOnDisk(tmp.file()).contains("filler-1-")) << "the reader's snapshot still needs it";
        reader.exec("commit;");
    }
    bool erased = false;
    for (int i = 0; i < 300 && !erased; ++i) {
        erased = !bytesOnDisk(tmp.file()).contains("filler-1-");
        if (!erased) QThread::msleep(10);
    }
    EXPECT_TRUE(erased) << "the deleted text stays on the disk after the reader ended";
    EXPECT_TRUE(bytesOnDisk(tmp.file()).contains("filler-2-"));
    EXPECT_EQ(idsInTable(db), (Ids{2}));
}

// The same wait once the log's thread already runs (a long session has folded
// its log from there before), for an edit's old text as for a deletion's.
TEST(DeleteClips, TheErasureWaitsOutAReaderAlsoWhenTheLogsThreadIsAlreadyRunning) {
    TempClips tmp;
    ClipDatabase db;
    db.setFileName(tmp.file());
    // More than a thousand pages of log: its thread folds them and waits for more.
    insertClip(db, textClip(1, std::string(20'000'000, 'x')));
    insertClip(db, textClip(2, secretOf(2)));
    ASSERT_TRUE(db.checkpoint());
    const QByteArray old =
        QByteArray::fromStdString(secretOf(2).substr(4000, 40));  // none of it in the title
    {
        RawConnection reader(tmp.file());
        reader.exec("begin;");
        EXPECT_EQ(reader.scalar("select count(*) from ClipsData"), "2");
        updateClipContent(db, 2, "edited");
        EXPECT_TRUE(bytesOnDisk(tmp.file()).contains(old)) << "the reader's snapshot still needs it";
        reader.exec("commit;");
    }
    bool erased = false;
    for (int i = 0; i < 300 && !erased; ++i) {
        erased = !bytesOnDisk(tmp.file()).contains(old);
        if (!erased) QThread::msleep(10);
    }
    EXPECT_TRUE(erased) << "the old text stays on the disk after the reader ended";
}

TEST(DeleteClips, AFailureDeletesNone) {
    TempClips tmp;
    ClipDatabase db;
    db.setFileName(tmp.file());
    for (const std::int64_t id : {1, 2, 3}) insertClip(db, textClip(id, "text " + std::to_string(id)));
    {
        // Another program holds the write lock for longer than the retries wait.
        RawConnection other(tmp.file());
        other.exec("begin immediate;");
        EXPECT_THROW(deleteClips(db, {1, 2}), SqliteError);
        other.exec("rollback;");
    }
    EXPECT_EQ(idsInTable(db), (Ids{1, 2, 3}));
    // The connection runs on: the next try deletes them.
    deleteClips(db, {1, 2});
    EXPECT_EQ(idsInTable(db), (Ids{3}));
}

TEST(ClipsCapturedBefore, GivesTheClipsOfEarlierDaysAndNeverOnesThatAreNotDated) {
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    const QDate firstKept(2024, 3, 10);
    const auto at = [&](int daysBefore, QTime time) {
        return dateTimeText(QDateTime(firstKept.addDays(-daysBefore), time), locale);
    };
    struct Row {
        std::int64_t id;
        std::string stamp;
        bool older;
    } rows[] = {
        {1, at(400, QTime(9, 15, 0)), true},
        {2, at(1, QTime(23, 59, 59)), true},  // the last second of the day before
        {3, at(1, QTime(0, 0)), true},        // midnight: the date alone
        {4, at(0, QTime(0, 0, 1)), false},    // the first second of the first day kept
        {5, at(0, QTime(0, 0)), false},
        {6, at(-3, QTime(12, 0)), false},  // a clock that was ahead
        {7, "2024-03-09", true},           // the yyyy-mm-dd form reads as a day too
        {8, "", false},                    // nothing to date it by
        {9, "yesterday", false},
        {10, "13/45/2024 10:00:00 AM", false},
        {11, at(2, QTime(8, 0)), true},       // after newer ones in the table
        {12, at(1, QTime(10, 30, 5)), true},  // a time of day seen before on another day
        {13, at(0, QTime(10, 30, 5)), false},
    };
    TempClips tmp;
    ClipDatabase db;
    db.setFileName(tmp.file());
    Ids expected;
    for (const Row& row : rows) {
        NewClip clip = textClip(row.id, "clip " + std::to_string(row.id));
        clip.timeStamp = row.stamp;
        insertClip(db, clip);
        if (row.older) expected.push_back(row.id);
    }
    {
        RawConnection raw(tmp.file());
        raw.exec("insert into ClipsData (ID, TimeStamp, DataFormat) values (14, NULL, 1);");
    }
    EXPECT_EQ(clipsCapturedBefore(db, firstKept.toJulianDay(), locale), expected);
    EXPECT_EQ(clipsCapturedBefore(db, firstKept.addDays(-1000).toJulianDay(), locale), Ids{});
}

}  // namespace
}  // namespace norvessa
