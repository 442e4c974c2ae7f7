#pragma once

namespace norvessa {
class MainWindow;
namespace remote {
struct Request;
struct Reply;
}  // namespace remote

// What the running copy does for a command line: show, toggle and quit the
// window, copy a clip by its ID, add a text as a capture (its payload taken).
remote::Reply answerCommandLine(MainWindow& window, remote::Request& request);

}  // namespace norvessa
