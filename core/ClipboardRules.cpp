#include "core/ClipboardRules.h"

#include <cstring>

#include "core/Utf8.h"

namespace norvessa {

namespace {

// The length a UTF-8 lead byte announces; 0 for a continuation or invalid byte.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Where the last complete sequence in [from, end) ends: a sequence whose lead
// byte is among the last three bytes and that needs more bytes than are there is
// left for later.
std::size_t completeEnd(const std::string& text, std::size_t from, std::size_t end) {
    for (std::size_t back = 1; back <= 3 && back <= end - from; ++back) {
        const auto c = static_cast<unsigned char>(text[end - back]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte: its lead is further back
        const std::size_t need = sequenceLength(c);
        return need > back ? end - back : end;
    }
    return end;
}

}  // namespace

void TextScan::advance(const std::string& text) {
    if (zeroFound_ || invalid_) return;
    std::size_t end = text.size();
    if (const void* zero = std::memchr(text.data() + checked_, '\0', end - checked_)) {
        end = static_cast<std::size_t>(static_cast<const char*>(zero) - text.data());
        zeroFound_ = true;
    } else {
        end = completeEnd(text, checked_, end);
    }
    invalid_ = !isValidUtf8(std::string_view(text).substr(checked_, end - checked_));
    checked_ = end;
}

void TextScan::finish(std::string& text) {
    advance(text);
    if (zeroFound_) text.resize(checked_);
    if (!invalid_ && checked_ == text.size()) return;
    // Broken input, the rare case, pays for a second pass that replaces what
    // cannot be read.
    text = plainTextOf(std::move(text));
}

std::string plainTextOf(std::string bytes) {
    if (const std::size_t zero = bytes.find('\0'); zero != std::string::npos) bytes.resize(zero);
    return isValidUtf8(bytes) ? std::move(bytes) : repairUtf8(bytes);
}

std::string ownerPathOf(std::string_view executablePath) {
    return std::string(utf8Prefix(executablePath, kOwnerPathBytes));
}

}  // namespace norvessa
