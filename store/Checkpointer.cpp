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

void WalCheckpointer::run() {
    sqlite3* db = nullptr;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || requested_; });
            if (stop_) break;
            requested_ = false;
        }
        std::lock_guard busy(running_);
        if (db == nullptr) {
            // Only the log's own pages are read and written: the same safeguards
            // as the writer's connection, and no journal-mode change.
            if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
                    SQLITE_OK ||
                sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) != SQLITE_OK ||
                sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) != SQLITE_OK ||
                // A connection learns that the file has a log at its first read.
                sqlite3_exec(db, "PRAGMA schema_version;", nullptr, nullptr, nullptr) != SQLITE_OK) {
                sqlite3_close(db);
                db = nullptr;
                continue;  // the next commit past the mark asks again
            }
        }
        // Passive: copies what no reader still needs and never waits for one;
        // what it leaves, the next request takes.
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    sqlite3_close(db);
}

}  // namespace norvessa
