#include "settings/RunValue.h"

#include "platform/System.h"

namespace norvessa {

void applyRunValue(AutostartEntry& entry, bool runAtStart, const std::string& executablePath) {
    if (runAtStart)
        entry.write(executablePath);
    else
        entry.remove();
}

}  // namespace norvessa
