#include "store/Statements.h"
#include "store/Catalogue.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>

#include "core/Utf8.h"
#include "store/ClipDatabase.h"

namespace norvessa {

namespace {

// A copy of a blob column: the statement's own bytes die with the statement.
QByteArray blobColumn(ClipStatement& statement, int column) {
    const void* data = statement.columnBlob(column);
    const int bytes = statement.columnBytes(column);
    if (data == nullptr || bytes <= 0) return QByteArray();
    return QByteArray(static_cast<const char*>(data), bytes);
}

[[noreturn]] void throwBlobError(int code) {
    throw SqliteError(code, "SQLite Error " + std::to_string(code) + " - " + sqlite3_errstr(code));
}

// Writers bind their parameters and step once.
void runUpdate(ClipDatabase& db, const char* sql, const std::string& text, std::int64_t id) {
    auto statement = db.prepare(sql);
    statement->bindText(1, text);
    statement->bindInt64(2, id);
    statement->step();
}

// What a delete or an edit removes is zeroed in the page that the write-ahead
// log holds; folding the log back writes that page over the old one in the file
// and empties the log, so the old text is on the disk nowhere, as with a
// rollback journal.
void eraseOldContent(ClipDatabase& db) {
    db.checkpoint();
}

}  // namespace

// Readers of one row step once and read without looking at the result: when no
// row matches, the reads give empty content.
std::string selectClipContentText(ClipDatabase& db, std::int64_t id) {
    auto statement = db.prepare(sql::SelectClipContent);
    statement->bindInt64(1, id);
    statement->step();
    return statement->columnText(0);
}

QByteArray selectClipContentBlob(ClipDatabase& db, std::int64_t id) {
    auto statement = db.prepare(sql::SelectClipContent);
    statement->bindInt64(1, id);
    statement->step();
    return blobColumn(*statement, 0);
}

std::optional<QByteArray> findClipContentBlob(ClipDatabase& db, std::int64_t id) {
    auto statement = db.prepare(sql::SelectClipContent);
    statement->bindInt64(1, id);
    if (statement->step() != StepResult::Row) return std::nullopt;
    return blobColumn(*statement, 0);
}

void readClipContentText(ClipDatabase& db, std::int64_t id,
                         const std::function<void(std::string_view)>& use) {
    auto statement = db.prepare(sql::SelectClipContent);
    statement->bindInt64(1, id);
    statement->step();
    std::string scratch;
    use(statement->columnTextView(0, scratch));
}

std::optional<ContentHead> selectClipContentHead(ClipDatabase& db, std::int64_t id, std::size_t bytes) {
    std::int64_t rowid = 0;
    ContentHead out;
    {
        // length() of a blob is known from the row's header: the content is not read.
        auto statement = db.prepare(
            "select rowid, length(Content), typeof(Content) = 'blob' from ClipsData where ID = ?;");
        statement->bindInt64(1, id);
        if (statement->step() != StepResult::Row || statement->columnInt(2) != 1) return std::nullopt;
        rowid = statement->columnInt64(0);
        out.size = statement->columnInt64(1);
    }
    const std::size_t wanted =
        std::min<std::size_t>(bytes, static_cast<std::size_t>(std::max<std::int64_t>(out.size, 0)));
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(db.handle(), "main", "ClipsData", "Content", rowid, 0, &blob) != SQLITE_OK) {
        sqlite3_blob_close(blob);
        return std::nullopt;
    }
    out.head.resize(static_cast<qsizetype>(wanted));
    const bool read = sqlite3_blob_read(blob, out.head.data(), static_cast<int>(wanted), 0) == SQLITE_OK;
    sqlite3_blob_close(blob);
    if (!read) return std::nullopt;
    return out;
}

namespace {

// The connection readClipFile and readClipText read on.
void openWholeReader(ClipDatabase& db, const std::string& path) {
    db.setFileName(path);
    db.openWithoutTuning();
    // Mapped, the file's pages are copied once from the page cache; the
    // connection ends with the read, and with it the mapping.
    db.prepare("PRAGMA mmap_size = 2147418112;")->step();
}

// The stored bytes of a row's Content when it is of one of the two kinds
// (`kinds` as typeof() names them, the second may be empty); nothing when no row
// with such content matches.
std::optional<QByteArray> readStoredContent(ClipDatabase& db, std::int64_t id, const char* kind,
                                            const char* otherKind) {
    std::int64_t rowid = 0;
    {
        auto statement = db.prepare("select rowid, typeof(Content) in (?, ?) from ClipsData where ID = ?;");
        statement->bindText(1, kind);
        statement->bindText(2, otherKind);
        statement->bindInt64(3, id);
        if (statement->step() != StepResult::Row || statement->columnInt(1) != 1) return std::nullopt;
        rowid = statement->columnInt64(0);
    }
    sqlite3_blob* blob = nullptr;
    // Within the blob handle's own read transaction: the row read is the row found.
    const int opened = sqlite3_blob_open(db.handle(), "main", "ClipsData", "Content", rowid, 0, &blob);
    if (opened != SQLITE_OK) {
        sqlite3_blob_close(blob);
        if (opened == SQLITE_ERROR) return std::nullopt;  // the row went away meanwhile
        throwBlobError(opened);
    }
    const int size = sqlite3_blob_bytes(blob);
    QByteArray out(size, Qt::Uninitialized);
    const int read = size > 0 ? sqlite3_blob_read(blob, out.data(), size, 0) : SQLITE_OK;
    sqlite3_blob_close(blob);
    if (read != SQLITE_OK) throwBlobError(read);
    return out;
}

}  // namespace

QByteArray readClipFile(const std::string& path, std::int64_t id) {
    ClipDatabase db;
    openWholeReader(db, path);
    return readStoredContent(db, id, "blob", "").value_or(QByteArray());
}

std::optional<QByteArray> readClipText(const std::string& path, std::int64_t id) {
    ClipDatabase db;
    openWholeReader(db, path);
    // The stored bytes are UTF-8 only in a UTF-8 file; SQLite converts the rest.
    if (db.storesUtf8()) return readStoredContent(db, id, "text", "blob");
    auto statement = db.prepare(sql::SelectClipContent);
    statement->bindInt64(1, id);
    if (statement->step() != StepResult::Row) return std::nullopt;
    const std::string text = statement->columnText(0);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

void insertClip(ClipDatabase& db, const NewClip& clip, int busyAttempts) {
    auto statement = db.prepare(sql::InsertClip);
    statement->bindInt64(1, clip.id);
    statement->bindText(2, clip.title);
    statement->bindText(3, clip.creator);
    statement->bindText(4, clip.timeStamp);
    statement->bindInt(5, dataFormatOf(clip.kind));
    statement->bindInt(6, clip.size);
    // The BMP image is bound in place: `clip` outlives the step below.
    if (clip.kind == ClipKind::Bitmap)
        statement->bindBlob(7, clip.bitmap.constData(), static_cast<std::size_t>(clip.bitmap.size()));
    else
        statement->bindValidText(7, clip.text);
    statement->step(busyAttempts);
}

std::size_t largestClipBytes(ClipDatabase& db) {
    // SQLite measures the whole row against its limit: a title of 40 characters
    // (160 bytes at most), a creator of 255 bytes, a time stamp, three integers
    // and the record header stay well inside this.
    constexpr std::size_t kOtherColumns = 1000;
    const std::size_t limit = db.lengthLimit();
    return limit > kOtherColumns ? limit - kOtherColumns : 0;
}

void deleteClip(ClipDatabase& db, std::int64_t id) {
    {
        auto statement = db.prepare(sql::DeleteClip);
        statement->bindInt64(1, id);
        statement->step();
    }
    eraseOldContent(db);
    db.returnFreePages();
}

void deleteAllClips(ClipDatabase& db) {
    {
        auto statement = db.prepare(sql::DeleteAllClips);
        statement->step();
    }
    eraseOldContent(db);
    db.returnFreePages();
}

ClipDetails selectClipDetails(ClipDatabase& db, std::int64_t id, ClipKind kind) {
    auto statement = db.prepare(sql::SelectClipDetails);
    statement->bindInt64(1, id);
    statement->step();
    ClipDetails details;
    if (kind == ClipKind::Bitmap)
        details.bitmap = blobColumn(*statement, 0);
    else
        details.text = statement->columnText(0);
    details.title = statement->columnText(1);
    details.size = statement->columnText(2);
    details.creator = statement->columnText(3);
    details.timeStamp = statement->columnText(4);
    details.modified = statement->columnText(5);
    return details;
}

TextClipHead selectTextClipHead(ClipDatabase& db, std::int64_t id, std::size_t bytes) {
    auto statement = db.prepare(
        "Select Title, Size, Creator, Timestamp, Modified, rowid, typeof(Content) from ClipsData where ID = "
        "?;");
    statement->bindInt64(1, id);
    TextClipHead out;
    if (statement->step() != StepResult::Row) return out;
    ClipDetails& details = out.details;
    details.title = statement->columnText(0);
    details.size = statement->columnText(1);
    details.creator = statement->columnText(2);
    details.timeStamp = statement->columnText(3);
    details.modified = statement->columnText(4);
    const std::int64_t rowid = statement->columnInt64(5);
    const std::string kind = statement->columnText(6);
    std::string head;
    sqlite3_blob* blob = nullptr;
    // The stored bytes are the UTF-8 text only in a UTF-8 file; any other
    // content is read whole, converted by SQLite, and cut here.
    if ((kind == "text" || kind == "blob") && db.storesUtf8() &&
        sqlite3_blob_open(db.handle(), "main", "ClipsData", "Content", rowid, 0, &blob) == SQLITE_OK) {
        out.contentBytes = sqlite3_blob_bytes(blob);
        // A byte past the cut tells whether a character reaches over it.
        head.resize(std::min<std::size_t>(bytes + 1, static_cast<std::size_t>(out.contentBytes)));
        const int read = sqlite3_blob_read(blob, head.data(), static_cast<int>(head.size()), 0);
        sqlite3_blob_close(blob);
        if (read != SQLITE_OK) throwBlobError(read);
    } else {
        sqlite3_blob_close(blob);
        head = selectClipContentText(db, id);
        out.contentBytes = static_cast<std::int64_t>(head.size());
    }
    details.text = std::string(utf8Prefix(head, bytes));
    return out;
}

void updateClipTitle(ClipDatabase& db, std::int64_t id, const std::string& title) {
    runUpdate(db, sql::UpdateClipTitle, title, id);
    eraseOldContent(db);
}

void updateClipContent(ClipDatabase& db, std::int64_t id, const std::string& text) {
    runUpdate(db, sql::UpdateClipContent, text, id);
    eraseOldContent(db);
}

void updateClipModified(ClipDatabase& db, std::int64_t id, const std::string& modified) {
    runUpdate(db, sql::UpdateClipModified, modified, id);
}

std::int64_t largestClipId(ClipDatabase& db) {
    auto statement = db.prepare("select max(ID) from ClipsData;");
    statement->step();
    return statement->columnInt64(0);
}

}  // namespace norvessa
