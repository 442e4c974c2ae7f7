// Loading the clip list at start-up: the program's load beside a bare SQLite scan
// of the same statement reading the same three columns.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <memory>

#include "bench/fixture/Fixture.h"
#include "bench/micro/Micro.h"
#include "cliplist/ClipList.h"
#include "store/ClipDatabase.h"

namespace norvessa::bench {

namespace {

std::map<std::size_t, std::int64_t>& rssGrowth() {
    static std::map<std::size_t, std::int64_t> growth;
    return growth;
}

// What the entries hold on the heap: the entries' block and the titles' block.
std::size_t entriesBytes(const ClipList& list) {
    return list.heldBytes();
}

// The payload the list must keep: ID, DataFormat and the title's UTF-8 bytes.
std::size_t fieldBytes(const ClipList& list) {
    std::size_t bytes = 0;
    for (const ClipListEntry& e : list.entries()) bytes += sizeof e.id + sizeof e.kind + list.title(e).size();
    return bytes;
}

void BM_ClipListLoad(benchmark::State& state) {
    const auto clips = static_cast<std::size_t>(state.range(0));
    ClipDatabase db;
    db.setFileName(textDatabase(clips, kClipBytes));
    db.open();
    std::size_t bytes = 0, fields = 0;
    for (auto _ : state) {
        auto list = std::make_unique<ClipList>();
        list->loadFromDatabase(db);
        benchmark::DoNotOptimize(list->count());
        state.PauseTiming();
        bytes = entriesBytes(*list);
        fields = fieldBytes(*list);
        list.reset();
        state.ResumeTiming();
    }
    state.counters["clips"] = static_cast<double>(clips);
    state.counters["entries_bytes"] = static_cast<double>(bytes);
    state.counters["field_bytes"] = static_cast<double>(fields);
    state.counters["bytes_per_clip"] = static_cast<double>(bytes) / static_cast<double>(clips);
    state.counters["rss_growth_kib"] = static_cast<double>(loadRssGrowthKiB(clips));
}

// The least any load must do: step the list statement over the covering index
// the program makes (made here first, outside the timing, as the program makes
// it once) and read ID, Title as UTF-8 and DataFormat of every row.
void BM_ClipListLoadFloor(benchmark::State& state) {
    const auto clips = static_cast<std::size_t>(state.range(0));
    sqlite3* db = nullptr;
    sqlite3_open_v2(textDatabase(clips, kClipBytes).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "create index if not exists ClipsDataList on ClipsData (ID, DataFormat, Title);",
                 nullptr, nullptr, nullptr);
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "select rowid, ID, Title, DataFormat from ClipsData indexed by ClipsDataList;",
                           -1, &st, nullptr);
        std::int64_t sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            sum += sqlite3_column_int64(st, 0) + sqlite3_column_int64(st, 1);
            benchmark::DoNotOptimize(sqlite3_column_text(st, 2));
            sum += sqlite3_column_bytes(st, 2);
            sum += sqlite3_column_int(st, 3);
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_close(db);
    state.counters["clips"] = static_cast<double>(clips);
}

void loadSizes(benchmark::internal::Benchmark* b) {
    for (std::size_t n : kLoadSizes) b->Arg(static_cast<std::int64_t>(n));
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ClipListLoad)->Apply(loadSizes);
BENCHMARK(BM_ClipListLoadFloor)->Apply(loadSizes);

}  // namespace

void measureLoadMemory() {
    for (std::size_t clips : kLoadSizes) {
        const std::string path = textDatabase(clips, kClipBytes);
        int fds[2];
        if (pipe(fds) != 0) continue;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const std::int64_t before = residentKiB();
            ClipDatabase db;
            db.setFileName(path);
            db.open();
            ClipList list;
            list.loadFromDatabase(db);
            const std::int64_t growth = residentKiB() - before;
            const ssize_t written = write(fds[1], &growth, sizeof growth);
            _exit(written == sizeof growth ? 0 : 1);
        }
        close(fds[1]);
        std::int64_t growth = -1;
        if (pid > 0) {
            if (read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
            waitpid(pid, nullptr, 0);
        }
        close(fds[0]);
        rssGrowth()[clips] = growth;
    }
}

std::int64_t loadRssGrowthKiB(std::size_t clips) {
    const auto it = rssGrowth().find(clips);
    return it == rssGrowth().end() ? -1 : it->second;
}

}  // namespace norvessa::bench
