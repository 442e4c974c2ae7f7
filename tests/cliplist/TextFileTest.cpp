/*
 * Checks that text is converted to CR LF line breaks and that saving writes just the converted
 * bytes, replaces an existing file, and throws when the file cannot be created.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "cliplist/Commands.h"
#include "core/Error.h"

namespace norvessa {
namespace {

TEST(TextFile, EveryLineBreakBecomesCrLfAndNothingIsAdded) {
    // A CR directly before an LF counts with it as one break; any other CR or LF is a break by
    // itself. "\r\r\n" is therefore two breaks, not three.
    const std::pair<std::string, std::string> cases[] = {
        {"a\nb", "a\r\nb"},
        {"a\r\nb", "a\r\nb"},
        {"a\rb", "a\r\nb"},
        {"end\n", "end\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"\r\r\n", "\r\n\r\n"},
        {"", ""},
        {"gr\xc3\xbc\xc3\x9f"
         "e",
         "gr\xc3\xbc\xc3\x9f"
         "e"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(crlfText(in), out) << in;
}

TEST(TextFile, TheFileHoldsExactlyTheseBytes) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/Clips.txt";
    saveTextFile(path, "a\nb");
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("a\r\nb"));
    // Shorter than the four bytes already there, so leftovers of the old content would show.
    saveTextFile(path, "x");  // replaced without a question
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("x"));
}

TEST(TextFile, AnUnwritablePlaceIsReportedAndNothingIsLeft) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/missing/folder/Clips.txt";
    EXPECT_THROW(saveTextFile(path, "a"), AppError);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
}

}  // namespace
}  // namespace norvessa
