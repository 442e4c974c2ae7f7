#include "store/ClipDatabase.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "core/Utf8.h"
#include "store/Checkpointer.h"
#include "store/Pragma.h"

namespace norvessa {

namespace {

std::string errorText(int code) {
    return "SQLite Error " + std::to_string(code);
}

// The folder SQLite makes a database's log, index and journal in, then the file
// and those of them that exist, for a database at `resolved` (SQLite keeps them
// beside the file a link leads to). The first this user cannot write, as
// "<path>: <reason>" (on a read-only file system, the folder); empty when all
// can be written.
std::string unwritablePart(const std::string& resolved) {
    const std::string folder = std::filesystem::path(resolved).parent_path().string();
    if (!folder.empty() && ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return folder + ": " + std::strerror(errno);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::string path = resolved + suffix;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) continue;
        if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0)
            return path + ": " + std::strerror(errno);
    }
    return std::string();
}

// SQLite's texts for these name no file; the user is told which one to fix.
bool namesNoFile(int code) {
    return code == SQLITE_READONLY || code == SQLITE_CANTOPEN;
}

std::string errorText(int code, sqlite3* handle) {
    if (handle == nullptr) return errorText(code);
    std::string text = errorText(code) + " - " + sqlite3_errmsg(handle);
    const char* file = namesNoFile(code) ? sqlite3_db_filename(handle, "main") : nullptr;
    if (file != nullptr && *file != '\0') {
        const std::string part = unwritablePart(file);
        text += " (" + (part.empty() ? std::string(file) : part) + ")";
    }
    return text;
}

// For failures SQLite has not recorded on the connection.
std::string errorTextOf(int code) {
    return errorText(code) + " - " + sqlite3_errstr(code);
}

bool blank(const std::string& text) {
    for (unsigned char c : text)
        if (!std::isspace(c)) return false;
    return true;
}

// The path as the user should see it: relative names are made absolute against
// the working directory (lexically, without resolving links).
std::string fullPath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(path), ec);
    return ec ? path : full.string();
}

// Only a file that holds the clip table is switched: anything else (an empty
// file, another program's database) is left exactly as it is, and its first
// statement reports what is wrong with it. Both settings are settings, not
// failures of the open: a file that keeps its rollback journal (busy, read-only,
// no shared memory for the log's index) still works, each commit only costs more.
// True when the file is now in write-ahead-log mode.
bool useWriteAheadLog(sqlite3* db) {
    sqlite3_stmt* probe = nullptr;
    bool clipFile = false;
    if (sqlite3_prepare_v2(db, "select 1 from sqlite_master where type = 'table' and name = 'ClipsData';", -1,
                           &probe, nullptr) == SQLITE_OK)
        clipFile = sqlite3_step(probe) == SQLITE_ROW;
    sqlite3_finalize(probe);
    if (!clipFile) return false;
    bool wal = false;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode = WAL;", -1, &probe, nullptr) == SQLITE_OK &&
        sqlite3_step(probe) == SQLITE_ROW) {
        const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(probe, 0));
        wal = mode != nullptr && std::string_view(mode) == "wal";
    }
    sqlite3_finalize(probe);
    sqlite3_exec(db, "PRAGMA synchronous = FULL;", nullptr, nullptr, nullptr);
    return wal;
}

// Deletions leave their pages free inside a file that is never vacuumed: it
// keeps the size of the largest history it ever held. A file kept
// incrementally gives them back when asked (WalCheckpointer::requestShrink);
// the delivered file is made so, and one made before is rewritten so once, here,
// while nothing else writes: the whole file is copied, in the order and with the
// IDs it has (a third of a second for 100,000 clips of 1 KB, 118 MB). A file another program
// keeps fully vacuumed stays so. Failing (another connection writing, no room
// for the copy), the file stays as it was, and the next open tries again.
// SQLite readers of every version read either kind.
bool keepIncrementally(sqlite3* db) {
    const auto autoVacuum = [db] { return pragmaValue(db, "PRAGMA auto_vacuum;"); };
    constexpr int kNone = 0;
    constexpr int kIncremental = 2;
    const std::int64_t mode = autoVacuum();
    if (mode != kNone) return mode == kIncremental;
    sqlite3_exec(db, "PRAGMA auto_vacuum = INCREMENTAL; VACUUM;", nullptr, nullptr, nullptr);
    // The copy went through the log: into the file with it, and the log emptied.
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    return autoVacuum() == kIncremental;
}

// The path with every link resolved, as SQLite resolves it; the full path when
// it cannot be resolved (a missing file).
std::string resolvedPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return fullPath(path);
    std::string resolved(real);
    std::free(real);
    return resolved;
}

// SQLite makes the log and its index with the file's mode, and a connection that
// could only read leaves them behind: after a read-only ClipsData.db they stay
// read-only once the user makes the file writable again, and every write fails.
// A log or index of this user's own without the owner's write permission gets
// the file's mode, when the file has it; never through a link.
void repairCompanionModes(const std::string& resolved) {
    struct stat file {};
    if (::stat(resolved.c_str(), &file) != 0 || file.st_uid != ::geteuid() || (file.st_mode & S_IWUSR) == 0)
        return;
    for (const char* suffix : {"-wal", "-shm"}) {
        // A path descriptor: closing it keeps the locks this process holds on
        // the file (another connection's), where closing an open file drops them.
        const int fd = ::open((resolved + suffix).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == file.st_uid &&
            (st.st_mode & S_IWUSR) == 0) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd);
            // Only the modes change; a failure leaves the write to fail by name.
            [[maybe_unused]] const int ignored = ::chmod(self.c_str(), file.st_mode & 0777);
        }
        ::close(fd);
    }
}

// A read-only connection to a file in write-ahead-log mode needs the log's
// index beside it; in a folder it cannot be made in, SQLite refuses even to
// read. Such a file may be read as one that never changes (no index, no locks,
// the log unread) when the log holds nothing: nobody can write it there, the
// log and journal needing the folder too. Not when a log or journal holds
// changes: the file alone would then list fewer clips, or a half-written state.
bool readableAsUnchanging(const std::string& resolved) {
    for (const char* suffix : {"-wal", "-journal"}) {
        struct stat st {};
        if (::stat((resolved + suffix).c_str(), &st) == 0 && st.st_size > 0) return false;
    }
    return true;
}

// The file as an SQLite URI with the immutable parameter: every byte outside
// the unreserved ones and '/' percent-encoded, so '?', '#' and '%' in a name
// stay part of it.
std::string unchangingUri(const std::string& resolved) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : resolved) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xf];
        }
    }
    return uri + "?immutable=1";
}

// The first read of a read-only connection: whether SQLite can read the file
// at all (the schema is read from it).
int readProbe(sqlite3* db) {
    return sqlite3_exec(db, "select count(*) from sqlite_master;", nullptr, nullptr, nullptr) & 0xff;
}

constexpr std::chrono::milliseconds kBusyPause{10};

}  // namespace

std::string foreignDatabaseProblem(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || st.st_uid == ::geteuid()) return std::string();
    return fullPath(path) + " belongs to another user: Norvessa keeps clips only in a file of its own user";
}

// ---------------------------------------------------------------- ClipStatement

ClipStatement::~ClipStatement() {
    finalizeNow();
}

void ClipStatement::finalizeNow() {
    if (stmt_ != nullptr) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
    hasRow_ = false;
    if (db_ != nullptr) {
        db_->statements_.erase(this);
        db_ = nullptr;
    }
}

sqlite3_stmt* ClipStatement::live() {
    if (stmt_ == nullptr) throw SqliteError(SQLITE_MISUSE, errorText(SQLITE_MISUSE));
    return stmt_;
}

void ClipStatement::fail(int code) {
    sqlite3* handle = stmt_ != nullptr ? sqlite3_db_handle(stmt_) : nullptr;
    throw SqliteError(code, errorText(code, handle));
}

void ClipStatement::bindInt64(int index, std::int64_t value) {
    const int rc = sqlite3_bind_int64(live(), index, value);
    if (rc != SQLITE_OK) fail(rc & 0xff);
}

void ClipStatement::bindInt(int index, std::int32_t value) {
    const int rc = sqlite3_bind_int(live(), index, value);
    if (rc != SQLITE_OK) fail(rc & 0xff);
}

void ClipStatement::bindText(int index, std::string_view utf8) {
    sqlite3_stmt* stmt = live();
    int rc;
    if (utf8.empty()) {
        // A zero-length text with a real pointer: an empty TEXT, where a null
        // pointer would bind NULL.
        rc = sqlite3_bind_text(stmt, index, "", 0, SQLITE_STATIC);
    } else if (isValidUtf8(utf8)) {
        // SQLite turns a UTF-16 binding into the file's encoding; in a UTF-8 file
        // that gives back these very bytes. Binding them as they are stores the
        // same text without a UTF-16 copy twice its size and a UTF-8 copy of that.
        rc = sqlite3_bind_text64(stmt, index, utf8.data(), utf8.size(), SQLITE_STATIC, SQLITE_UTF8);
    } else {
        // The UTF-16 buffer is handed to SQLite, which frees it when done (also
        // when the bind fails), so a long text is not copied a second time.
        auto* buffer = static_cast<char16_t*>(sqlite3_malloc64(utf8.size() * sizeof(char16_t)));
        if (buffer == nullptr) throw SqliteError(SQLITE_NOMEM, errorTextOf(SQLITE_NOMEM));
        const sqlite3_uint64 bytes = toUtf16(utf8, buffer) * sizeof(char16_t);
        if (bytes <= static_cast<sqlite3_uint64>(INT_MAX))
            rc = sqlite3_bind_text16(stmt, index, buffer, static_cast<int>(bytes), sqlite3_free);
        else  // too long for an int length: SQLite refuses it with "string or blob too big"
            rc = sqlite3_bind_text64(stmt, index, reinterpret_cast<const char*>(buffer), bytes, sqlite3_free,
                                     SQLITE_UTF16);
    }
    if (rc != SQLITE_OK) fail(rc & 0xff);
}

void ClipStatement::bindValidText(int index, std::string_view validUtf8) {
    if (validUtf8.empty()) return bindText(index, validUtf8);
    const int rc =
        sqlite3_bind_text64(live(), index, validUtf8.data(), validUtf8.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK) fail(rc & 0xff);
}

void ClipStatement::bindBlob(int index, const void* data, std::size_t size) {
    sqlite3_stmt* stmt = live();
    if (data == nullptr && size > 0) throw SqliteError(SQLITE_MISUSE, errorTextOf(SQLITE_MISUSE));
    // A null pointer would bind NULL; an empty blob needs a real pointer.
    static const char kNoBytes = 0;
    if (size == 0) data = &kNoBytes;
    const int rc = size <= static_cast<std::size_t>(INT_MAX)
                       ? sqlite3_bind_blob(stmt, index, data, static_cast<int>(size), SQLITE_STATIC)
                       : sqlite3_bind_blob64(stmt, index, data, size, SQLITE_STATIC);
    if (rc != SQLITE_OK) fail(rc & 0xff);
}

StepResult ClipStatement::step(int attempts) {
    sqlite3_stmt* stmt = live();
    hasRow_ = false;
    // A single try is asked for by callers that wait in their own way; it never sleeps.
    const bool pause = attempts > 1;
    if (attempts < 1) attempts = 1;
    for (;;) {
        // SQLite resumes a statement that returned SQLITE_BUSY on the next
        // sqlite3_step (or resets it itself), so the retry calls step again
        // without sqlite3_reset: a reset would also restart a scan that had
        // already delivered rows.
        const int rc = sqlite3_step(stmt) & 0xff;
        if (rc == SQLITE_ROW) {
            hasRow_ = true;
            return StepResult::Row;
        }
        if (rc == SQLITE_DONE || rc == SQLITE_OK) return StepResult::Done;
        if (rc == SQLITE_IOERR || rc == SQLITE_FULL) {
            // A write refused by the disk (full, a file-size limit) is rolled
            // back; the write-ahead log is folded in and emptied, so the next
            // write starts from its beginning instead of growing it further.
            const std::string message = errorText(rc, sqlite3_db_handle(stmt));
            sqlite3_reset(stmt);
            if (db_ != nullptr) db_->checkpoint();
            throw SqliteError(rc, message);
        }
        if (rc != SQLITE_BUSY) fail(rc);
        if (db_ != nullptr && db_->waitOutOwnBackground()) continue;
        if (pause) std::this_thread::sleep_for(kBusyPause);
        if (--attempts == 0) fail(rc);
    }
}

void ClipStatement::reset() {
    hasRow_ = false;
    sqlite3_reset(live());
}

std::int64_t ClipStatement::columnInt64(int column) {
    return hasRow_ ? sqlite3_column_int64(stmt_, column) : 0;
}

std::int32_t ClipStatement::columnInt(int column) {
    return hasRow_ ? sqlite3_column_int(stmt_, column) : 0;
}

std::string ClipStatement::columnText(int column) {
    // In a UTF-8 file SQLite hands out the stored bytes as they are; its UTF-16
    // conversion would turn U+FFFE and U+FFFF into U+FFFD, changing the clip.
    if (!hasRow_) return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (text == nullptr) {
        if (sqlite3_errcode(sqlite3_db_handle(stmt_)) == SQLITE_NOMEM) fail(SQLITE_NOMEM);
        return {};
    }
    const int bytes = sqlite3_column_bytes(stmt_, column);
    std::string out(text, static_cast<std::size_t>(bytes));
    // Texts written by other programs may not be valid UTF-8; they are read the
    // way the UTF-16 round trip would read them.
    if (!isValidUtf8(out)) out = toUtf8(toUtf16(out));
    return out;
}

std::u16string_view ClipStatement::columnText16(int column) {
    if (!hasRow_) return {};
    const void* text = sqlite3_column_text16(stmt_, column);
    if (text == nullptr) {
        // NULL reads as an empty text; only a failed conversion is an error.
        if (sqlite3_errcode(sqlite3_db_handle(stmt_)) == SQLITE_NOMEM) fail(SQLITE_NOMEM);
        return {};
    }
    const int bytes = sqlite3_column_bytes16(stmt_, column);
    return {static_cast<const char16_t*>(text), static_cast<std::size_t>(bytes) / sizeof(char16_t)};
}

const void* ClipStatement::columnBlob(int column) {
    return hasRow_ ? sqlite3_column_blob(stmt_, column) : nullptr;
}

int ClipStatement::columnBytes(int column) {
    return hasRow_ ? sqlite3_column_bytes(stmt_, column) : 0;
}

std::string_view ClipStatement::columnUtf8Bytes(int column) {
    if (!hasRow_) return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (text == nullptr) {
        if (sqlite3_errcode(sqlite3_db_handle(stmt_)) == SQLITE_NOMEM) fail(SQLITE_NOMEM);
        return {};
    }
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

std::string_view ClipStatement::columnTextView(int column, std::string& scratch) {
    if (!hasRow_) return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (text == nullptr) {
        if (sqlite3_errcode(sqlite3_db_handle(stmt_)) == SQLITE_NOMEM) fail(SQLITE_NOMEM);
        return {};
    }
    const std::string_view bytes(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
    if (isValidUtf8(bytes)) return bytes;
    scratch = toUtf8(toUtf16(bytes));
    return scratch;
}

int ClipStatement::columnCount() {
    return sqlite3_column_count(live());
}

std::string ClipStatement::columnName(int column) {
    const char* name = sqlite3_column_name(live(), column);
    if (name == nullptr) {
        if (column >= 0 && column < sqlite3_column_count(stmt_)) fail(SQLITE_NOMEM);
        return {};
    }
    return name;
}

// ----------------------------------------------------------------- ClipDatabase

ClipDatabase::ClipDatabase() = default;

ClipDatabase::~ClipDatabase() {
    try {
        close();
    } catch (...) {
        // close() finalizes every statement first, so this cannot be busy; a
        // destructor must not throw in any case.
        if (db_ != nullptr) sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void ClipDatabase::setFileName(const std::string& path) {
    // An open connection keeps the name it was opened with, so fileName()
    // always names the file the statements work on.
    if (db_ == nullptr) fileName_ = path;
}

void ClipDatabase::fail(int code) const {
    throw SqliteError(code, errorText(code, db_));
}

void ClipDatabase::open() {
    openFile(true);
}

void ClipDatabase::openWithoutTuning() {
    openFile(false);
}

void ClipDatabase::openFile(bool tune) {
    if (db_ != nullptr) return;
    if (blank(fileName_)) throw SqliteError(0, "Database name missing");
    // SQLite would stop at an embedded NUL and open a different file.
    if (fileName_.find('\0') != std::string::npos)
        throw SqliteError(SQLITE_CANTOPEN, "Cannot open file " + fullPath(fileName_));
    if (const std::string foreign = foreignDatabaseProblem(fileName_); !foreign.empty())
        throw SqliteError(SQLITE_CANTOPEN, foreign);

    const std::string resolved = resolvedPath(fileName_);
    repairCompanionModes(resolved);
    const std::string unwritable = unwritablePart(resolved);
    const bool readOnlyFile = !unwritable.empty();

    // A file that was never ours (a restored backup from elsewhere) may carry
    // a schema made to do harm: triggers or views calling functions, or
    // statements writing the schema itself.
    const auto openAs = [](const std::string& name, int flags, sqlite3*& handle) {
        int rc = sqlite3_open_v2(name.c_str(), &handle, flags | SQLITE_OPEN_NOMUTEX, nullptr) & 0xff;
        if (rc == SQLITE_OK) rc = sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) & 0xff;
        if (rc == SQLITE_OK)
            rc = sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) & 0xff;
        return rc;
    };
    sqlite3* handle = nullptr;
    int rc = openAs(fileName_, readOnlyFile ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, handle);
    if (rc == SQLITE_OK && readOnlyFile) {
        const int read = readProbe(handle);
        if ((read == SQLITE_CANTOPEN || read == SQLITE_READONLY) && readableAsUnchanging(resolved)) {
            sqlite3* unchanging = nullptr;
            if (openAs(unchangingUri(resolved), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, unchanging) ==
                    SQLITE_OK &&
                readProbe(unchanging) == SQLITE_OK) {
                sqlite3_close(handle);
                handle = unchanging;
            } else {
                sqlite3_close(unchanging);
            }
        }
        // Any other failure is the first statement's to report, as on a file
        // that can be written.
    }
    if (rc == SQLITE_OK) {
        db_ = handle;
        readOnlyReason_ = unwritable;
        if (tune && !readOnlyFile && useWriteAheadLog(db_)) {
            incremental_ = keepIncrementally(db_);
            checkpointer_ = std::make_unique<WalCheckpointer>(fileName_);
            checkpointer_->watch(db_);
        }
        return;
    }
    // A failed open still hands back a handle (unless out of memory); it
    // carries the message and must be closed before the error is raised.
    const std::string message =
        rc == SQLITE_CANTOPEN ? "Cannot open file " + fullPath(fileName_) : errorText(rc, handle);
    sqlite3_close(handle);
    throw SqliteError(rc, message);
}

std::unique_ptr<ClipStatement> ClipDatabase::prepare(std::string_view sql) {
    open();
    if (sql.size() > static_cast<std::size_t>(INT_MAX))
        throw SqliteError(SQLITE_TOOBIG, errorTextOf(SQLITE_TOOBIG));
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) & 0xff;
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        fail(rc);
    }
    // A text without any statement (blank or only a comment) prepares to nothing.
    if (stmt == nullptr) throw SqliteError(SQLITE_MISUSE, errorText(SQLITE_MISUSE) + " - no SQL statement");
    std::unique_ptr<ClipStatement> statement(new ClipStatement(this, stmt));
    statements_.insert(statement.get());
    return statement;
}

bool ClipDatabase::storesUtf8() {
    auto encoding = prepare("PRAGMA encoding;");
    std::string scratch;
    return encoding->step() == StepResult::Row && encoding->columnTextView(0, scratch) == "UTF-8";
}

std::size_t ClipDatabase::lengthLimit() {
    open();
    return static_cast<std::size_t>(sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, -1));
}

bool isLockedError(const SqliteError& error) {
    return error.code() == SQLITE_BUSY || error.code() == SQLITE_LOCKED;
}

bool isFullError(const SqliteError& error) {
    return error.code() == SQLITE_FULL;
}

bool ClipDatabase::waitOutOwnBackground() {
    return checkpointer_ && checkpointer_->waitOutOwnStep();
}

bool ClipDatabase::checkpoint() {
    if (db_ == nullptr) return false;
    std::unique_lock<std::mutex> background;
    if (checkpointer_) background = std::unique_lock(checkpointer_->running());
    for (int attempts = ClipStatement::kBusyAttempts;;) {
        const int rc =
            sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) & 0xff;
        if (rc == SQLITE_OK) return true;
        if (rc != SQLITE_BUSY || --attempts == 0) {
            // What was deleted must not wait for the next deletion to leave the disk.
            if (rc == SQLITE_BUSY && checkpointer_) checkpointer_->requestErase();
            return false;
        }
        std::this_thread::sleep_for(kBusyPause);
    }
}

void ClipDatabase::returnFreePages() {
    if (checkpointer_ && incremental_) checkpointer_->requestShrink();
}

bool isConstraintError(const SqliteError& error) {
    return error.code() == SQLITE_CONSTRAINT;
}

void ClipDatabase::close() {
    while (!statements_.empty()) (*statements_.begin())->finalizeNow();
    if (db_ == nullptr) return;
    // Its connection goes first: the last one to close removes the log.
    checkpointer_.reset();
    const int rc = sqlite3_close(db_) & 0xff;
    if (rc != SQLITE_OK) fail(rc);
    db_ = nullptr;
    readOnlyReason_.clear();
    incremental_ = false;
}

void ClipDatabase::adopt(ClipDatabase& other) {
    if (&other == this) return;
    close();
    fileName_ = other.fileName_;
    readOnlyReason_ = std::exchange(other.readOnlyReason_, {});
    db_ = std::exchange(other.db_, nullptr);
    checkpointer_ = std::move(other.checkpointer_);
}

}  // namespace norvessa
