/*
 * Turns requests and replies into bytes and back, for both ends of the socket. The readers work on
 * everything received so far and start from the beginning each time: NeedMore asks the caller to
 * come back with more bytes, Bad is final. The request readers share parseHeader, and those that
 * need the payload let payloadState decide whether it is all there.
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

// An add of "hello" gives "add\t\t5\n". The payload needs no cleaning by field, as its length and
// not a separator marks its end.
std::string encodeRequestHeader(const Request& request) {
    return field(request.command) + '\t' + field(request.argument) + '\t' +
           std::to_string(request.payload.size()) + '\n';
}

std::string encodeRequest(const Request& request) {
    return encodeRequestHeader(request) + request.payload;
}

namespace {

// The views point into the received bytes and hold only while those are unchanged.
struct Header {
    std::string_view command;
    std::string_view argument;
    std::size_t payloadSize = 0;
    std::size_t bytes = 0;  // with its line break
};

Parse parseHeader(std::string_view bytes, Header& out) {
    const std::size_t end = bytes.find('\n');
    // 256 bytes without a line break may still become a header; 257 cannot.
    if (end == std::string_view::npos) return bytes.size() > kMaxHeader ? Parse::Bad : Parse::NeedMore;
    if (end > kMaxHeader) return Parse::Bad;
    const std::string_view header = bytes.substr(0, end);
    const std::size_t tab1 = header.find('\t');
    const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : header.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) return Parse::Bad;
    const std::string_view length = header.substr(tab2 + 1);
    std::size_t size = 0;
    const auto [ptr, ec] = std::from_chars(length.data(), length.data() + length.size(), size);
    // The number must fill the rest of the line, so a third tab, a minus sign or a trailing space
    // makes the header Bad.
    if (ec != std::errc() || ptr != length.data() + length.size() || length.empty()) return Parse::Bad;
    if (size > kMaxPayload) return Parse::Bad;
    out.command = header.substr(0, tab1);
    out.argument = header.substr(tab1 + 1, tab2 - tab1 - 1);
    out.payloadSize = size;
    out.bytes = end + 1;
    return Parse::Complete;
}

// The header read, whether the payload after it is all there.
Parse payloadState(std::string_view bytes, const Header& header) {
    // Cannot wrap below zero: a complete header lies wholly within bytes.
    const std::size_t rest = bytes.size() - header.bytes;
    if (rest < header.payloadSize) return Parse::NeedMore;
    // One request is all a connection may bring, so even one byte beyond the payload is Bad.
    return rest > header.payloadSize ? Parse::Bad : Parse::Complete;
}

}  // namespace

Parse parseRequest(std::string_view bytes, Request& out) {
    Header header;
    if (const Parse state = parseHeader(bytes, header); state != Parse::Complete) return state;
    if (const Parse state = payloadState(bytes, header); state != Parse::Complete) return state;
    out.command = std::string(header.command);
    out.argument = std::string(header.argument);
    out.payload = std::string(bytes.substr(header.bytes));
    return Parse::Complete;
}

Parse takeRequest(std::string& bytes, Request& out) {
    Header header;
    if (const Parse state = parseHeader(bytes, header); state != Parse::Complete) return state;
    if (const Parse state = payloadState(bytes, header); state != Parse::Complete) return state;
    // Copied before the erase below, which shifts the bytes these views point to.
    out.command = std::string(header.command);
    out.argument = std::string(header.argument);
    // The payload stays where it was received; only the short header moves out.
    bytes.erase(0, header.bytes);
    out.payload = std::move(bytes);
    return Parse::Complete;
}

std::optional<std::size_t> requestSize(std::string_view bytes) {
    Header header;
    if (parseHeader(bytes, header) != Parse::Complete) return std::nullopt;
    // For "add\t\t5\n" this is 7 + 5 = 12.
    return header.bytes + header.payloadSize;
}

std::string encodeReply(const Reply& reply) {
    return reply.ok ? std::string("ok\n") : "error\t" + field(reply.message) + '\n';
}

// Only the first line counts; whatever follows its line break is ignored. Without a break, more
// than 4096 bytes are Bad.
Parse parseReply(std::string_view bytes, Reply& out) {
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) return bytes.size() > 4096 ? Parse::Bad : Parse::NeedMore;
    const std::string_view line = bytes.substr(0, end);
    if (line == "ok") {
        out = Reply{};
        return Parse::Complete;
    }
    if (line.substr(0, 6) == "error\t") {
        out.ok = false;
        out.message = std::string(line.substr(6));
        return Parse::Complete;
    }
    return Parse::Bad;
}

// The name adds 21 bytes, so with Linux's limit of 107 for a socket path the directory may have at
// most 86.
std::string socketPathIn(const std::string& directory) {
    return directory + "/Norvessa V4.0.socket";
}

}  // namespace norvessa::remote
