// Pictures whose few bytes declare a huge size: refused for their size, read
// from the header before any pixel is decoded.
#include <gtest/gtest.h>

#include <zlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Error.h"
#include "platform/ClipboardFormats.h"
#include "tests/hostile/BmpCraft.h"

namespace norvessa::testing {
namespace {

QByteArray pngChunk(const char* type, const QByteArray& data) {
    QByteArray out;
    char length[4];
    qToBigEndian(static_cast<std::uint32_t>(data.size()), length);
    out.append(length, 4);
    out.append(type, 4);
    out.append(data);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size()));
    char check[4];
    qToBigEndian(static_cast<std::uint32_t>(crc), check);
    out.append(check, 4);
    return out;
}

// An RGB PNG of width x height whose first bytes of rows are there (black),
// the rest cut off: a bomb's header with a little of its data.
QByteArray pngBomb(std::uint32_t width, std::uint32_t height) {
    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 8;  // bits a channel
    header[9] = 2;  // RGB
    const QByteArray rows = qCompress(QByteArray(4096, '\0')).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", rows);
}

// A run-length BMP of width x height that is one end-of-bitmap code: a
// kilobyte that decodes to a picture of width x height transparent pixels.
QByteArray runLengthBomb(std::int32_t width, std::int32_t height) {
    CraftedBmp b;
    b.width = width;
    b.height = height;
    b.bitsPerPixel = 8;
    b.compression = 1;
    b.palette = std::vector<std::uint32_t>(256, 0xffffff);
    b.pixels = QByteArray("\x00\x01", 2);
    return b.bytes();
}

// A small JPEG whose frame header is made to declare width x height.
QByteArray jpegDeclaring(std::uint16_t width, std::uint16_t height) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "jpeg").write(image)) return QByteArray();
    const qsizetype frame = jpeg.indexOf(QByteArray("\xff\xc0", 2));
    if (frame < 0) return QByteArray();
    qToBigEndian(height, jpeg.data() + frame + 5);
    qToBigEndian(width, jpeg.data() + frame + 7);
    return jpeg;
}

std::string tooLarge(const char* size) {
    return std::string("The picture on the clipboard has ") + size +
           " pixels, more than 100000000 pixels, the largest picture a clip keeps: it is not stored";
}

// What a capture makes of the bytes: the message of its refusal, or "" for a
// BMP file, "undecodable" for none.
std::string outcome(const QByteArray& data, const QString& format) {
    try {
        return imageToBmpFile(data, format).isEmpty() ? "undecodable" : "";
    } catch (const AppError& e) {
        return e.what();
    }
}

TEST(PictureBomb, APictureAboveThePixelLimitIsRefusedForItsSize) {
    struct Case {
        const char* name;
        QByteArray data;
        QString format;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"png 20000 x 20000", pngBomb(20000, 20000), "image/png", tooLarge("20000 x 20000")},
        {"png 10001 x 10000", pngBomb(10001, 10000), "image/png", tooLarge("10001 x 10000")},
        {"png of 2^31-1 columns", pngBomb(0x7fffffff, 1), "image/png", tooLarge("2147483647 x 1")},
        // Offered under another type, the bytes are still read for what they are.
        {"png offered as jpeg", pngBomb(20000, 20000), "image/jpeg", tooLarge("20000 x 20000")},
        {"rle8 bmp 16000 x 16000", runLengthBomb(16000, 16000), "image/bmp", tooLarge("16000 x 16000")},
        {"top-down bmp", runLengthBomb(16000, -16000), "image/bmp", tooLarge("16000 x 16000")},
        {"jpeg 20000 x 20000", jpegDeclaring(20000, 20000), "image/jpeg", tooLarge("20000 x 20000")},
        // At the limit the size is no reason: what is cut off cannot be decoded.
        {"png 10000 x 10000", pngBomb(10000, 10000), "image/png", "undecodable"},
        {"small rle8 bmp", runLengthBomb(64, 64), "image/bmp", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.data.isEmpty());
        EXPECT_EQ(outcome(c.data, c.format), c.expected);
    }
}

// A header that is damaged is no size to go by: such bytes are a picture that
// cannot be decoded, as they always were.
TEST(PictureBomb, ADamagedHeaderIsNoSize) {
    QByteArray badCrc = pngBomb(20000, 20000);
    badCrc[8 + 8 + 13] = static_cast<char>(badCrc[8 + 8 + 13] ^ 1);
    EXPECT_EQ(outcome(badCrc, "image/png"), "undecodable");
    QByteArray unknownInfo = runLengthBomb(16000, 16000);
    unknownInfo[14] = 41;  // no info header has 41 bytes
    EXPECT_EQ(outcome(unknownInfo, "image/bmp"), "undecodable");
}

}  // namespace
}  // namespace norvessa::testing
