#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "core/ClipKind.h"

namespace norvessa {

class ClipDatabase;

// What the clip list keeps of one row: ID, the full Title (UTF-8, read as a text
// column is read) and DataFormat. The title is valid only during the call.
struct ClipListRow {
    std::int64_t id = 0;
    std::string_view title;
    ClipKind kind{};  // neither kind
};

// The covering index the list is read from: ID, DataFormat and Title of every
// row, so the read never touches the contents. Made once when a file without it
// is opened; older programs reading the file see the same table, and SQLite
// keeps the index up to date for every writer.
inline constexpr const char* kClipListIndex = "ClipsDataList";

// Delivers every row of ClipsData as SelectAllClips would, in the same order
// (the order of a plain scan, oldest first, the newest last) and with the same
// values at positions 0, 1 and 5, but reads only those three columns.
//
// `begin` is called once the statement that delivers the rows is ready, before
// its first row; an error before that leaves the caller's rows untouched.
//
// A file of the delivered shape is read from the covering index (made here when
// it is missing). Its order is that of the IDs; should it ever differ from the
// scan's (rows written out of order by some other program), the rows are
// delivered again, after another `begin`, from a scan of the table. A table of
// any other shape is read with SelectAllClips itself, errors included: the
// program behaves on it as it always did.
// About how many rows ClipsData holds, from its first and last rowid (rows
// deleted since count in); 0 when that cannot be told. Costs two index lookups.
std::size_t clipRowsHint(ClipDatabase& db);

void selectClipList(ClipDatabase& db, const std::function<void()>& begin,
                    const std::function<void(const ClipListRow&)>& row);

}  // namespace norvessa
