/*
 * Checks a database's schema in two steps and throws AppError at the first that fails. It counts
 * the triggers and views in sqlite_master, then compares the result columns of SelectAllClips with
 * kColumns by number, order and name. No clip row is read.
 */
#include "store/Restore.h"
#include "store/Catalogue.h"

#include <strings.h>

#include <array>

#include "core/Error.h"
#include "store/ClipDatabase.h"

namespace norvessa {

namespace {

constexpr std::array<const char*, 9> kColumns = {"ID",         "Title", "Creator", "TimeStamp", "Modified",
                                                 "DataFormat", "Size",  "HotKey",  "Content"};

}  // namespace

void checkClipDatabaseShape(ClipDatabase& db) {
    const std::string refused = "Cannot restore from " + db.fileName() + ": ";
    {
        auto statement = db.prepare("select count(*) from sqlite_master where type in ('trigger', 'view');");
        // A count without grouping gives one row even when nothing matches, so the result of step
        // needs no test.
        statement->step();
        if (statement->columnInt64(0) > 0)
            throw AppError(refused + "the file holds triggers or views, which a clip database never has");
    }
    // The list's own statement, prepared and not run, names the columns it would
    // deliver.
    auto statement = db.prepare(sql::SelectAllClips);
    // The count is compared first, which keeps the loop's index inside kColumns. Names match in
    // either case, so "id" passes for "ID".
    bool same = statement->columnCount() == static_cast<int>(kColumns.size());
    for (int i = 0; same && i < statement->columnCount(); ++i)
        same = ::strcasecmp(statement->columnName(i).c_str(), kColumns[static_cast<std::size_t>(i)]) == 0;
    if (!same) {
        std::string names;
        for (const char* name : kColumns) names += (names.empty() ? "" : ", ") + std::string(name);
        throw AppError(refused + "its table ClipsData does not have the nine clip columns (" + names + ")");
    }
}

}  // namespace norvessa
