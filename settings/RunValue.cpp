/*
 * Each call writes or removes the entry outright, without asking first what it holds now.
 */
#include "settings/RunValue.h"

#include "platform/System.h"

namespace norvessa {

void applyRunValue(AutostartEntry& entry, bool runAtStart, const std::string& executablePath,
                   const std::string& workingDir) {
    if (runAtStart)
        entry.write(executablePath, workingDir);
    else
        entry.remove();
}

}  // namespace norvessa
