/*
 * Exercises the life cycle of ClipDatabase against real SQLite files: opening, preparing, failing,
 * closing and destruction. A test makes its own folder through TempClips, points a ClipDatabase at
 * a file in it, and compares exact error texts by running the failing step through errorOf.
 * Statements are followed from two sides, the count the database keeps and the list SQLite itself
 * keeps, so that a leak shows in either. TempClips is declared first in a test, so the connection
 * is destroyed before the folder is removed.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "store/Catalogue.h"
#include "store/ClipDatabase.h"
#include "store/Statements.h"
#include "tests/store/ClipsFile.h"

namespace norvessa {
namespace {

namespace fs = std::filesystem;
using test::RawConnection;
using test::TempClips;
using test::textClip;

// The error text of running `action`, or "<no error>".
std::string errorOf(const std::function<void()>& action, int* code = nullptr) {
    // Only SqliteError is turned into text; another exception type passes through and fails the
    // test. When nothing is thrown, *code keeps its earlier value.
    try {
        action();
    } catch (const SqliteError& e) {
        if (code) *code = e.code();
        return e.what();
    }
    return "<no error>";
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ClipDatabaseOpen, NamesThatCannotBeOpened) {
    TempClips tmp;
    fs::create_directory(tmp.path("folder"));
    const std::string missing = tmp.path("missing.db");
    const std::string inMissingFolder = tmp.path("nofolder/ClipsData.db");

    const struct {
        std::string name;
        std::string expected;
    } cases[] = {
        {"", "Database name missing"},
        {"   ", "Database name missing"},
        {missing, "Cannot open file " + missing},
        {inMissingFolder, "Cannot open file " + inMissingFolder},
        {tmp.path("folder"), "Cannot open file " + tmp.path("folder")},
    };
    // A fresh ClipDatabase for each case keeps one failed open from influencing the next.
    for (const auto& c : cases) {
        ClipDatabase db;
        db.setFileName(c.name);
        EXPECT_EQ(errorOf([&] { db.open(); }), c.expected) << c.name;
        EXPECT_FALSE(db.isOpen());
        // Every later statement tries again and reports the same.
        EXPECT_EQ(errorOf([&] { db.prepare(sql::SelectAllClips); }), c.expected) << c.name;
        EXPECT_FALSE(db.isOpen());
    }
    EXPECT_FALSE(fs::exists(missing)) << "the program must never create the database";
    EXPECT_FALSE(fs::exists(inMissingFolder));
}

TEST(ClipDatabaseOpen, RelativeNameIsReportedWithItsFullPath) {
    TempClips tmp;
    const fs::path before = fs::current_path();
    fs::current_path(tmp.path(""));
    ClipDatabase db;
    db.setFileName("absent.db");
    const std::string error = errorOf([&] { db.open(); });
    // Built while the temporary folder is still current, and from current_path() rather than
    // tmp.path(), because the system may report the folder under a resolved name when a link leads
    // to it.
    const std::string expected = "Cannot open file " + (fs::current_path() / "absent.db").string();
    // The working directory belongs to the whole process, so it is put back before the check and
    // before tmp removes the folder.
    fs::current_path(before);
    EXPECT_EQ(error, expected);
}

TEST(ClipDatabaseOpen, FilesThatOpenButAreNoClipDatabase) {
    TempClips tmp;
    // SQLite accepts a file of zero bytes as a database without tables, so this case fails on the
    // missing table and not on the format.
    writeFile(tmp.path("empty.db"), "");
    writeFile(tmp.path("text.db"), std::string(4096, 'x'));
    test::createClipsFile(tmp.path("other.db"));
    // The unnamed RawConnection closes at the end of this statement, so no second connection is
    // open when the loop reads the file.
    RawConnection(tmp.path("other.db")).exec("DROP TABLE ClipsData; CREATE TABLE Other (A TEXT);");

    const struct {
        std::string file;
        std::string expected;
    } cases[] = {
        {"empty.db", "SQLite Error 1 - no such table: ClipsData"},
        {"text.db", "SQLite Error 26 - file is not a database"},
        {"other.db", "SQLite Error 1 - no such table: ClipsData"},
    };
    for (const auto& c : cases) {
        ClipDatabase db;
        db.setFileName(tmp.path(c.file));
        // Opening succeeds even for plain text, because SQLite reads the file header only when a
        // statement first needs it; the error therefore belongs to prepare.
        ASSERT_NO_THROW(db.open()) << c.file;
        EXPECT_EQ(errorOf([&] { db.prepare(sql::SelectAllClips); }), c.expected) << c.file;
        EXPECT_EQ(errorOf([&] { insertClip(db, textClip(1, "t")); }), c.expected) << c.file;
        // The connection stays on the file; nothing half-made is left registered.
        EXPECT_TRUE(db.isOpen());
        EXPECT_EQ(db.openStatements(), 0u);
        EXPECT_NO_THROW(db.close());
    }
    EXPECT_EQ(fs::file_size(tmp.path("empty.db")), 0u) << "a failed prepare must not write the file";
}

TEST(ClipDatabaseOpen, TruncatedFileFailsWithAnErrorNotACrash) {
    TempClips tmp;
    {
        ClipDatabase db;
        db.setFileName(tmp.file());
        // The inner scope closes the connection before the size is taken, so the clips are in the
        // main file. 200 clips of 500 bytes make at least 100000 bytes of content, well over the
        // 32768 asserted below.
        for (int id = 1; id <= 200; ++id) insertClip(db, textClip(id, std::string(500, char('a' + id % 26))));
    }
    const auto full = fs::file_size(tmp.file());
    ASSERT_GT(full, 8u * 4096u);
    // Cutting at half removes pages the table still refers to, while the header at the start stays
    // readable.
    fs::resize_file(tmp.file(), full / 2);

    ClipDatabase db;
    db.setFileName(tmp.file());
    int code = 0;
    const std::string error = errorOf(
        [&] {
            // Preparing and reading share one action, so the test does not depend on which of the
            // two meets the damage first.
            auto statement = db.prepare(sql::SelectAllClips);
            while (statement->step() == StepResult::Row) statement->columnText(1);
        },
        &code);
    EXPECT_EQ(error, "SQLite Error 11 - database disk image is malformed");
    EXPECT_EQ(code, 11);
    EXPECT_NO_THROW(db.close());
}

TEST(ClipDatabase, PrepareOpensAClosedConnectionAndOpenTwiceKeepsIt) {
    TempClips tmp;
    ClipDatabase db;
    db.setFileName(tmp.file());
    auto statement = db.prepare(sql::SelectAllClips);
    ASSERT_TRUE(db.isOpen());
    sqlite3* handle = db.handle();
    db.open();
    EXPECT_EQ(db.handle(), handle);
    // The statement prepared before the second open() still runs, and the empty table gives Done
    // at once. Had open() replaced the connection, the statement would have lost its handle.
    EXPECT_EQ(statement->step(), StepResult::Done);
}

TEST(ClipDatabase, CloseFinalizesEveryStatementAlsoFailedAndHalfReadOnes) {
    TempClips tmp;
    ClipDatabase db;
    db.setFileName(tmp.file());
    insertClip(db, textClip(1, "a"));
    insertClip(db, textClip(2, "b"));

    auto scan = db.prepare(sql::SelectAllClips);
    ASSERT_EQ(scan->step(), StepResult::Row);  // stopped in the middle of its rows

    auto duplicate = db.prepare(sql::InsertClip);
    // Only the ID is bound; SQLite treats the other parameters as NULL. ID 1 is already stored, so
    // the step breaks the UNIQUE rule. The code is the primary 19, not SQLite's extended code for
    // unique constraints.
    duplicate->bindInt64(1, 1);
    int code = 0;
    EXPECT_EQ(errorOf([&] { duplicate->step(); }, &code),
              "SQLite Error 19 - UNIQUE constraint failed: ClipsData.ID");
    EXPECT_EQ(code, 19);

    // Asks SQLite itself whether statements remain, independently of the count in ClipDatabase;
    // the failed insert must still be counted in the 2 below.
    EXPECT_NE(sqlite3_next_stmt(db.handle(), nullptr), nullptr);
    EXPECT_EQ(db.openStatements(), 2u);
    // sqlite3_close refuses (SQLITE_BUSY) while any statement is left, so a clean
    // close shows that both were finalized.
    EXPECT_NO_THROW(db.close());
    EXPECT_FALSE(db.isOpen());
    EXPECT_TRUE(scan->finalized());
    EXPECT_TRUE(duplicate->finalized());

    // A statement used after its connection closed reports an error instead of
    // touching freed memory; column reads give empty values.
    EXPECT_EQ(errorOf([&] { scan->step(); }), "SQLite Error 21");
    EXPECT_EQ(errorOf([&] { duplicate->bindText(2, "x"); }), "SQLite Error 21");
    EXPECT_EQ(scan->columnText(1), "");
    EXPECT_EQ(scan->columnInt64(0), 0);
}

TEST(ClipDatabase, StatementsUnregisterWhenDestroyed) {
    TempClips tmp;
    ClipDatabase db;
    db.setFileName(tmp.file());
    {
        auto a = db.prepare(sql::SelectAllClips);
        auto b = db.prepare(sql::SearchClips);
        EXPECT_EQ(db.openStatements(), 2u);
    }
    EXPECT_EQ(db.openStatements(), 0u);
    // The count alone could drop while the SQLite statement lived on; a null here proves that both
    // were really finalized.
    EXPECT_EQ(sqlite3_next_stmt(db.handle(), nullptr), nullptr);
}

TEST(ClipDatabase, ErrorsCarryCodeAndSqliteText) {
    TempClips tmp;
    ClipDatabase db;
    db.setFileName(tmp.file());

    int code = 0;
    EXPECT_EQ(errorOf([&] { db.prepare("Selec * from ClipsData;"); }, &code),
              "SQLite Error 1 - near \"Selec\": syntax error");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(db.openStatements(), 0u);

    auto statement = db.prepare(sql::DeleteClip);
    // Parameter numbers start at 1 and 2 is already too high for this statement; 0 and 3 below
    // probe both sides of the range.
    EXPECT_EQ(errorOf([&] { statement->bindInt64(2, 1); }, &code),
              "SQLite Error 25 - column index out of range");
    EXPECT_EQ(errorOf([&] { statement->bindText(0, "x"); }), "SQLite Error 25 - column index out of range");
    EXPECT_EQ(errorOf([&] { statement->bindBlob(3, "x", 1); }),
              "SQLite Error 25 - column index out of range");
    // The value comes from the bindInt64 call, the last one that was given &code.
    EXPECT_EQ(code, 25);
}

TEST(ClipDatabase, DestroyingAnOpenConnectionBeforeItsStatementsIsSafe) {
    TempClips tmp;
    // Held by pointer so that it can be destroyed first; as plain locals, the statement would go
    // before the database. The statement's own destructor then runs after the connection is gone.
    auto db = std::make_unique<ClipDatabase>();
    db->setFileName(tmp.file());
    auto statement = db->prepare(sql::SelectAllClips);
    db.reset();
    EXPECT_TRUE(statement->finalized());
}

}  // namespace
}  // namespace norvessa
