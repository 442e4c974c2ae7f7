#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/ClipKind.h"

namespace norvessa {

class ClipDatabase;
class ClipStatement;

// Every clip in table order, with the columns a search looks at read only when
// asked for, and without a copy where the file keeps them as UTF-8. What a
// reader hands out is valid until the next call of next().
class SearchScan {
  public:
    explicit SearchScan(ClipDatabase& db);
    ~SearchScan();
    SearchScan(const SearchScan&) = delete;
    SearchScan& operator=(const SearchScan&) = delete;

    // The next clip; false after the last one.
    bool next();

    std::int64_t id();
    ClipKind kind();
    // As SQLite holds them in UTF-16 (converted when the file is UTF-8).
    std::u16string_view title16();
    std::u16string_view creator16();
    std::u16string_view content16();
    // The stored bytes as SQLite hands out UTF-8, unchecked (in a UTF-16 file a
    // conversion of SQLite's). A reading of the same column as UTF-16 ends them.
    std::string_view titleUtf8();
    std::string_view contentUtf8();
    // The time stamp as UTF-8 (see stampText).
    std::string_view timeStamp(bool utf8File, std::string& scratch);

  private:
    std::unique_ptr<ClipStatement> statement_;
};

}  // namespace norvessa
