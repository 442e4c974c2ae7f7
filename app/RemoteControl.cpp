#include "app/RemoteControl.h"

#include <QApplication>
#include <QTimer>

#include <charconv>
#include <optional>
#include <utility>

#include "app/MainWindow.h"
#include "core/Utf8.h"
#include "platform/WindowRole.h"
#include "remote/Protocol.h"
#include "session/Session.h"

namespace norvessa {

namespace {

std::optional<std::int64_t> clipIdOf(const std::string& text) {
    std::int64_t id = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return id;
}

remote::Reply notAClipId(const std::string& text) {
    return remote::Reply{false, "'" + text + "' is not a clip ID"};
}

// Every stored text is valid UTF-8, whoever sent it.
std::string storedText(std::string payload) {
    if (!isValidUtf8(payload)) payload = toUtf8(toUtf16(payload));
    return payload;
}

}  // namespace

remote::Reply answerCommandLine(MainWindow& window, remote::Request& request) {
    const std::string& command = request.command;
    if (command == "show") {
        window.summon();
    } else if (command == "toggle") {
        window.toggleSummoned();
    } else if (command == "quit") {
        // Answered first: the program ends once the reply is out.
        QTimer::singleShot(0, &window, [&window] { window.quitNow(); });
    } else if (command == "copy") {
        const std::optional<std::int64_t> id = clipIdOf(request.argument);
        if (!id) return notAClipId(request.argument);
        window.retrieveById(*id);
    } else if (command == "add") {
        // Taken, not copied: an add may bring hundreds of megabytes.
        window.addFromCommandLine(storedText(std::move(request.payload)));
    } else {
        return remote::Reply{false, "unknown request '" + command + "'"};
    }
    return remote::Reply{};
}

remote::Reply answerCommandLineWhileStarting(Session& session, remote::Request& request,
                                             const std::function<void()>& endStart) {
    const std::string& command = request.command;
    if (command == "show" || command == "toggle") {
        activateNow(QApplication::activeModalWidget());
    } else if (command == "quit") {
        // Answered first, as a quit of the running window is.
        QTimer::singleShot(0, qApp, endStart);
    } else if (command == "copy") {
        const std::optional<std::int64_t> id = clipIdOf(request.argument);
        if (!id) return notAClipId(request.argument);
        session.retrieveById(*id);
    } else if (command == "add") {
        session.addText(storedText(std::move(request.payload)));
    } else {
        return remote::Reply{false, "unknown request '" + command + "'"};
    }
    return remote::Reply{};
}

}  // namespace norvessa
