/*
 * Checks pngToBmp byte for byte against Qt: pictures are encoded in memory with libpng, converted,
 * and compared with what Qt's decoder and bitmapToBmp make of the same bytes. A PngRecipe passes
 * through pixelsFor and encode inside writePng, and the PNG then takes both routes, convert and
 * throughQt. An empty optional from pngToBmp means the picture is left to Qt, which is expected
 * for some pixel formats, for damaged input and for pictures above QImageReader's allocation
 * limit. That limit is shared by the whole process, so the test that changes it puts it back
 * before checking.
 */
#include <png.h>
#include <zlib.h>

#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <csetjmp>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Bmp.h"
#include "core/PngToBmp.h"

namespace norvessa::test {

namespace {

// The defaults give rows of 7 * 3 = 21 bytes, no multiple of four, so BMP rows need padding; a
// width of 4 gives 12 bytes and needs none.
struct PngRecipe {
    int width = 7;
    int height = 5;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    bool transparentColour = false;  // a tRNS chunk
    int resolutionUnit = -1;         // a pHYs chunk when not -1
};

// libpng hands over the file in pieces; the io pointer is the QByteArray that encode passed to
// png_set_write_fn.
void appendToBuffer(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<QByteArray*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

// Has to exist although it does nothing: for a null flush function libpng falls back to its stdio
// one, which would take the QByteArray for a FILE.
void noFlush(png_structp) {}

// A palette pixel counts as one channel, its index; the default case stands for RGB with alpha.
int channelsOf(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE:
            return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        default:
            return 4;
    }
}

// Varied values in every channel, so a swapped or dropped channel shows.
std::vector<png_byte> pixelsFor(const PngRecipe& s, std::size_t rowBytes) {
    std::vector<png_byte> pixels(rowBytes * s.height, 0);
    const int channels = channelsOf(s.colorType);
    // Palette indices must stay below the number of entries, so 4 bits give a mask of 15.
    const int maxValue = s.colorType == PNG_COLOR_TYPE_PALETTE ? (1 << s.bitDepth) - 1 : 255;
    for (int y = 0; y < s.height; ++y) {
        png_bytep row = pixels.data() + rowBytes * y;
        if (s.bitDepth < 8) {
            const int perByte = 8 / s.bitDepth;
            for (int x = 0; x < s.width; ++x) {
                const int value = (x * 3 + y * 5) & maxValue;
                // Pixels are packed from the high bits down. At 4 bits, x = 0 is shifted by 4 and
                // x = 1 by 0; the OR relies on the buffer starting as zeros.
                row[x / perByte] |= png_byte(value << (8 - s.bitDepth * (x % perByte + 1)));
            }
            continue;
        }
        // Fills bytes, not samples, so a 16-bit sample gets two different halves. For RGB in row
        // 0, bytes 0, 1 and 2 become 0, 79 and 158.
        for (std::size_t i = 0; i < rowBytes; ++i)
            row[i] =
                png_byte(s.colorType == PNG_COLOR_TYPE_PALETTE ? (i * 7 + y) % (maxValue + 1)
                                                               : (i * 29 + y * 71 + (i % 4) * 50) & 0xFF);
        // The transparent colour itself, and for alpha a fully transparent
        // pixel with a colour: both keep their colour in the file.
        if (s.transparentColour && s.bitDepth == 8 && channels == 3) {
            // Must equal the tRNS colour set in encode, so that each row is sure to hold a
            // transparent pixel.
            row[0] = 10;
            row[1] = 20;
            row[2] = 30;
        }
        if (s.colorType == PNG_COLOR_TYPE_RGB_ALPHA && s.bitDepth == 8) row[3] = 0;
    }
    return pixels;
}

// Only libpng calls after the jump target: a jump back skips no destructor.
bool encode(png_structp png, png_infop info, const PngRecipe& s, png_colorp palette, int paletteSize,
            png_bytepp rows, QByteArray* out) {
    // A libpng error jumps back here with a nonzero value and so becomes false. The target must be
    // set before the first call that can fail.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, appendToBuffer, noFlush);
    png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colorType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (s.colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, paletteSize);
    // For RGB the chunk holds one colour; the null pointer and the zero are the alpha list, which
    // only palettes use.
    if (s.transparentColour) {
        png_color_16 colour{};
        colour.red = 10;
        colour.green = 20;
        colour.blue = 30;
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    // PNG_RESOLUTION_UNKNOWN is 0 and still writes the chunk; only a negative value leaves it out.
    // Different values for x and y let swapped axes show.
    if (s.resolutionUnit >= 0) png_set_pHYs(png, info, 2835, 1000, s.resolutionUnit);
    // Only the row pointers are handed over, so the pixels must outlive png_write_png, which also
    // does the interlacing passes itself.
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

// A PNG as other programs write them, with libpng itself: every colour type
// and depth, which Qt's own writer does not all produce.
QByteArray writePng(const PngRecipe& s) {
    const std::size_t rowBytes = std::size_t(s.width) * channelsOf(s.colorType) * (s.bitDepth == 16 ? 2 : 1);
    // Rounded up to whole bytes: 7 pixels of 4 bits are 28 bits, so 4 bytes.
    const std::size_t packedRowBytes =
        s.bitDepth < 8 ? (std::size_t(s.width) * s.bitDepth + 7) / 8 : rowBytes;
    std::vector<png_byte> pixels = pixelsFor(s, packedRowBytes);
    std::vector<png_bytep> rows(s.height);
    for (int y = 0; y < s.height; ++y) rows[y] = pixels.data() + packedRowBytes * y;
    // One entry for each possible index, 16 at 4 bits and 256 at 8. The colours wrap at a byte:
    // entry 24 has green 255 - 264, which becomes 247.
    std::vector<png_color> palette(std::size_t(1) << (s.bitDepth < 16 ? s.bitDepth : 8));
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = {png_byte(i * 37), png_byte(255 - i * 11), png_byte(i * 5)};

    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool written =
        encode(png, info, s, palette.data(), static_cast<int>(palette.size()), rows.data(), &out);
    // Reached after a failure too, since encode returns false instead of jumping past this
    // function.
    png_destroy_write_struct(&png, &info);
    EXPECT_TRUE(written) << "libpng could not write the fixture";
    return out;
}

// What a picture capture stored before: Qt's decoder, then bitmapToBmp.
QByteArray throughQt(const QByteArray& png) {
    // An undecodable picture gives an empty array, which callers must not take for an expected
    // result.
    const QImage image = QImage::fromData(png, "png");
    return image.isNull() ? QByteArray() : bitmapToBmp(image);
}

std::optional<QByteArray> convert(const QByteArray& png) {
    return pngToBmp(png.constData(), static_cast<std::size_t>(png.size()));
}

// A chunk changed on purpose gets its CRC fixed, so that the change itself,
// not the checksum, is what a reader meets.
void fixChunkCrc(QByteArray& png, qsizetype typeAt) {
    // `typeAt` is the offset of the chunk's type; the big-endian data length stands in the four
    // bytes before it.
    const auto* u = reinterpret_cast<const unsigned char*>(png.constData());
    const std::uint32_t length = std::uint32_t(u[typeAt - 4]) << 24 | std::uint32_t(u[typeAt - 3]) << 16 |
                                 std::uint32_t(u[typeAt - 2]) << 8 | u[typeAt - 1];
    // The CRC covers type and data but not the length field, hence length + 4; it is stored
    // big-endian right after the data.
    const uLong crc = crc32(0, u + typeAt, static_cast<uInt>(length + 4));
    for (int i = 0; i < 4; ++i)
        png[typeAt + 4 + length + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
}

// Names a position instead of letting a failure print whole pictures. If one array is the start of
// the other, the position is the shorter size.
std::string firstDifference(const QByteArray& a, const QByteArray& b) {
    if (a == b) return "";
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ", first difference at byte " + std::to_string(i);
}

}  // namespace

TEST(PngToBmp, GivesTheSameFileAsQtsDecoderAndBmpWriter) {
    struct Case {
        const char* name;
        PngRecipe recipe;
        bool direct;  // decoded here; otherwise left to Qt's decoder
    };
    const Case cases[] = {
        {"rgb, rows padded", {}, true},
        {"rgb, rows without padding", {.width = 4, .height = 3}, true},
        {"rgb 1 x 1", {.width = 1, .height = 1}, true},
        {"rgba: alpha dropped, colours kept", {.colorType = PNG_COLOR_TYPE_RGB_ALPHA}, true},
        {"rgb interlaced", {.width = 9, .height = 7, .interlaced = true}, true},
        {"rgba interlaced",
         {.width = 9, .height = 7, .colorType = PNG_COLOR_TYPE_RGB_ALPHA, .interlaced = true},
         true},
        {"rgb with a transparent colour", {.transparentColour = true}, true},
        {"rgb with a resolution in metres", {.resolutionUnit = PNG_RESOLUTION_METER}, true},
        {"rgb with a resolution of no unit", {.resolutionUnit = PNG_RESOLUTION_UNKNOWN}, true},
        // Large enough for the pages to be mapped ahead of the decoder.
        {"rgba 1500 x 1001", {.width = 1500, .height = 1001, .colorType = PNG_COLOR_TYPE_RGB_ALPHA}, true},
        {"grey", {.colorType = PNG_COLOR_TYPE_GRAY}, false},
        {"grey with alpha", {.colorType = PNG_COLOR_TYPE_GRAY_ALPHA}, false},
        {"palette of 16 colours", {.colorType = PNG_COLOR_TYPE_PALETTE, .bitDepth = 4}, false},
        {"palette of 256 colours", {.colorType = PNG_COLOR_TYPE_PALETTE}, false},
        {"grey 16-bit", {.colorType = PNG_COLOR_TYPE_GRAY, .bitDepth = 16}, false},
        {"rgb 16-bit", {.bitDepth = 16}, false},
        {"rgba 16-bit", {.colorType = PNG_COLOR_TYPE_RGB_ALPHA, .bitDepth = 16}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray png = writePng(c.recipe);
        const QByteArray expected = throughQt(png);
        // Without this, a fixture Qt cannot read would be compared with an empty array.
        ASSERT_FALSE(expected.isEmpty());
        const std::optional<QByteArray> bmp = convert(png);
        // Both directions count: a format converted although it is marked for Qt fails here as
        // well.
        EXPECT_EQ(bmp.has_value(), c.direct);
        if (bmp) {
            EXPECT_EQ(firstDifference(*bmp, expected), "");
        }
    }
}

TEST(PngToBmp, LeavesWhatIsNoCleanPngToQt) {
    const QByteArray good = writePng({.width = 40, .height = 30});
    const qsizetype idat = good.indexOf("IDAT");
    ASSERT_GT(idat, 0);
    QByteArray badCrc = good;
    // The data starts at idat + 4 with the two bytes of the zlib header, so this hits the first
    // byte after them.
    badCrc[idat + 6] =
        static_cast<char>(badCrc[idat + 6] ^ 0x40);  // a byte of the data; its CRC no longer fits
    QByteArray badStream = good;
    // The low four bits name the compression method; 15 is not deflate's 8, so inflating fails at
    // once although the chunk's CRC fits.
    badStream[idat + 4] = static_cast<char>(0xFF);  // the zlib header
    fixChunkCrc(badStream, idat);
    QByteArray badChecksum = good;  // the stream's own checksum, at the end of the last pixel chunk
    const qsizetype lastIdat = good.lastIndexOf("IDAT");
    // Steps back from the type of the end chunk over its length (4) and the CRC of the chunk
    // before (4) to the last data byte, the end of the Adler-32 sum.
    const qsizetype checksumAt = good.indexOf("IEND") - 4 - 4 - 1;
    ASSERT_GT(checksumAt, lastIdat);
    badChecksum[checksumAt] = static_cast<char>(badChecksum[checksumAt] ^ 0x01);
    fixChunkCrc(badChecksum, lastIdat);
    const QByteArray bmp = throughQt(good);

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The end chunk is 12 bytes long: length, type and CRC of 4 each, with no data.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"signature only", good.left(8)},
        {"cut in the pixel data", good.left(idat + 40)},
        {"without its end chunk", good.left(good.size() - 12)},
        {"damaged pixel chunk", badCrc},
        {"damaged compressed stream", badStream},
        {"wrong checksum of the pixel data", badChecksum},
        {"a BMP file", bmp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(convert(c.bytes).has_value());
    }
    // An empty QByteArray still gives a non-null pointer, so the null pointer needs its own call.
    EXPECT_FALSE(pngToBmp(nullptr, 0).has_value());
}

TEST(PngToBmp, RefusesPicturesQtsDecoderWouldNotAllocate) {
    // 600 x 500 at 32 bits a pixel is 1.14 MB, over a limit of 1 MB.
    const QByteArray png = writePng({.width = 600, .height = 500});
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1);
    const bool converted = convert(png).has_value();
    // Restored before the expectations, because the second conversion needs the old limit.
    QImageReader::setAllocationLimit(limit);
    EXPECT_FALSE(converted);
    // The same bytes convert under the normal limit, so the refusal above came from the limit and
    // not from the picture.
    EXPECT_TRUE(convert(png).has_value());
}

}  // namespace norvessa::test
