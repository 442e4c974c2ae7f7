#pragma once

#include <cstddef>

class QByteArray;
class QImage;

namespace norvessa {

// A complete BMP file image ("BM" header, info header, colour table, rows).
QByteArray bitmapToBmp(const QImage& image);
// Reads what bitmapToBmp wrote; raises AppError for bytes that are no loadable BMP.
QImage bmpToBitmap(const char* data, std::size_t size);

}  // namespace norvessa
