#include "core/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace norvessa {

namespace {

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool replaceFile(const std::string& target, std::string_view data, unsigned mode, const FileOwner* keepOwner,
                 std::string* whyNot) {
    const std::string dir = directoryOf(target);
    const std::string name = target.substr(target.rfind('/') + 1);
    const auto refused = [whyNot](const std::string& what) {
        if (whyNot != nullptr) *whyNot = what + ": " + std::strerror(errno);
        return false;
    };
    std::string temp = dir + "/." + name + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return refused(dir);
    bool ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
    if (ok && keepOwner != nullptr && (keepOwner->uid != ::geteuid() || keepOwner->gid != ::getegid())) {
        // Keeps the owner where the system allows it; a failure only changes the owner.
        [[maybe_unused]] int ignored = ::fchown(fd, keepOwner->uid, keepOwner->gid);
    }
    ok = ok && writeAll(fd, data) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        refused(dir);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        refused(target);
        ::unlink(temp.c_str());
        return false;
    }
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace norvessa
