#include "core/Bmp.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include "core/ByteOrder.h"
#include "core/Error.h"

namespace norvessa {

namespace {

constexpr const char* kInvalidBitmap = "Bitmap image is not valid";

// The smallest complete BMP: 14-byte file header plus the 12-byte core header.
constexpr std::size_t kMinBmpSize = 26;

// Qt's decoder fills missing rows in silently; a cut-off file (a blob truncated
// on its way) must not pass for a picture. For uncompressed pixel data the
// headers tell exactly how many bytes the rows need.
bool pixelRowsComplete(const char* data, std::size_t size, std::uint32_t pixelOffset) {
    const std::uint32_t infoSize = readLe32(data + 14);
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    if (infoSize == 12) {
        width = readLe16(data + 18);
        height = readLe16(data + 20);
        bitsPerPixel = readLe16(data + 24);
    } else if (infoSize >= 40 && size >= 14 + 40) {
        width = static_cast<std::int32_t>(readLe32(data + 18));
        height = static_cast<std::int32_t>(readLe32(data + 22));
        bitsPerPixel = readLe16(data + 28);
        compression = readLe32(data + 30);
    } else {
        return false;
    }
    if (width <= 0 || height == 0) return false;
    if (height < 0) height = -height;
    constexpr std::uint32_t kRgb = 0;
    constexpr std::uint32_t kBitfields = 3;
    // The program stores only uncompressed pictures. Run-length data may skip
    // pixels, which the decoder leaves as whatever the memory held: it would
    // show, save and hand out stray heap bytes, so such a blob is refused.
    if (compression != kRgb && compression != kBitfields) return false;
    if (bitsPerPixel == 0 || bitsPerPixel > 32) return false;
    const std::int64_t stride = ((width * bitsPerPixel + 31) / 32) * 4;
    // Checked against the size in pieces, so no product can overflow.
    if (stride > std::int64_t(size)) return false;
    const std::int64_t rowsBytes = stride * height;
    return rowsBytes <= std::int64_t(size) - std::int64_t(pixelOffset);
}

}  // namespace

std::optional<BgrRows> plainBgrRowsOf(const char* data, std::size_t size) {
    if (data == nullptr || size < kMinBmpSize || data[0] != 'B' || data[1] != 'M') return std::nullopt;
    const std::uint32_t pixelOffset = readLe32(data + 10);
    if (pixelOffset < kMinBmpSize || pixelOffset > size) return std::nullopt;
    if (!pixelRowsComplete(data, size, pixelOffset)) return std::nullopt;
    // The Windows info headers (version 1, 4 and 5), with the rows after them.
    const std::uint32_t infoSize = readLe32(data + 14);
    if (infoSize != 40 && infoSize != 108 && infoSize != 124) return std::nullopt;
    if (size < 14 + infoSize || pixelOffset < 14 + infoSize) return std::nullopt;
    const auto width = static_cast<std::int32_t>(readLe32(data + 18));
    const auto height = static_cast<std::int32_t>(readLe32(data + 22));
    if (readLe16(data + 26) != 1 || readLe16(data + 28) != 24 || readLe32(data + 30) != 0)
        return std::nullopt;
    // Checked by pixelRowsComplete: width > 0, height != 0, all rows present.
    const std::int64_t rows = height < 0 ? -std::int64_t{height} : height;
    if (rows > std::numeric_limits<int>::max()) return std::nullopt;
    const std::int64_t limitBytes = std::int64_t{QImageReader::allocationLimit()} * 1024 * 1024;
    const std::int64_t lineBytes = std::int64_t{width} * 3;
    if (limitBytes > 0 && lineBytes * rows > limitBytes) return std::nullopt;
    const std::int64_t stride = (lineBytes + 3) / 4 * 4;
    const auto* pixels = reinterpret_cast<const unsigned char*>(data + pixelOffset);
    BgrRows out;
    out.width = width;
    out.height = static_cast<int>(rows);
    // Bottom-up unless the height is negative.
    out.top = height > 0 ? pixels + (rows - 1) * stride : pixels;
    out.step = height > 0 ? -stride : stride;
    return out;
}

namespace {

// The kind of file the program itself stores (every picture it captures):
// its rows are the rows of a QImage in Format_BGR888 as they are; copying them
// is many times faster than the general decoder, which converts every pixel.
// Other kinds, and such files beyond the decoder's memory limit, go to the decoder.
std::optional<QImage> plainBgrRows(const char* data, std::size_t size) {
    const std::optional<BgrRows> rows = plainBgrRowsOf(data, size);
    if (!rows) return std::nullopt;
    QImage image(rows->width, rows->height, QImage::Format_BGR888);
    if (image.isNull()) return std::nullopt;
    const auto lineBytes = static_cast<std::size_t>(rows->width) * 3;
    for (int y = 0; y < rows->height; ++y) std::memcpy(image.scanLine(y), rows->row(y), lineBytes);
    // The resolution the decoder would have read from the header.
    const auto xPerMetre = static_cast<std::int32_t>(readLe32(data + 38));
    const auto yPerMetre = static_cast<std::int32_t>(readLe32(data + 42));
    if (xPerMetre > 0) image.setDotsPerMeterX(xPerMetre);
    if (yPerMetre > 0) image.setDotsPerMeterY(yPerMetre);
    return image;
}

constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;

// Run-length pixel data decoded by its rules alone: the image starts as
// transparent black, every code is checked against the bytes that are there,
// and nothing is written outside the picture.
std::optional<QImage> runLengthPicture(const char* data, std::size_t size, std::uint32_t pixelOffset) {
    const std::uint32_t infoSize = readLe32(data + 14);
    if (infoSize < 40 || size < 14 + std::size_t{infoSize}) return std::nullopt;
    const std::uint32_t compression = readLe32(data + 30);
    const std::uint16_t bitsPerPixel = readLe16(data + 28);
    const bool rle8 = compression == kRle8 && bitsPerPixel == 8;
    const bool rle4 = compression == kRle4 && bitsPerPixel == 4;
    if (!rle8 && !rle4) return std::nullopt;
    const auto width = static_cast<std::int32_t>(readLe32(data + 18));
    const auto height = static_cast<std::int32_t>(readLe32(data + 22));
    // Run-length pictures are always stored bottom-up.
    if (width <= 0 || height <= 0) throw AppError(kInvalidBitmap);
    const std::int64_t limitBytes = std::int64_t{QImageReader::allocationLimit()} * 1024 * 1024;
    // Compared by division: the product of two header fields can pass 64 bits.
    if (limitBytes > 0 && std::int64_t{width} > limitBytes / 4 / height) throw AppError(kInvalidBitmap);

    // The colour table between the headers and the pixels.
    const std::uint32_t maxColours = 1u << bitsPerPixel;
    std::uint32_t colours = readLe32(data + 46);
    if (colours == 0 || colours > maxColours) colours = maxColours;
    const std::size_t tableStart = 14 + std::size_t{infoSize};
    const std::size_t tableRoom = pixelOffset > tableStart ? (pixelOffset - tableStart) / 4 : 0;
    if (colours > tableRoom) colours = static_cast<std::uint32_t>(tableRoom);
    QRgb table[256] = {};  // indices past the table stay transparent black
    for (std::uint32_t i = 0; i < colours; ++i) {
        const auto* c = reinterpret_cast<const unsigned char*>(data + tableStart + 4 * i);
        table[i] = qRgb(c[2], c[1], c[0]);
    }

    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull()) throw AppError(kInvalidBitmap);
    image.fill(Qt::transparent);
    const auto* in = reinterpret_cast<const unsigned char*>(data) + pixelOffset;
    const auto* end = reinterpret_cast<const unsigned char*>(data) + size;
    std::int64_t x = 0;
    std::int64_t y = 0;  // counted from the bottom row
    const auto put = [&](unsigned index) {
        if (x < width && y < height)
            reinterpret_cast<QRgb*>(image.scanLine(height - 1 - static_cast<int>(y)))[x] = table[index];
        ++x;
    };
    while (end - in >= 2 && y < height) {
        const unsigned count = in[0];
        const unsigned code = in[1];
        in += 2;
        if (count > 0) {
            // A run: one index (8-bit) or two alternating ones (4-bit).
            for (unsigned i = 0; i < count && x < width; ++i)
                put(rle8 ? code : (i % 2 == 0 ? code >> 4 : code & 15));
        } else if (code == 0) {
            x = 0;  // end of line
            ++y;
        } else if (code == 1) {
            break;  // end of bitmap
        } else if (code == 2) {
            if (end - in < 2) break;
            x += in[0];  // a delta: the pixels jumped over stay transparent
            y += in[1];
            in += 2;
        } else {
            // `code` pixels as they are, padded to an even number of bytes.
            const std::size_t bytes = rle8 ? code : (code + 1) / 2;
            const std::size_t padded = bytes + (bytes & 1);
            if (static_cast<std::size_t>(end - in) < bytes) break;
            for (unsigned i = 0; i < code; ++i)
                put(rle8 ? in[i] : (i % 2 == 0 ? in[i / 2] >> 4 : in[i / 2] & 15));
            in += std::min(padded, static_cast<std::size_t>(end - in));
        }
    }
    const auto xPerMetre = static_cast<std::int32_t>(readLe32(data + 38));
    const auto yPerMetre = static_cast<std::int32_t>(readLe32(data + 42));
    if (xPerMetre > 0) image.setDotsPerMeterX(xPerMetre);
    if (yPerMetre > 0) image.setDotsPerMeterY(yPerMetre);
    return image;
}

}  // namespace

QImage foreignBmpToBitmap(const char* data, std::size_t size) {
    if (data == nullptr || size < kMinBmpSize || data[0] != 'B' || data[1] != 'M')
        throw AppError(kInvalidBitmap);
    const std::uint32_t pixelOffset = readLe32(data + 10);
    if (pixelOffset < kMinBmpSize || pixelOffset > size) throw AppError(kInvalidBitmap);
    if (std::optional<QImage> image = runLengthPicture(data, size, pixelOffset)) return std::move(*image);
    return bmpToBitmap(data, size);
}

QByteArray bitmapToBmp(const QImage& image) {
    if (image.isNull()) throw AppError(kInvalidBitmap);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "BMP");
    // Qt's BMP writer keeps 1- and 8-bit palettes and writes everything else as
    // 24-bit rows: like a screen bitmap, the file carries no transparency.
    if (!writer.write(image)) throw AppError(kInvalidBitmap);
    return bytes;
}

bool bmpHeadComplete(const char* head, std::size_t headSize, std::size_t fileSize) {
    if (head == nullptr || headSize < kBmpHeadBytes || fileSize < headSize || head[0] != 'B' ||
        head[1] != 'M')
        return false;
    const std::uint32_t pixelOffset = readLe32(head + 10);
    if (pixelOffset < kMinBmpSize || pixelOffset > fileSize) return false;
    if (!pixelRowsComplete(head, fileSize, pixelOffset)) return false;
    // What the decoder refuses without looking at the rows: an info header of
    // no known version, or one that does not end before the rows, and a colour
    // table that does not fit before them.
    const std::uint32_t infoSize = readLe32(head + 14);
    if (infoSize != 12 && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 64 &&
        infoSize != 108 && infoSize != 124)
        return false;
    if (std::uint64_t{14} + infoSize > pixelOffset) return false;
    if (infoSize >= 40 && readLe16(head + 28) <= 8) {
        const std::uint32_t colours = readLe32(head + 46);
        if (colours > 256) return false;
        if (std::uint64_t{14} + infoSize + std::uint64_t{colours} * 4 > pixelOffset) return false;
    }
    return true;
}

QImage bmpToBitmap(const char* data, std::size_t size) {
    // Reject what is plainly no BMP file before the decoder sees it: the decoder
    // is robust, but a check of the header keeps stray blobs (a text stored as a
    // bitmap clip, an empty blob) from being guessed into some other format.
    if (data == nullptr || size < kMinBmpSize || data[0] != 'B' || data[1] != 'M')
        throw AppError(kInvalidBitmap);
    const std::uint32_t pixelOffset = readLe32(data + 10);
    if (pixelOffset < kMinBmpSize || pixelOffset > size) throw AppError(kInvalidBitmap);
    if (!pixelRowsComplete(data, size, pixelOffset)) throw AppError(kInvalidBitmap);
    if (std::optional<QImage> image = plainBgrRows(data, size)) return std::move(*image);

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
