// What giving freed pages back costs at 100,000 clips: the one rewrite at open
// of a file made before the file was kept incrementally, one step of the log's
// thread after a history bound, and the whole shrink from the bound's delete to
// the smaller file.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/fixture/Fixture.h"
#include "bench/micro/Micro.h"
#include "store/ClipDatabase.h"
#include "store/Prune.h"

namespace norvessa::bench {

namespace {

constexpr std::size_t kClips = 100000;
constexpr std::int64_t kKept = 100;

double megabytes(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) / 1e6 : 0.0;
}

void exec(sqlite3* db, const char* sql) {
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// A copy of the benchmark history, kept incrementally or as older copies of the
// program left it.
std::string copyOfHistory(bool incremental) {
    const std::string path = dataDir() + "/shrink.db";
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    std::filesystem::copy_file(textDatabase(kClips, kClipBytes), path);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    exec(db,
         incremental ? "PRAGMA auto_vacuum = INCREMENTAL; VACUUM;" : "PRAGMA auto_vacuum = NONE; VACUUM;");
    exec(db, "PRAGMA journal_mode = WAL;");
    sqlite3_close(db);
    return path;
}

// `db` named for such a copy, closed; its size in MB.
double namedForCopy(ClipDatabase& db, bool incremental) {
    const std::string path = copyOfHistory(incremental);
    db.setFileName(path);
    return megabytes(path);
}

void BM_RewriteAtOpen(benchmark::State& state) {
    double size = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ClipDatabase db;
        size = namedForCopy(db, false);
        state.ResumeTiming();
        db.open();
        state.PauseTiming();
        db.close();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = size;
}

// One step of the log's thread as it makes them: the erasing fold, then 64 pages
// moved or cut off in a transaction of their own.
void BM_ShrinkStep(benchmark::State& state) {
    const std::string path = copyOfHistory(true);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    exec(db, ("delete from ClipsData where ID <= " + std::to_string(kClips - kKept) + ";").c_str());
    exec(db, "PRAGMA synchronous = NORMAL;");
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    for (auto _ : state) {
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        exec(db, "BEGIN IMMEDIATE;");
        sqlite3_stmt* vacuum = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA incremental_vacuum(64);", -1, &vacuum, nullptr);
        while (sqlite3_step(vacuum) == SQLITE_ROW) {
        }
        sqlite3_finalize(vacuum);
        exec(db, "COMMIT;");
    }
    sqlite3_close(db);
}

// From "Keep at most 100" to the file that holds only those.
void BM_ShrinkAfterBound(benchmark::State& state) {
    double before = 0, after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ClipDatabase db;
        before = namedForCopy(db, true);
        const std::string path = db.fileName();
        db.open();
        std::vector<std::int64_t> ids;
        for (std::int64_t id = 1; id <= static_cast<std::int64_t>(kClips) - kKept; ++id) ids.push_back(id);
        state.ResumeTiming();
        deleteClips(db, ids);
        // A hundred clips of 1 KB and the first pages: well under a megabyte.
        while (megabytes(path) > 1.0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.PauseTiming();
        after = megabytes(path);
        db.close();
        state.ResumeTiming();
    }
    state.counters["before_MB"] = before;
    state.counters["after_MB"] = after;
}

}  // namespace

BENCHMARK(BM_RewriteAtOpen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ShrinkStep)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_ShrinkAfterBound)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace norvessa::bench
