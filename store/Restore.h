#pragma once

#include <string>

namespace norvessa {

class ClipDatabase;

// Refuses a database file that is not shaped like the program's own before the
// program works on it: a schema with triggers or views (they run hidden
// statements with every capture and deletion, and survive Delete All), or a
// table ClipsData without the nine clip columns in their order (the list is
// read by position). Raises AppError naming the file and the reason; a file
// without the table raises SQLite's own "no such table" error.
void checkClipDatabaseShape(ClipDatabase& db);

}  // namespace norvessa
