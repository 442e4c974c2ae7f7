#pragma once

#include <string>

namespace norvessa {

// Writes a compact snapshot of every clip committed to the database file to
// `target`, replacing it, while the program keeps the file open and goes on
// storing. The copy is written beside the target and renamed over it, so an
// existing backup is never left half overwritten, and it keeps the source's
// owner-only mode. False when it fails; the caller does not report that.
bool copyDatabaseFile(const std::string& source, const std::string& target);

}  // namespace norvessa
