#pragma once

#include <string>
#include <vector>

namespace norvessa {

// `norvessa <command> [arguments]` (args without the program name, args[0] the
// command): through the running copy when one answers, else on the database of
// the layout in use. Never opens a window; the exit status.
int runCommandLineCommand(int argc, char** argv, const std::vector<std::string>& args);

}  // namespace norvessa
