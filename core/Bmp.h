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
// A BMP file another program offers: also the run-length kinds (8- and 4-bit),
// which the program never stores. Pixels the file skips or leaves out are
// transparent black, never memory contents; everything else is read as
// bmpToBitmap reads it. Raises AppError for what cannot be read.
QImage foreignBmpToBitmap(const char* data, std::size_t size);

}  // namespace norvessa
