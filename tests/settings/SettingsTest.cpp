/*
 * Checks how a Settings record travels to and from option.ini in an application directory, which
 * is passed with its trailing slash. loadSettings fills the record, with a default for each field
 * it cannot read, and then stores FirstUse=0, so a load also writes and can raise AppError. The
 * save functions each write their own group of keys and leave the rest of the file alone. Records
 * are compared as one line of text through describe and describeHistory, and files mostly byte for
 * byte, so a key too many or out of order shows up.
 */
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/Error.h"
#include "settings/Settings.h"
#include "tests/settings/TempDir.h"

namespace norvessa {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// The fourteen fields as one comparable value, in declaration order.
std::string describe(const Settings& s) {
    // The names are part of the text so that a failed comparison shows which field differs. The
    // four history limits are left to describeHistory.
    return "X=" + std::to_string(s.PositionX) + " Y=" + std::to_string(s.PositionY) +
           " top=" + std::to_string(s.AutoHideTop) + " left=" + std::to_string(s.AutoHideLeft) +
           " right=" + std::to_string(s.AutoHideRight) + " bottom=" + std::to_string(s.AutoHideBottom) +
           " sound=" + std::to_string(s.EnableSound) + " text=" + std::to_string(s.EnableText) +
           " image=" + std::to_string(s.EnableImage) + " capture=" + std::to_string(s.EnableCapture) +
           " run=" + std::to_string(s.RunAtWindowsStart) +
           " transparent=" + std::to_string(s.EnableTransparent) +
           " value=" + std::to_string(s.TransparentValue) + " first=" + std::to_string(s.FirstUse);
}

// Expected in three situations: no file, values that do not convert, and an option.ini that is a
// directory.
const std::string kDefaults =
    "X=1 Y=1 top=1 left=1 right=1 bottom=0 sound=0 text=1 image=1 capture=1 run=1 transparent=0 value=255 "
    "first=1";

TEST(LoadSettings, FirstStartGivesTheDefaultsAndLeavesOnlyFirstUse) {
    TempDir dir;
    Settings s;
    s.PositionX = 77;  // overwritten by the load
    mode_t old = ::umask(0);
    loadSettings(dir.dir(), s);
    ::umask(old);
    // The record still says first=1 while the file below already says 0: the record describes this
    // start, the file the next one.
    EXPECT_EQ(describe(s), kDefaults);
    const auto path = dir.path() / "option.ini";
    // The defaults in the record are not stored; a load writes this one key and nothing else.
    EXPECT_EQ(readFile(path), "[Others]\nFirstUse=0\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // The next start is no longer a first use.
    EXPECT_FALSE(loadSettings(dir.dir()).FirstUse);
}

TEST(LoadSettings, ReadsEveryKeyFromItsOwnSection) {
    TempDir dir;
    // Each value except FirstUse differs from its default, so a key that was not found would show.
    // The names vary in case, 0x20 must arrive as 32, and a TransparentValue of 300 is passed on
    // without being limited to 255.
    writeFile(
        dir.path() / "option.ini",
        "[position]\r\nPositionX=-20\r\npositiony=0x20\r\n"
        "[AUTO-HIDE]\r\nAuto-Hide Top=0\r\nAuto-Hide Left=0\r\nAuto-Hide Right=0\r\nAuto-Hide Bottom=1\r\n"
        "[Sound]\r\nEnableSound=1\r\n"
        "[Capture]\r\nEnableText=0\r\nEnableImage=0\r\nEnableCapture=0\r\n"
        "[Others]\r\nRunAtWindowsStart=0\r\nEnableTransparent=1\r\nTransparentValue=300\r\nFirstUse=1\r\n");
    EXPECT_EQ(describe(loadSettings(dir.dir())),
              "X=-20 Y=32 top=0 left=0 right=0 bottom=1 sound=1 text=0 image=0 capture=0 run=0 transparent=1 "
              "value=300 first=1");
    // FirstUse is rewritten in place, with the file's own line ends.
    const std::string after = readFile(dir.path() / "option.ini");
    // The line in front is part of the search text, which proves that FirstUse kept its place and
    // did not move to a new section.
    EXPECT_NE(after.find("TransparentValue=300\r\nFirstUse=0\r\n"), std::string::npos) << after;
}

// The defaults are a mix of on and off, so reading yes as true would change EnableSound, and
// reading it as false would change EnableText.
TEST(LoadSettings, WordsThatAreNotNumbersGiveEachFieldItsDefault) {
    TempDir dir;
    writeFile(
        dir.path() / "option.ini",
        "[Position]\nPositionX=yes\nPositionY=yes\n"
        "[Auto-Hide]\nAuto-Hide Top=yes\nAuto-Hide Left=yes\nAuto-Hide Right=yes\nAuto-Hide Bottom=yes\n"
        "[Sound]\nEnableSound=yes\n"
        "[Capture]\nEnableText=yes\nEnableImage=yes\nEnableCapture=yes\n"
        "[Others]\nRunAtWindowsStart=yes\nEnableTransparent=yes\nTransparentValue=yes\nFirstUse=yes\n");
    EXPECT_EQ(describe(loadSettings(dir.dir())), kDefaults);
}

TEST(LoadSettings, KeysInTheWrongSectionAreNotRead) {
    TempDir dir;
    writeFile(dir.path() / "option.ini", "[Others]\nEnableSound=1\nPositionX=5\n[Sound]\nFirstUse=0\n");
    Settings s = loadSettings(dir.dir());
    EXPECT_FALSE(s.EnableSound);
    EXPECT_EQ(s.PositionX, 1);
    EXPECT_TRUE(s.FirstUse);
}

TEST(LoadSettings, ARefusedFirstUseWriteRaisesAfterTheRecordIsFilled) {
    TempDir dir;
    // A directory under the file's name fails both ways, even for root: reading gives the
    // defaults, writing is refused.
    std::filesystem::create_directory(dir.path() / "option.ini");
    Settings s;
    // Differs from the default of 1, so finding X=1 after the exception proves that the record was
    // filled before the write was tried.
    s.PositionX = 77;
    try {
        loadSettings(dir.dir(), s);
        ADD_FAILURE() << "the write was not refused";
    } catch (const AppError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unable to write to " + dir.dir() + "option.ini (not a regular file)");
    }
    EXPECT_EQ(describe(s), kDefaults);

    // An application directory that is a regular file cannot hold the settings either.
    writeFile(dir.path() / "notadir", "");
    // This form returns the record, so when it raises the caller gets none; the form above leaves
    // the loaded values in the caller's object.
    EXPECT_THROW(loadSettings((dir.path() / "notadir").string() + "/"), AppError);
}

// The auto-hide and the capture switches alternate between on and off in the order they are
// written, so two swapped neighbours would change the file.
Settings optionsSample() {
    Settings s;
    s.AutoHideLeft = true;
    s.AutoHideRight = false;
    s.AutoHideTop = true;
    s.AutoHideBottom = false;
    s.EnableSound = true;
    s.EnableTransparent = true;
    s.TransparentValue = 100;
    s.RunAtWindowsStart = false;
    s.EnableCapture = false;
    s.EnableText = true;
    s.EnableImage = false;
    s.PositionX = 555;  // not an option: must not be written
    return s;
}

TEST(SaveOptions, WritesTheElevenKeysInOrder) {
    TempDir dir;
    saveOptions(dir.dir(), optionsSample());
    // Each section appears when its first key is written, so the order of the sections follows the
    // order of the writes.
    EXPECT_EQ(readFile(dir.path() / "option.ini"),
              "[Auto-Hide]\nAuto-Hide Left=1\nAuto-Hide Right=0\nAuto-Hide Top=1\nAuto-Hide Bottom=0\n"
              "[Sound]\nEnableSound=1\n"
              "[Others]\nEnableTransparent=1\nTransparentValue=100\nRunAtWindowsStart=0\n"
              "[Capture]\nEnableCapture=0\nEnableText=1\nEnableImage=0\n");
}

TEST(SaveOptions, LeavesEverythingElseOfAnEditedFileAlone) {
    TempDir dir;
    writeFile(dir.path() / "option.ini",
              "; edited by hand\r\n"
              "[Position]\r\nPositionX=40\r\nPositionY=50\r\n\r\n"
              "[auto-hide]\r\nauto-hide left = 0\r\nColour=blue\r\n\r\n"
              "[Mine]\r\nEnableSound=7\r\n"
              "[Others]\r\nFirstUse=0\r\nTransparentValue=0x10\r\n");
    saveOptions(dir.dir(), optionsSample());
    // Keys that exist are changed where they stand, which is why TransparentValue stays ahead of
    // EnableTransparent although it is written after it. New auto-hide keys go behind Colour and
    // before the blank line. EnableSound=7 belongs to Mine and does not count, so a Sound section
    // is added at the end.
    EXPECT_EQ(
        readFile(dir.path() / "option.ini"),
        "; edited by hand\r\n"
        "[Position]\r\nPositionX=40\r\nPositionY=50\r\n\r\n"
        "[auto-hide]\r\nauto-hide left =1\r\nColour=blue\r\n"
        "Auto-Hide Right=0\r\nAuto-Hide Top=1\r\nAuto-Hide Bottom=0\r\n\r\n"
        "[Mine]\r\nEnableSound=7\r\n"
        "[Others]\r\nFirstUse=0\r\nTransparentValue=100\r\nEnableTransparent=1\r\nRunAtWindowsStart=0\r\n"
        "[Sound]\r\nEnableSound=1\r\n"
        "[Capture]\r\nEnableCapture=0\r\nEnableText=1\r\nEnableImage=0\r\n");
}

TEST(SaveOptions, ARefusedWriteInTheMiddleKeepsTheKeysBeforeIt) {
    TempDir dir;
    const auto path = dir.path() / "option.ini";
    const std::string firstFour =
        "[Auto-Hide]\nAuto-Hide Left=1\nAuto-Hide Right=0\nAuto-Hide Top=1\nAuto-Hide Bottom=0\n";

    // A file size limit just above the first four keys refuses the fifth, the
    // way a full disk would.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // The first four keys with their header take 82 bytes, so the limit is 86. The fifth key
    // brings a Sound header and its own line, 22 bytes more, and the 104 bytes do not fit.
    small.rlim_cur = firstFour.size() + 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Stays empty if nothing is raised, and the comparison below then fails.
    std::string message;
    try {
        saveOptions(dir.dir(), optionsSample());
    } catch (const AppError& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(message,
              "Unable to write to " + path.string() + " (" + dir.path().string() + ": File too large)");
    // Keys are stored one at a time and not as a group, so a failure keeps the earlier ones and
    // the file remains complete ini text.
    EXPECT_EQ(readFile(path), firstFour);
}

TEST(SaveSingleKeys, PositionAndCaptureSwitchWriteOnlyTheirKeys) {
    TempDir dir;
    Settings s;
    s.PositionX = -226;
    s.PositionY = 0;
    // Set to show that saving the position does not store other fields of the record.
    s.EnableSound = true;
    saveWindowPosition(dir.dir(), s);
    saveCaptureSwitch(dir.dir(), false);
    EXPECT_EQ(readFile(dir.path() / "option.ini"),
              "[Position]\nPositionX=-226\nPositionY=0\n[Capture]\nEnableCapture=0\n");
    saveCaptureSwitch(dir.dir(), true);
    // Loading adds FirstUse to the file, so the exact comparison above has to come first.
    Settings back = loadSettings(dir.dir());
    EXPECT_EQ(back.PositionX, -226);
    EXPECT_EQ(back.PositionY, 0);
    EXPECT_TRUE(back.EnableCapture);
}

TEST(SaveSingleKeys, ARefusedPositionWriteRaisesWithThePath) {
    TempDir dir;
    // This folder is never created: saving must not make it, and the message names it without the
    // trailing slash.
    const std::string appDir = dir.dir() + "gone/";
    try {
        saveWindowPosition(appDir, Settings{});
        ADD_FAILURE() << "the write was not refused";
    } catch (const AppError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + appDir + "option.ini (" + dir.dir() +
                                             "gone: No such file or directory)");
    }
}

std::string describeHistory(const Settings& s) {
    return std::to_string(s.KeepAtMost) + " " + std::to_string(s.MaxClips) + " " +
           std::to_string(s.DeleteOlder) + " " + std::to_string(s.MaxAgeDays);
}

// A number out of range moves to the nearest end: 1 to 100000000 for MaxClips, 1 to 36500 for
// MaxAgeDays. Text that is no number gives the default instead, so MaxClips=0 becomes 1 but
// MaxClips=many becomes 10000.
TEST(HistoryLimits, AreReadFromTheirSectionAndKeptInsideTheirRanges) {
    struct Case {
        const char* file;
        const char* expected;
    } cases[] = {
        {"", "0 10000 0 30"},
        {"[history]\nkeepatmost=1\nmaxclips=500\ndeleteolder=1\nmaxagedays=7\n", "1 500 1 7"},
        {"[History]\nMaxClips=0\nMaxAgeDays=-3\n", "0 1 0 1"},
        {"[History]\nMaxClips=2000000000\nMaxAgeDays=100000\n", "0 100000000 0 36500"},
        {"[History]\nKeepAtMost=yes\nMaxClips=many\nDeleteOlder=0x1\nMaxAgeDays=0x10\n", "0 10000 1 16"},
        // In another section they are not the history's.
        {"[Others]\nKeepAtMost=1\nMaxClips=5\n", "0 10000 0 30"},
    };
    for (const Case& c : cases) {
        // Each case gets its own directory, because the load changes the file it reads.
        TempDir dir;
        writeFile(dir.path() / "option.ini", c.file);
        EXPECT_EQ(describeHistory(loadSettings(dir.dir())), c.expected) << c.file;
    }
}

TEST(HistoryLimits, AreWrittenAsTheirFourKeysAndReadBack) {
    TempDir dir;
    Settings s;
    s.KeepAtMost = true;
    s.MaxClips = 250;
    s.DeleteOlder = false;
    s.MaxAgeDays = 90;
    s.EnableSound = true;  // not one of them: not written
    saveHistoryLimits(dir.dir(), s);
    EXPECT_EQ(readFile(dir.path() / "option.ini"),
              "[History]\nKeepAtMost=1\nMaxClips=250\nDeleteOlder=0\nMaxAgeDays=90\n");
    // Both numbers lie inside their ranges, so they come back as they were written.
    EXPECT_EQ(describeHistory(loadSettings(dir.dir())), "1 250 0 90");
}

}  // namespace
}  // namespace norvessa
