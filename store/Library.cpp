/*
 * Wraps SQLite's global start and shutdown, and tests whether a database opens by opening and
 * closing it, with any std::exception turned into false.
 */
#include "store/Library.h"

#include <sqlite3.h>

#include <exception>

#include "store/ClipDatabase.h"

namespace norvessa {

void initializeDatabaseLibrary() {
    sqlite3_initialize();
}

void shutdownDatabaseLibrary() {
    sqlite3_shutdown();
}

bool probeDatabase(const std::string& path) {
    try {
        ClipDatabase probe;
        probe.setFileName(path);
        probe.openWithoutTuning();
        probe.close();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace norvessa
