#pragma once

#include <cstddef>
#include <optional>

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
// The checks bmpToBitmap makes before it decodes, on the first `headSize` bytes
// of a file of `fileSize` bytes (kBmpHeadBytes are enough): a BMP header whose
// pixel rows are all there. What passes can still fail to decode (a kind of BMP
// the decoder does not know); what fails would be refused by bmpToBitmap.
inline constexpr std::size_t kBmpHeadBytes = 54;
bool bmpHeadComplete(const char* head, std::size_t headSize, std::size_t fileSize);
// Where the rows of a file of the kind the program stores lie in it (uncompressed
// 24-bit blue-green-red rows, no colour table, a Windows info header), top row
// first; nothing for any other kind and for what bmpToBitmap would refuse.
struct BgrRows {
    const unsigned char* top = nullptr;
    std::ptrdiff_t step = 0;  // from one row to the next below it, in bytes
    int width = 0, height = 0;
    const unsigned char* row(int y) const { return top + step * y; }
};
std::optional<BgrRows> plainBgrRowsOf(const char* data, std::size_t size);
// A picture as a PNG file, quickly: deflate at its fastest level on rows
// filtered against their left neighbours, a large picture in bands deflated
// side by side on threads of their own. Lossless like any PNG; the picture
// has no transparency, as a BMP clip has none. Empty for a null image.
QByteArray fastPng(const QImage& image);
// The same PNG for a BMP file, written from its rows where they lie when it is
// of the kind the program stores, through bmpToBitmap otherwise. Empty for a
// file bmpToBitmap refuses.
QByteArray fastPngOfBmp(const char* data, std::size_t size);

}  // namespace norvessa
