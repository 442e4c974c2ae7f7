#pragma once

#include <string>

namespace norvessa {

class AutostartEntry;

// Keeps the logon entry in step with RunAtWindowsStart: written with the
// executable's full path (started in workingDir when that is not empty) when on,
// removed when off; a place that cannot be reached is passed over silently.
void applyRunValue(AutostartEntry& entry, bool runAtStart, const std::string& executablePath,
                   const std::string& workingDir = {});

}  // namespace norvessa
