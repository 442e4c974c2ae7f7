#include "app/RemoteControl.h"

#include <QTimer>

#include <charconv>

#include "app/MainWindow.h"
#include "core/Utf8.h"
#include "remote/Protocol.h"

namespace norvessa {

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
        std::int64_t id = 0;
        const std::string& text = request.argument;
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
        if (text.empty() || ec != std::errc() || ptr != text.data() + text.size())
            return remote::Reply{false, "'" + text + "' is not a clip ID"};
        window.retrieveById(id);
    } else if (command == "add") {
        // Every stored text is valid UTF-8, whoever sent it. Taken, not copied:
        // an add may bring hundreds of megabytes.
        std::string text = std::move(request.payload);
        if (!isValidUtf8(text)) text = toUtf8(toUtf16(text));
        window.addFromCommandLine(std::move(text));
    } else {
        return remote::Reply{false, "unknown request '" + command + "'"};
    }
    return remote::Reply{};
}

}  // namespace norvessa
