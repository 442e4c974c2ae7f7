#include "store/Backup.h"

#include <filesystem>
#include <system_error>

namespace norvessa {

bool copyDatabaseFile(const std::string& source, const std::string& target) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path to(target);
    const fs::path temp = to.parent_path() / (to.filename().string() + ".norvessa-tmp");
    fs::remove(temp, ec);
    if (!fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec)) return false;
    fs::permissions(temp, fs::status(source, ec).permissions(), fs::perm_options::replace, ec);
    fs::rename(temp, to, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace norvessa
