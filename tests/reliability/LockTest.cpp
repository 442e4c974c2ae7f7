// Another process holds the clip database while clips are captured: a backup or
// sync tool reading the file, the sqlite3 shell in the middle of a query, a
// writer. The program waits such a lock out without holding up its window (an
// insert refused for the lock is tried again from the event loop, for some
// seconds), then stores every clip, in order, and lists exactly what it stored.
// A lock that outlasts the wait costs the clips that met it: they are not
// listed, and the error says so.
//
// The other process is a second SQLite connection on a thread of its own (SQLite
// keeps the locks of two connections of one process apart as it does between
// processes).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>

#include "store/ClipDatabase.h"
#include "support/Parts.h"
#include "tests/app/Fixture.h"

namespace norvessa::testing {
namespace {

using namespace std::chrono_literals;

enum class Kind { Reader, Writer, Exclusive };

const char* kindName(Kind kind) {
    return kind == Kind::Reader ? "Reader" : kind == Kind::Writer ? "Writer" : "Exclusive";
}

// The other process: takes its lock at once and lets it go after `hold`.
class LockHolder {
  public:
    LockHolder(const std::string& path, Kind kind, std::chrono::milliseconds hold) {
        std::promise<void> locked;
        auto lockedFuture = locked.get_future();
        thread_ = std::thread([this, path, kind, hold, locked = std::move(locked)]() mutable {
            sqlite3* db = nullptr;
            auto exec = [&](const char* sql) {
                char* message = nullptr;
                if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK && error_.empty())
                    error_ = std::string(sql) + ": " + (message ? message : "?");
                sqlite3_free(message);
            };
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_busy_timeout(db, 10000);
            exec("PRAGMA synchronous = OFF");
            if (kind == Kind::Reader) {
                // A read transaction holds the file as long as it is open.
                exec("BEGIN");
                exec("select count(*) from ClipsData");
            } else if (kind == Kind::Writer) {
                exec("BEGIN IMMEDIATE");
                exec("insert into ClipsData (ID, Title, Content) values (1000, 'other process', 'other')");
            } else {
                exec("BEGIN EXCLUSIVE");
            }
            locked.set_value();
            std::this_thread::sleep_for(hold);
            exec(kind == Kind::Reader ? "ROLLBACK" : "COMMIT");
            sqlite3_close(db);
            done_ = true;
        });
        lockedFuture.wait();
    }
    ~LockHolder() {
        if (thread_.joinable()) thread_.join();
    }
    bool done() const { return done_; }
    std::string finish() {
        if (thread_.joinable()) thread_.join();
        return error_;
    }

  private:
    std::thread thread_;
    std::atomic<bool> done_{false};
    std::string error_;
};

// The longest the event loop went without turning, while it runs.
class LoopWatch {
  public:
    LoopWatch() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout,
                         [this] { longest_ = std::max(longest_, clock_.restart()); });
        clock_.start();
        timer_.start();
    }
    qint64 longestMs() const { return longest_; }

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

class Locked : public MainWindowFixture {
  protected:
    std::string contents() const {
        return dir.query(
            "select group_concat(ID || '=' || Content, ' ') from (select * from ClipsData where ID < 1000 "
            "order by "
            "rowid)");
    }
    void copy(const std::string& text) {
        fake.clipboard.otherAppWritesText(text);
        QTest::qWait(20);
    }
    // The list, its count and the next ID are the table's.
    void expectListIsTable() {
        EXPECT_EQ(form->session().clips().count(), count("ID < 1000"));
        EXPECT_EQ(panel(1), "Clips: " + std::to_string(form->session().clips().count()));
        EXPECT_EQ(form->session().history().lastClipId(),
                  std::stoll(dir.query("select max(ID) from ClipsData where ID < 1000")));
        EXPECT_EQ(row(0),
                  dir.query("select Title from ClipsData where ID < 1000 order by rowid desc limit 1"));
    }
};

struct Case {
    Kind kind;
    int holdMs;
};

class LockedWhileCapturing : public Locked, public ::testing::WithParamInterface<Case> {};

TEST_P(LockedWhileCapturing, EveryClipIsStoredInOrderOnceTheLockGoesAndTheWindowAnswersMeanwhile) {
    const Case c = GetParam();
    dir.addText(1, "before", "before");
    start();
    LoopWatch watch;
    LockHolder holder(dir.dbPath(), c.kind, std::chrono::milliseconds(c.holdMs));
    for (const char* text : {"one", "two", "three"}) copy(text);
    // Nothing is listed before it is stored (a reader does not hold up a writer
    // of the write-ahead log: there the clips are stored at once).
    EXPECT_EQ(rows(), count("ID < 1000"));
    // Meanwhile the user puts the oldest clip back: a reader or a writer lets
    // the program read (an exclusive lock lets nothing read, which the short
    // retry of every read then reports).
    if (c.kind != Kind::Exclusive) {
        QTest::mouseClick(
            clipGrid(*form)->viewport(), Qt::LeftButton, {},
            clipGrid(*form)->visualRect(clipGrid(*form)->model()->index(rows() - 1, 1)).center());
        EXPECT_EQ(fake.clipboard.content().text.value_or("<none>"), "before");
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return holder.done(); }, c.holdMs + 5000));
    // While the lock stood (the stores after it have their disk writes to wait for).
    const qint64 longest = watch.longestMs();
    ASSERT_EQ(holder.finish(), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("Content = 'three'") == 1; }, 5000));
    std::printf("[ %s %d ms ] longest turn of the event loop during the lock: %lld ms\n", kindName(c.kind),
                c.holdMs, static_cast<long long>(longest));
    // A wait that held the window would hold it for the whole lock (seconds); the
    // figure printed is what a user meets (a few tens of milliseconds on an idle
    // machine), the bound leaves room for a machine busy with other work.
    EXPECT_LT(longest, 1000);
    EXPECT_TRUE(fake.errors.shown.empty()) << fake.errors.shown.front();
    EXPECT_EQ(contents(), "1=before 2=one 3=two 4=three");
    expectListIsTable();
    EXPECT_EQ(sqlite3_next_stmt(form->session().store()->handle(), nullptr), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, LockedWhileCapturing,
                         ::testing::Values(Case{Kind::Reader, 400}, Case{Kind::Reader, 3000},
                                           Case{Kind::Writer, 400}, Case{Kind::Writer, 3000},
                                           Case{Kind::Exclusive, 400}, Case{Kind::Exclusive, 3000}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(kindName(info.param.kind)) +
                                    std::to_string(info.param.holdMs) + "ms";
                         });

// A lock that stays beyond the wait: the clip that met it is not stored and not
// listed, the error says so, and the program captures on once the lock is gone.
TEST_F(Locked, ALockBeyondTheWaitCostsThatClipWhichIsNotListed) {
    dir.addText(1, "before", "before");
    start();
    {
        LockHolder holder(dir.dbPath(), Kind::Writer, 12s);
        copy("met the lock");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fake.errors.shown.empty(); }, 15000));
        EXPECT_EQ(fake.errors.shown,
                  std::vector<std::string>{"SQLite Error 5 - database is locked: the clip was not stored"});
        EXPECT_EQ(form->session().clips().count(), 1);
        EXPECT_EQ(form->session().history().lastClipId(), 1);
        ASSERT_EQ(holder.finish(), "");
    }
    EXPECT_EQ(count("Content = 'met the lock'"), 0);
    copy("after the lock");
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("Content = 'after the lock'") == 1; }, 5000));
    EXPECT_EQ(contents(), "1=before 2=after the lock");
    expectListIsTable();
    EXPECT_EQ(fake.errors.shown.size(), 1u);
}

// The capture that joining the clipboard watch brings at start-up meets a lock:
// it waits like any other, and the start goes on to show the capture switch's
// state.
TEST_F(Locked, TheStartUpCaptureWaitsForTheLockToo) {
    dir.addText(1, "before", "before");
    fake.clipboard.otherAppWritesText("waiting on the clipboard");
    QTest::qWait(15);
    LockHolder holder(dir.dbPath(), Kind::Writer, 1s);
    start();
    EXPECT_TRUE(stopCaptureAction(*form)->isVisible());
    EXPECT_FALSE(captureAction(*form)->isVisible());
    ASSERT_EQ(holder.finish(), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("Content = 'waiting on the clipboard'") == 1; }, 5000));
    EXPECT_TRUE(fake.errors.shown.empty()) << fake.errors.shown.front();
    expectListIsTable();
    EXPECT_EQ(sqlite3_next_stmt(form->session().store()->handle(), nullptr), nullptr);
}

}  // namespace
}  // namespace norvessa::testing
