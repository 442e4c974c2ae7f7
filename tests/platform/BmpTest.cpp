/*
 * Checks the conversions between pictures, BMP file bytes and PNG, and separately how the
 * program's own directory is derived from its executable path. Most cases start from a generated
 * picture, turn it into BMP bytes with bitmapToBmp, then read those bytes back as a picture and as
 * a PNG and compare pixels. The later BMP cases patch header fields in the bytes by offset, so
 * they depend on the little-endian layout of the BMP headers. The helpers keep no state, and each
 * test builds its own data.
 */
#include <QByteArray>
#include <QImage>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "core/Bmp.h"
#include "core/Error.h"
#include "platform/System.h"
#include "tests/platform/Contract.h"

namespace norvessa::test {

namespace {

// The bytes are read as unsigned so that values from 0x80 up are not sign-extended into the higher
// bytes. There is no bounds check: at + 4 must not exceed the size.
std::uint32_t le32(const QByteArray& b, int at) {
    const auto* u = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16 |
           std::uint32_t(u[3]) << 24;
}

// Lowest byte first: 100000 is 0x000186A0 and is stored as A0 86 01 00. Writing detaches the
// array, so patching a copy leaves its source unchanged.
void putLe32(QByteArray& b, int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

QImage decode(const QByteArray& b) {
    return bmpToBitmap(b.constData(), static_cast<std::size_t>(b.size()));
}

QByteArray pngOf(const QByteArray& b) {
    return fastPngOfBmp(b.constData(), static_cast<std::size_t>(b.size()));
}

}  // namespace

TEST(Bmp, RoundTripKeepsEveryPixel) {
    QImage argb = testPicture(6, 4).convertToFormat(QImage::Format_ARGB32);
    argb.setPixel(2, 1, qRgba(10, 20, 30, 128));
    argb.setPixel(3, 2, qRgba(0, 0, 0, 0));
    QImage indexed = testPicture(5, 3).convertToFormat(QImage::Format_Indexed8);
    // Nine pixels at one bit each need a second byte, and the row is then padded to four.
    QImage mono = testPicture(9, 3).convertToFormat(QImage::Format_Mono);

    // Like a screen bitmap, the file keeps colours but not transparency.
    QImage argbOpaque = argb;
    // Only the alpha byte is forced to 255. The half-transparent pixel becomes 0xFF0A141E with its
    // colour unscaled, and the fully transparent one becomes opaque black.
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) argbOpaque.setPixel(x, y, argb.pixel(x, y) | 0xFF000000u);

    struct Case {
        const char* name;
        QImage image;
        QImage expected;
    };
    const Case cases[] = {
        {"rgb32 7x5", testPicture(), testPicture()},
        {"rgb32 1x1", testPicture(1, 1), testPicture(1, 1)},
        {"rgb888 odd width pads rows", testPicture(3, 5).convertToFormat(QImage::Format_RGB888),
         testPicture(3, 5)},
        {"argb32 with alpha", argb, argbOpaque},
        {"indexed8 with palette", indexed, indexed},
        {"mono", mono, mono},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = bitmapToBmp(c.image);
        // 54 bytes are the 14-byte file header and the 40-byte info header. This must stop the
        // case on failure, because the size field is read next.
        ASSERT_GE(bytes.size(), 54);
        EXPECT_EQ(bytes.left(2), QByteArray("BM"));
        // A complete file image: the header's size field is the byte count.
        EXPECT_EQ(le32(bytes, 2), static_cast<std::uint32_t>(bytes.size()));
        // Both sides are compared as ARGB32, so a different pixel format is accepted but a lost
        // palette colour or a wrong alpha is not.
        EXPECT_EQ(pixelDifference(c.expected, decode(bytes)), "");
        // The PNG handed out for it (palette kinds go through the decoder).
        EXPECT_EQ(pixelDifference(c.expected, QImage::fromData(pngOf(bytes), "PNG")), "");
    }
}

// The program reads its own kind of file, 24-bit rows without a colour table,
// by copying rows; the result must be what the general decoder makes of it.
TEST(Bmp, PlainRowsReadAsTheDecoderReadsThem) {
    struct Case {
        const char* name;
        int width, height;
        bool topDown;
        int gap;            // bytes between the headers and the rows
        std::uint32_t dpm;  // pixels per metre in both directions
    };
    const Case cases[] = {
        {"bottom-up", 7, 5, false, 0, 2835},  {"width 1 pads rows", 1, 3, false, 0, 2835},
        {"width 2", 2, 2, false, 0, 2835},    {"width 5", 5, 1, false, 0, 2835},
        {"top-down", 6, 4, true, 0, 2835},    {"rows after a gap", 3, 3, false, 10, 2835},
        {"no resolution", 4, 4, false, 0, 0}, {"another resolution", 4, 4, false, 0, 11811},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray b = bitmapToBmp(testPicture(c.width, c.height));
        // The bit count is a 16-bit field, so the mask drops the start of the compression field
        // behind it. The stride below holds only for 24-bit rows.
        ASSERT_EQ(le32(b, 28) & 0xFFFF, 24u);
        const int offset = static_cast<int>(le32(b, 10));
        if (c.topDown) {
            // Rows are padded to a multiple of four bytes: width 6 gives 18 bytes, rounded up to
            // 20.
            const int stride = (c.width * 3 + 3) / 4 * 4;
            QByteArray rows;
            // The last stored row is the top of the picture, so copying from the end puts the top
            // first. The negative height then marks this order; without it the picture would read
            // upside down.
            for (int y = c.height - 1; y >= 0; --y) rows += b.mid(offset + y * stride, stride);
            b = b.left(offset) + rows;
            putLe32(b, 22, static_cast<std::uint32_t>(-c.height));
        }
        if (c.gap > 0) {
            // The rows move back by the gap, so both the pixel offset and the file size must grow
            // with it. The filler is not zero, so a reader that ignores the offset gets wrong
            // pixels.
            b.insert(offset, QByteArray(c.gap, '\x5A'));
            putLe32(b, 10, static_cast<std::uint32_t>(offset + c.gap));
            putLe32(b, 2, static_cast<std::uint32_t>(b.size()));
        }
        putLe32(b, 38, c.dpm);
        putLe32(b, 42, c.dpm);
        const QImage general = QImage::fromData(b, "BMP");
        ASSERT_FALSE(general.isNull());
        const QImage ours = decode(b);
        EXPECT_EQ(pixelDifference(general, ours), "");
        // Comparing with the source picture as well catches a mistake that both decoders would
        // share.
        EXPECT_EQ(pixelDifference(testPicture(c.width, c.height), ours), "");
        EXPECT_EQ(ours.dotsPerMeterX(), general.dotsPerMeterX());
        EXPECT_EQ(ours.dotsPerMeterY(), general.dotsPerMeterY());
        // Written again, it is the same file as the general decoder's picture gives.
        EXPECT_TRUE(bitmapToBmp(ours) == bitmapToBmp(general));
        // The PNG written from the file's rows where they lie, and from the decoded picture.
        EXPECT_EQ(pixelDifference(general, QImage::fromData(pngOf(b), "PNG")), "");
        EXPECT_EQ(pixelDifference(general, QImage::fromData(fastPng(ours), "PNG")), "");
    }
}

// A screenshot's PNG is deflated in bands on several threads and joined into
// one stream: every chunk's CRC, the stream's own checksum and every pixel
// must come out as from a single encoder.
TEST(Bmp, LargePicturesPngIsOneCheckedStreamAcrossItsBands) {
    QImage picture(1500, 1000, QImage::Format_RGB32);
    std::uint32_t seed = 12345;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // The seed advances for every pixel, including those outside the noise area, and wraps
            // modulo 2^32, so each run gets the same picture. The colours leave out the lowest
            // byte, whose values repeat after at most 256 steps.
            seed = seed * 1103515245u + 12345u;
            // Flat areas, gradients and noise, as a screenshot has.
            const QRgb c = y < 300   ? qRgb(40, 90, 200)
                           : y < 600 ? qRgb(x % 256, y % 256, (x + y) % 256)
                                     : qRgb(seed >> 24, (seed >> 16) & 0xFF, (seed >> 8) & 0xFF);
            picture.setPixel(x, y, c);
        }
    const QByteArray png = pngOf(bitmapToBmp(picture));
    ASSERT_EQ(png.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    QByteArray stream;
    int idats = 0;
    bool ended = false;
    // A chunk is length, type, data and CRC, so 12 bytes are the least that can remain. With 13
    // data bytes, the first chunk at 8 puts the next at 33.
    for (qsizetype at = 8; at + 12 <= png.size() && !ended;) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.constData() + at);
        const std::uint32_t length =
            std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
        // Must come before the checksum, which reads as many bytes as the length field claims.
        ASSERT_LE(at + 12 + qsizetype(length), png.size());
        const QByteArray type = png.mid(at + 4, 4);
        // The CRC covers the type and the data but not the length field.
        const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, p + 4, 4 + length));
        const unsigned char* c = p + 8 + length;
        EXPECT_EQ(crc,
                  std::uint32_t(c[0]) << 24 | std::uint32_t(c[1]) << 16 | std::uint32_t(c[2]) << 8 | c[3])
            << type.constData();
        if (type == "IDAT") {
            // Chunk borders mean nothing to the compressed data; only the payloads joined in file
            // order form the stream.
            stream.append(png.mid(at + 8, length));
            ++idats;
        }
        ended = type == "IEND";
        at += 12 + length;
    }
    EXPECT_TRUE(ended);
    EXPECT_GE(idats, 1);
    // zlib checks the stream's Adler-32 at its end.
    const std::size_t filtered = std::size_t{1000} * (1500 * 3 + 1);
    std::vector<unsigned char> rows(filtered + 16);
    uLongf rowsSize = static_cast<uLongf>(rows.size());
    // Decompression stops at the end of the first complete stream, so bands left as separate
    // streams would show as too few bytes in the size check below.
    ASSERT_EQ(uncompress(rows.data(), &rowsSize, reinterpret_cast<const Bytef*>(stream.constData()),
                         static_cast<uLong>(stream.size())),
              Z_OK);
    EXPECT_EQ(rowsSize, filtered);
    EXPECT_EQ(pixelDifference(picture, QImage::fromData(png, "PNG")), "");
}

TEST(Bmp, BytesThatAreNoBitmapRaiseInsteadOfCrashing) {
    const QByteArray good = bitmapToBmp(testPicture(40, 30));
    QByteArray hugeHeader = good;
    // 24-bit rows of this size would need 30000000000 bytes, more than 32 bits can count.
    putLe32(hugeHeader, 18, 100000);  // width
    putLe32(hugeHeader, 22, 100000);  // height
    QByteArray offsetPastEnd = good;
    // Only 16 below 2^31, so adding the size of the rows no longer fits a signed 32-bit integer.
    putLe32(offsetPastEnd, 10, 0x7FFFFFF0);
    QByteArray wrongMagic = good;
    wrongMagic[0] = 'P';
    wrongMagic[1] = 'K';

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The text is longer than 54 bytes, so its length alone does not rule it out.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"magic only", QByteArray("BM")},
        {"file header only", good.left(14)},
        {"headers without pixels", good.left(54)},
        {"cut in the pixel rows", good.left(good.size() / 2)},
        {"one byte short", good.left(good.size() - 1)},
        {"wrong magic", wrongMagic},
        {"a PNG", QByteArray("\x89PNG\r\n\x1a\n", 8) + good.mid(8)},
        {"text", QByteArray("just some text that is long enough to pass for a header, surely")},
        {"dimensions far beyond the data", hugeHeader},
        {"pixel offset past the end", offsetPastEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same bad bytes are reported in two ways: decoding throws, while the PNG conversion
        // returns an empty array.
        EXPECT_THROW(decode(c.bytes), AppError);
        EXPECT_TRUE(pngOf(c.bytes).isEmpty());
    }
    EXPECT_THROW(bmpToBitmap(nullptr, 0), AppError);
    EXPECT_THROW(bitmapToBmp(QImage()), AppError);
}

TEST(AppPaths, AppDirIsTheExecutablesDirectoryWithItsSeparator) {
    struct Paths : AppPaths {
        std::string path;
        std::string executablePath() override { return path; }
        // appDir() must work from the executable path alone; asking for the folders would fail the
        // test.
        const ProgramFolders& folders() override { throw std::logic_error("not asked"); }
    } paths;
    // The cut comes after the last slash, which is kept, so a program in the root gives "/". An
    // empty path stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/norvessa/norvessa", "/opt/norvessa/"},
        {"/norvessa", "/"},
        {"/home/a b/ü/norvessa", "/home/a b/ü/"},
        {"", ""},
    };
    for (const auto& [exe, dir] : cases) {
        // One object serves all cases, so appDir() must follow the current path and not keep its
        // first answer.
        paths.path = exe;
        EXPECT_EQ(paths.appDir(), dir) << exe;
    }
}

}  // namespace norvessa::test
