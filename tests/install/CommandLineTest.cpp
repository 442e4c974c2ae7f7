// The command line: help and version, and a clear refusal of anything else.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace norvessa {
namespace {

using Action = CommandLine::Action;

// Runs argument lists, given without the program name, through parseCommandLine and compares the
// action and the exact error text, then checks the fixed help and version texts. A first word
// without a dash, even an empty one, is passed on as a command, while an unknown option is refused
// here.
TEST(CommandLine, ReadsTheOptionsAndRefusesEverythingElse) {
    struct Case {
        std::vector<std::string> args;
        Action action;
        std::string error;
    };
    const Case cases[] = {
        {{}, Action::Run, ""},
        {{"--help"}, Action::Help, ""},
        {{"-h"}, Action::Help, ""},
        {{"--version"}, Action::Version, ""},
        {{"-V"}, Action::Version, ""},
        {{"--frobnicate"}, Action::Invalid, "unknown option '--frobnicate'"},
        {{"-x"}, Action::Invalid, "unknown option '-x'"},
        {{"--help=1"}, Action::Invalid, "unknown option '--help=1'"},
        {{"list", "5"}, Action::Command, ""},
        {{"nonsense"}, Action::Command, ""},  // the command runner says it is none
        {{""}, Action::Command, ""},
        {{"--help", "more"}, Action::Invalid, "unexpected argument 'more' after --help"},
    };
    for (const Case& c : cases) {
        // Brackets keep failures apart: no arguments print nothing, one empty argument prints [].
        std::string joined;
        for (const std::string& a : c.args) joined += "[" + a + "]";
        const CommandLine line = parseCommandLine(c.args);
        EXPECT_EQ(line.action, c.action) << joined;
        EXPECT_EQ(line.error, c.error) << joined;
    }
}

TEST(CommandLine, TheTextsNameTheProgramAndItsVersion) {
    // Searching backwards from position 0 can match only there, so this means "starts with".
    EXPECT_EQ(helpText().rfind("Usage: norvessa [OPTION]\n", 0), 0u);
    EXPECT_NE(helpText().find("--version"), std::string::npos);
    EXPECT_EQ(versionText(), "norvessa 4.0\n");
}

}  // namespace
}  // namespace norvessa
