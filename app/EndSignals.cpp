#include "app/EndSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <utility>

namespace norvessa {

namespace {

constexpr std::array<int, 2> kSignals = {SIGTERM, SIGHUP};

// Written by the handler, read by the event loop; non-blocking at both ends so
// a burst of signals can neither block the handler nor the loop.
int pipeEnds[2] = {-1, -1};

extern "C" void onEndSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a byte the loop has not read: nothing is lost.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

}  // namespace

EndSignals::EndSignals() {
    if (::pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0) {
        // Without the pipe the signals keep their default action: the program
        // ends at once, as it did before, with the database's last commit intact.
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

EndSignals::~EndSignals() {
    if (pipeEnds[0] < 0) return;
    for (int signal : kSignals) std::signal(signal, SIG_DFL);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void EndSignals::deliverTo(QObject* context, std::function<void()> ended) {
    if (pipeEnds[0] < 0) return;
    auto* notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [ended = std::move(ended)] {
        char bytes[64];
        while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
        }
        ended();
    });
}

}  // namespace norvessa
