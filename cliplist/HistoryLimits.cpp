/*
 * Trims the history by count or by capture day, gathering the ids before anything is deleted. The
 * count limit reads them from the list, oldest first; the day limit asks the database, with a
 * cut-off such as firstKeptDay gives.
 */
#include "cliplist/HistoryLimits.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <vector>

#include "cliplist/ClipList.h"
#include "store/Prune.h"

namespace norvessa {

std::int32_t keepNewestClips(ClipList& clips, ClipDatabase& db, std::int32_t keep) {
    keep = std::max(keep, 1);
    // With 120 clips and keep at 100, positions 0 to 19 go.
    const std::int32_t over = clips.count() - keep;
    if (over <= 0) return 0;
    std::vector<std::int64_t> ids;
    ids.reserve(static_cast<std::size_t>(over));
    for (std::int32_t position = 0; position < over; ++position)
        ids.push_back(clips.entries()[static_cast<std::size_t>(position)].id);
    deleteClips(db, ids);
    clips.removeEntries(0, over);
    return over;
}

std::int64_t firstKeptDay(const QDate& today, std::int32_t days) {
    return today.toJulianDay() - std::max(days, 0);
}

std::int32_t deleteClipsCapturedBefore(ClipList& clips, ClipDatabase& db, std::int64_t firstKept,
                                       const QLocale& locale) {
    const std::vector<std::int64_t> ids = clipsCapturedBefore(db, firstKept, locale);
    if (ids.empty()) return 0;
    deleteClips(db, ids);
    const std::int32_t before = clips.count();
    clips.removeIds(ids);
    // Counted from the list, so ids it did not hold do not add to the result.
    return before - clips.count();
}

}  // namespace norvessa
