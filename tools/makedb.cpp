// Creates the clip database delivered beside the executable. The program itself
// never creates it; this runs once at build time.
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include "tools/Schema.h"

// Larger pages: big clips and long scans touch far fewer pages. Pages that
// deletions free are given back to the file system when the program asks
// (incremental vacuum), so the file shrinks with the history; both are set
// before the first table, and readers of any SQLite version read such a file.
static const char* kPageSize = "PRAGMA page_size = 16384; PRAGMA auto_vacuum = INCREMENTAL;";
static const char* kSchema = norvessa::kClipsDataSchema;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PATH\n", argv[0]);
        return 2;
    }
    const char* path = argv[1];
    std::error_code ec;
    std::filesystem::remove(path, ec);
    // A clipboard history holds whatever the user copied: owner-only from the start.
    mode_t old = umask(077);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    umask(old);
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "cannot create %s: %s\n", path, db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return 1;
    }
    char* err = nullptr;
    rc = sqlite3_exec(db, kPageSize, nullptr, nullptr, &err);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, kSchema, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "cannot create the table: %s\n", err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
        return 1;
    }
    sqlite3_close(db);
    chmod(path, 0600);
    return 0;
}
