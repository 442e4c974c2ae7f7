// The search over the whole history: the program's filter beside a bare scan of
// the same statement that reads the column the criterion tests as UTF-16.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDate>

#include <string>

#include "bench/fixture/Fixture.h"
#include "bench/micro/Micro.h"
#include "cliplist/ClipList.h"
#include "search/Filter.h"
#include "store/ClipDatabase.h"
#include "store/DateTimeText.h"

namespace norvessa::bench {

namespace {

constexpr std::size_t kClips = 100000;

// SearchClips columns.
constexpr int kTitleColumn = 0, kTimeStampColumn = 2, kContentColumn = 3;

// One search to time. Both benchmarks take an index into kCases as their argument, so a case's
// program figure and its floor share the same number and label.
struct SearchCase {
    const char* name;
    int column;  // what the floor reads: the column the criterion tests
    // A plain function pointer, so the lambdas in the table can't capture anything.
    void (*fill)(SearchCriteria&);
};

const SearchCase kCases[] = {
    {"content_absent", kContentColumn,
     [](SearchCriteria& c) {
         c.content = true;
         c.contentText = "zqxwv";  // in no clip: every character of every content is looked at
     }},
    {"content_common", kContentColumn,
     [](SearchCriteria& c) {
         c.content = true;
         c.contentText = "invoice";
     }},
    {"title", kTitleColumn,
     [](SearchCriteria& c) {
         c.title = true;
         c.titleText = "invoice";
     }},
    {"captured_after", kTimeStampColumn,
     [](SearchCriteria& c) {
         c.after = true;
         const std::string day = isoDateText(QDate(2024, 4, 15));
         // Captures the text by value, because the callable is run after this function has
         // returned and its locals are gone.
         c.afterText = [day] { return day; };
     }},
};

void BM_Search(benchmark::State& state) {
    const SearchCase& sc = kCases[state.range(0)];
    state.SetLabel(sc.name);
    SearchCriteria criteria;
    sc.fill(criteria);
    ClipDatabase db;
    db.setFileName(textDatabase(kClips, kClipBytes));
    db.open();
    ClipList results;
    std::int32_t shown = 0;
    for (auto _ : state) {
        runSearchFilter(db, criteria, results, [&](std::int32_t n) { shown = n; });
        benchmark::DoNotOptimize(shown);
    }
    state.counters["found"] = results.count();
}

void BM_SearchFloor(benchmark::State& state) {
    const SearchCase& sc = kCases[state.range(0)];
    state.SetLabel(sc.name);
    sqlite3* db = nullptr;
    sqlite3_open_v2(textDatabase(kClips, kClipBytes).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        // The column constants index this select list, so both must change together. Preparing
        // inside the loop makes each iteration pay for compiling the statement too.
        sqlite3_prepare_v2(
            db, "Select Title, Creator, Timestamp, Content, ID, DataFormat, Size, Hotkey from ClipsData ;",
            -1, &st, nullptr);
        std::int64_t units = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Column 5 is DataFormat; rows with another value than 1 are stepped over without
            // reading their text.
            if (sqlite3_column_int(st, 5) != 1) continue;
            benchmark::DoNotOptimize(sqlite3_column_text16(st, sc.column));
            // Asked after the text16 call, which has already converted the value, so this only
            // fetches its length. The length is in bytes: "invoice" adds 14.
            units += sqlite3_column_bytes16(st, sc.column);
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(units);
    }
    sqlite3_close(db);
}

// Registers one run per table entry, here arguments 0 to 3, so a new case needs no change here.
void searchCases(benchmark::internal::Benchmark* b) {
    for (std::size_t i = 0; i < std::size(kCases); ++i) b->Arg(static_cast<std::int64_t>(i));
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Search)->Apply(searchCases);
BENCHMARK(BM_SearchFloor)->Apply(searchCases);

}  // namespace

}  // namespace norvessa::bench
