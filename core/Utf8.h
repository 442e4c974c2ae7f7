#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace norvessa {

// The first `count` characters of a UTF-8 text, never splitting a sequence. Bytes
// that are not valid UTF-8 count as one character each.
std::string firstChars(std::string_view utf8, std::size_t count);
// How many bytes of `utf8` those first `count` characters take.
std::size_t firstCharsBytes(std::string_view utf8, std::size_t count);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The bytes made valid UTF-8: each byte that does not begin a well-formed
// sequence becomes one U+FFFD (the unit firstChars and toUtf16 count); valid
// text comes back byte for byte.
std::string repairUtf8(std::string_view bytes);

// The longest start of a text that holds at most `maxBytes` bytes and does not
// end inside a character: a cut in the middle of a sequence drops that
// sequence's bytes.
std::string_view utf8Prefix(std::string_view utf8, std::size_t maxBytes);

// UTF-8 <-> UTF-16 as the database boundary needs; invalid input is replaced by
// U+FFFD, never dropped silently. Each invalid UTF-8 byte becomes one U+FFFD (the
// same unit firstChars counts), a lone surrogate becomes one U+FFFD.
std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

// toUtf16 into a caller's buffer, which must hold utf8.size() units (UTF-16 never
// needs more units than UTF-8 has bytes). Returns the number of units written.
std::size_t toUtf16(std::string_view utf8, char16_t* out);

}  // namespace norvessa
