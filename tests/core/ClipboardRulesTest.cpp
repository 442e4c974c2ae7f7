// The rules both clipboard backends apply, and the part-by-part form of the
// plain-text rule, which must come out exactly as the rule applied to the whole.
#include <gtest/gtest.h>

#include <string>

#include "core/ClipboardRules.h"

namespace norvessa {
namespace {

using namespace std::string_literals;

TEST(PlainText, EndsAtTheFirstZeroByteAndIsValidUtf8) {
    const struct {
        const char* name;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"valid text stays", "Gr\xC3\xBC\xC3\x9F"s + "e \xF0\x9F\x98\x80",
         "Gr\xC3\xBC\xC3\x9F"s + "e \xF0\x9F\x98\x80"},
        {"zero byte ends it", "before\0after"s, "before"},
        {"only a zero byte", "\0"s, ""},
        {"invalid after the zero is gone", "ok\0\xFF"s, "ok"},
        {"invalid byte replaced", "a\xFF"s + "b", "a\xEF\xBF\xBD"s + "b"},
        {"cut-off sequence, one replacement a byte", "x\xE2\x82", "x\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(plainTextOf(c.bytes), c.expected) << c.name;
}

TEST(OwnerPath, KeptTo255BytesOfWholeCharacters) {
    const std::string fits(255, 'a');
    EXPECT_EQ(ownerPathOf(fits), fits);
    EXPECT_EQ(ownerPathOf(fits + "b"), fits);
    // A two-byte character whose second byte would be the 256th.
    const std::string before(254, 'a');
    EXPECT_EQ(ownerPathOf(before + "\xC3\xBC/x"), before);
    // One that ends exactly at the 255th byte stays.
    EXPECT_EQ(ownerPathOf(std::string(253, 'a') + "\xC3\xBC/x"), std::string(253, 'a') + "\xC3\xBC");
    EXPECT_EQ(ownerPathOf(""), "");
}

TEST(TextScan, AnyCutIntoPartsGivesTheWholeTextsResult) {
    const std::string cases[] = {
        "plain ASCII",
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE2\x82\xAC \xF0\x9F\x98\x80 \xE4\xBD\xA0\xE5\xA5\xBD",  // 2-, 3- and 4-byte sequences
        std::string("before\0after \xFF", 14),                       // invalid only after the zero
        std::string("\xFF before\0after", 15),                       // invalid before the zero
        "ends inside a sequence \xF0\x9F\x98",
        "lone continuation \x80 and overlong \xC0\xAF and surrogate \xED\xA0\x80",
        "\xEF\xBF\xBE\xEF\xBF\xBF noncharacters stay",
        std::string("\0", 1),
        "",
    };
    for (const std::string& text : cases) {
        for (std::size_t partSize : {1u, 2u, 3u, 5u, 1000u}) {
            SCOPED_TRACE(testing::Message() << '"' << text << "\" in parts of " << partSize);
            TextScan scan;
            std::string received;
            bool validAll = true;
            for (std::size_t at = 0; at < text.size(); at += partSize) {
                received += text.substr(at, partSize);
                scan.advance(received);
                validAll = validAll && scan.valid();
            }
            // A valid text is never taken for broken because a part ended
            // inside a sequence.
            if (plainTextOf(text) == text.substr(0, text.find('\0'))) {
                EXPECT_TRUE(validAll);
            }
            scan.finish(received);
            EXPECT_EQ(received, plainTextOf(text));
        }
    }
}

}  // namespace
}  // namespace norvessa
