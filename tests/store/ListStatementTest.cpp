// The list read at start-up and after a restore: the three columns the clip list
// keeps, from the covering index, must be exactly what SelectAllClips gave, row
// for row and in the same order, on every kind of file. And the write-ahead log
// must leave no file beside the database once it is closed, while a backup
// taken as the program runs holds every committed clip.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "store/Backup.h"
#include "store/Catalogue.h"
#include "store/ClipDatabase.h"
#include "store/ListStatement.h"
#include "store/Statements.h"
#include "tests/store/ClipsFile.h"

namespace norvessa {
namespace {

namespace fs = std::filesystem;
using test::RawConnection;
using test::TempClips;

using Row = std::tuple<std::int64_t, std::string, std::int32_t>;

// The load as it always was: SelectAllClips, positions 0, 1 and 5.
std::vector<Row> oldLoad(const std::string& path) {
    ClipDatabase db;
    db.setFileName(path);
    db.openWithoutTuning();
    auto all = db.prepare(sql::SelectAllClips);
    std::vector<Row> rows;
    while (all->step() == StepResult::Row)
        rows.emplace_back(all->columnInt64(0), all->columnText(1), all->columnInt(5));
    return rows;
}

std::vector<Row> newLoad(ClipDatabase& db, int* begins = nullptr) {
    std::vector<Row> rows;
    selectClipList(
        db,
        [&] {
            rows.clear();
            if (begins) ++*begins;
        },
        [&](const ClipListRow& r) { rows.emplace_back(r.id, std::string(r.title), dataFormatOf(r.kind)); });
    return rows;
}

// Rows no capture writes but a file may hold: unknown and missing DataFormat,
// NULL, empty, numeric and non-UTF-8 titles, a DataFormat stored as text, a
// picture whose blob the list must not need.
const char* kOddRows =
    "insert into ClipsData (ID, Title, DataFormat, Content) values"
    " (1, 'plain', 1, 'a'), (2, '', 1, ''), (3, NULL, 2, x'424d00'), (4, 'unknown kind', 7, 'x'),"
    " (5, 'no kind', NULL, 'y'), (6, 007, 1, '007'), (7, 'kind as text', '2', x'00'),"
    " (8, CAST(x'41ff42' AS TEXT), 1, 'z'), (9, 'Grüße 日本語 and a title longer than forty characters', -1, "
    "'w');";

std::string indexesOf(const std::string& path) {
    return RawConnection(path).scalar(
        "select group_concat(name) from sqlite_master where type = 'index' and name = 'ClipsDataList'");
}

TEST(ListStatement, EqualsTheOldLoadOnOddRowsAndReadsThemFromItsIndex) {
    for (const char* encoding : {"UTF-8", "UTF-16le"}) {
        TempClips tmp(encoding);
        RawConnection(tmp.file()).exec(kOddRows);
        const std::vector<Row> expected = oldLoad(tmp.file());
        ASSERT_EQ(expected.size(), 9u);
        EXPECT_EQ(indexesOf(tmp.file()), "<null>") << "the old load makes no index";

        ClipDatabase db;
        db.setFileName(tmp.file());
        int begins = 0;
        EXPECT_EQ(newLoad(db, &begins), expected) << encoding;
        EXPECT_EQ(begins, 1);
        EXPECT_EQ(indexesOf(tmp.file()), "ClipsDataList") << "made once, when the file is first read";
        // Read again from the index it made; SQLite keeps it up to date for
        // every writer, also for rows written by another program.
        RawConnection(tmp.file())
            .exec("insert into ClipsData (ID, Title, DataFormat) values (10, 'later', 1)");
        std::vector<Row> more = expected;
        more.emplace_back(10, "later", 1);
        EXPECT_EQ(newLoad(db), more);
        EXPECT_EQ(oldLoad(tmp.file()), more) << "older readers see the table as it was";
    }
}

TEST(ListStatement, RowsOutOfIdOrderComeInTheOrderOfTheTable) {
    // Another program wrote the newest row with a smaller ID: the index's order
    // is not the table's, and the list follows the table.
    TempClips tmp;
    RawConnection(tmp.file())
        .exec(
            "insert into ClipsData (ID, Title, DataFormat) values (5, 'five', 1), (3, 'three', 2), (9, "
            "'nine', 1);");
    ClipDatabase db;
    db.setFileName(tmp.file());
    int begins = 0;
    const std::vector<Row> rows = newLoad(db, &begins);
    EXPECT_EQ(rows, oldLoad(tmp.file()));
    EXPECT_EQ(std::get<0>(rows.back()), 9);
    EXPECT_EQ(begins, 2);
}

TEST(ListStatement, OtherShapesAreReadAsTheyAlwaysWere) {
    TempClips tmp;
    const struct {
        const char* schema;
        const char* expectedError;  // empty: the rows of the old load
    } cases[] = {
        // Columns in the same places under other names: read by position.
        {"create table ClipsData (Key INTEGER, Name TEXT, C TEXT, D TEXT, E TEXT, Kind INTEGER, F INTEGER, G "
         "TEXT, H BLOB); insert into ClipsData values (4, 'by position', '', '', NULL, 2, 0, NULL, x'00');",
         ""},
        // A view, which cannot carry an index.
        {"create table Base (ID INTEGER, Title TEXT, Creator TEXT, TimeStamp TEXT, Modified TEXT, DataFormat "
         "INTEGER, Size INTEGER, HotKey TEXT, Content BLOB); insert into Base (ID, Title, DataFormat) values "
         "(2, "
         "'seen through a view', 1); create view ClipsData as select * from Base;",
         ""},
        {"create table Other (A TEXT);", "SQLite Error 1 - no such table: ClipsData"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = tmp.path("shape" + std::to_string(n++) + ".db");
        {
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(raw, c.schema, nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(raw);
            sqlite3_close(raw);
        }
        ClipDatabase db;
        db.setFileName(path);
        if (*c.expectedError != '\0') {
            std::vector<Row> kept{{1, "kept", 1}};
            try {
                selectClipList(
                    db, [&] { kept.clear(); }, [](const ClipListRow&) {});
                ADD_FAILURE() << c.schema;
            } catch (const SqliteError& e) {
                EXPECT_STREQ(e.what(), c.expectedError);
            }
            EXPECT_EQ(kept.size(), 1u) << "an error before the first row leaves the caller's rows";
            continue;
        }
        const std::vector<Row> rows = newLoad(db);
        EXPECT_EQ(rows.size(), 1u) << c.schema;
        EXPECT_EQ(rows, oldLoad(path)) << c.schema;
    }
}

TEST(WriteAheadLog, ABackupAfterACaptureHoldsItAndAClosedFileLeavesNothingBesideIt) {
    TempClips tmp;
    const fs::path folder = fs::path(tmp.file()).parent_path();
    auto besides = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::string backup = tmp.path("backup.db");
    {
        ClipDatabase db;
        db.setFileName(tmp.file());
        insertClip(db, test::textClip(1, "first"));
        EXPECT_EQ(RawConnection(tmp.file()).scalar("PRAGMA journal_mode"), "wal");
        insertClip(db, test::textClip(2, "right before the backup"));
        ASSERT_TRUE(copyDatabaseFile(tmp.file(), backup));
        // The copy alone, with no log beside it, holds both clips.
        EXPECT_FALSE(fs::exists(backup + "-wal"));
        EXPECT_EQ(RawConnection(backup).scalar("select group_concat(Content) from ClipsData"),
                  "first,right before the backup");
        insertClip(db, test::textClip(3, "after the backup"));
    }
    fs::remove(backup);
    EXPECT_EQ(besides(), std::vector<std::string>{fs::path(tmp.file()).filename().string()});
    EXPECT_EQ(RawConnection(tmp.file()).scalar("select count(*) from ClipsData"), "3");
}

// A log past a thousand pages is folded back into the file while the program
// keeps the file open and goes on committing, on the checkpointer's own
// connection: the file grows with the clips before any close, the log starts
// afresh at a later commit, every clip stays, and the close still leaves
// nothing beside the file.
TEST(WriteAheadLog, ALongLogIsFoldedIntoTheFileBesideTheCommits) {
    TempClips tmp;
    const std::uintmax_t empty = fs::file_size(tmp.file());
    // Whatever the page size: clips of 15 pages each, until the log is well past the mark.
    const std::uintmax_t page = std::stoull(RawConnection(tmp.file()).scalar("PRAGMA page_size"));
    const std::string text(15 * page, 'x');
    int id = 0;
    {
        ClipDatabase db;
        db.setFileName(tmp.file());
        const std::string wal = tmp.file() + "-wal";
        while (!fs::exists(wal) || fs::file_size(wal) < 1200 * (page + 24)) {
            ++id;
            insertClip(db, test::textClip(id, std::to_string(id) + text));
        }
        const std::uintmax_t rows = static_cast<std::uintmax_t>(id) * text.size();
        bool folded = false;
        for (int i = 0; i < 1000 && !folded; ++i) {
            folded = fs::file_size(tmp.file()) > empty + rows / 2;
            if (!folded) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(folded) << "the file has " << fs::file_size(tmp.file()) << " bytes for " << rows;
        // With all of it in the file, the next commit writes the log from its start.
        int logFrames = -1;
        for (int i = 0; i < 20; ++i) {
            ++id;
            insertClip(db, test::textClip(id, "after the fold"));
            RawConnection look(tmp.file());
            look.scalar("select count(*) from ClipsData");
            // (Busy while the checkpointer is at work: then the next round looks.)
            int checkpointed = 0;
            if (sqlite3_wal_checkpoint_v2(look.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames,
                                          &checkpointed) == SQLITE_OK &&
                logFrames < 100)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_LT(logFrames, 100) << "the log was never started afresh";
    }
    EXPECT_FALSE(fs::exists(tmp.file() + "-wal"));
    EXPECT_EQ(RawConnection(tmp.file()).scalar("select count(*) from ClipsData"), std::to_string(id));
    EXPECT_EQ(
        RawConnection(tmp.file()).scalar("select Content from ClipsData where ID = " + std::to_string(id)),
        "after the fold");
}

// A backup taken while the log is past the mark, its background fold due or on
// its way, still holds every committed clip: the snapshot reads beside the
// fold and needs no pause of it.
TEST(WriteAheadLog, ABackupWhileTheLogIsBeingFoldedHoldsEveryClip) {
    TempClips tmp;
    const std::uintmax_t page = std::stoull(RawConnection(tmp.file()).scalar("PRAGMA page_size"));
    const std::string text(15 * page, 'y');
    const std::string wal = tmp.file() + "-wal";
    ClipDatabase db;
    db.setFileName(tmp.file());
    int id = 0;
    for (int round = 0; round < 5; ++round) {
        // Past the mark again: each commit from here on asks for a fold.
        const std::uintmax_t from = fs::exists(wal) ? fs::file_size(wal) : 0;
        while (!fs::exists(wal) || fs::file_size(wal) < from + 1100 * (page + 24)) {
            ++id;
            insertClip(db, test::textClip(id, std::to_string(id) + text));
        }
        const std::string backup = tmp.path("backup" + std::to_string(round) + ".db");
        ASSERT_TRUE(copyDatabaseFile(tmp.file(), backup));
        EXPECT_EQ(RawConnection(backup).scalar("select count(*) from ClipsData"), std::to_string(id))
            << "round " << round;
        EXPECT_EQ(RawConnection(backup).scalar("PRAGMA integrity_check"), "ok") << "round " << round;
    }
}

}  // namespace
}  // namespace norvessa
