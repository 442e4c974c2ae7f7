#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/DesktopEntry.h"
#include "platform/linux/XdgAutostart.h"
#include "settings/RunValue.h"
#include "tests/settings/TempDir.h"

namespace norvessa {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Sets (or unsets, with nullptr) one environment variable for the life of the guard.
class EnvVar {
  public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // The old value is copied, because the pointer from getenv may not outlive the setenv
        // below. old_ stays empty for a variable that was not set, so the destructor can tell
        // unset from set to an empty string.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// Folder names that a naive Exec line would split, expand or misread.
const std::vector<std::string> kTrickyNames = {
    "with blank",  "double\"quote", "single'quote", "$HOME",      "100%",         "%f and %u",
    "back\\slash", "back`tick`",    "semi;colon",   "Ünïcödé 表", "tab\there",    "~tilde",
    "*glob?[a]",   "#hash",         "(paren)&|<>",  "a=b%c",      "\\\"$`%; mix", " leading blank",
};

TEST(ExecLine, ParsesBackToExactlyThePath) {
    for (const std::string& name : kTrickyNames) {
        const std::string path = "/opt/" + name + "/norvessa";
        const std::string exec = execLineFor(path);
        EXPECT_EQ(programOfExecLine(exec), std::optional(path)) << "exec: " << exec;
    }
    EXPECT_EQ(execLineFor("/usr/local/bin/norvessa"), "/usr/local/bin/norvessa");
}

TEST(ExecLine, FollowsTheQuotingAndEscapingRules) {
    EXPECT_EQ(execLineFor("/a b/n"), "\"/a b/n\"");
    // Quoted backslash "\\" doubles again as a string value.
    EXPECT_EQ(execLineFor("/a\\b/n"), "\"/a\\\\\\\\b/n\"");
    // Inside quotes the three marks each get a backslash, and each backslash is then doubled as a
    // string value, so $ ends up as \\$ in the file.
    EXPECT_EQ(execLineFor("/a\"$`/n"), "\"/a\\\\\"\\\\$\\\\`/n\"");
    // A percent sign is doubled, and the path moves from the program's place to an argument of
    // env.
    EXPECT_EQ(execLineFor("/100%/n"), "/usr/bin/env /100%%/n");
    // env would take an argument with = in it for a variable setting, so the path goes to sh as $0
    // and is run from there.
    EXPECT_EQ(execLineFor("/a=%/n"), "/bin/sh -c \"exec \\\\\"\\\\$0\\\\\"\" /a=%%/n");
}

TEST(ExecLine, TheEntryCarriesTheKeysASessionNeeds) {
    EXPECT_EQ(autostartEntryText("/usr/bin/norvessa"),
              "[Desktop Entry]\nType=Application\nName=Norvessa\nComment=Clipboard history\n"
              "Exec=/usr/bin/norvessa\nTryExec=/usr/bin/"
              "norvessa\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
}

TEST(ExecLine, APortableFolderIsTheWorkingDirectoryOfTheEntry) {
    EXPECT_EQ(autostartEntryText("/opt/n/norvessa", "/opt/n"),
              "[Desktop Entry]\nType=Application\nName=Norvessa\nComment=Clipboard history\n"
              "Exec=/opt/n/norvessa\nTryExec=/opt/n/norvessa\nPath=/opt/"
              "n\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    // A string value: the escapes of the Desktop Entry rules, no Exec quoting.
    EXPECT_NE(autostartEntryText("/a/n", " x\\y\nz").find("\nPath=\\sx\\\\y\\nz\n"), std::string::npos);
}

TEST(ExecLine, RejectsLinesThatAreNotWellFormed) {
    // env and sh count as wrappers around a path, not as programs: env without a path or with two
    // is refused, and so is sh with a script other than the one execLineFor writes.
    for (const char* exec : {"", "   ", "\"/unterminated", "/x %f", "/x%", "/a\\q", "trailing\\",
                             "/usr/bin/env", "/usr/bin/env /a /b", "/bin/sh -c \"other\" /a"})
        EXPECT_EQ(programOfExecLine(exec), std::nullopt) << exec;
    EXPECT_EQ(programOfExecLine("/bin/prog --flag"), std::optional<std::string>("/bin/prog"));
}

TEST(AutostartPath, FollowsTheBaseDirectoryRules) {
    EnvVar home("HOME", "/home/someone");
    {
        EnvVar config("XDG_CONFIG_HOME", "/cfg/");
        EXPECT_EQ(autostartEntryPath(), "/cfg/autostart/org.norvessa.Norvessa.desktop");
    }
    {
        EnvVar config("XDG_CONFIG_HOME", "relative/cfg");
        EXPECT_EQ(autostartEntryPath(), "/home/someone/.config/autostart/org.norvessa.Norvessa.desktop");
    }
    {
        EnvVar config("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(autostartEntryPath(), "/home/someone/.config/autostart/org.norvessa.Norvessa.desktop");
    }
}

TEST(XdgAutostart, WritesReplacesAndRemovesTheEntry) {
    TempDir dir;
    const auto config = dir.path() / "deep" / "config";
    EnvVar env("XDG_CONFIG_HOME", config.c_str());
    const auto entry = config / "autostart" / "org.norvessa.Norvessa.desktop";
    XdgAutostart autostart;

    ASSERT_TRUE(autostart.write("/old/place/norvessa", ""));
    struct stat st {};
    ASSERT_EQ(::stat((config / "autostart").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Moving the program and writing again repairs the entry.
    ASSERT_TRUE(autostart.write("/new place/norvessa", ""));
    EXPECT_EQ(readFile(entry), autostartEntryText("/new place/norvessa"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(config / "autostart"),
                            std::filesystem::directory_iterator()),
              1);

    EXPECT_TRUE(autostart.remove());
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_TRUE(autostart.remove());  // nothing left to remove is not a failure
}

TEST(XdgAutostart, AnEntryOfTheOldNameKeepsStartingUntilTheNewOneReplacesIt) {
    TempDir dir;
    EnvVar env("XDG_CONFIG_HOME", dir.path().c_str());
    const auto oldEntry = dir.path() / "autostart" / "Norvessa.desktop";
    const auto entry = dir.path() / "autostart" / "org.norvessa.Norvessa.desktop";
    XdgAutostart autostart;

    // Written by an earlier version: a second entry beside it would start a
    // second copy at logon, and switching the option off would leave it.
    std::filesystem::create_directories(oldEntry.parent_path());
    writeFile(oldEntry, autostartEntryText("/usr/bin/norvessa"));
    ASSERT_TRUE(autostart.write("/usr/bin/norvessa", ""));
    EXPECT_TRUE(std::filesystem::exists(entry));
    EXPECT_FALSE(std::filesystem::exists(oldEntry));

    writeFile(oldEntry, autostartEntryText("/usr/bin/norvessa"));
    EXPECT_TRUE(autostart.remove());
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_FALSE(std::filesystem::exists(oldEntry));
}

TEST(XdgAutostart, APlaceThatCannotBeMadeIsReportedWithoutRaising) {
    TempDir dir;
    writeFile(dir.path() / "file", "x");
    XdgAutostart blocked((dir.path() / "file" / "autostart" / "Norvessa.desktop").string());
    EXPECT_FALSE(blocked.write("/usr/bin/norvessa", ""));
    EXPECT_EQ(readFile(dir.path() / "file"), "x");

    // A folder with something in it at the entry's own path can be neither replaced by a file nor
    // removed as one.
    std::filesystem::create_directories(dir.path() / "autostart" / "Norvessa.desktop" / "inside");
    XdgAutostart occupied((dir.path() / "autostart" / "Norvessa.desktop").string());
    EXPECT_FALSE(occupied.write("/usr/bin/norvessa", ""));
    EXPECT_FALSE(occupied.remove());
}

// The value of the entry's Exec line.
std::string execValueOf(const std::string& entryText) {
    // The newline in the search ties Exec= to the start of a line, and with it the prefix skipped
    // below is six characters long. If no newline follows the value, substr runs to the end of the
    // text.
    const std::size_t start = entryText.find("\nExec=");
    if (start == std::string::npos) return std::string();
    const std::size_t value = start + 6;
    return entryText.substr(value, entryText.find('\n', value) - value);
}

TEST(RunValue, FollowsRunAtWindowsStart) {
    TempDir dir;
    const auto entry = dir.path() / "Norvessa.desktop";
    XdgAutostart autostart(entry.string());
    applyRunValue(autostart, true, "/opt/norvessa/norvessa");
    EXPECT_EQ(programOfExecLine(execValueOf(readFile(entry))),
              std::optional<std::string>("/opt/norvessa/norvessa"));
    applyRunValue(autostart, false, "/opt/norvessa/norvessa");
    EXPECT_FALSE(std::filesystem::exists(entry));
}

struct CommandResult {
    // -1 stands for a command that was not started or did not exit by itself, such as one ended by
    // a signal.
    int status = -1;
    std::string output;
};

// Runs a shell command and reads its standard output to the end, which also
// waits for every process that inherited it.
CommandResult run(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(XdgAutostart, TheEntryValidatesAndStartsExactlyThatExecutableInItsFolder) {
    ASSERT_EQ(run("command -v gio desktop-file-validate >/dev/null && echo ok").output, "ok\n")
        << "gio (libglib2.0-bin) and desktop-file-validate (desktop-file-utils) are needed";
    TempDir dir;
    const auto config = dir.path() / "config";
    EnvVar env("XDG_CONFIG_HOME", config.c_str());
    const std::string entry = (config / "autostart" / "org.norvessa.Norvessa.desktop").string();
    XdgAutostart autostart;

    for (const std::string& name : kTrickyNames) {
        const auto folder = dir.path() / "apps" / name;
        std::filesystem::create_directories(folder);
        const auto program = folder / "norvessa";
        // The started program tells which file it is and where it was started;
        // its output reaches gio's standard output, so reading that to the end
        // waits for it.
        writeFile(program, "#!/bin/sh\nprintf '%s|%s' \"$0\" \"$(pwd)\"\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);

        ASSERT_TRUE(autostart.write(program.string(), folder.string())) << name;
        const CommandResult valid = run("desktop-file-validate '" + entry + "' 2>&1");
        EXPECT_EQ(valid.status, 0) << name << ": " << valid.output;
        EXPECT_EQ(valid.output.find("error"), std::string::npos) << name << ": " << valid.output;

        const CommandResult launched = run("gio launch '" + entry + "' 2>/dev/null");
        EXPECT_EQ(launched.status, 0) << name;
        EXPECT_EQ(launched.output, program.string() + "|" + folder.string()) << name << "\n"
                                                                             << readFile(entry);

        // Once the program is gone (uninstalled, its folder deleted) the
        // desktop skips the entry instead of failing on it at every logon.
        std::filesystem::remove(program);
        EXPECT_NE(run("gio launch '" + entry + "' 2>/dev/null").status, 0) << name;
    }
}

}  // namespace
}  // namespace norvessa
