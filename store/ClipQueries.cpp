/*
 * Reads clips through prepared statements: short summaries of the newest clips, or one whole clip,
 * chosen by its ID or as the newest. Both single-clip reads share readContent, which takes the
 * kind first because the kind decides how the content column is read. Without a row they return a
 * default StoredClip, so test `found` before using the rest.
 */
#include "store/ClipQueries.h"
#include "store/Catalogue.h"

#include "store/ClipDatabase.h"
#include "store/Statements.h"

namespace norvessa {

namespace {

// Columns 0 and 1 after the ID column `first`: DataFormat, Content.
void readContent(ClipStatement& s, int first, StoredClip& clip) {
    clip.found = true;
    clip.kind = clipKindOf(s.columnInt(first));
    if (clip.kind == ClipKind::Text) {
        clip.text = s.columnText(first + 1);
    } else {
        const int bytes = s.columnBytes(first + 1);
        // QByteArray copies the bytes here, so the clip does not depend on the statement's row; an
        // empty blob leaves `bitmap` as it was.
        if (bytes > 0) clip.bitmap = QByteArray(static_cast<const char*>(s.columnBlob(first + 1)), bytes);
    }
}

}  // namespace

std::vector<ClipSummary> selectNewestClips(ClipDatabase& db, std::int64_t count) {
    auto s = db.prepare(sql::SelectNewestClips);
    s->bindInt64(1, count);
    std::vector<ClipSummary> out;
    while (s->step() == StepResult::Row) {
        ClipSummary c;
        c.id = s->columnInt64(0);
        c.kind = clipKindOf(s->columnInt(1));
        c.title = s->columnText(2);
        out.push_back(std::move(c));
    }
    return out;
}

StoredClip selectClip(ClipDatabase& db, std::int64_t id) {
    auto s = db.prepare(sql::SelectClipFormatAndContent);
    s->bindInt64(1, id);
    StoredClip clip;
    if (s->step() == StepResult::Row) {
        clip.id = id;
        readContent(*s, 0, clip);
    }
    return clip;
}

StoredClip selectNewestClip(ClipDatabase& db) {
    auto s = db.prepare(sql::SelectNewestClip);
    StoredClip clip;
    if (s->step() == StepResult::Row) {
        clip.id = s->columnInt64(0);
        // The ID fills column 0, so format and content are columns 1 and 2, and the largest ID is
        // column 3.
        readContent(*s, 1, clip);
        clip.largestId = s->columnInt64(3);
    }
    return clip;
}

}  // namespace norvessa
