#include "platform/Bmp.h"

#include <cstdint>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include "platform/Error.h"

namespace norvessa {

namespace {

constexpr const char* kInvalidBitmap = "Bitmap image is not valid";

// The smallest complete BMP: 14-byte file header plus the 12-byte core header.
constexpr std::size_t kMinBmpSize = 26;

std::uint32_t readLe32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16 | std::uint32_t(u[3]) << 24;
}

}  // namespace

QByteArray bitmapToBmp(const QImage& image) {
    if (image.isNull()) throw AppError(kInvalidBitmap);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "BMP");
    // Qt's BMP writer keeps 1, 8 and 24 bit depths; anything with alpha is written
    // as 32-bit BGRA, which Qt reads back with its alpha.
    if (!writer.write(image)) throw AppError(kInvalidBitmap);
    return bytes;
}

QImage bmpToBitmap(const char* data, std::size_t size) {
    // Reject what is plainly no BMP file before the decoder sees it: the decoder
    // is robust, but a check of the header keeps stray blobs (a text stored as a
    // bitmap clip, an empty blob) from being guessed into some other format.
    if (data == nullptr || size < kMinBmpSize || data[0] != 'B' || data[1] != 'M')
        throw AppError(kInvalidBitmap);
    const std::uint32_t pixelOffset = readLe32(data + 10);
    if (pixelOffset < kMinBmpSize || pixelOffset > size) throw AppError(kInvalidBitmap);

    QByteArray bytes = QByteArray::fromRawData(data, static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "BMP");
    reader.setDecideFormatFromContent(false);
    QImage image;
    if (!reader.read(&image) || image.isNull()) throw AppError(kInvalidBitmap);
    // Detach from the caller's buffer: fromRawData does not copy.
    image.detach();
    return image;
}

}  // namespace norvessa
