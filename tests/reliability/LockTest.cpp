// Another process holds the clip database locked while a clip is captured.
//
// The other process is a second SQLite connection on a thread of its own (SQLite
// keeps the locks of two connections of one process apart as it does between
// processes). It takes the lock before the clipboard changes and lets it go a
// set time after the program's first refused try, or right after its k-th one.
//
// Each try the program makes is seen through a busy handler on the program's
// connection that declines at once: SQLite then returns SQLITE_BUSY exactly as
// with no handler, and the test learns when every refused try came. That makes
// the outcome checkable without trusting the clock for more than the one thing
// it promises (a pause is never shorter than asked): a clip is stored exactly when
// fewer than 8 tries were refused; a refusal of all 8 is "SQLite Error 5 -
// database is locked", its tries span at least 70 ms, and a lock gone before
// those 70 ms have passed always lets the clip in. Around the edge of the window
// (a lock of 79 or 81 ms) the outcome depends on how late the program's pauses
// and the other thread's wake-up run; those cases print which way they went and
// are held to the rules alone.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "store/ClipDatabase.h"
#include "tests/app/Fixture.h"

namespace norvessa::testing {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;

constexpr const char* kLocked = "SQLite Error 5 - database is locked";

// Every refused try of the program's connection, with its time.
class BusyLog {
  public:
    void attach(sqlite3* db) {
        db_ = db;
        sqlite3_busy_handler(db, &BusyLog::onBusy, this);
    }
    ~BusyLog() {
        if (db_ != nullptr) sqlite3_busy_handler(db_, nullptr, nullptr);
    }
    std::vector<TimePoint> tries() const {
        std::lock_guard lock(mutex_);
        return tries_;
    }
    // Waits on another thread until `n` tries were refused; the first try's time.
    bool waitFor(std::size_t n, std::chrono::milliseconds timeout, TimePoint* first) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, timeout, [&] { return tries_.size() >= n; })) return false;
        *first = tries_.front();
        return true;
    }

  private:
    static int onBusy(void* self, int) {
        auto* log = static_cast<BusyLog*>(self);
        {
            std::lock_guard lock(log->mutex_);
            log->tries_.push_back(SteadyClock::now());
        }
        log->changed_.notify_all();
        return 0;  // decline: the program's own retry decides what happens next
    }

    sqlite3* db_ = nullptr;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<TimePoint> tries_;
};

enum class Kind { Exclusive, ImmediateWrite };

// The other process: takes the lock at once, then on its own thread waits for
// `release` to return and commits.
class LockHolder {
  public:
    LockHolder(const std::string& path, Kind kind, std::function<bool()> release) {
        std::promise<void> locked;
        auto lockedFuture = locked.get_future();
        thread_ = std::thread([this, path, kind, release = std::move(release),
                               locked = std::move(locked)]() mutable {
            sqlite3* db = nullptr;
            auto exec = [&](const char* sql) {
                char* message = nullptr;
                if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK && error_.empty())
                    error_ = std::string(sql) + ": " + (message ? message : "?");
                sqlite3_free(message);
            };
            if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
                error_ = "cannot open";
                locked.set_value();
                sqlite3_close(db);
                return;
            }
            sqlite3_busy_timeout(db, 10000);
            // Its commit then takes microseconds, so "released" means released.
            exec("PRAGMA synchronous = OFF");
            if (kind == Kind::Exclusive) {
                exec("BEGIN EXCLUSIVE");
            } else {
                exec("BEGIN IMMEDIATE");
                exec("insert into ClipsData (ID, Title, Content) values (1000, 'other process', 'other')");
            }
            locked.set_value();
            if (!release()) error_ = "the program never tried to write";
            releaseStart_ = SteadyClock::now();
            exec("COMMIT");
            releaseDone_ = SteadyClock::now();
            sqlite3_close(db);
            done_ = true;
        });
        lockedFuture.wait();
    }
    ~LockHolder() {
        if (thread_.joinable()) thread_.join();
    }
    bool done() const { return done_; }
    // Joins; the holder's own failure, if any.
    std::string finish() {
        thread_.join();
        return error_;
    }
    TimePoint releaseStart() const { return releaseStart_; }
    TimePoint releaseDone() const { return releaseDone_; }

  private:
    std::thread thread_;
    std::atomic<bool> done_{false};
    std::string error_;
    TimePoint releaseStart_, releaseDone_;
};

struct LockCase {
    const char* name;
    Kind kind;
    int holdMs;        // after the first refused try; -1: see untilRefused
    int untilRefused;  // release right after this many refused tries
    enum Expect { Stored, Locked, EitherWay } expect;
};

std::ostream& operator<<(std::ostream& out, const LockCase& c) {
    return out << c.name;
}

const LockCase kCases[] = {
    {"Exclusive0ms", Kind::Exclusive, 0, 0, LockCase::Stored},
    {"Exclusive50ms", Kind::Exclusive, 50, 0, LockCase::Stored},
    {"Exclusive79ms", Kind::Exclusive, 79, 0, LockCase::EitherWay},
    {"Exclusive81ms", Kind::Exclusive, 81, 0, LockCase::EitherWay},
    {"Exclusive200ms", Kind::Exclusive, 200, 0, LockCase::EitherWay},
    {"Exclusive2000ms", Kind::Exclusive, 2000, 0, LockCase::Locked},
    {"ExclusiveUntil7thTry", Kind::Exclusive, -1, 7, LockCase::Stored},
    {"ExclusiveUntil8thTry", Kind::Exclusive, -1, 8, LockCase::Locked},
    {"Write0ms", Kind::ImmediateWrite, 0, 0, LockCase::Stored},
    {"Write50ms", Kind::ImmediateWrite, 50, 0, LockCase::Stored},
    {"Write79ms", Kind::ImmediateWrite, 79, 0, LockCase::EitherWay},
    {"Write81ms", Kind::ImmediateWrite, 81, 0, LockCase::EitherWay},
    {"Write200ms", Kind::ImmediateWrite, 200, 0, LockCase::EitherWay},
    {"Write2000ms", Kind::ImmediateWrite, 2000, 0, LockCase::Locked},
    {"WriteUntil7thTry", Kind::ImmediateWrite, -1, 7, LockCase::Stored},
    {"WriteUntil8thTry", Kind::ImmediateWrite, -1, 8, LockCase::Locked},
};

double ms(SteadyClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

class LockedWhileCapturing : public MainWindowFixture, public ::testing::WithParamInterface<LockCase> {
  protected:
    int rowsWith(const std::string& content) const {
        return std::stoi(dir.query("select count(*) from ClipsData where Content = '" + content + "'"));
    }
};

TEST_P(LockedWhileCapturing, StoredWithinTheRetryWindowLockedErrorBeyondItAndTheProgramRunsOn) {
    const LockCase& c = GetParam();
    dir.addText(1, "before", "before");
    start();
    QTest::qWait(15);
    BusyLog log;
    log.attach(form->database->handle());

    const std::string text = std::string("captured while locked: ") + c.name;
    LockHolder holder(dir.dbPath(), c.kind, [&] {
        TimePoint first;
        if (c.holdMs >= 0) {
            if (!log.waitFor(1, 10s, &first)) return false;
            std::this_thread::sleep_until(first + std::chrono::milliseconds(c.holdMs));
            return true;
        }
        return log.waitFor(static_cast<std::size_t>(c.untilRefused), 10s, &first);
    });
    fake.clipboard.otherAppWritesText(text);
    // The capture runs in one handler; the holder lets go during it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return holder.done(); }, 15000));
    ASSERT_EQ(holder.finish(), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowsWith(text) == 1 || !fake.errors.shown.empty(); }, 5000));

    const std::vector<TimePoint> tries = log.tries();
    ASSERT_FALSE(tries.empty()) << "the lock never stood in the program's way";
    const bool stored = rowsWith(text) == 1;
    const bool locked = fake.errors.shown == std::vector<std::string>{kLocked};
    EXPECT_NE(stored, locked) << "errors shown: " << ::testing::PrintToString(fake.errors.shown);
    EXPECT_EQ(sqlite3_next_stmt(form->database->handle(), nullptr), nullptr);
    const double span = ms(tries.back() - tries.front());
    const double released = ms(holder.releaseDone() - tries.front());
    std::printf("[ %s ] %s: %zu refused tries over %.1f ms, lock gone %.1f ms after the first\n", c.name,
                stored ? "stored" : "locked error", tries.size(), span, released);

    // The rules of the retry: 8 tries at least 10 ms apart, no more.
    if (locked) {
        EXPECT_EQ(tries.size(), 8u);
        // Each pause starts after the refusal is recorded, so this holds exactly.
        EXPECT_GE(span, 70.0);
    } else {
        EXPECT_LT(tries.size(), 8u);
    }
    if (released < 70.0) {
        EXPECT_TRUE(stored) << "the lock was gone before the 8th try could come";
    }
    switch (c.expect) {
        case LockCase::Stored:
            if (c.untilRefused == 7 && holder.releaseDone() >= tries.back() + 10ms) {
                std::printf("[ %s ] the other thread let go late (%.1f ms after the 7th try): rules only\n",
                            c.name, ms(holder.releaseDone() - tries.back()));
                break;
            }
            if (c.holdMs >= 0 && released >= 70.0) {
                std::printf("[ %s ] the other thread let go late: rules only\n", c.name);
                break;
            }
            EXPECT_TRUE(stored);
            break;
        case LockCase::Locked:
            EXPECT_TRUE(locked);
            break;
        case LockCase::EitherWay:
            break;
    }

    // The program runs on: the next change is captured, with the next ID (a clip
    // whose insert failed keeps the ID it took).
    fake.clipboard.otherAppWritesText(std::string("after the lock: ") + c.name);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rowsWith(std::string("after the lock: ") + c.name) == 1; }, 5000));
    EXPECT_EQ(
        dir.query(std::string("select ID from ClipsData where Content = 'after the lock: ") + c.name + "'"),
        "3");
    EXPECT_EQ(fake.errors.shown.size(), locked ? 1u : 0u);
    EXPECT_EQ(sqlite3_next_stmt(form->database->handle(), nullptr), nullptr);
    EXPECT_EQ(
        dir.query("select group_concat(Content, '|') from (select Content from ClipsData where ID < 1000"
                  " order by rowid)"),
        "before|" + (stored ? text + "|" : std::string()) + "after the lock: " + c.name);
}

INSTANTIATE_TEST_SUITE_P(Cases, LockedWhileCapturing, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LockCase>& info) { return info.param.name; });

// The capture that switching capture on brings at start-up meets a lock:
// its error is shown and ends that capture alone; the start goes on to show the
// capture switch's state (only "Stop Capture" in the menu) and the program
// captures.
class LockedAtStartUp : public MainWindowFixture {};

TEST_F(LockedAtStartUp, TheErrorEndsThatCaptureOnly) {
    dir.addText(1, "before", "before");
    fake.clipboard.otherAppWritesText("waiting on the clipboard");
    QTest::qWait(15);
    {
        // A write lock lets the start read the list but not store the clip; it
        // is held until the start is over (the clip is stored, or refused, before
        // the join returns), however slowly the start runs.
        std::atomic<bool> started = false;
        LockHolder holder(dir.dbPath(), Kind::ImmediateWrite, [&started] {
            for (int i = 0; i < 3000 && !started; ++i) std::this_thread::sleep_for(10ms);
            return started.load();
        });
        start();
        started = true;
        ASSERT_EQ(holder.finish(), "");
    }
    EXPECT_EQ(fake.errors.shown, std::vector<std::string>{kLocked});
    EXPECT_TRUE(form->stopCaptureAction->isVisible());
    EXPECT_FALSE(form->captureAction->isVisible());
    fake.clipboard.otherAppWritesText("after the start");
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("Content = 'after the start'") == 1; }, 5000));
    EXPECT_EQ(sqlite3_next_stmt(form->database->handle(), nullptr), nullptr);
}

}  // namespace
}  // namespace norvessa::testing
