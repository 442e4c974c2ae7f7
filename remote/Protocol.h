#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace norvessa::remote {

// What a command line sends the running copy over its local socket: one header
// line "<command>\t<argument>\t<payload bytes>\n", then the payload.
struct Request {
    std::string command;   // show, toggle, quit, copy, add
    std::string argument;  // the clip ID of copy
    std::string payload;   // the text of add
};

// The running copy's answer, one line: "ok\n" or "error\t<text>\n".
struct Reply {
    bool ok = true;
    std::string message;  // the error text; one line
};

// The largest text an add may bring, and the longest header line.
inline constexpr std::size_t kMaxPayload = std::size_t{256} << 20;
inline constexpr std::size_t kMaxHeader = 256;

std::string encodeRequest(const Request& request);
// The header line alone, for a sender that writes the payload from where it is.
std::string encodeRequestHeader(const Request& request);
enum class Parse { NeedMore, Complete, Bad };
// Reads a request from the bytes received so far.
Parse parseRequest(std::string_view bytes, Request& out);
// The same, the payload moved out of `bytes` (which it leaves in any state)
// instead of copied: a large add is held once.
Parse takeRequest(std::string& bytes, Request& out);
// How many bytes the whole request has, once its header line is in (so that
// a receiver can make room for them once); nothing before then, or for a
// header that is no request's.
std::optional<std::size_t> requestSize(std::string_view bytes);

std::string encodeReply(const Reply& reply);
Parse parseReply(std::string_view bytes, Reply& out);

// The socket's place: beside the single-instance lock in its private folder.
std::string socketPathIn(const std::string& directory);

}  // namespace norvessa::remote
