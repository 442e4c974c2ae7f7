#pragma once

#include <cstddef>
#include <cstdint>

namespace norvessa::bench {

// The sizes of the clip-list load figure.
inline constexpr std::size_t kLoadSizes[] = {10000, 100000};
inline constexpr std::size_t kClipBytes = 1024;

// Forks one child per load size; each loads the clip list once from a fresh heap
// and reports its RSS growth. Read back by the load benchmark's counters.
void measureLoadMemory();
std::int64_t loadRssGrowthKiB(std::size_t clips);

}  // namespace norvessa::bench
