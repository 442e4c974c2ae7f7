#include "store/ListStatement.h"
#include "store/Catalogue.h"

#include <algorithm>
#include <string>

#include "store/ClipDatabase.h"

namespace norvessa {

namespace {

// SelectAllClips result positions the list keeps.
constexpr int kIdPosition = 0, kTitlePosition = 1, kDataFormatPosition = 5;

bool sameName(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if ((x | 0x20) != (y | 0x20)) return false;
    }
    return i == a.size() && b[i] == '\0';
}

// The delivered shape: a rowid table whose columns 0, 1 and 5 are ID, Title and
// DataFormat, and none that would hide the rowid.
bool deliveredShape(ClipDatabase& db) {
    {
        auto kind = db.prepare("select type from sqlite_master where name = 'ClipsData' collate nocase;");
        if (kind->step() != StepResult::Row) return false;
        std::string scratch;
        if (kind->columnTextView(0, scratch) != "table") return false;
    }
    auto all = db.prepare(sql::SelectAllClips);
    const int columns = all->columnCount();
    if (columns <= kDataFormatPosition) return false;
    if (!sameName(all->columnName(kIdPosition), "ID") ||
        !sameName(all->columnName(kTitlePosition), "Title") ||
        !sameName(all->columnName(kDataFormatPosition), "DataFormat"))
        return false;
    for (int i = 0; i < columns; ++i) {
        const std::string name = all->columnName(i);
        if (sameName(name, "rowid") || sameName(name, "oid") || sameName(name, "_rowid_")) return false;
    }
    return true;
}

bool indexExists(ClipDatabase& db) {
    auto found = db.prepare("select 1 from sqlite_master where type = 'index' and name = 'ClipsDataList';");
    return found->step() == StepResult::Row;
}

// Made once; a file that cannot take it (read-only, busy) is read without it.
bool ensureIndex(ClipDatabase& db) {
    if (indexExists(db)) return true;
    try {
        auto make =
            db.prepare("create index if not exists ClipsDataList on ClipsData (ID, DataFormat, Title);");
        make->step();
    } catch (const SqliteError&) {
        return false;
    }
    return indexExists(db);
}

void deliver(ClipStatement& statement, int id, int title, int dataFormat,
             const std::function<void(const ClipListRow&)>& row) {
    std::string scratch;
    while (statement.step() == StepResult::Row) {
        ClipListRow r;
        r.id = statement.columnInt64(id);
        r.title = statement.columnTextView(title, scratch);
        r.kind = clipKindOf(statement.columnInt(dataFormat));
        row(r);
    }
}

}  // namespace

std::size_t clipRowsHint(ClipDatabase& db) {
    // More is not believed: a history of that size would not fit the list.
    constexpr std::int64_t kMostRows = std::int64_t{1} << 27;
    try {
        // Each bound alone, so that each is one lookup at an end of the table.
        auto span =
            db.prepare("select (select max(rowid) from ClipsData) - (select min(rowid) from ClipsData) + 1;");
        if (span->step() != StepResult::Row) return 0;
        return static_cast<std::size_t>(std::clamp<std::int64_t>(span->columnInt64(0), 0, kMostRows));
    } catch (const SqliteError&) {
        return 0;  // no rowid (a view, another shape): the list grows as it is read
    }
}

void selectClipList(ClipDatabase& db, const std::function<void()>& begin,
                    const std::function<void(const ClipListRow&)>& row) {
    bool fast = false;
    try {
        fast = deliveredShape(db) && ensureIndex(db);
    } catch (const SqliteError&) {
        fast = false;  // SelectAllClips below reports what is wrong with the file
    }
    if (!fast) {
        auto all = db.prepare(sql::SelectAllClips);
        begin();
        deliver(*all, kIdPosition, kTitlePosition, kDataFormatPosition, row);
        return;
    }

    {
        // The index holds each row's rowid beside its key, so its scan (in ID
        // order) tells for itself whether it is also the table's order.
        auto listed =
            db.prepare("select rowid, ID, Title, DataFormat from ClipsData indexed by ClipsDataList;");
        begin();
        std::string scratch;
        bool first = true;
        std::int64_t lastRowid = 0;
        bool ordered = true;
        while (listed->step() == StepResult::Row) {
            const std::int64_t rowid = listed->columnInt64(0);
            if (!first && rowid < lastRowid) {
                ordered = false;
                break;
            }
            first = false;
            lastRowid = rowid;
            ClipListRow r;
            r.id = listed->columnInt64(1);
            r.title = listed->columnTextView(2, scratch);
            r.kind = clipKindOf(listed->columnInt(3));
            row(r);
        }
        if (ordered) return;
    }
    auto scan = db.prepare("select ID, Title, DataFormat from ClipsData not indexed;");
    begin();
    deliver(*scan, 0, 1, 2, row);
}

}  // namespace norvessa
