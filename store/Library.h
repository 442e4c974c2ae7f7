#pragma once

#include <string>

namespace norvessa {

// The database library's lifetime around the program body.
void initializeDatabaseLibrary();
void shutdownDatabaseLibrary();

// The start-up probe: opens the file read-write without creating it and closes it
// at once. False when it cannot be opened; nothing of the error is kept.
bool probeDatabase(const std::string& path);

}  // namespace norvessa
