#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace norvessa {

// Folds the write-ahead log back into the database file on a thread and a
// connection of its own, once the log has grown past a thousand pages. SQLite
// would do it inside the commit that crossed the mark, copying megabytes and
// syncing the file while the capture that committed waits, and the clipboard
// changes arriving meanwhile with it. A checkpoint of another connection runs
// beside the writer's commits; the writer starts the log afresh once all of it
// is in the file.
class WalCheckpointer {
  public:
    explicit WalCheckpointer(std::string path);
    ~WalCheckpointer();  // waits for a checkpoint on its way, then closes its connection
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Installed on the writer's connection in place of SQLite's own automatic
    // checkpoints: each commit reports the log's length here.
    void watch(sqlite3* writer);
    // Held while a checkpoint runs: the writer's own checkpoints take it first,
    // so the two never meet.
    std::mutex& running() { return running_; }
    // The writer's full fold after a deletion met a reader of an older
    // snapshot, and the deleted content is still in the log and the file: it is
    // folded and the log emptied from here, tried again every few hundred
    // milliseconds (never waiting on a lock) until no reader is in the way.
    void requestErase();
    // A deletion freed pages of an incrementally vacuumed file: they are given
    // back to the file system from here, a few at a time in transactions of
    // their own, so a write of the user's waits at most for one of them. Each
    // goes only over a file the whole log was folded into, so what a deletion
    // zeroed is written over the old content before the file is cut short; a
    // reader of an older snapshot in the way is waited out as for an erasure.
    void requestShrink();
    // The writer met a lock: when it is this thread's own (an erasing fold or a
    // shrink step takes the writers' lock for a moment), waits until that step
    // is over, asks the thread to pause before its next one, and says so; the
    // writer then tries again without counting the try. A program's own
    // background work must never make its own write fail.
    bool waitOutOwnStep();

  private:
    static constexpr int kPages = 1000;  // SQLite's own mark
    static constexpr std::chrono::milliseconds kEraseRetry{200};
    // Pages moved or cut off per transaction: 1 MB of 16 KB pages.
    static constexpr int kShrinkPages = 64;
    enum class Shrink { More, Blocked, Done };
    // Wakes the thread, started at the first request; `owed` is set with it.
    void request(bool* owed = nullptr);
    void run();
    bool openConnection();
    bool fold();
    Shrink shrinkStep();

    const std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false;
    bool eraseOwed_ = false;
    bool shrinkOwed_ = false;
    bool stop_ = false;
    std::mutex running_;
    std::atomic<bool> blockingWriters_{false};  // an erasing fold or a shrink step runs
    std::atomic<bool> writerWaited_{false};
    sqlite3* db_ = nullptr;  // the thread's own connection, opened at its first request
    std::thread thread_;     // started at the first request
};

}  // namespace norvessa
