#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "core/Utf8.h"

namespace norvessa {
namespace {

using namespace std::string_literals;

struct FirstCharsCase {
    std::string text;
    std::size_t count;
    std::string expected;
};

TEST(FirstChars, KeepsWholeCharactersAndCountsInvalidBytesAsOne) {
    const std::string e40 = [] {
        std::string s;
        for (int i = 0; i < 40; ++i) s += "é";
        return s;
    }();
    const FirstCharsCase cases[] = {
        {"", 5, ""},
        {"abc", 0, ""},
        {"abc", 5, "abc"},
        {"abcdefghijklmnopqrstuvwxyz", 10, "abcdefghij"},  // long ASCII runs
        {"abcdefghijklmnop", 9, "abcdefghi"},
        {"Grüße", 3, "Grü"},
        {"ab😀cd", 3, "ab😀"},
        {"😀😀😀", 2, "😀😀"},
        {"abcdefgé", 8, "abcdefgé"},                  // a sequence right after an ASCII run
        {e40 + "é", 40, e40},                         // 40 characters are 80 bytes here
        {"\xff\xfe"s + "abc", 3, "\xff\xfe"s + "a"},  // invalid bytes: one each
        {"ab\xe2\x82", 3, "ab\xe2"},                  // a cut-off sequence is not one character
        {"\xc0\xaf"s + "x", 2, "\xc0\xaf"},           // overlong form: two invalid bytes
        {"\xed\xa0\x80z", 3, "\xed\xa0\x80"},         // encoded surrogate: three invalid bytes
        {"a\0b\0c"s, 3, "a\0b"s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstChars(c.text, c.count), c.expected) << c.text << " / " << c.count;
}

TEST(Utf16, ConvertsValidTextBothWays) {
    const std::string samples[] = {
        "",
        "plain ASCII longer than sixteen bytes",
        "Grüße 😀",
        "日本語のテキスト",
        "\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",  // range edges
        "a\0b\0c"s,
    };
    for (const auto& s : samples) {
        const std::u16string expected = QString::fromUtf8(s.data(), qsizetype(s.size())).toStdU16String();
        EXPECT_EQ(toUtf16(s), expected) << s;
        EXPECT_EQ(toUtf8(expected), s) << s;
    }
}

TEST(Utf16, EveryScalarValueRoundTrips) {
    std::u16string all;
    for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        all += QString::fromUcs4(&cp, 1).toStdU16String();
    }
    const std::string utf8 = toUtf8(all);
    EXPECT_EQ(utf8, QString::fromStdU16String(all).toStdString());
    EXPECT_EQ(toUtf16(utf8), all);
}

// Each byte that begins no well-formed sequence becomes one U+FFFD, in the
// database's conversion and in the repair of a text alike.
TEST(Utf16, InvalidUtf8BecomesOneReplacementPerByte) {
    const struct {
        std::string utf8;
        std::u16string expected;
    } cases[] = {
        {"a\xff"s + "b", u"a\uFFFDb"},
        {"\xc0\xaf", u"\uFFFD\uFFFD"},                      // overlong
        {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},            // surrogate
        {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"x\xe2\x82", u"x\uFFFD\uFFFD"},                    // cut off at the end
        {"\xe2\x82"s + "abcdefghij", u"\uFFFD\uFFFDabcdefghij"},
        {"\x80\xbf", u"\uFFFD\uFFFD"},  // stray continuation bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toUtf16(c.utf8), c.expected) << c.utf8;
        EXPECT_EQ(repairUtf8(c.utf8), toUtf8(c.expected)) << c.utf8;
        EXPECT_TRUE(isValidUtf8(repairUtf8(c.utf8))) << c.utf8;
    }
    const std::string valid = "Gr\xC3\xBC\xC3\x9F"s + "e \xF0\x9F\x98\x80 \xEF\xBF\xBF";
    EXPECT_EQ(repairUtf8(valid), valid);
}

TEST(Utf8Prefix, CutsAtMostThatManyBytesAndNeverInsideACharacter) {
    const struct {
        std::string text;
        std::size_t maxBytes;
        std::string expected;
    } cases[] = {
        {"abc", 5, "abc"},
        {"abcdef", 3, "abc"},
        {"ab\xC3\xBC", 4, "ab\xC3\xBC"},  // the character fits exactly
        {"ab\xC3\xBC", 3, "ab"},          // cut after the lead byte
        {"a\xE2\x82\xAC", 2, "a"},        // inside a 3-byte sequence, each place
        {"a\xE2\x82\xAC", 3, "a"},
        {"a\xF0\x9F\x98\x80"
         "b",
         4, "a"},  // inside a 4-byte sequence
        {"\xF0\x9F\x98\x80", 3, ""},
        {"ab\x80\x80\x80\x80\x80", 4, "ab\x80\x80"},  // stray continuation bytes: no character to keep whole
        {"", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(utf8Prefix(c.text, c.maxBytes)), c.expected) << c.text << " / " << c.maxBytes;
}

TEST(Utf16, LoneSurrogatesBecomeReplacement) {
    const struct {
        std::u16string utf16;
        std::string expected;
    } cases[] = {
        {u"\xD800"s + u"a", "\xEF\xBF\xBD"s + "a"},
        {u"a\xDC00", "a\xEF\xBF\xBD"},
        {u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // the wrong order is no pair
        {u"\xD83D\xDE00", "😀"},
    };
    for (const auto& c : cases) EXPECT_EQ(toUtf8(c.utf16), c.expected);
}

}  // namespace
}  // namespace norvessa

namespace norvessa {
namespace {

TEST(ValidUtf8, AcceptsWellFormedTextAndRefusesEveryBrokenForm) {
    const std::string longAscii(100, 'a');
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {longAscii, true},
        {longAscii + "\xc3\xa4" + longAscii, true},
        {std::string("nul\0inside", 10), true},
        {"\xef\xbf\xbe \xef\xbf\xbf", true},    // non-characters are still characters
        {"\xf4\x8f\xbf\xbf", true},             // U+10FFFF
        {longAscii + "\x80", false},            // a lone continuation byte after an ASCII run
        {"\xc0\xaf", false},                    // overlong
        {"\xe0\x80\xaf", false},                // overlong
        {"\xed\xa0\x80", false},                // a surrogate
        {"\xf4\x90\x80\x80", false},            // past U+10FFFF
        {"\xe2\x82", false},                    // cut short
        {std::string(7, 'a') + "\xff", false},  // the byte right after a short run
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(isValidUtf8(text), valid) << testing::PrintToString(text);
}

}  // namespace
}  // namespace norvessa
