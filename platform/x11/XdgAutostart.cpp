#include "platform/x11/XdgAutostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "core/DesktopEntry.h"
#include "core/ReplaceFile.h"

namespace norvessa {

namespace {

// Makes every missing directory of `dir`; true when it exists as a directory.
bool makeDirectories(const std::string& dir) {
    for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/') continue;
        std::string prefix = dir.substr(0, pos);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string XdgAutostart::path() const {
    return entryPath_.empty() ? autostartEntryPath() : entryPath_;
}

bool XdgAutostart::write(const std::string& executablePath) {
    const std::string target = path();
    const std::size_t slash = target.rfind('/');
    if (target.empty() || slash == std::string::npos) return false;
    const std::string dir = slash == 0 ? "/" : target.substr(0, slash);
    if (!makeDirectories(dir)) return false;

    // A session manager reading the entry at logon sees the old or the new one,
    // never a part.
    return replaceFile(target, autostartEntryText(executablePath), 0644);
}

bool XdgAutostart::remove() {
    const std::string target = path();
    if (target.empty()) return false;
    return ::unlink(target.c_str()) == 0 || errno == ENOENT;
}

}  // namespace norvessa
