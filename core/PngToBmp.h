#pragma once

#include <cstddef>
#include <optional>

#include <QByteArray>

namespace norvessa {

// The BMP file that bitmapToBmp(QImage::fromData(png, "png")) gives, byte for
// byte, decoded straight into the file's rows: no QImage in between and no
// second pass to encode it. Covers the PNGs screenshots come as: 8-bit RGB and
// RGBA, interlaced or not. For any other PNG (grey, palette, 16-bit), for bytes
// that are no cleanly decodable PNG and for pictures above QImageReader's
// allocation limit it returns nothing, and the caller takes Qt's way, which
// decides what such data gives.
std::optional<QByteArray> pngToBmp(const char* data, std::size_t size);

}  // namespace norvessa
