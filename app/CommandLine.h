#pragma once

#include <string>
#include <vector>

namespace norvessa {

// What the command line asks for. Every option and command the program takes
// is read here, before any display or file is touched.
struct CommandLine {
    enum class Action {
        Run,      // no arguments: the program itself
        Command,  // a first word that is no option: a command (show, list, ...) for the command runner
        Help,     // --help, -h
        Version,  // --version, -V
        Invalid,  // anything else; `error` says what
    };
    Action action = Action::Run;
    std::string error;
};

// The arguments after the program name.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// The texts printed for --help and --version, each ending with a newline.
std::string helpText();
std::string versionText();

enum class NextStep { StartProgram, RunCommand, Exit };

// Reads argv. For help, version and anything not understood it prints what was
// asked for (help and version on standard output, an error and a hint on
// standard error), stores the exit code (0, or 2 for a command line that is not
// understood) and returns Exit.
NextStep readCommandLine(int argc, char** argv, int& exitCode);

}  // namespace norvessa
