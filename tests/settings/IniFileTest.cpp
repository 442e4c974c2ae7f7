/*
 * Checks the reading and writing of ini text at two levels. IniSnapshot and iniTextWithValue work
 * on strings, so tables of cases can pin down number conversion, lookup rules and the exact bytes
 * of an edit. IniFile then runs on real files in a TempDir owned by one test, where links, modes,
 * size limits and odd file types decide the outcome. A failed read shows as the fallback the
 * caller passed, a refused write as an AppError. The umask, the size limit and the signal handler
 * belong to the whole process, so tests that change them put the old ones back before checking
 * results.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/Error.h"
#include "settings/IniFile.h"
#include "tests/settings/TempDir.h"
#include "tests/support/Unprivileged.h"

namespace norvessa {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;
using namespace std::string_literals;

// No case holds this number in its text, so getting it back means that the text was refused or the
// key was not found.
constexpr std::int32_t kFallback = -999;

struct IntegerCase {
    std::string value;
    std::int32_t expected;
};

// Hexadecimal text may fill all 32 bits, so 0xFFFFFFFF comes back as -1, while 0x100000000 needs a
// 33rd bit and is refused, not cut. Decimal text must fit the signed range: 2147483647 is taken,
// 2147483648 gives the fallback.
TEST(IniInteger, ConvertsDecimalAndHexAndRefusesTheRest) {
    const IntegerCase cases[] = {
        {"0x20", 32},
        {"0X1f", 31},
        {"0xFFFFFFFF", -1},
        {"0x100000000", kFallback},
        {"0x", kFallback},  // two characters are not a hexadecimal form
        {"0xg1", kFallback},
        {"300", 300},
        {"-17", -17},
        {"+5", 5},
        {"007", 7},
        {"2147483647", INT32_MAX},
        {"2147483648", kFallback},
        {"-2147483648", INT32_MIN},
        {"-2147483649", kFallback},
        {"12abc", kFallback},
        {"1 2", kFallback},
        {"yes", kFallback},
        {"-", kFallback},
        {"", kFallback},
        {"  42\t", 42},  // blanks around a value are not part of it
        {"\"7\"", 7},    // nor is one pair of quotes
        {"'8'", 8},
        {"\"9'", kFallback},
        // Only the first 2047 characters are looked at: the trailing "x" is cut off.
        {std::string(2046, '0') + "7x", 7},
    };
    for (const IntegerCase& c : cases) {
        IniSnapshot file("[Position]\nPositionX=" + c.value + "\n");
        EXPECT_EQ(file.readInteger("Position", "PositionX", kFallback), c.expected) << "value: " << c.value;
    }
}

// A boolean goes through a number: 0 is false, 9 and -1 are true. The word yes is asked for with
// both defaults, because with true alone a reader that understood the word would pass as well.
TEST(IniRead, BooleansTakeTheirDefaultWhenTheTextDoesNotConvert) {
    IniSnapshot file("[S]\nyes=yes\nzero=0\nnine=9\nminus=-1\n");
    EXPECT_FALSE(file.readBool("S", "yes", false));
    EXPECT_TRUE(file.readBool("S", "yes", true));
    EXPECT_FALSE(file.readBool("S", "zero", true));
    EXPECT_TRUE(file.readBool("S", "nine", false));
    EXPECT_TRUE(file.readBool("S", "minus", false));
    EXPECT_TRUE(file.readBool("S", "missing", true));
}

struct LookupCase {
    const char* what;
    std::string text;
    std::int32_t expected;
};

TEST(IniRead, FindsSectionsAndKeysByTheProfileRules) {
    // The s suffix on the NUL case builds a std::string of the literal's full length; from a plain
    // char pointer the text would end at the first NUL. The value of 1 MB gives the fallback
    // because even its first 2047 digits are far beyond 32 bits.
    const LookupCase cases[] = {
        {"case of names", "[position]\npositionx=5\n", 5},
        {"blanks around names", "  [ POSITION ]  \n  PositionX  =  6  \n", 6},
        {"CRLF line ends", "[Position]\r\nPositionX=9\r\n", 9},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF[Position]\nPositionX=8\n", 8},
        {"no final line end", "[Position]\nPositionX=10", 10},
        {"first of duplicate keys", "[Position]\nPositionX=1\nPositionX=2\n", 1},
        {"first of duplicate sections", "[Position]\nPositionX=1\n[Position]\nPositionX=2\n", 1},
        {"later duplicate section is not looked at", "[Position]\n[Other]\n[Position]\nPositionX=4\n",
         kFallback},
        {"key of another section", "[Other]\nPositionX=3\n[Position]\n", kFallback},
        {"key before any section", "PositionX=3\n[Position]\n", kFallback},
        {"comment line", "[Position]\n;PositionX=3\n", kFallback},
        {"broken section header", "[Position\nPositionX=1\n", kFallback},
        {"text after the header", "[Position] trailing\nPositionX=12\n", 12},
        {"NUL bytes elsewhere", "[Position]\nPositionX=11\n\0\0\xff[x"s, 11},
        {"1 MB line before the key", "[Position]\n" + std::string(1 << 20, 'q') + "\nPositionX=5\n", 5},
        {"1 MB value", "[Position]\nPositionX=" + std::string(1 << 20, '1') + "\n", kFallback},
    };
    for (const LookupCase& c : cases) {
        IniSnapshot file(c.text);
        EXPECT_EQ(file.readInteger("Position", "PositionX", kFallback), c.expected) << c.what;
    }
}

// The two-byte character takes bytes 2047 and 2048 of the value, and the limit is 2047. Keeping
// its first half would leave broken UTF-8, so the result ends one byte short of the limit.
TEST(IniRead, StringValuesAreCutAtACharacterBoundary) {
    // 2046 ASCII bytes, then a two-byte character that would straddle the limit.
    std::string value = std::string(2046, 'a') + "\xC3\xA9" + "tail";
    IniSnapshot file("[S]\nk=" + value + "\n");
    EXPECT_EQ(file.readString("S", "k", "?"), std::string(2046, 'a'));
    EXPECT_EQ(file.readString("S", "none", "fallback"), "fallback");
}

struct WriteCase {
    const char* what;
    std::string before;
    std::string section, key, value;
    std::string after;
};

TEST(IniWrite, ChangesOnlyTheOneKey) {
    // A replaced value takes the rest of its line with it, a trailing note included, but what
    // stands left of the equals sign stays. A new key goes before the blank lines that end its
    // section, and at the end of a text it leaves a missing final line end missing, while a new
    // section always closes with one. After a lone CR only an LF is added, which completes the
    // pair.
    const WriteCase cases[] = {
        {"new file", "", "Others", "FirstUse", "0", "[Others]\nFirstUse=0\n"},
        {"replace keeps spelling and layout", "[others]\n  firstuse = 1 ; note\n", "Others", "FirstUse", "0",
         "[others]\n  firstuse =0\n"},
        {"new key after the section's last line", "[A]\nk=1\n\n[B]\nx=1\n", "A", "n", "2",
         "[A]\nk=1\nn=2\n\n[B]\nx=1\n"},
        {"new key keeps CRLF", "[A]\r\nk=1\r\n", "A", "n", "2", "[A]\r\nk=1\r\nn=2\r\n"},
        {"new section keeps CRLF", "[A]\r\nk=1\r\n", "B", "n", "2", "[A]\r\nk=1\r\n[B]\r\nn=2\r\n"},
        {"new key, no final line end", "[A]\nk=1", "A", "n", "2", "[A]\nk=1\nn=2"},
        // A lone CR is no line end to a reader: the new key gets a line of its own.
        {"new key after a lone CR at the end", "[capture]\r", "Capture", "EnableText", "0",
         "[capture]\r\nEnableText=0"},
        {"new key after a last key ending in a lone CR", "[A]\nk=1\r", "A", "n", "2", "[A]\nk=1\r\nn=2"},
        {"new key after a lone CR, CR LF file", "[A]\r\nk=1\r", "A", "n", "2", "[A]\r\nk=1\r\nn=2"},
        {"new section after a lone CR, CR LF file", "[A]\r\nk=\"1\"\r", "B", "n", "2",
         "[A]\r\nk=\"1\"\r\n[B]\r\nn=2\r\n"},
        {"new section, no final line end", "[A]\nk=1", "B", "n", "2", "[A]\nk=1\n[B]\nn=2\n"},
        {"empty section header", "[A]", "a", "k", "1", "[A]\nk=1"},
        {"first of duplicate sections", "[A]\nk=1\n[A]\nn=1\n", "A", "n", "2", "[A]\nk=1\nn=2\n[A]\nn=1\n"},
        {"first of duplicate keys", "[A]\nk=1\nk=2\n", "A", "K", "3", "[A]\nk=3\nk=2\n"},
        {"comments and unknown lines kept", "; top\n[A]\n# odd line\nk=1\n;c\n", "A", "n", "2",
         "; top\n[A]\n# odd line\nk=1\n;c\nn=2\n"},
        {"byte order mark kept", "\xEF\xBB\xBF[A]\nk=1\n", "A", "k", "5", "\xEF\xBB\xBF[A]\nk=5\n"},
    };
    for (const WriteCase& c : cases)
        EXPECT_EQ(iniTextWithValue(c.before, c.section, c.key, c.value), c.after) << c.what;
}

// Runs the body with the given umask and restores the old one.
template <typename F>
void withUmask(mode_t mask, F body) {
    // umask hands back the mask it replaces, which is the value to restore.
    mode_t old = ::umask(mask);
    body();
    ::umask(old);
}

mode_t modeOf(const std::filesystem::path& p) {
    // Zeroed, so that after a failed stat the function returns 0 and not stray memory; the
    // expectation below only records the failure and goes on.
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
}

TEST(IniFileOnDisk, NewFileIsPrivateAndAnExistingFileKeepsItsMode) {
    TempDir dir;
    const auto fresh = dir.path() / "fresh.ini";
    // A umask of 0 takes no bits away, so the 0600 has to come from the writer. Under 077 a file
    // asked for as 0666 would pass too.
    withUmask(0, [&] { IniFile(fresh.string()).writeInteger("S", "k", -4); });
    EXPECT_EQ(modeOf(fresh), 0600u);
    EXPECT_EQ(IniFile(fresh.string()).readInteger("S", "k", 0), -4);

    const auto shared = dir.path() / "shared.ini";
    writeFile(shared, "[S]\nk=1\n");
    ::chmod(shared.c_str(), 0644);
    IniFile(shared.string()).writeBool("S", "k", false);
    // 0644 differs from the 0600 of a new file, so a writer that put a new file in place without
    // carrying the mode over would be caught.
    EXPECT_EQ(modeOf(shared), 0644u);
    EXPECT_EQ(readFile(shared), "[S]\nk=0\n");
}

TEST(IniFileOnDisk, WritesThroughASymbolicLinkToItsTarget) {
    TempDir dir;
    writeFile(dir.path() / "real.ini", "[S]\nk=1\n");
    // The relative target is resolved from the link's own folder, not from the working directory
    // of the test.
    std::filesystem::create_symlink("real.ini", dir.path() / "link.ini");
    IniFile((dir.path() / "link.ini").string()).writeInteger("S", "k", 2);
    // Renaming a new file onto the given path would leave a regular file here instead of the link.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.ini"));
    EXPECT_EQ(readFile(dir.path() / "real.ini"), "[S]\nk=2\n");
}

// Names of the directory's entries, to see that no temporary file is left.
std::vector<std::string> entriesOf(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    // A directory is listed in no fixed order, so the names are sorted to compare with a literal
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// `why`: what refused it, "<path>: <reason>", or the reason alone for the file itself.
void expectRefused(const std::string& path, const std::string& why) {
    // Made outside the try block: only the write is expected to raise.
    IniFile ini(path);
    try {
        ini.writeString("S", "k", "1");
        ADD_FAILURE() << "write to " << path << " was not refused";
    } catch (const AppError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path + " (" + why + ")");
    }
}

TEST(IniFileOnDisk, ARefusedWriteRaisesAndChangesNothing) {
    TempDir dir;
    // Each of these refuses even a root user.
    std::filesystem::create_directory(dir.path() / "adir.ini");
    expectRefused((dir.path() / "adir.ini").string(), "not a regular file");
    writeFile(dir.path() / "plain", "x");
    expectRefused((dir.path() / "plain" / "option.ini").string(), "Not a directory");
    expectRefused((dir.path() / "missing" / "option.ini").string(),
                  (dir.path() / "missing").string() + ": No such file or directory");
    // Besides leftovers of a failed write, this shows that the folder called missing was not
    // created on the way.
    EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"adir.ini", "plain"}));
    EXPECT_EQ(readFile(dir.path() / "plain"), "x");
}

TEST(IniFileOnDisk, AWriteTheFileSystemCutsShortKeepsTheOldFile) {
    TempDir dir;
    const auto path = dir.path() / "option.ini";
    const std::string before = "[S]\nk=1\n" + std::string(4000, ';') + "\n";
    writeFile(path, before);

    // The file size limit stops the new file half-written, as a full disk would.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Once it is ignored, the write past the limit fails with
    // an error that the code under test can report.
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays as it was, so a process without
    // privileges can raise the soft one again.
    struct rlimit small = old;
    // The old text has 4009 bytes and the limit is 4011. The new value puts 31 characters in place
    // of one, so the new text needs 4039 and cannot be finished, though a copy of the old one
    // would fit.
    small.rlim_cur = before.size() + 2;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Kept for later, because the limit also covers whatever the test framework writes to a file;
    // expectations are checked after it is lifted.
    bool refused = false;
    try {
        IniFile(path.string()).writeString("S", "k", "a much longer value than before");
    } catch (const AppError&) {
        refused = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(refused);
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"option.ini"});
}

TEST(IniFileOnDisk, ReadingOddFilesGivesTheFallbackAndWritingThemIsRefused) {
    TempDir dir;
    const auto fifo = dir.path() / "fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nobody writes to the pipe: a blocking read would hang here.
    EXPECT_EQ(IniFile(fifo.string()).readInteger("S", "k", kFallback), kFallback);
    expectRefused(fifo.string(), "not a regular file");

    const auto directory = dir.path() / "dir.ini";
    std::filesystem::create_directory(directory);
    EXPECT_EQ(IniFile(directory.string()).readInteger("S", "k", kFallback), kFallback);

    // Far beyond any settings file: not loaded, and not replaced by a write.
    const auto huge = dir.path() / "huge.ini";
    writeFile(huge, "[S]\nk=1\n");
    // The file grows with zero bytes behind its first lines, so k=1 is still at the front. A
    // reader that loaded only the beginning would return 1 and not the fallback.
    std::filesystem::resize_file(huge, std::uintmax_t{65} << 20);
    EXPECT_EQ(IniFile(huge.string()).readInteger("S", "k", kFallback), kFallback);
    expectRefused(huge.string(), "it cannot be read whole");
    EXPECT_EQ(std::filesystem::file_size(huge), std::uintmax_t{65} << 20);

    EXPECT_EQ(IniFile((dir.path() / "none.ini").string()).readInteger("S", "k", kFallback), kFallback);
}

// File permissions do not stop root from reading: on a root machine the case
// runs in a child process that has given root up.
TEST(IniFileOnDisk, AnUnreadableFileReadsAsMissingAndIsNotOverwritten) {
    test::asUnprivilegedUser([] {
        TempDir dir;
        const auto path = dir.path() / "option.ini";
        writeFile(path, "[S]\nk=1\n");
        ::chmod(path.c_str(), 0200);
        EXPECT_EQ(IniFile(path.string()).readInteger("S", "k", kFallback), kFallback);
        // The mode allows writing but not reading. A write has to start from the old text, and
        // going on without it would lose the keys already there.
        expectRefused(path.string(), "it cannot be read whole");
        ::chmod(path.c_str(), 0600);
        EXPECT_EQ(readFile(path), "[S]\nk=1\n");
    });
}

// A writable option.ini in a folder that is not: the message names the folder,
// where a change of the file's mode would not help. Through a link, the folder
// of the file it leads to.
TEST(IniFileOnDisk, ARefusedWriteNamesTheFolderThatRefusedIt) {
    test::asUnprivilegedUser([] {
        TempDir dir;
        const auto locked = dir.path() / "locked";
        std::filesystem::create_directory(locked);
        writeFile(locked / "option.ini", "[S]\nk=1\n");
        std::filesystem::create_symlink(locked / "option.ini", dir.path() / "link.ini");
        // With 0500 the file can still be found and opened, but no entry of the folder can be
        // created, renamed or removed.
        ASSERT_EQ(::chmod(locked.c_str(), 0500), 0);
        // The link itself lies in a writable folder, so a message built from the given path would
        // name the wrong one.
        for (const auto& path : {locked / "option.ini", dir.path() / "link.ini"})
            expectRefused(path.string(), locked.string() + ": Permission denied");
        // Write access is needed again for the TempDir destructor, which could not remove the file
        // otherwise and ignores the error.
        ASSERT_EQ(::chmod(locked.c_str(), 0700), 0);
        EXPECT_EQ(readFile(locked / "option.ini"), "[S]\nk=1\n");
    });
}

TEST(IniFileOnDisk, BinaryGarbageIsKeptByteForByteAroundANewKey) {
    TempDir dir;
    const auto path = dir.path() / "option.ini";
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(12345);
    std::string garbage(64 * 1024, '\0');
    for (char& c : garbage) c = static_cast<char>(random());
    writeFile(path, garbage);

    IniFile ini(path.string());
    EXPECT_EQ(ini.readInteger("Others", "FirstUse", kFallback), kFallback);
    ini.writeBool("Others", "FirstUse", false);
    const std::string after = readFile(path);
    // The new section may only be added behind the old bytes, so they must all be found unchanged
    // at the front.
    EXPECT_EQ(after.substr(0, garbage.size()), garbage);
    // The same object gave the fallback before the write, so its reads have to follow what it has
    // written since.
    EXPECT_EQ(ini.readInteger("Others", "FirstUse", kFallback), 0);
}

TEST(IniFileOnDisk, NamesThatWouldBreakTheFileAreRejected) {
    TempDir dir;
    IniFile ini((dir.path() / "option.ini").string());
    // Written as it is, this value would end its line and open a section of its own. In the same
    // way the key a=b would be read back as a key a with the value b=1.
    EXPECT_THROW(ini.writeString("S", "k", "1\n[Evil]"), std::invalid_argument);
    EXPECT_THROW(ini.writeString("S", "a=b", "1"), std::invalid_argument);
    EXPECT_THROW(ini.writeString("S]", "k", "1"), std::invalid_argument);
    EXPECT_THROW(ini.writeString("", "k", "1"), std::invalid_argument);
    // The check comes before any change on disk: a rejected call does not even leave an empty
    // file.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "option.ini"));
}

}  // namespace
}  // namespace norvessa
