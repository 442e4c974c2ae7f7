// Stored pictures read back: what the decoder makes of run-length data.
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <vector>

#include "platform/Bmp.h"
#include "tests/hostile/BmpCraft.h"
#include "tests/hostile/OpenFinding.h"

namespace norvessa::testing {
namespace {

// A run-length picture may skip pixels (end of line, end of bitmap, deltas).
// Whatever they show, it must be the same on every load and a colour of the
// picture: never what the memory held before. The heap is filled with a
// pattern first, so leftover memory shows as that pattern.
TEST(StoredPicture, PixelsARunLengthPictureSkipsAreNotLeftoverMemory) {
    SKIP_UNLESS_OPEN_FINDINGS_RUN(
        "Qt's BMP decoder leaves skipped run-length pixels uninitialised; bmpToBitmap (platform/Bmp.cpp) passes "
        "run-length data to it unchecked, so heap bytes become pixel indices, are shown, saved and put on the "
        "clipboard");
    CraftedBmp b;
    b.width = 64;
    b.height = 64;
    b.bitsPerPixel = 8;
    b.compression = 1;
    b.palette = {0xff0000, 0x0000ff};
    b.pixels = QByteArray("\x02\x01\x00\x01", 4);  // two pixels of colour 1, then the end of the bitmap
    const QByteArray file = b.bytes();
    for (int attempt = 0; attempt < 4; ++attempt) {
        {
            std::vector<unsigned char> dirt(64 * 64, 0xAB);
            std::memset(dirt.data(), 0xAB, dirt.size());
        }
        const QImage image = bmpToBitmap(file.constData(), static_cast<std::size_t>(file.size()));
        ASSERT_EQ(image.format(), QImage::Format_Indexed8);
        int outside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) outside += image.pixelIndex(x, y) >= image.colorCount();
        EXPECT_EQ(outside, 0) << "pixels outside the colour table on load " << attempt;
    }
}

}  // namespace
}  // namespace norvessa::testing
