#include "support/TestDatabase.h"

#include <sqlite3.h>

#include <QFile>
#include <stdexcept>
#include "tools/Schema.h"

namespace norvessa::testing {

namespace {

const char* kSchema = kClipsDataSchema;

struct Connection {
    explicit Connection(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
            throw std::runtime_error("cannot open test database");
        // As any program that shares the file: the program's own short locks
        // (a commit, its log thread's fold or shrink step) are waited out.
        sqlite3_busy_timeout(db, 5000);
    }
    ~Connection() { sqlite3_close(db); }
    sqlite3* db = nullptr;
};

}  // namespace

TestAppDir::TestAppDir() {
    if (!dir_.isValid()) throw std::runtime_error("no temporary directory");
    exec(kSchema);
}

std::string TestAppDir::appDir() const {
    return dir_.path().toStdString() + "/";
}

void TestAppDir::writeOptions(const std::string& text) const {
    QFile f(QString::fromStdString(appDir() + "option.ini"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write option.ini");
    f.write(text.data(), static_cast<qint64>(text.size()));
}

std::string TestAppDir::readOptions() const {
    QFile f(QString::fromStdString(appDir() + "option.ini"));
    // A missing file reads as an empty string, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

void TestAppDir::exec(const std::string& sql) const {
    Connection c(dbPath());
    char* err = nullptr;
    if (sqlite3_exec(c.db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        // The message is copied first because sqlite3_free releases the buffer it lives in.
        std::string message = err ? err : "error";
        sqlite3_free(err);
        throw std::runtime_error(message);
    }
}

void TestAppDir::addText(std::int64_t id, const std::string& title, const std::string& text,
                         const std::string& creator) const {
    Connection c(dbPath());
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(c.db,
                       "insert into ClipsData (ID, Title, Creator, TimeStamp, DataFormat, Size, Content) "
                       "values (?, ?, ?, '5 Mar 2024 14:07:09', 1, ?, ?)",
                       -1, &s, nullptr);
    sqlite3_bind_int64(s, 1, id);
    sqlite3_bind_text(s, 2, title.data(), static_cast<int>(title.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 3, creator.data(), static_cast<int>(creator.size()), SQLITE_TRANSIENT);
    // Size counts bytes, not characters: a UTF-8 "é" is stored as 2.
    sqlite3_bind_int(s, 4, static_cast<int>(text.size()));
    sqlite3_bind_text(s, 5, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(s);
    // Finalize comes before the throw and before c goes out of scope, since sqlite3_close refuses
    // to close a connection that still has a statement.
    sqlite3_finalize(s);
    // An insert yields no rows, so success is SQLITE_DONE. A repeated ID breaks the UNIQUE
    // constraint and ends here.
    if (rc != SQLITE_DONE) throw std::runtime_error("insert failed");
}

void TestAppDir::addBitmap(std::int64_t id, const std::string& title, const QByteArray& bmp) const {
    Connection c(dbPath());
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(c.db,
                       "insert into ClipsData (ID, Title, Creator, TimeStamp, DataFormat, Size, Content) "
                       "values (?, ?, '', '5 Mar 2024 14:07:09', 2, ?, ?)",
                       -1, &s, nullptr);
    sqlite3_bind_int64(s, 1, id);
    sqlite3_bind_text(s, 2, title.data(), static_cast<int>(title.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 3, static_cast<int>(bmp.size()));
    sqlite3_bind_blob(s, 4, bmp.data(), static_cast<int>(bmp.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(s);
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) throw std::runtime_error("insert failed");
}

std::string TestAppDir::query(const std::string& sql) const {
    Connection c(dbPath());
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(c.db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(c.db));
    std::string out;
    // Only the first row is stepped to; a result without rows leaves out empty, just as a NULL
    // column does.
    if (sqlite3_step(s) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        // The length is taken after sqlite3_column_text, which may convert the value: an integer
        // 42 becomes "42" with length 2. Passing it keeps embedded zero bytes.
        out = text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, 0))) : std::string();
    }
    sqlite3_finalize(s);
    return out;
}

}  // namespace norvessa::testing
