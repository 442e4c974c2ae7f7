#pragma once

namespace norvessa {

// The table the build delivers, and every test fixture makes: a rowid table, so
// a plain scan returns insertion order; TEXT and BLOB declarations keep "007" a
// text and blobs blobs.
inline constexpr const char* kClipsDataSchema =
    "CREATE TABLE ClipsData ("
    "ID INTEGER NOT NULL UNIQUE, "
    "Title TEXT, "
    "Creator TEXT, "
    "TimeStamp TEXT, "
    "Modified TEXT, "
    "DataFormat INTEGER, "
    "Size INTEGER, "
    "HotKey TEXT, "
    "Content BLOB);";

}  // namespace norvessa
