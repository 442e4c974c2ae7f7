#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace norvessa {

// The first `count` characters of a UTF-8 text, never splitting a sequence. Bytes
// that are not valid UTF-8 count as one character each.
std::string firstChars(std::string_view utf8, std::size_t count);

// UTF-8 <-> UTF-16 as the database boundary needs; invalid input is replaced by
// U+FFFD, never dropped silently.
std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

}  // namespace norvessa
