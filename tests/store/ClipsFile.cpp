/*
 * Builds the files and clips the store tests work on, and reads back what reached the disk through
 * a connection separate from ClipDatabase. TempClips owns a folder and fills it through
 * createClipsFile; RawConnection then opens such a file for direct SQL. SQLite results pass
 * through check, which turns a failure into an exception carrying SQLite's message, so a broken
 * fixture stops the test where it happens.
 */
#include "tests/store/ClipsFile.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <stdexcept>
#include "tools/Schema.h"

namespace norvessa::test {

namespace {

const char* kSchema = kClipsDataSchema;

void check(int rc, sqlite3* db, const std::string& what) {
    // ROW and DONE are the normal results of sqlite3_step, so they count as success beside OK.
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}

}  // namespace

void createClipsFile(const std::string& path, const std::string& encoding) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    check(rc, db, "create " + path);
    const std::string sql = "PRAGMA encoding = '" + encoding + "'; " + kSchema;
    rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    check(rc, db, "schema");
    sqlite3_close(db);
}

NewClip textClip(std::int64_t id, const std::string& text) {
    NewClip clip;
    clip.id = id;
    // Counts bytes, not characters: a text of 500 bytes gets a title of 40 and a size of 500,
    // while "t" is its own title with size 1.
    clip.title = text.substr(0, 40);
    clip.creator = "/usr/bin/xclip";
    clip.timeStamp = "2024-03-05 14:07:09";
    clip.kind = ClipKind::Text;
    clip.size = static_cast<std::int32_t>(text.size());
    clip.text = text;
    return clip;
}

NewClip bitmapClip(std::int64_t id, const QByteArray& bmp) {
    NewClip clip;
    clip.id = id;
    clip.title = "Bitmap";
    clip.creator = "/usr/bin/gimp";
    clip.timeStamp = "2024-03-05";
    clip.kind = ClipKind::Bitmap;
    clip.size = static_cast<std::int32_t>(bmp.size());
    clip.bitmap = bmp;
    return clip;
}

QByteArray bytesOnDisk(const std::string& path) {
    QByteArray bytes;
    for (const std::string& name : {path, path + "-wal"}) {
        QFile f(QString::fromStdString(name));
        // A file that cannot be opened adds nothing, so a database without a log yields just its
        // own bytes.
        if (f.open(QIODevice::ReadOnly)) bytes += f.readAll();
    }
    return bytes;
}

RawConnection::RawConnection(const std::string& path) {
    // Without the CREATE flag a mistyped path fails here instead of leaving a new empty database
    // behind.
    const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    check(rc, db_, "open " + path);
}

RawConnection::~RawConnection() {
    sqlite3_close_v2(db_);
}

void RawConnection::exec(const std::string& sql) {
    check(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), db_, sql);
}

std::string RawConnection::scalar(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), db_, sql);
    std::string result = "<no row>";
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        // The type is asked before the text is fetched, because fetching may convert the value and
        // make its type unreliable.
        if (sqlite3_column_type(stmt, 0) == SQLITE_NULL) {
            result = "<null>";
        } else {
            const auto* text = sqlite3_column_text(stmt, 0);
            // The length is taken after sqlite3_column_text, so it counts the UTF-8 bytes, also in
            // a UTF-16 file; a zero byte inside the text does not cut it short.
            result.assign(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt, 0));
        }
    }
    // Finalized before the check, which may throw; rc still holds the result of the step.
    sqlite3_finalize(stmt);
    check(rc, db_, sql);
    return result;
}

std::string RawConnection::bytes(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), db_, sql);
    std::string result;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, 0));
        // SQLite gives a null pointer for NULL and for an empty blob. Both become an empty string
        // here, as does a missing row, so use scalar() where they must be told apart.
        result.assign(data ? data : "", sqlite3_column_bytes(stmt, 0));
    }
    sqlite3_finalize(stmt);
    check(rc, db_, sql);
    return result;
}

TempClips::TempClips(const std::string& encoding) {
    // Checked before path() is used, since an invalid folder has no usable path to build on.
    if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
    file_ = path("ClipsData.db");
    createClipsFile(file_, encoding);
}

std::string TempClips::path(const std::string& name) const {
    // Only joins the names; nothing is created, so tests can also ask for files that must not
    // exist.
    return dir_.filePath(QString::fromStdString(name)).toStdString();
}

}  // namespace norvessa::test
