/*
 * Cuts the executable's path after its last slash; a path without one gives an empty string.
 */
#include "platform/System.h"

namespace norvessa {

std::string AppPaths::appDir() {
    const std::string path = executablePath();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash + 1);
}

}  // namespace norvessa
