#include "core/Utf8.h"

#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace norvessa {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// True when the eight bytes at p are all ASCII.
inline bool ascii8(const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ULL) == 0;
}

// Widens the whole ASCII run at the start of [p, end) into o; returns its length.
// Clipboard texts are mostly ASCII, so this carries most of the work.
inline std::size_t widenAscii(const unsigned char* p, const unsigned char* end, char16_t* o) {
    const unsigned char* start = p;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (_mm_movemask_epi8(bytes) != 0) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(bytes, zero));
        p += 16;
        o += 16;
    }
#endif
    while (end - p >= 8 && ascii8(p)) {
        for (int i = 0; i < 8; ++i) o[i] = p[i];
        p += 8;
        o += 8;
    }
    while (p < end && *p < 0x80) *o++ = *p++;
    return static_cast<std::size_t>(p - start);
}

// The length of the run of UTF-16 units below 0x80 at the start of [p, end).
inline std::size_t asciiUnits(const char16_t* p, const char16_t* end) {
    const char16_t* start = p;
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, high), zero)) != 0xFFFF) break;
        p += 8;
    }
#else
    while (end - p >= 4) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if ((word & 0xFF80FF80FF80FF80ULL) != 0) break;
        p += 4;
    }
#endif
    while (p < end && *p < 0x80) ++p;
    return static_cast<std::size_t>(p - start);
}

// Narrows n units known to be ASCII.
inline void narrowAscii(const char16_t* p, std::size_t n, unsigned char* o) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + i), _mm_packus_epi16(units, units));
    }
#endif
    for (; i < n; ++i) o[i] = static_cast<unsigned char>(p[i]);
}

inline bool continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Decodes the well-formed UTF-8 sequence at p (p < end, *p >= 0x80). Returns its
// length, or 0 when the byte at p does not start one (overlong forms, surrogates,
// values above U+10FFFF and cut-off sequences are all rejected).
inline int decodeMultiByte(const unsigned char* p, const unsigned char* end, char32_t& cp) {
    const unsigned char lead = p[0];
    const std::ptrdiff_t left = end - p;
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (left < 2 || !continuation(p[1])) return 0;
        cp = (char32_t(lead & 0x1F) << 6) | (p[1] & 0x3F);
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !continuation(p[1]) || !continuation(p[2])) return 0;
        if (lead == 0xE0 && p[1] < 0xA0) return 0;  // overlong
        if (lead == 0xED && p[1] > 0x9F) return 0;  // surrogate
        cp = (char32_t(lead & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !continuation(p[1]) || !continuation(p[2]) || !continuation(p[3])) return 0;
        if (lead == 0xF0 && p[1] < 0x90) return 0;  // overlong
        if (lead == 0xF4 && p[1] > 0x8F) return 0;  // above U+10FFFF
        cp = (char32_t(lead & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
             (p[3] & 0x3F);
        return 4;
    }
    return 0;
}

inline bool highSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
inline bool lowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

}  // namespace

std::string firstChars(std::string_view utf8, std::size_t count) {
    return std::string(utf8.substr(0, firstCharsBytes(utf8, count)));
}

std::size_t firstCharsBytes(std::string_view utf8, std::size_t count) {
    // A character is at least one byte: a text no longer than `count` bytes is whole.
    if (utf8.size() <= count) return utf8.size();
    const auto* begin = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = begin + utf8.size();
    const auto* p = begin;
    while (count > 0 && p < end) {
        if (count >= 8 && end - p >= 8 && ascii8(p)) {
            p += 8;
            count -= 8;
            continue;
        }
        if (*p < 0x80) {
            ++p;
        } else {
            char32_t cp;
            const int length = decodeMultiByte(p, end, cp);
            p += length > 0 ? length : 1;
        }
        --count;
    }
    return static_cast<std::size_t>(p - begin);
}

std::size_t toUtf16(std::string_view utf8, char16_t* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    char16_t* o = out;
    while (p < end) {
        if (*p < 0x80) {
            const std::size_t run = widenAscii(p, end, o);
            p += run;
            o += run;
            continue;
        }
        char32_t cp;
        const int length = decodeMultiByte(p, end, cp);
        if (length == 0) {
            *o++ = kReplacement;
            ++p;
        } else if (cp < 0x10000) {
            *o++ = static_cast<char16_t>(cp);
            p += length;
        } else {
            cp -= 0x10000;
            *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            p += length;
        }
    }
    return static_cast<std::size_t>(o - out);
}

std::u16string toUtf16(std::string_view utf8) {
    std::u16string out(utf8.size(), u'\0');
    out.resize(toUtf16(utf8, out.data()));
    return out;
}

namespace {

// Converts [p, end) into o, which holds 3 bytes per unit (the most one unit can
// need: a pair of units makes 4 bytes); returns the end of the written bytes.
unsigned char* writeUtf8(const char16_t* p, const char16_t* end, unsigned char* o) {
    while (p < end) {
        const std::size_t run = asciiUnits(p, end);
        narrowAscii(p, run, o);
        p += run;
        o += run;
        if (p == end) break;
        const char16_t u = *p++;
        char32_t cp = u;
        if (highSurrogate(u) && p < end && lowSurrogate(*p)) {
            cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(*p++) - 0xDC00);
        } else if (highSurrogate(u) || lowSurrogate(u)) {
            cp = kReplacement;
        }
        if (cp < 0x800) {
            *o++ = static_cast<unsigned char>(0xC0 | (cp >> 6));
            *o++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *o++ = static_cast<unsigned char>(0xE0 | (cp >> 12));
            *o++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        } else {
            *o++ = static_cast<unsigned char>(0xF0 | (cp >> 18));
            *o++ = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        }
    }
    return o;
}

}  // namespace

std::string toUtf8(std::u16string_view utf16) {
    // One pass into an uninitialised scratch buffer, then one copy into the
    // result: cheaper than measuring first or zero-filling a worst-case string.
    constexpr std::size_t kStackUnits = 256;
    const std::size_t worst = utf16.size() * 3;
    if (utf16.size() <= kStackUnits) {
        unsigned char buffer[kStackUnits * 3];
        const unsigned char* last = writeUtf8(utf16.data(), utf16.data() + utf16.size(), buffer);
        return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(last - buffer));
    }
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[worst]);
    const unsigned char* last = writeUtf8(utf16.data(), utf16.data() + utf16.size(), buffer.get());
    return std::string(reinterpret_cast<const char*>(buffer.get()),
                       static_cast<std::size_t>(last - buffer.get()));
}

std::string repairUtf8(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = begin + bytes.size();
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const auto* p = begin; p < end;) {
        if (*p < 0x80) {
            out += static_cast<char>(*p++);
            continue;
        }
        char32_t cp;
        const int length = decodeMultiByte(p, end, cp);
        if (length == 0) {
            out += kReplacementUtf8;
            ++p;
        } else {
            out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(length));
            p += length;
        }
    }
    return out;
}

std::string_view utf8Prefix(std::string_view utf8, std::size_t maxBytes) {
    if (utf8.size() <= maxBytes) return utf8;
    // The lead byte of the character the first dropped byte belongs to: at most
    // three bytes back.
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    std::size_t lead = maxBytes;
    while (lead > 0 && maxBytes - lead < 3 && continuation(at(lead))) --lead;
    const unsigned char c = at(lead);
    const std::size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                               : c >= 0xE0 && c <= 0xEF ? 3
                               : c >= 0xF0 && c <= 0xF4 ? 4
                                                        : 1;
    // A character that reaches past the cut is dropped whole.
    return utf8.substr(0, lead < maxBytes && length > maxBytes - lead ? lead : maxBytes);
}

bool isValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Runs of ASCII, the usual case, eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, p + i, sizeof word);
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= n) break;
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

}  // namespace norvessa
