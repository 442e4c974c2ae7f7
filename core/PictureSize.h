#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace norvessa {

// The largest picture a clip keeps: 100 million pixels, a 300 MB bitmap as it
// is stored (24 bits a pixel). A screenshot of an 8K x 8K screen (67 million
// pixels) or of a desktop of three 8K monitors side by side (23040 x 4320,
// 99.5 million) is kept; a few kilobytes of PNG or run-length BMP that declare
// 15000 x 15000 pixels (a 675 MB bitmap) are not.
inline constexpr std::uint64_t kMaxPicturePixels = 100'000'000;

struct PictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t pixels() const { return std::uint64_t{width} * height; }
};

// The size the header of a PNG file (its IHDR chunk, checksum correct) or of a
// BMP file declares, read from the first bytes alone: no pixel is decoded.
// Nothing for bytes that begin no PNG or BMP file, a damaged header, and a
// header that declares no pixels.
std::optional<PictureSize> declaredPictureSize(const char* data, std::size_t size);
// The bytes begin as a PNG file or a BMP file does (the signature alone).
bool looksLikePngOrBmp(const char* data, std::size_t size);

}  // namespace norvessa
