#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/ClipKind.h"

namespace norvessa {
struct StoredClip;
}

namespace norvessa::remote {

// Exit statuses of the commands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// What a command needs of the world around it.
struct CommandEnvironment {
    std::string socketPath;                  // where a running copy listens
    std::string noSocketReason;              // without a socketPath: why there is none
    std::string databasePath;                // the clip database of the layout in use
    std::string executablePath;              // this program, the creator of the clips it adds
    std::function<std::string()> readInput;  // standard input, all of it
    // Puts a clip on the clipboard and keeps it there until another program
    // takes it (copy, with no running copy); the exit status.
    std::function<int(const StoredClip&, std::ostream& err)> holdClipboard;
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;
};

// Whether `word` names one of the commands (show, toggle, quit, list, get, copy, add).
bool isCommand(const std::string& word);

// Runs the command args[0] with its arguments. Errors are one line on err,
// "norvessa: ...": exit 2 for a wrong use, 1 for a failure.
int runCommand(const std::vector<std::string>& args, CommandEnvironment& env);

// One line of list: "ID<TAB>text|picture<TAB>title", the title's line breaks,
// tabs and other control characters (zero bytes, escapes) as spaces.
std::string listLine(std::int64_t id, ClipKind kind, const std::string& title);

// What get writes: a text clip's UTF-8 bytes, a picture as PNG.
std::string clipOutput(const StoredClip& clip);

}  // namespace norvessa::remote
