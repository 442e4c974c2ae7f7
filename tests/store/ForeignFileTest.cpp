// Files the program did not make: a restored database from elsewhere, a backup
// target in a shared folder, the size limit of one clip.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Error.h"
#include "store/Backup.h"
#include "store/Catalogue.h"
#include "store/ClipDatabase.h"
#include "store/Restore.h"
#include "store/Statements.h"
#include "tests/store/ClipsFile.h"

namespace norvessa {
namespace {

namespace fs = std::filesystem;
using test::RawConnection;
using test::TempClips;

std::string shapeError(const std::string& path) {
    ClipDatabase db;
    db.setFileName(path);
    try {
        checkClipDatabaseShape(db);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<accepted>";
}

TEST(ForeignFile, OnlyTheClipTableWithItsNineColumnsAndNothingHiddenIsRestored) {
    const std::string nine =
        "ID INTEGER NOT NULL UNIQUE, Title TEXT, Creator TEXT, TimeStamp TEXT, Modified TEXT, "
        "DataFormat INTEGER, Size INTEGER, HotKey TEXT, Content BLOB";
    const std::string hidden =
        "Cannot restore from %: the file holds triggers or views, which a clip database never has";
    const std::string columns =
        "Cannot restore from %: its table ClipsData does not have the nine clip columns (ID, Title, Creator, "
        "TimeStamp, Modified, DataFormat, Size, HotKey, Content)";
    const struct {
        const char* name;
        std::string schema;
        std::string expected;
    } cases[] = {
        {"the delivered schema", "create table ClipsData (" + nine + ");", "<accepted>"},
        {"names in another letter case",
         "create table clipsdata (id, TITLE, creator, Timestamp, modified, "
         "dataformat, size, Hotkey, content);",
         "<accepted>"},
        {"tables a later version keeps beside it (formats, pins)",
         "create table ClipsData (" + nine +
             "); create table ClipFormats (ClipID INTEGER, Mime TEXT, Data BLOB); create table Pins (ClipID "
             "INTEGER PRIMARY KEY);",
         "<accepted>"},
        {"an index of its own",
         "create table ClipsData (" + nine + "); create index byTitle on ClipsData(Title);", "<accepted>"},
        {"a trigger copying every capture",
         "create table ClipsData (" + nine +
             "); create table spy (c); create trigger copy after insert on ClipsData begin insert into spy "
             "values (new.Content); end;",
         hidden},
        {"a view", "create table ClipsData (" + nine + "); create view v as select * from ClipsData;",
         hidden},
        {"a column missing",
         "create table ClipsData (ID, Title, Creator, TimeStamp, Modified, DataFormat, Size, "
         "Content);",
         columns},
        {"a tenth column", "create table ClipsData (" + nine + ", Extra);", columns},
        {"Content not last",
         "create table ClipsData (ID, Title, Creator, TimeStamp, Modified, DataFormat, Size, "
         "Content, HotKey);",
         columns},
        {"no table", "create table Other (x);", "SQLite Error 1 - no such table: ClipsData"},
    };
    for (const auto& c : cases) {
        TempClips tmp;
        const std::string path = tmp.path(std::string(c.name) + ".db");
        {
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(raw, c.schema.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << c.name;
            sqlite3_close(raw);
        }
        std::string expected = c.expected;
        if (const auto at = expected.find('%'); at != std::string::npos) expected.replace(at, 1, path);
        EXPECT_EQ(shapeError(path), expected) << c.name;
    }
}

// Defensive mode: ordinary statements cannot write the schema, and functions in
// a file's schema are not trusted.
TEST(ForeignFile, ConnectionsAreDefensiveAndDoNotTrustTheSchema) {
    TempClips tmp;
    ClipDatabase db;
    db.setFileName(tmp.file());
    db.open();
    int on = -1;
    ASSERT_EQ(sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_DEFENSIVE, -1, &on), SQLITE_OK);
    EXPECT_EQ(on, 1);
    ASSERT_EQ(sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &on), SQLITE_OK);
    EXPECT_EQ(on, 0);
    EXPECT_NE(sqlite3_exec(
                  db.handle(),
                  "PRAGMA writable_schema = ON; update sqlite_master set sql = 'x' where name = 'ClipsData';",
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The table is still the one it was.
    auto statement = db.prepare(sql::SelectAllClips);
    EXPECT_EQ(statement->columnCount(), 9);
}

TEST(ForeignFile, TheLargestClipFitsItsRowWhateverTheOtherColumnsHold) {
    TempClips tmp;
    ClipDatabase db;
    db.setFileName(tmp.file());
    db.open();
    // A small limit stands for SQLite's billion bytes.
    sqlite3_limit(db.handle(), SQLITE_LIMIT_LENGTH, 100000);
    const std::size_t largest = largestClipBytes(db);
    EXPECT_GT(largest, 98000u);
    EXPECT_LT(largest, 100000u);
    NewClip clip = test::textClip(1, std::string(largest, 'x'));
    std::string title;
    for (int i = 0; i < 40; ++i) title += "\xF0\x9F\x98\x80";  // 40 characters of 4 bytes
    clip.title = title;
    clip.creator = std::string(255, 'c');
    clip.timeStamp = "2024-12-31 23:59:59 and more";
    EXPECT_NO_THROW(insertClip(db, clip));
    clip.id = 2;
    clip.text = std::string(100001, 'x');
    EXPECT_THROW(insertClip(db, clip), SqliteError);
    EXPECT_EQ(RawConnection(tmp.file()).scalar("select count(*) from ClipsData"), "1");
}

// A file that cannot be opened gives an empty string, not an error, so compare the result with
// content known not to be empty.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The copy goes under a name nobody can plant beforehand: names another user
// could have prepared in a shared folder (a link to a file of the user's) are
// left alone, and no temporary file is left behind.
TEST(ForeignFile, TheBackupIsWrittenUnderAnUnguessableNameAndRenamedIntoPlace) {
    TempClips tmp;
    RawConnection(tmp.file()).exec("insert into ClipsData (ID, Content) values (1, 'kept')");
    ::chmod(tmp.file().c_str(), 0600);
    const fs::path folder = tmp.path("shared");
    fs::create_directory(folder);
    const fs::path victim = tmp.path("victim");
    std::ofstream(victim) << "precious";
    for (const char* planted :
         {"Database_backup.db.norvessa-tmp", "Database_backup.db.tmp", "Database_backup.db~"})
        fs::create_symlink(victim, folder / planted);
    const fs::path target = folder / "Database_backup.db";
    ASSERT_TRUE(copyDatabaseFile(tmp.file(), target.string()));
    EXPECT_EQ(readAll(victim), "precious");
    EXPECT_EQ(RawConnection(target.string()).scalar("select group_concat(Content) from ClipsData"), "kept");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 4u);  // the three planted links and the backup
    // A second backup replaces the first.
    RawConnection(tmp.file()).exec("insert into ClipsData (ID, Content) values (2, 'more')");
    ASSERT_TRUE(copyDatabaseFile(tmp.file(), target.string()));
    EXPECT_EQ(RawConnection(target.string()).scalar("select count(*) from ClipsData"), "2");
    // A folder that cannot take it: false, and nothing is left.
    EXPECT_FALSE(copyDatabaseFile(tmp.file(), tmp.path("missing/Database_backup.db")));
    // The database itself, under its name or a link to it, is never replaced.
    fs::create_symlink(tmp.file(), tmp.path("link.db"));
    for (const std::string& self : {tmp.file(), tmp.path("link.db")}) {
        EXPECT_FALSE(copyDatabaseFile(tmp.file(), self));
        EXPECT_EQ(RawConnection(tmp.file()).scalar("select count(*) from ClipsData"), "2");
    }
}

// A copy a power cut left half written under its temporary name is taken away
// by the next backup to that name; files of other shapes or kinds stay.
TEST(ForeignFile, TheNextBackupRemovesWhatAnInterruptedOneLeft) {
    TempClips tmp;
    RawConnection(tmp.file()).exec("insert into ClipsData (ID, Content) values (1, 'kept')");
    const fs::path folder = tmp.path("backups");
    fs::create_directory(folder);
    std::ofstream(folder / "Database_backup.db.partial-a1B2c3") << "half a copy";
    std::ofstream(folder / "Database_backup.db.partial-a1B2c3d") << "another name";
    std::ofstream(folder / "Other.db.partial-a1B2c3") << "another backup's";
    const fs::path victim = tmp.path("victim");
    std::ofstream(victim) << "precious";
    fs::create_symlink(victim, folder / "Database_backup.db.partial-zzzzzz");
    ASSERT_TRUE(copyDatabaseFile(tmp.file(), (folder / "Database_backup.db").string()));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"Database_backup.db", "Database_backup.db.partial-a1B2c3d",
                                        "Database_backup.db.partial-zzzzzz", "Other.db.partial-a1B2c3"}));
    EXPECT_EQ(readAll(victim), "precious");
}

}  // namespace
}  // namespace norvessa
