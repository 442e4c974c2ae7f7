// The autostart entry's Exec value. The first byte chooses the direction:
// even: the rest is an executable path (without NUL): execLineFor must quote it
//       so that programOfExecLine gives exactly that path back, on one line;
// odd:  the rest is an Exec value found in someone's entry: programOfExecLine
//       must not fail, and a program it finds must survive a rewrite unchanged.
#include <string>

#include "core/DesktopEntry.h"
#include "tests/fuzz/FuzzCheck.h"

namespace norvessa::fuzz {

int execLineTarget(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        if (rest.find('\0') != std::string::npos) return 0;
        // Open finding: a program installed as /usr/bin/env itself is written
        // unquoted and then read as the env form without its argument.
        if (!replayOpenFindings && rest == "/usr/bin/env") return 0;
        const std::string line = execLineFor(rest);
        FUZZ_CHECK(line.find_first_of("\n\r") == std::string::npos, "the Exec value spans lines: " + line);
        const std::optional<std::string> back = programOfExecLine(line);
        FUZZ_CHECK(back.has_value(), "the Exec value written for '" + rest + "' does not parse: " + line);
        FUZZ_CHECK(*back == rest, "'" + rest + "' came back as '" + *back + "' from " + line);
    } else {
        const std::optional<std::string> program = programOfExecLine(rest);
        if (!program || program->find('\0') != std::string::npos) return 0;
        if (!replayOpenFindings && *program == "/usr/bin/env") return 0;  // the open finding above
        const std::optional<std::string> again = programOfExecLine(execLineFor(*program));
        FUZZ_CHECK(again == program,
                   "the program '" + *program + "' of '" + rest + "' does not survive a rewrite");
    }
    return 0;
}

}  // namespace norvessa::fuzz
