#pragma once

#include <functional>

namespace norvessa {
class MainWindow;
class Session;
namespace remote {
struct Request;
struct Reply;
}  // namespace remote

// What the running copy does for a command line: show, toggle and quit the
// window, copy a clip by its ID, add a text as a capture (its payload taken).
remote::Reply answerCommandLine(MainWindow& window, remote::Request& request);

// The same while the start is held up before the main window is made (an error
// box of the start waits for the user): add and copy go to the session as they
// would through the window, show and toggle bring the box to the front (the
// window follows once it is answered), and quit ends the start by `endStart`.
remote::Reply answerCommandLineWhileStarting(Session& session, remote::Request& request,
                                             const std::function<void()>& endStart);

}  // namespace norvessa
