#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "store/Catalogue.h"
#include "store/ClipDatabase.h"
#include "store/Statements.h"
#include "tests/store/ClipsFile.h"

namespace norvessa {
namespace {

using namespace std::chrono_literals;
using test::RawConnection;
using test::TempClips;

// Another client of the file: on its own thread and connection it begins a
// transaction of the given kind, writes a row, holds the lock for `hold` and
// commits. The constructor returns once the lock is held.
class LockHolder {
  public:
    LockHolder(const std::string& path, const char* begin, std::chrono::milliseconds hold) {
        std::promise<void> locked;
        auto lockedFuture = locked.get_future();
        thread_ = std::thread([this, path, begin, hold, locked = std::move(locked)]() mutable {
            try {
                RawConnection other(path);
                // Our side has no busy handler; this one waits for its own commit.
                sqlite3_busy_timeout(other.handle(), 5000);
                // The lock is held for `hold` and not for a disk sync on top,
                // which a busy machine can stretch past our side's retry window.
                other.exec("PRAGMA synchronous = OFF");
                other.exec(begin);
                other.exec("insert into ClipsData (ID, Title) values (1000, 'other process')");
                locked.set_value();
                std::this_thread::sleep_for(hold);
                other.exec("COMMIT");
            } catch (const std::exception& e) {
                error_ = e.what();
                try {
                    locked.set_value();
                } catch (...) {
                }
            }
        });
        lockedFuture.wait();
    }
    // Joins; the holder's own failure, if any.
    std::string finish() {
        thread_.join();
        return error_;
    }
    ~LockHolder() {
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::thread thread_;
    std::string error_;
};

const char* kIdsInFileOrder = "select group_concat(ID) from (select ID from ClipsData order by rowid)";

NewClip clip(std::int64_t id) {
    return test::textClip(id, "mine");
}

class BusyRetry : public ::testing::Test {
  protected:
    void SetUp() override {
        db.setFileName(tmp.file());
        insertClip(db, clip(1));  // the connection has read the schema before any lock
    }
    TempClips tmp;
    ClipDatabase db;
};

TEST_F(BusyRetry, ShortWriteLockIsWaitedOut) {
    LockHolder holder(tmp.file(), "BEGIN IMMEDIATE", 30ms);
    EXPECT_NO_THROW(insertClip(db, clip(2)));
    EXPECT_EQ(holder.finish(), "");
    EXPECT_EQ(RawConnection(tmp.file()).scalar(kIdsInFileOrder), "1,1000,2");
}

TEST_F(BusyRetry, LongWriteLockFailsAsLockedAndTheConnectionRunsOn) {
    LockHolder holder(tmp.file(), "BEGIN IMMEDIATE", 200ms);
    try {
        insertClip(db, clip(2));
        ADD_FAILURE() << "the insert went through a 200 ms write lock";
    } catch (const SqliteError& e) {
        EXPECT_EQ(e.code(), 5);
        EXPECT_STREQ(e.what(), "SQLite Error 5 - database is locked");
    }
    EXPECT_EQ(sqlite3_next_stmt(db.handle(), nullptr), nullptr);
    EXPECT_EQ(holder.finish(), "");

    insertClip(db, clip(3));
    EXPECT_EQ(RawConnection(tmp.file()).scalar(kIdsInFileOrder), "1,1000,3");
}

// A caller that waits out locks itself asks for one try: it fails at once,
// without a pause, and holds no lock afterwards (the other side commits and
// nothing of the refused insert is in the file).
TEST_F(BusyRetry, ASingleTryFailsAtOnceAndLeavesNothingBehind) {
    for (const char* begin : {"BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"}) {
        SCOPED_TRACE(begin);
        LockHolder holder(tmp.file(), begin, 300ms);
        const auto start = std::chrono::steady_clock::now();
        int code = 0;
        try {
            insertClip(db, clip(2), 1);
        } catch (const SqliteError& e) {
            code = e.code();
        }
        EXPECT_EQ(code, 5);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 150ms);
        EXPECT_EQ(sqlite3_next_stmt(db.handle(), nullptr), nullptr);
        EXPECT_EQ(sqlite3_get_autocommit(db.handle()), 1);
        EXPECT_EQ(holder.finish(), "");
        RawConnection(tmp.file()).exec("delete from ClipsData where ID = 1000");
    }
    EXPECT_EQ(RawConnection(tmp.file()).scalar(kIdsInFileOrder), "1");
}

// A reader that holds the file (a backup or sync tool, the sqlite3 shell in the
// middle of a query) does not hold up a commit to the write-ahead log; on a
// file kept in rollback mode it lets our write start but not commit: the same
// refusal as a writer's lock.
TEST_F(BusyRetry, AnotherReadersTransactionDoesNotHoldUpTheCommit) {
    RawConnection reader(tmp.file());
    reader.exec("BEGIN");
    EXPECT_EQ(reader.scalar("select count(*) from ClipsData"), "1");
    insertClip(db, clip(2), 1);
    EXPECT_EQ(reader.scalar("select count(*) from ClipsData"), "1") << "the reader keeps its snapshot";
    reader.exec("COMMIT");
    EXPECT_EQ(RawConnection(tmp.file()).scalar(kIdsInFileOrder), "1,2");
}

TEST_F(BusyRetry, AnotherReadersTransactionRefusesTheCommitToARollbackJournalFile) {
    db.close();
    RawConnection(tmp.file()).exec("PRAGMA journal_mode = DELETE");
    db.openWithoutTuning();
    RawConnection reader(tmp.file());
    reader.exec("BEGIN");
    EXPECT_EQ(reader.scalar("select count(*) from ClipsData"), "1");
    int code = 0;
    try {
        insertClip(db, clip(2), 1);
    } catch (const SqliteError& e) {
        code = e.code();
    }
    EXPECT_EQ(code, 5);
    reader.exec("COMMIT");
    insertClip(db, clip(3), 1);
    EXPECT_EQ(RawConnection(tmp.file()).scalar(kIdsInFileOrder), "1,3");
}

TEST_F(BusyRetry, ReaderIsNotHeldUpByAnotherWriter) {
    // The program's file is in write-ahead-log mode: a reader sees the last
    // committed rows while another connection holds its exclusive transaction.
    LockHolder holder(tmp.file(), "BEGIN EXCLUSIVE", 200ms);
    auto scan = db.prepare(sql::SelectAllClips);
    ASSERT_EQ(scan->step(), StepResult::Row);
    EXPECT_EQ(scan->columnInt64(0), 1);
    EXPECT_EQ(scan->step(), StepResult::Done);
    EXPECT_EQ(holder.finish(), "");
}

TEST_F(BusyRetry, ReaderOfARollbackJournalFileFailsAsLockedBehindALongExclusiveLock) {
    db.close();
    RawConnection(tmp.file()).exec("PRAGMA journal_mode = DELETE");
    db.openWithoutTuning();
    auto scan = db.prepare(sql::SelectAllClips);  // the schema is read before the lock
    LockHolder holder(tmp.file(), "BEGIN EXCLUSIVE", 200ms);
    int code = 0;
    try {
        scan->step();
    } catch (const SqliteError& e) {
        code = e.code();
    }
    EXPECT_EQ(code, 5);
    EXPECT_EQ(holder.finish(), "");
    // The same statement object is still usable once the lock is gone.
    EXPECT_EQ(scan->step(), StepResult::Row);
    EXPECT_EQ(scan->columnInt64(0), 1);
}

}  // namespace
}  // namespace norvessa
