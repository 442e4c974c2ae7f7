/*
 * Finds the clips stamped before a given day and deletes clips by ID. The deletion runs one
 * prepared statement for each ID inside a single transaction, and the checkpoint and the return of
 * free pages come only after the commit has succeeded.
 */
#include "store/Prune.h"
#include "store/Catalogue.h"

#include <QLocale>

#include "store/ClipDatabase.h"
#include "store/StampDays.h"

namespace norvessa {

void deleteClips(ClipDatabase& db, const std::vector<std::int64_t>& ids) {
    if (ids.empty()) return;
    // Takes the write lock at once and outside the try: if this fails, there is no transaction to
    // roll back.
    db.prepare("begin immediate;")->step();
    try {
        {
            // The inner block destroys this statement before the commit is prepared.
            auto statement = db.prepare(sql::DeleteClip);
            for (const std::int64_t id : ids) {
                statement->bindInt64(1, id);
                statement->step();
                statement->reset();
            }
        }
        db.prepare("commit;")->step();
    } catch (...) {
        // A failed commit may have ended the transaction already.
        try {
            db.prepare("rollback;")->step(1);
        } catch (const SqliteError&) {
        }
        throw;
    }
    db.checkpoint();
    db.returnFreePages();
}

std::vector<std::int64_t> clipsCapturedBefore(ClipDatabase& db, std::int64_t firstKeptDay,
                                              const QLocale& locale) {
    StampDays days(locale);
    std::vector<std::int64_t> ids;
    const bool utf8File = db.storesUtf8();
    std::string scratch;
    auto statement = db.prepare("select ID, TimeStamp from ClipsData;");
    while (statement->step() == StepResult::Row) {
        const std::optional<std::int64_t> day =
            stampDay(stampText(*statement, 1, utf8File, scratch), locale, days);
        // The first kept day itself stays: with firstKeptDay 2460000, day 2459999 is listed and
        // 2460000 is not.
        if (day && *day < firstKeptDay) ids.push_back(statement->columnInt64(0));
    }
    return ids;
}

}  // namespace norvessa
