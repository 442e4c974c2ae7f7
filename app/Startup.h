#pragma once

namespace norvessa {

// The program entry: one copy per user, the database probe, the windows in
// their order, the message loop. Returns the process exit code.
int runProgram(int argc, char** argv);

}  // namespace norvessa
