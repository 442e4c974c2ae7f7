#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "core/Error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace norvessa {

class WalCheckpointer;

// A failing SQLite call: "SQLite Error %d - %s", or "SQLite Error %d" when there
// is no connection handle. Also "Cannot open file %s" and "Database name missing"
// (code 14 and 0).
class SqliteError : public AppError {
  public:
    SqliteError(int code, const std::string& message) : AppError(message), code_(code) {}
    int code() const { return code_; }

  private:
    int code_;
};

class ClipDatabase;

enum class StepResult { Row, Done };

// One prepared statement, registered with its connection. Parameter indexes count
// from 1, column indexes from 0. Finalized on destruction, or by the connection's
// close, whichever comes first.
class ClipStatement {
  public:
    ~ClipStatement();
    ClipStatement(const ClipStatement&) = delete;
    ClipStatement& operator=(const ClipStatement&) = delete;

    void bindInt64(int index, std::int64_t value);
    void bindInt(int index, std::int32_t value);
    // UTF-8 in. Valid UTF-8 is bound in place (SQLITE_STATIC: the caller keeps
    // the bytes alive until the statement is stepped); anything else goes through
    // UTF-16, which replaces what cannot be read. An empty text is bound as an
    // empty TEXT, never NULL.
    void bindText(int index, std::string_view utf8);
    // Binds a text that is valid UTF-8 as it is, without looking at it again
    // (for a long text the check costs as much as a copy); same lifetime rule.
    void bindValidText(int index, std::string_view validUtf8);
    // SQLITE_STATIC: the caller keeps the bytes alive until the statement is stepped.
    void bindBlob(int index, const void* data, std::size_t size);

    // sqlite3_step with the busy retry: at most `attempts` calls (8 by default),
    // 10 ms apart. After Done, or when no row matched, the column reads give 0,
    // empty texts and no blob.
    StepResult step(int attempts = kBusyAttempts);
    static constexpr int kBusyAttempts = 8;
    // Back to before the first step, the bindings kept, for running it again.
    void reset();

    std::int64_t columnInt64(int column);
    std::int32_t columnInt(int column);
    // Read as UTF-16 and converted to UTF-8; NULL reads as an empty text.
    std::string columnText(int column);
    // The UTF-16 text as SQLite holds it, without a copy; valid until the next
    // step, reset or finalize. NULL reads as an empty view.
    std::u16string_view columnText16(int column);
    // The text as SQLite hands out UTF-8, without a copy and without any check
    // (in a UTF-8 file: the stored bytes); valid until the next step, reset or
    // finalize, or a read of the same column as UTF-16. NULL reads as empty.
    std::string_view columnUtf8Bytes(int column);
    const void* columnBlob(int column);
    int columnBytes(int column);
    // A text column as UTF-8 without a copy where the stored bytes are valid
    // UTF-8 (valid until the next step, reset or finalize); anything else is
    // converted as columnText converts it, into `scratch`.
    std::string_view columnTextView(int column, std::string& scratch);
    // The result's shape, known once prepared.
    int columnCount();
    std::string columnName(int column);

    bool finalized() const { return stmt_ == nullptr; }

  private:
    friend class ClipDatabase;
    ClipStatement(ClipDatabase* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    void finalizeNow();
    [[noreturn]] void fail(int code);

    // Refuses use after finalize: SQLite must never see a freed statement.
    sqlite3_stmt* live();

    ClipDatabase* db_;
    sqlite3_stmt* stmt_;
    // Whether the last step delivered a row; column reads without one give empty
    // values without asking SQLite (reading a statement that has no row is
    // undefined in its API).
    bool hasRow_ = false;
};

// The one connection to the clip database. Opened read-write, never created, in
// SQLite's defensive mode and without trusting the schema: a file from
// elsewhere cannot make its triggers or views call functions with side effects,
// nor have its schema written through ordinary statements. A connection is used
// by one thread at a time (handed from one to another at most), so SQLite takes
// no lock at each call.
class ClipDatabase {
  public:
    ClipDatabase();
    ~ClipDatabase();
    ClipDatabase(const ClipDatabase&) = delete;
    ClipDatabase& operator=(const ClipDatabase&) = delete;

    // Only while closed.
    void setFileName(const std::string& path);
    const std::string& fileName() const { return fileName_; }
    // Does nothing when already open. Raises "Database name missing", "Cannot open
    // file %s" (the half-open handle closed first) or "SQLite Error %d - %s"; an
    // error of a write refused or of a file that cannot be opened (codes 8 and
    // 14) ends with what refused it, "(<path>: <reason>)", or the file's path.
    // A log or index of this user's that lacks the owner's write permission while
    // the file has it (SQLite gives them the file's mode, and a read-only file
    // leaves them read-only) gets the file's mode first.
    // A file that cannot be written is opened read-only (see readOnly()); where
    // SQLite cannot keep the log's index beside it and the log holds nothing, as
    // an unchanging file.
    // The file is put in write-ahead-log mode (synchronous writes kept): a commit
    // then costs one sync of the log instead of the rollback journal's several and
    // its delete. A file that cannot be switched (another connection holds it,
    // read-only, no shared memory) stays as it is. A plain probe leaves the file
    // untouched: openWithoutTuning. The log is folded back into the file from a
    // thread of its own (WalCheckpointer), never inside a commit. Such a file
    // that keeps the pages deletions free is rewritten once to give them back
    // from then on (SQLite's incremental vacuum; see returnFreePages).
    void open();
    void openWithoutTuning();
    bool isOpen() const { return db_ != nullptr; }
    // Whether the connection only reads: the file, its log, index or journal, or
    // the folder that holds them, cannot be written by this user (a read-only
    // folder, file or file system). Its clips are read as from any other file,
    // and every write fails with an error that names what refused it. Decided at
    // each open; false while closed.
    bool readOnly() const { return !readOnlyReason_.empty(); }
    // What cannot be written, "<path>: <reason>"; empty when the connection writes.
    const std::string& readOnlyReason() const { return readOnlyReason_; }
    // Opens first when closed.
    std::unique_ptr<ClipStatement> prepare(std::string_view sql);
    // Finalizes every statement still registered, then closes. The last
    // connection to close folds the log into the file and removes it and its
    // index, so nothing is left beside the file.
    void close();
    // Takes over the connection `other` opened (or the file it names, when it is
    // closed), this one closed first; `other` is left closed. No statement of
    // `other` may be open. So whoever holds this object keeps a good reference
    // when a connection opened elsewhere (on another thread) becomes its own.
    void adopt(ClipDatabase& other);
    // Folds the write-ahead log into the database file and empties the log, so
    // the file alone holds every committed clip and what was deleted or
    // overwritten is gone from both (SQLite's secure delete zeroes it in the
    // page that the log then writes back). Waits like a step while another
    // connection reads; false when it could not finish, and then the log's own
    // thread tries again until no reader of an older snapshot is in the way.
    bool checkpoint();
    // Gives the pages that deletions left free back to the file system, so the
    // file shrinks by what was deleted: from the log's thread, a few at a time
    // and each time after the erasing fold, while this connection goes on
    // (WalCheckpointer::requestShrink). Only on a connection with that thread
    // to a file kept incrementally, which open() makes of a clip file it
    // writes; nothing otherwise.
    void returnFreePages();

    // The most bytes a text or blob of one row may have on this connection
    // (SQLite's length limit); opens first when closed.
    std::size_t lengthLimit();
    // Whether the file keeps its texts as UTF-8 (SQLite hands them out as
    // stored) rather than UTF-16; opens first when closed.
    bool storesUtf8();

    // The raw handle, for tests that check sqlite3_next_stmt.
    sqlite3* handle() const { return db_; }
    std::size_t openStatements() const { return statements_.size(); }

  private:
    friend class ClipStatement;
    [[noreturn]] void fail(int code) const;
    void openFile(bool tune);

    std::string fileName_;
    std::string readOnlyReason_;
    sqlite3* db_ = nullptr;
    std::set<ClipStatement*> statements_;
    std::unique_ptr<WalCheckpointer> checkpointer_;  // with the log, on a tuned connection
    // A lock met by one of this connection's statements was the log thread's
    // own: it was waited out (WalCheckpointer::waitOutOwnStep).
    bool waitOutOwnBackground();
    bool incremental_ = false;  // the file gives freed pages back when asked
};

// Why the file at `path` is no database of this user's: it (or the file a link
// leads to) belongs to another user, who could read every clip stored in it. Empty
// when it is this user's, or missing (opening it then says so). Every open refuses
// such a file with this text.
std::string foreignDatabaseProblem(const std::string& path);

// Result codes a caller may wait out: another connection holds the file
// (SQLITE_BUSY, SQLITE_LOCKED), or the disk has no room (SQLITE_FULL).
bool isLockedError(const SqliteError& error);
bool isFullError(const SqliteError& error);
// A constraint refused the change (for an insert: the ID is taken).
bool isConstraintError(const SqliteError& error);

}  // namespace norvessa
