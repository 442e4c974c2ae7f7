// Stored pictures read back: what the decoder makes of run-length data.
#include <gtest/gtest.h>

#include <QImage>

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

}  // namespace
}  // namespace norvessa::testing
