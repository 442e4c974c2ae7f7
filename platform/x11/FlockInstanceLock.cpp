#include "platform/x11/FlockInstanceLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace norvessa {

namespace {

// A directory we may keep the lock in: a real directory (not a symlink to one),
// owned by us, and writable by nobody else.
bool isPrivateDirectory(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != ::getuid()) return false;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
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

}  // namespace

FlockInstanceLock::FlockInstanceLock(std::string runtimeDir) : runtimeDir_(std::move(runtimeDir)) {}

FlockInstanceLock::~FlockInstanceLock() {
    release();
}

std::string FlockInstanceLock::lockDirectory() {
    if (!runtimeDir_.empty()) return isPrivateDirectory(runtimeDir_) ? runtimeDir_ : std::string();

    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && xdg[0] == '/') {
        if (isPrivateDirectory(xdg)) return xdg;
    }
    const std::string fallback = "/tmp/norvessa-" + std::to_string(::getuid());
    if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
    // Someone else may have made it first (a planted directory or symlink): only a
    // directory that is really ours and private will do.
    return isPrivateDirectory(fallback) ? fallback : std::string();
}

LockResult FlockInstanceLock::acquire(const std::string& name) {
    if (fd_ >= 0) return LockResult::Acquired;
    const std::string dir = lockDirectory();
    if (dir.empty()) return LockResult::Failed;

    const std::string path = dir + "/" + fileNameFor(name);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) return LockResult::Failed;

    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        ::close(fd);
        return LockResult::Failed;
    }

    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        return err == EWOULDBLOCK ? LockResult::AlreadyHeld : LockResult::Failed;
    }
    fd_ = fd;
    return LockResult::Acquired;
}

void FlockInstanceLock::release() {
    if (fd_ < 0) return;
    // The file stays: removing it would let a second copy lock a fresh inode while a
    // third still waits on the old one.
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace norvessa
