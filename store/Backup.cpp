#include "store/Backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace norvessa {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPartial = ".partial-";
constexpr std::size_t kRandomChars = 6;  // mkostemp's XXXXXX

// A copy cut short by a crash or a power cut stays beside the target under its
// temporary name; the next backup to the same name takes it away. Only regular
// files of the user's own that have exactly that name's shape are touched.
void removeLeftovers(const fs::path& target) {
    const std::string prefix = target.filename().string() + kPartial;
    std::error_code ec;
    for (fs::directory_iterator it(target.parent_path().empty() ? "." : target.parent_path(), ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + kRandomChars || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(it->path().c_str());
    }
}

bool syncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// The snapshot itself, through SQLite on a connection of its own: it reads
// inside one transaction, so it holds exactly the clips committed when it
// began (those still in the write-ahead log too), while the program's
// connection and the log's background fold go on beside it. The live file is
// never opened any other way: closing a descriptor of it would drop every
// POSIX lock this process holds on it, and the next outside reader would then
// rebuild the shared log index under the program's feet.
bool vacuumInto(const std::string& source, const std::string& into) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(source.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) == SQLITE_OK &&
              sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) == SQLITE_OK &&
              sqlite3_busy_timeout(db, 2000) == SQLITE_OK;
    sqlite3_stmt* stmt = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "VACUUM INTO ?;", -1, &stmt, nullptr) == SQLITE_OK &&
         sqlite3_bind_text(stmt, 1, into.c_str(), -1, SQLITE_STATIC) == SQLITE_OK &&
         sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_finalize(stmt);
    return sqlite3_close(db) == SQLITE_OK && ok;
}

}  // namespace

bool copyDatabaseFile(const std::string& source, const std::string& target) {
    std::error_code ec;
    struct stat st {};
    if (!fs::is_regular_file(source, ec) || ::stat(source.c_str(), &st) != 0) return false;
    // A copy renamed over the database itself would leave the program writing
    // to a file no longer in the folder, and every clip from then on lost.
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && existing.st_dev == st.st_dev &&
        existing.st_ino == st.st_ino)
        return false;
    const fs::path to(target);
    removeLeftovers(to);
    // The copy is made under a name nobody can guess or have planted beforehand
    // (the folder may be shared): created exclusively and empty, owner-only
    // from the start, then filled by SQLite (which takes an empty file).
    std::string temp = (to.parent_path() / (to.filename().string() + kPartial + "XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, st.st_mode & 0777) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && vacuumInto(source, temp) && syncPath(temp, O_RDONLY);
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The new name itself must survive a power cut.
    syncPath(to.parent_path().empty() ? "." : to.parent_path().string(), O_RDONLY | O_DIRECTORY);
    return true;
}

}  // namespace norvessa
