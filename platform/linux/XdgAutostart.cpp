#include "platform/linux/XdgAutostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "core/DesktopEntry.h"
#include "core/ProgramFolders.h"
#include "core/ReplaceFile.h"

namespace norvessa {

std::string XdgAutostart::path() const {
    return entryPath_.empty() ? autostartEntryPath() : entryPath_;
}

// An entry that an earlier version wrote under the old name is the same entry:
// left beside the new one it would start a second copy at logon.
bool XdgAutostart::removeOldEntry() const {
    if (!entryPath_.empty()) return true;
    const std::string old = oldAutostartEntryPath();
    return old.empty() || ::unlink(old.c_str()) == 0 || errno == ENOENT;
}

bool XdgAutostart::write(const std::string& executablePath, const std::string& workingDir) {
    const std::string target = path();
    const std::size_t slash = target.rfind('/');
    if (target.empty() || slash == std::string::npos) return false;
    const std::string dir = slash == 0 ? "/" : target.substr(0, slash);
    if (!makePrivateDirectories(dir)) return false;

    // A session manager reading the entry at logon sees the old or the new one,
    // never a part.
    return replaceFile(target, autostartEntryText(executablePath, workingDir), 0644) && removeOldEntry();
}

bool XdgAutostart::remove() {
    const std::string target = path();
    if (target.empty()) return false;
    const bool removed = ::unlink(target.c_str()) == 0 || errno == ENOENT;
    return removeOldEntry() && removed;
}

}  // namespace norvessa
