#include "store/Checkpointer.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <utility>

#include "store/Pragma.h"

namespace norvessa {

WalCheckpointer::WalCheckpointer(std::string path) : path_(std::move(path)) {}

WalCheckpointer::~WalCheckpointer() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void WalCheckpointer::watch(sqlite3* writer) {
    sqlite3_wal_hook(
        writer,
        [](void* self, sqlite3*, const char*, int pages) {
            if (pages >= kPages) static_cast<WalCheckpointer*>(self)->request();
            return SQLITE_OK;
        },
        this);
}

void WalCheckpointer::request(bool* owed) {
    {
        std::lock_guard lock(mutex_);
        if (stop_) return;
        if (owed != nullptr) *owed = true;
        // A thread already waiting for work wakes only for a request.
        requested_ = true;
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
}

void WalCheckpointer::requestErase() {
    request(&eraseOwed_);
}

void WalCheckpointer::requestShrink() {
    request(&shrinkOwed_);
}

bool WalCheckpointer::openConnection() {
    // Only the log's own pages are read and written: the same safeguards as the
    // writer's connection, and no journal-mode change.
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
            SQLITE_OK &&
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) == SQLITE_OK &&
        sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) == SQLITE_OK &&
        // A connection learns that the file has a log at its first read.
        sqlite3_exec(db_, "PRAGMA schema_version;", nullptr, nullptr, nullptr) == SQLITE_OK &&
        // Its only commits move pages the file already holds: one lost to a
        // power cut is a shrink not yet made, so they need no sync of their own
        // (the fold that follows syncs the log before it copies it).
        sqlite3_exec(db_, "PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
}

// Truncating: every frame into the file and the log emptied, or nothing when a
// reader still needs an older one (no busy handler is set, so the writer's
// commits are never held up by the wait). True once the log is empty; only a
// reader in the way is worth waiting out, any other failure leaves the erasure
// to the next deletion, as a failed commit does.
bool WalCheckpointer::fold() {
    const int rc =
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) & 0xff;
    if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) {
        std::lock_guard lock(mutex_);
        eraseOwed_ = false;
    }
    return rc == SQLITE_OK;
}

std::int64_t pragmaValue(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    std::int64_t value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

namespace {

// Whether the log holds any frame. A fold that empties it cuts it to nothing,
// and a commit of any connection writes into it again.
bool logHasFrames(sqlite3* db) {
    const char* file = sqlite3_db_filename(db, "main");
    const char* log = file != nullptr ? sqlite3_filename_wal(file) : nullptr;
    struct stat st {};
    return log == nullptr || ::stat(log, &st) != 0 || st.st_size > 0;
}

}  // namespace

WalCheckpointer::Shrink WalCheckpointer::shrinkStep() {
    // What a deletion zeroed must be in the file before the file is cut short: a
    // fold skips the pages past the new end, so zeros still in the log would
    // never reach the disk blocks the cut gives up.
    if (!fold()) {
        std::lock_guard lock(mutex_);
        return eraseOwed_ ? Shrink::Blocked : Shrink::Done;
    }
    // The last step's moves are now in the file too, and its end cut off. A
    // file not kept incrementally would free nothing, step after step.
    if (pragmaValue(db_, "PRAGMA auto_vacuum;") != 2 || pragmaValue(db_, "PRAGMA freelist_count;") <= 0)
        return Shrink::Done;
    // Once this holds the write lock no commit can come between; one that came
    // after the fold may have zeroed pages still in the log, and the next step
    // folds it first.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) != SQLITE_OK) return Shrink::Blocked;
    if (logHasFrames(db_)) {
        sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
        return Shrink::More;
    }
    sqlite3_stmt* vacuum = nullptr;
    const std::string sql = "PRAGMA incremental_vacuum(" + std::to_string(kShrinkPages) + ");";
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &vacuum, nullptr);
    // Each step of the statement frees one page.
    while (rc == SQLITE_OK || rc == SQLITE_ROW) rc = sqlite3_step(vacuum);
    sqlite3_finalize(vacuum);
    if (rc != SQLITE_DONE || sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // Tried again at the next deletion.
        sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
        return Shrink::Done;
    }
    return Shrink::More;
}

bool WalCheckpointer::waitOutOwnStep() {
    if (!blockingWriters_.load()) return false;
    writerWaited_ = true;
    std::lock_guard wait(running_);
    return true;
}

void WalCheckpointer::run() {
    bool pressing = false;  // a shrink under way goes on without a pause
    for (;;) {
        bool erase = false;
        bool shrink = false;
        {
            std::unique_lock lock(mutex_);
            const auto due = [this] { return stop_ || requested_; };
            // An owed erasure or shrink is tried again after a pause even
            // without a new request.
            if (!pressing) {
                if (eraseOwed_ || shrinkOwed_)
                    wake_.wait_for(lock, kEraseRetry, due);
                else
                    wake_.wait(lock, due);
            }
            if (stop_) break;
            requested_ = false;
            erase = eraseOwed_;
            // Taken, and owed again unless done: a request while it runs stays.
            shrink = std::exchange(shrinkOwed_, false);
        }
        pressing = false;
        std::lock_guard busy(running_);
        if (db_ == nullptr && !openConnection()) continue;  // the next request asks again
        if (shrink || erase) {
            struct Blocking {
                std::atomic<bool>& flag;
                explicit Blocking(std::atomic<bool>& f) : flag(f) { flag = true; }
                ~Blocking() { flag = false; }
            } blocking(blockingWriters_);
            if (shrink) {
                // Each step starts with the erasing fold.
                const Shrink step = shrinkStep();
                if (step != Shrink::Done) {
                    std::lock_guard lock(mutex_);
                    shrinkOwed_ = true;
                }
                // A write of the program's own waited for this step: the next
                // one comes after a pause, so a burst of captures goes first.
                pressing = step == Shrink::More && !writerWaited_.exchange(false);
                continue;
            }
            fold();
            continue;
        }
        // Passive: copies what no reader still needs and never waits for one;
        // what it leaves, the next request takes.
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    sqlite3_close(db_);
    db_ = nullptr;
}

}  // namespace norvessa
