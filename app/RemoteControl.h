#pragma once

namespace norvessa {
class AppCommands;
namespace remote {
struct Request;
struct Reply;
}  // namespace remote

// A command line's request done by the running copy: show, toggle and quit the
// window, copy a clip by its ID, add a text as a capture (its payload taken).
remote::Reply answerCommandLine(AppCommands& commands, remote::Request& request);

}  // namespace norvessa
