#pragma once

#include <cstdint>

class QDate;
class QLocale;

namespace norvessa {

class ClipList;
class ClipDatabase;

// Bounds on the history. A clip goes from the table first, then from the list
// (a table that refuses the delete leaves both as they were), its content
// overwritten on the disk as a deletion's is. The history's IDs and duplicate
// reference stay, as after any deletion, so IDs go on past the deleted ones.

// The oldest clips of the list beyond the newest `keep` (at least one is
// kept) are deleted; the number deleted.
std::int32_t keepNewestClips(ClipList& clips, ClipDatabase& db, std::int32_t keep);

// The first capture day that `days` days of history keep on `today`: a clip
// is older than that many days once `days` whole days lie between its
// capture day and today.
std::int64_t firstKeptDay(const QDate& today, std::int32_t days);

// Every clip captured on a day before `firstKept` (a Julian day number, see
// firstKeptDay) is deleted; a clip whose time stamp does not read as a date
// and time under `locale` is kept. The number deleted.
std::int32_t deleteClipsCapturedBefore(ClipList& clips, ClipDatabase& db, std::int64_t firstKept,
                                       const QLocale& locale);

}  // namespace norvessa
