#pragma once

#include <cstdint>

struct sqlite3;

namespace norvessa {

// The number a pragma that reports one gives on a raw connection (the store's
// own threads and set-up, which run before or beside the connection's
// statements); -1 when it gives none.
std::int64_t pragmaValue(sqlite3* db, const char* sql);

}  // namespace norvessa
