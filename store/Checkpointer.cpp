#include "store/Checkpointer.h"

#include <sqlite3.h>

#include <utility>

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

void WalCheckpointer::request() {
    {
        std::lock_guard lock(mutex_);
        if (stop_) return;
        requested_ = true;
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
}

void WalCheckpointer::requestErase() {
    {
        std::lock_guard lock(mutex_);
        if (stop_) return;
        eraseOwed_ = true;
        // A thread already waiting for work wakes only for a request.
        requested_ = true;
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
}

bool WalCheckpointer::openConnection() {
    // Only the log's own pages are read and written: the same safeguards as the
    // writer's connection, and no journal-mode change.
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
            SQLITE_OK &&
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) == SQLITE_OK &&
        sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) == SQLITE_OK &&
        // A connection learns that the file has a log at its first read.
        sqlite3_exec(db_, "PRAGMA schema_version;", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
}

void WalCheckpointer::run() {
    for (;;) {
        bool erase = false;
        {
            std::unique_lock lock(mutex_);
            const auto due = [this] { return stop_ || requested_; };
            // An owed erasure is tried again after a pause even without a new request.
            if (eraseOwed_)
                wake_.wait_for(lock, kEraseRetry, due);
            else
                wake_.wait(lock, due);
            if (stop_) break;
            requested_ = false;
            erase = eraseOwed_;
        }
        std::lock_guard busy(running_);
        if (db_ == nullptr && !openConnection()) continue;  // the next request asks again
        if (erase) {
            // Truncating: every frame into the file and the log emptied, or
            // nothing when a reader still needs an older one (no busy handler
            // is set, so the writer's commits are never held up by the wait).
            // Only a reader in the way is waited out; any other failure
            // leaves the erasure to the next deletion, as a failed commit does.
            const int rc =
                sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) & 0xff;
            if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) {
                std::lock_guard lock(mutex_);
                eraseOwed_ = false;
            }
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
