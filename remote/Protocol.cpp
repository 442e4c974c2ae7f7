/*
 * Turns requests and replies into bytes and back for both ends of the local socket. Each parser is
 * given everything received so far and starts from the first byte again, so on NeedMore the caller
 * just appends and asks once more. The out argument is filled only when the result is Complete.
 */
#include "remote/Protocol.h"

#include <charconv>

namespace norvessa::remote {

namespace {

// A header or reply field: no field or line separators inside.
std::string field(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

}  // namespace

// The length counts bytes, so the payload may hold tabs and line breaks: add with the text "hi"
// becomes "add", two tabs, "2", a line break and "hi".
std::string encodeRequest(const Request& request) {
    std::string out = field(request.command) + '\t' + field(request.argument) + '\t' +
                      std::to_string(request.payload.size()) + '\n';
    out += request.payload;
    return out;
}

Parse parseRequest(std::string_view bytes, Request& out) {
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) return bytes.size() > kMaxHeader ? Parse::Bad : Parse::NeedMore;
    if (end > kMaxHeader) return Parse::Bad;
    const std::string_view header = bytes.substr(0, end);
    const std::size_t tab1 = header.find('\t');
    // A missing first tab is passed on as npos, so the one check below covers both.
    const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : header.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) return Parse::Bad;
    const std::string_view length = header.substr(tab2 + 1);
    std::size_t size = 0;
    const auto [ptr, ec] = std::from_chars(length.data(), length.data() + length.size(), size);
    // A third tab in the header ends up in the length and fails here.
    if (ec != std::errc() || ptr != length.data() + length.size() || length.empty()) return Parse::Bad;
    if (size > kMaxPayload) return Parse::Bad;
    const std::string_view rest = bytes.substr(end + 1);
    if (rest.size() < size) return Parse::NeedMore;
    // Bytes beyond the announced length make the request bad; a second one cannot follow it.
    if (rest.size() > size) return Parse::Bad;
    out.command = std::string(header.substr(0, tab1));
    out.argument = std::string(header.substr(tab1 + 1, tab2 - tab1 - 1));
    out.payload = std::string(rest);
    return Parse::Complete;
}

std::string encodeReply(const Reply& reply) {
    return reply.ok ? std::string("ok\n") : "error\t" + field(reply.message) + '\n';
}

Parse parseReply(std::string_view bytes, Reply& out) {
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) return bytes.size() > 4096 ? Parse::Bad : Parse::NeedMore;
    const std::string_view line = bytes.substr(0, end);
    if (line == "ok") {
        out = Reply{};
        return Parse::Complete;
    }
    // On a line shorter than six characters substr gives what there is, so the comparison just
    // fails.
    if (line.substr(0, 6) == "error\t") {
        out.ok = false;
        out.message = std::string(line.substr(6));
        return Parse::Complete;
    }
    return Parse::Bad;
}

std::string socketPathIn(const std::string& directory) {
    return directory + "/Norvessa V4.0.socket";
}

}  // namespace norvessa::remote
