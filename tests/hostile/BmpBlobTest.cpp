// Stored pictures read back: what the decoder makes of run-length data.
#include <gtest/gtest.h>

#include <QImage>

#include <vector>

#include "core/Bmp.h"
#include "core/Error.h"
#include "tests/hostile/BmpCraft.h"

namespace norvessa::testing {
namespace {

// A run-length picture may skip pixels (end of line, end of bitmap, deltas),
// which the decoder leaves as whatever the memory held. The program never
// stores such pictures, so one found in the file is refused, never shown with
// stray heap bytes.
TEST(StoredPicture, ARunLengthPictureIsRefused) {
    CraftedBmp b;
    b.width = 64;
    b.height = 64;
    b.bitsPerPixel = 8;
    b.compression = 1;
    b.palette = {0xff0000, 0x0000ff};
    b.pixels = QByteArray("\x02\x01\x00\x01", 4);  // two pixels of colour 1, then the end of the bitmap
    const QByteArray file = b.bytes();
    EXPECT_THROW(bmpToBitmap(file.constData(), static_cast<std::size_t>(file.size())), AppError);
    b.bitsPerPixel = 4;
    b.compression = 2;
    const QByteArray rle4 = b.bytes();
    EXPECT_THROW(bmpToBitmap(rle4.constData(), static_cast<std::size_t>(rle4.size())), AppError);
}

QImage foreign(const CraftedBmp& b) {
    const QByteArray file = b.bytes();
    return foreignBmpToBitmap(file.constData(), static_cast<std::size_t>(file.size()));
}

// The pixels of a picture, top row first, as 0xAARRGGBB.
std::vector<QRgb> pixels(const QImage& image) {
    std::vector<QRgb> out;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) out.push_back(argb.pixel(x, y));
    return out;
}

constexpr QRgb kRed = 0xffff0000;
constexpr QRgb kBlue = 0xff0000ff;
constexpr QRgb kNone = 0x00000000;  // transparent black

// Other programs' run-length pictures (ImageMagick writes them) are read by
// their rules; what they skip is transparent black.
TEST(ForeignPicture, RunLengthPicturesAreReadAndSkippedPixelsAreTransparentBlack) {
    struct Case {
        const char* name;
        std::uint16_t bitsPerPixel;
        std::uint32_t compression;
        QByteArray pixels;
    };
    const Case cases[] = {
        // Bottom row: a run of two blues, a delta of one pixel right and one row
        // up; there a red, the end of the line; top row: three pixels as they
        // are (red, blue, red, padded), the end of the bitmap.
        {"8-bit", 8, 1,
         QByteArray("\x02\x01\x00\x02\x01\x01\x01\x00\x00\x00\x00\x03\x00\x01\x00\x00\x00\x01", 18)},
        {"4-bit", 4, 2, QByteArray("\x02\x11\x00\x02\x01\x01\x01\x00\x00\x00\x00\x03\x01\x00\x00\x01", 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CraftedBmp b;
        b.width = 4;
        b.height = 3;
        b.bitsPerPixel = c.bitsPerPixel;
        b.compression = c.compression;
        b.palette = {0xff0000, 0x0000ff};
        b.pixels = c.pixels;
        const QImage image = foreign(b);
        ASSERT_EQ(image.size(), QSize(4, 3));
        EXPECT_EQ(pixels(image), (std::vector<QRgb>{kRed, kBlue, kRed, kNone,   // top
                                                    kNone, kNone, kNone, kRed,  // middle
                                                    kBlue, kBlue, kNone, kNone}));
    }
}

// Whatever the run-length codes say, nothing outside the picture or the file is
// read or written, and every pixel they do not reach is transparent black.
TEST(ForeignPicture, HostileRunLengthCodesStayInsideThePicture) {
    struct Case {
        const char* name;
        QByteArray pixels;
        std::vector<QRgb> expected;
    };
    const Case cases[] = {
        {"a run far past the row", QByteArray("\xff\x01\x00\x01", 4), {kNone, kNone, kBlue, kBlue}},
        {"a delta past the picture, then a run",
         QByteArray("\x00\x02\xff\xff\x02\x01", 6),
         {kNone, kNone, kNone, kNone}},
        {"pixels as they are, cut off by the file's end",
         QByteArray("\x00\x04\x01", 3),
         {kNone, kNone, kNone, kNone}},
        {"an index past the colour table", QByteArray("\x02\x07\x00\x01", 4), {kNone, kNone, kNone, kNone}},
        {"no end of the bitmap", QByteArray("\x01\x00", 2), {kNone, kNone, kRed, kNone}},
        {"nothing at all", QByteArray(), {kNone, kNone, kNone, kNone}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CraftedBmp b;
        b.width = 2;
        b.height = 2;
        b.bitsPerPixel = 8;
        b.compression = 1;
        b.palette = {0xff0000, 0x0000ff};
        b.pixels = c.pixels;
        const QImage image = foreign(b);
        ASSERT_EQ(image.size(), QSize(2, 2));
        EXPECT_EQ(pixels(image), c.expected);
    }
    CraftedBmp upsideDown;
    upsideDown.width = 2;
    upsideDown.height = -2;  // run-length pictures are never top-down
    upsideDown.bitsPerPixel = 8;
    upsideDown.compression = 1;
    upsideDown.palette = {0xff0000};
    EXPECT_THROW(foreign(upsideDown), AppError);
    CraftedBmp huge = upsideDown;
    huge.width = 1 << 20;
    huge.height = 1 << 20;
    EXPECT_THROW(foreign(huge), AppError);
}

// Uncompressed files from other programs read as the stored ones do.
TEST(ForeignPicture, OtherKindsReadAsStoredPicturesDo) {
    CraftedBmp b;
    b.width = 1;
    b.height = 1;
    b.pixels = QByteArray("\x00\x00\xff\x00", 4);  // one red pixel, padded
    EXPECT_EQ(pixels(foreign(b)), (std::vector<QRgb>{kRed}));
    b.pixels.chop(2);  // cut off inside its row
    EXPECT_THROW(foreign(b), AppError);
}

}  // namespace
}  // namespace norvessa::testing
