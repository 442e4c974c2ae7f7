#include "core/ProgramFolders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/ReplaceFile.h"

namespace norvessa {

namespace {

constexpr const char* kFolderName = "norvessa";
constexpr const char* kHelpFileName = "norvessa.html";

#ifndef NORVESSA_DATA_FROM_BIN
#define NORVESSA_DATA_FROM_BIN "../share/norvessa"
#endif
// The data folder as seen from the folder of the executable, fixed by the
// install layout the program was built for.
constexpr const char* kDataFromProgram = NORVESSA_DATA_FROM_BIN;

std::string withSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

std::string withoutSlash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const passwd* pw = ::getpwuid(::getuid());
        home = (pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/') ? pw->pw_dir : nullptr;
    }
    return home == nullptr ? std::string() : withoutSlash(home);
}

// An XDG base directory: the variable when it holds an absolute path, the
// default below the home directory otherwise.
std::string baseDirectory(const char* variable, const char* belowHome) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') return withoutSlash(value);
    const std::string home = homeDirectory();
    return home.empty() ? std::string() : home + belowHome;
}

bool readWholeFile(const std::string& path, std::string& out, std::string& problem) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = path + ": not a regular file";
        ::close(fd);
        return false;
    }
    out.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = path + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes `data` as `target` (0600), completely or not at all, and only when no
// `target` exists: two copies starting at once cannot replace each other's.
bool createFileOnce(const std::string& target, const std::string& data, std::string& problem) {
    std::string temp = directoryOf(target) + "/.ClipsData.db.XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        problem = directoryOf(target) + ": " + std::strerror(errno);
        return false;
    }
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    int error = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::link(temp.c_str(), target.c_str()) != 0) {
        error = errno;
        struct stat st {};
        if (error == EPERM || error == EOPNOTSUPP) {
            // A file system without hard links: the rename is the only step left.
            ok = ::lstat(target.c_str(), &st) != 0 && ::rename(temp.c_str(), target.c_str()) == 0;
            if (!ok) error = errno;
        } else {
            // Made meanwhile by another start: that one is the user's now.
            ok = error == EEXIST;
        }
    }
    if (!ok) problem = target + ": " + std::strerror(error);
    ::unlink(temp.c_str());
    return ok;
}

}  // namespace

std::string xdgConfigHome() {
    return baseDirectory("XDG_CONFIG_HOME", "/.config");
}

std::string xdgDataHome() {
    return baseDirectory("XDG_DATA_HOME", "/.local/share");
}

ProgramFolders portableFolders(const std::string& programDir) {
    ProgramFolders f;
    f.portable = true;
    f.programDir = programDir;
    f.dataDir = programDir;
    f.userDataDir = programDir;
    f.configDir = programDir;
    f.documentsDir = programDir;
    f.helpFile = programDir + kHelpFileName;
    return f;
}

ProgramFolders installedFolders(const std::string& programDir) {
    ProgramFolders f;
    f.portable = false;
    f.programDir = programDir;
    // <prefix>/bin/norvessa finds its files in <prefix>/share/norvessa/, wherever
    // the prefix is (an install, a DESTDIR, the build tree, an unpacked package).
    f.dataDir = withSlash(std::filesystem::path(programDir + kDataFromProgram).lexically_normal().string());
    const std::string data = xdgDataHome();
    const std::string config = xdgConfigHome();
    if (!data.empty()) f.userDataDir = withSlash(data) + kFolderName + "/";
    if (!config.empty()) f.configDir = withSlash(config) + kFolderName + "/";
    const std::string home = homeDirectory();
    f.documentsDir = home.empty() ? f.userDataDir : withSlash(home);
    // The package's documentation folder, beside the data folder.
    f.helpFile =
        std::filesystem::path(f.dataDir + "../doc/norvessa/" + kHelpFileName).lexically_normal().string();
    return f;
}

ProgramFolders chooseProgramFolders(const std::string& executablePath) {
    const std::size_t slash = executablePath.rfind('/');
    const std::string programDir =
        slash == std::string::npos ? std::string() : executablePath.substr(0, slash + 1);
    struct stat st {};
    // Any entry counts, also one that cannot be opened: that folder is meant to
    // be portable, and its database is reported missing rather than passed over.
    if (::lstat((programDir + kDatabaseFileName).c_str(), &st) == 0) return portableFolders(programDir);
    return installedFolders(programDir);
}

bool makePrivateDirectories(const std::string& dir) {
    const std::string path = withoutSlash(dir);
    if (path.empty()) return false;
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/') continue;
        const std::string prefix = path.substr(0, pos);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool prepareUserFiles(const ProgramFolders& folders, std::string& problem) {
    if (folders.portable) return true;
    if (folders.userDataDir.empty() || folders.configDir.empty()) {
        problem = "there is no home directory for the user's files";
        return false;
    }
    const std::string database = folders.databasePath();
    struct stat st {};
    const bool haveDatabase = ::lstat(database.c_str(), &st) == 0;
    if (!haveDatabase) {
        // The delivered file is read first: without it nothing is made at all.
        std::string delivered;
        if (!readWholeFile(folders.deliveredDatabasePath(), delivered, problem)) return false;
        if (!makePrivateDirectories(folders.userDataDir)) {
            problem = folders.userDataDir + ": " + std::strerror(errno);
            return false;
        }
        if (!createFileOnce(database, delivered, problem)) return false;
    }
    // A settings folder that cannot be made shows as "Unable to write to" at the
    // first write of option.ini, as any other refused place does.
    makePrivateDirectories(folders.configDir);
    return true;
}

}  // namespace norvessa
