#include "core/PictureSize.h"

#include <zlib.h>

#include <cstring>

#include "core/ByteOrder.h"

namespace norvessa {

namespace {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr std::size_t kPngSignatureSize = 8;

bool isPng(const char* data, std::size_t size) {
    return size >= kPngSignatureSize && std::memcmp(data, kPngSignature, kPngSignatureSize) == 0;
}

bool isBmp(const char* data, std::size_t size) {
    return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

// The first chunk of every PNG file: length 13, "IHDR", width and height (each
// 1 to 2^31 - 1), five bytes more, the CRC of type and data.
std::optional<PictureSize> pngSize(const char* data, std::size_t size) {
    constexpr std::size_t kIhdrEnd = kPngSignatureSize + 8 + 13 + 4;
    if (size < kIhdrEnd) return std::nullopt;
    const char* chunk = data + kPngSignatureSize;
    if (readBe32(chunk) != 13 || std::memcmp(chunk + 4, "IHDR", 4) != 0) return std::nullopt;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(chunk + 4), 4 + 13);
    if (readBe32(chunk + 8 + 13) != static_cast<std::uint32_t>(crc)) return std::nullopt;
    const std::uint32_t width = readBe32(chunk + 8);
    const std::uint32_t height = readBe32(chunk + 12);
    constexpr std::uint32_t kLargest = 0x7fffffff;
    if (width == 0 || height == 0 || width > kLargest || height > kLargest) return std::nullopt;
    return PictureSize{width, height};
}

// The file header (14 bytes), then the info header: the old 12-byte one with
// 16-bit sizes, or one of the later ones with 32-bit sizes, the height negative
// for rows stored top-down.
std::optional<PictureSize> bmpSize(const char* data, std::size_t size) {
    if (size < 14 + 4) return std::nullopt;
    const std::uint32_t infoSize = readLe32(data + 14);
    if (infoSize == 12) {
        if (size < 14 + 12) return std::nullopt;
        const std::uint16_t width = readLe16(data + 18);
        const std::uint16_t height = readLe16(data + 20);
        if (width == 0 || height == 0) return std::nullopt;
        return PictureSize{width, height};
    }
    if (infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 64 && infoSize != 108 &&
        infoSize != 124)
        return std::nullopt;
    if (size < 14 + 12) return std::nullopt;
    const auto width = static_cast<std::int32_t>(readLe32(data + 18));
    const auto height = static_cast<std::int32_t>(readLe32(data + 22));
    if (width <= 0 || height == 0) return std::nullopt;
    const std::int64_t rows = height < 0 ? -std::int64_t{height} : height;
    return PictureSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(rows)};
}

}  // namespace

bool looksLikePngOrBmp(const char* data, std::size_t size) {
    return data != nullptr && (isPng(data, size) || isBmp(data, size));
}

std::optional<PictureSize> declaredPictureSize(const char* data, std::size_t size) {
    if (data == nullptr) return std::nullopt;
    if (isPng(data, size)) return pngSize(data, size);
    if (isBmp(data, size)) return bmpSize(data, size);
    return std::nullopt;
}

}  // namespace norvessa
