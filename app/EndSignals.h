#pragma once

#include <functional>

class QObject;

namespace norvessa {

// SIGTERM and SIGHUP (logout, shutdown, `systemctl --user stop`, a closed
// terminal) end the program as a confirmed quit does. The handler does no work
// of its own: it writes one byte into a pipe, and the event loop reads it, so
// the quit runs between two events like any other command.
class EndSignals {
  public:
    // Catches both signals from now on; one caught before deliverTo() waits in
    // the pipe and is delivered as soon as the event loop runs.
    EndSignals();
    // The signals' default actions are back.
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // Runs `ended` from the event loop for the signals caught, while `context`
    // lives. Needs the application object.
    void deliverTo(QObject* context, std::function<void()> ended);
};

}  // namespace norvessa
