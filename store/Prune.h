#pragma once

#include <cstdint>
#include <vector>

class QLocale;

namespace norvessa {

class ClipDatabase;

// Deletes the clips with these IDs in one transaction: all of them or, when a
// statement fails, none (the error is raised). Their content is then
// overwritten on the disk as a single deletion's is: the write-ahead log, with
// the zeroed pages, is folded into the file and emptied. The file then shrinks
// by their pages (ClipDatabase::returnFreePages).
void deleteClips(ClipDatabase& db, const std::vector<std::int64_t>& ids);

// The IDs of the clips whose TimeStamp names a day before `firstKeptDay` (a
// Julian day number), in table order. A stamp that does not read as a date and
// time under `locale` (written elsewhere, or under another locale) dates
// nothing, and its clip is not among them.
std::vector<std::int64_t> clipsCapturedBefore(ClipDatabase& db, std::int64_t firstKeptDay,
                                              const QLocale& locale);

}  // namespace norvessa
