#include "platform/linux/FlockInstanceLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace norvessa {

namespace {

// A directory we may keep the lock in: a real directory (not a symlink to one),
// owned by us, and writable by nobody else. whyNot says what it is instead.
bool isPrivateDirectory(const std::string& path, std::string& whyNot) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        whyNot = path + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        whyNot = path + " is a symbolic link";
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        whyNot = path + " is not a folder";
        return false;
    }
    if (st.st_uid != ::getuid()) {
        whyNot = path + " belongs to another user";
        return false;
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        whyNot = path + " may be written by other users (mode " + mode + ")";
        return false;
    }
    return true;
}

// Lock file names come from the program's fixed lock name; keep them a single
// path component whatever that name holds.
std::string fileNameFor(const std::string& name) {
    std::string out;
    for (char c : name) out += (c == '/' || c == '\0') ? '_' : c;
    if (out.empty() || out == "." || out == "..") out = "_" + out;
    return out + ".lock";
}

// Opens (making it owner-only when missing, never through a symbolic link) and
// locks the lock file at `path`; the descriptor goes to `fd`. A folder where
// nothing may be made still lends an existing lock file: flock needs no write
// access.
LockResult lockFile(const std::string& path, int& fd, std::string& whyNot) {
    constexpr int kFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int opened = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0600);
    int error = errno;
    if (opened < 0 && (error == EROFS || error == EACCES)) {
        opened = ::open(path.c_str(), O_RDONLY | kFlags);
        // No file to borrow: why it could not be made is the reason.
        if (opened < 0 && errno != ENOENT) error = errno;
    }
    if (opened < 0) {
        whyNot = path + (error == ELOOP ? std::string(" is a symbolic link")
                                        : ": " + std::string(std::strerror(error)));
        return LockResult::Failed;
    }

    struct stat st {};
    if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        whyNot = path + (S_ISREG(st.st_mode) ? " belongs to another user" : " is not a regular file");
        ::close(opened);
        return LockResult::Failed;
    }

    int rc;
    do {
        rc = ::flock(opened, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(opened);
        if (err == EWOULDBLOCK) return LockResult::AlreadyHeld;
        whyNot = path + ": " + std::strerror(err);
        return LockResult::Failed;
    }
    fd = opened;
    return LockResult::Acquired;
}

void unlock(int& fd) {
    if (fd < 0) return;
    // The file stays: removing it would let a second copy lock a fresh inode while a
    // third still waits on the old one.
    ::flock(fd, LOCK_UN);
    ::close(fd);
    fd = -1;
}

}  // namespace

FlockInstanceLock::FlockInstanceLock(std::string runtimeDir) : runtimeDir_(std::move(runtimeDir)) {}

FlockInstanceLock::~FlockInstanceLock() {
    release();
}

std::string FlockInstanceLock::lockDirectory() {
    std::string whyNone;
    return lockDirectory(whyNone);
}

std::string FlockInstanceLock::lockDirectory(std::string& whyNone) {
    if (!runtimeDir_.empty()) return isPrivateDirectory(runtimeDir_, whyNone) ? runtimeDir_ : std::string();

    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && xdg[0] == '/') {
        if (isPrivateDirectory(xdg, whyNone)) return xdg;
    }
    const std::string fallback = "/tmp/norvessa-" + std::to_string(::getuid());
    if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
        whyNone = fallback + ": " + std::strerror(errno);
        return std::string();
    }
    // Someone else may have made it first (a planted directory or symlink): only a
    // directory that is really ours and private will do.
    return isPrivateDirectory(fallback, whyNone) ? fallback : std::string();
}

LockResult FlockInstanceLock::acquire(const std::string& name) {
    if (fd_ >= 0) return LockResult::Acquired;
    std::string whyNot;
    const std::string dir = lockDirectory(whyNot);
    if (dir.empty()) return LockResult::Failed;
    return lockFile(dir + "/" + fileNameFor(name), fd_, whyNot);
}

LockResult FlockInstanceLock::acquireDatabase(const std::string& databasePath, std::string& whyNot) {
    if (databaseFd_ >= 0) return LockResult::Acquired;
    char real[PATH_MAX];
    if (::realpath(databasePath.c_str(), real) == nullptr) {
        whyNot = databasePath + ": " + std::strerror(errno);
        return LockResult::Failed;
    }
    return lockFile(std::string(real) + ".lock", databaseFd_, whyNot);
}

void FlockInstanceLock::release() {
    unlock(fd_);
    unlock(databaseFd_);
}

}  // namespace norvessa
