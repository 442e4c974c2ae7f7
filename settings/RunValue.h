#pragma once

#include <string>

namespace norvessa {

class AutostartEntry;

// Keeps the logon entry in step with RunAtWindowsStart: written with the
// executable's full path when on, removed when off; a place that cannot be
// reached is passed over silently.
void applyRunValue(AutostartEntry& entry, bool runAtStart, const std::string& executablePath);

}  // namespace norvessa
