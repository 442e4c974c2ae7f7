/*
 * Turns the arguments into one action and carries out those that need neither a window nor a
 * command: help, version and errors. parseCommandLine() only decides and prints nothing;
 * readCommandLine() calls it, prints, sets the exit code and tells the caller whether to start the
 * program, run a command or exit. Only the first argument selects the action.
 */
#include "app/CommandLine.h"

#include <cstdio>

#ifndef NORVESSA_VERSION
// Used when the build defines no version; --version then prints "norvessa unknown". A definition
// from the build has to be a string literal.
#define NORVESSA_VERSION "unknown"
#endif

namespace norvessa {

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine result;
    if (args.empty()) return result;
    const std::string& first = args[0];
    // The emptiness test comes first so that first[0] is a real character. An empty first argument
    // therefore counts as a command, while a lone "-" goes on and ends as an unknown option. Later
    // words are not looked at here: "list --help" is a command.
    if (first.empty() || first[0] != '-') {
        // The command runner reads the command and its arguments, and says when
        // a word is no command.
        result.action = CommandLine::Action::Command;
        return result;
    }
    if (first == "--help" || first == "-h") {
        result.action = CommandLine::Action::Help;
    } else if (first == "--version" || first == "-V") {
        result.action = CommandLine::Action::Version;
    } else {
        result.action = CommandLine::Action::Invalid;
        result.error = "unknown option '" + first + "'";
        return result;
    }
    // Help and version stand alone, so a second word overrides the action just set: "--help x"
    // becomes Invalid with "unexpected argument 'x' after --help".
    if (args.size() > 1) {
        result.action = CommandLine::Action::Invalid;
        result.error = "unexpected argument '" + args[1] + "' after " + first;
    }
    return result;
}

std::string helpText() {
    return "Usage: norvessa [OPTION]\n"
           "       norvessa COMMAND [ARGUMENT]\n"
           "Keeps a history of everything copied to the clipboard (texts and pictures) and\n"
           "puts any of it back with one click. Without an option, the program starts on\n"
           "the X display named by DISPLAY; one copy runs per user.\n"
           "\n"
           "  -h, --help     print this help and exit\n"
           "  -V, --version  print the version and exit\n"
           "\n"
           "Commands: show, toggle, quit (to the running copy), list [N], get ID, copy ID,\n"
           "add (a clip of standard input).\n"
           "\n"
           "Files: the clip history is $XDG_DATA_HOME/norvessa/ClipsData.db (default\n"
           "~/.local/share/norvessa/), the settings $XDG_CONFIG_HOME/norvessa/option.ini\n"
           "(default ~/.config/norvessa/); a folder with a ClipsData.db beside the\n"
           "executable is portable and keeps both there.\n"
           "\n"
           "See norvessa(1).\n";
}

std::string versionText() {
    // The std::string comes first because two string literals cannot be joined with +.
    return std::string("norvessa ") + NORVESSA_VERSION + "\n";
}

NextStep readCommandLine(int argc, char** argv, int& exitCode) {
    std::vector<std::string> args;
    // Starts at 1 to skip the program name. With no further arguments the list is empty, which
    // means Run.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    const CommandLine line = parseCommandLine(args);
    switch (line.action) {
        case CommandLine::Action::Run:
            // Here and for RunCommand the exit code is left untouched; the caller gets it from
            // what it runs next.
            return NextStep::StartProgram;
        case CommandLine::Action::Command:
            return NextStep::RunCommand;
        case CommandLine::Action::Help:
            std::fputs(helpText().c_str(), stdout);
            exitCode = 0;
            break;
        case CommandLine::Action::Version:
            std::fputs(versionText().c_str(), stdout);
            exitCode = 0;
            break;
        case CommandLine::Action::Invalid:
            std::fprintf(stderr, "norvessa: %s\nTry 'norvessa --help' for more information.\n",
                         line.error.c_str());
            exitCode = 2;
            break;
    }
    // A full disk or a closed pipe is a failure too, not a silent success.
    if (std::fflush(stdout) != 0 && exitCode == 0) exitCode = 1;
    // Reached by the three printing cases. A failed flush turns 0 into 1, but an invalid command
    // line keeps its 2.
    return NextStep::Exit;
}

}  // namespace norvessa
