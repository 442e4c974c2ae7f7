#pragma once

#include <cstddef>

class QByteArray;
class QImage;

namespace norvessa {

// A complete BMP file image ("BM" header, info header, colour table, rows).
// Like a screen bitmap it has no transparency: alpha is dropped, colours kept.
QByteArray bitmapToBmp(const QImage& image);
// Reads what bitmapToBmp wrote; raises AppError for bytes that are no complete,
// loadable BMP (also a file cut off inside its pixel rows).
QImage bmpToBitmap(const char* data, std::size_t size);

}  // namespace norvessa
