#pragma once

#include <string>

namespace norvessa {

// Copies the database file to `target`, replacing it. The copy is written beside
// the target and renamed over it, so an existing backup is never left half
// overwritten, and it keeps the source's owner-only mode. False when it fails;
// the caller does not report that.
bool copyDatabaseFile(const std::string& source, const std::string& target);

}  // namespace norvessa
