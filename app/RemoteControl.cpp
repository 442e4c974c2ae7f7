#include "app/RemoteControl.h"

#include <charconv>
#include <optional>
#include <utility>

#include "app/AppCommands.h"
#include "core/Utf8.h"
#include "remote/Protocol.h"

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

remote::Reply answerCommandLine(AppCommands& commands, remote::Request& request) {
    const std::string& command = request.command;
    if (command == "show") {
        commands.show();
    } else if (command == "toggle") {
        commands.toggle();
    } else if (command == "quit") {
        // Answered first: the program ends once the reply is out.
        commands.quit();
    } else if (command == "copy") {
        const std::optional<std::int64_t> id = clipIdOf(request.argument);
        if (!id) return notAClipId(request.argument);
        commands.copy(*id);
    } else if (command == "add") {
        // Taken, not copied: an add may bring hundreds of megabytes.
        commands.add(storedText(std::move(request.payload)));
    } else {
        return remote::Reply{false, "unknown request '" + command + "'"};
    }
    return remote::Reply{};
}

}  // namespace norvessa
