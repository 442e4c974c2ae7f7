// A text checked part by part must come out exactly as if it had been checked
// whole, wherever the parts are cut.
#include <gtest/gtest.h>

#include <QString>

#include <string>

#include "core/TextScan.h"

namespace norvessa {
namespace {

// The plain-text rule in one go: up to the first zero byte, invalid sequences
// replaced.
std::string reference(std::string text) {
    if (const std::size_t zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8().toStdString();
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
            std::string upToZero = text.substr(0, text.find('\0'));
            if (reference(text) == upToZero) {
                EXPECT_TRUE(validAll);
            }
            scan.finish(received);
            EXPECT_EQ(received, reference(text));
        }
    }
}

}  // namespace
}  // namespace norvessa
