// A stored picture's bytes on their way to the screen and to a saved file:
// arbitrary bytes as a bitmap clip's Content.
//
// Property: bytes that load as a picture are written as a BMP file that loads
// again as the same picture (size and every pixel's colour); bytes that do not
// load raise the program's error, nothing else; what loads, loads as the
// toolkit's decoder reads it.
#include <string>

#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include "core/Bmp.h"
#include "core/Error.h"
#include "tests/fuzz/FuzzCheck.h"

namespace norvessa::fuzz {

namespace {

std::string describe(const QImage& image) {
    return std::to_string(image.width()) + "x" + std::to_string(image.height()) + " format " +
           std::to_string(static_cast<int>(image.format()));
}

}  // namespace

int bmpTarget(const std::uint8_t* data, std::size_t size) {
    // Headers that ask for a huge picture make the decoder allocate it; the
    // limit keeps each run quick without changing what is accepted below it.
    static const bool limited = [] {
        QImageReader::setAllocationLimit(64);
        return true;
    }();
    (void)limited;

    // The same bytes offered by another program: read by the run-length rules
    // too, never past the picture or the file (the sanitizers watch), and
    // whatever loads can be stored.
    try {
        const QImage offered = foreignBmpToBitmap(reinterpret_cast<const char*>(data), size);
        FUZZ_CHECK(!offered.isNull(), "a null picture was read from another program without an error");
        FUZZ_CHECK(bitmapToBmp(offered).startsWith("BM"),
                   "a picture read from another program cannot be stored");
    } catch (const AppError&) {
    }

    QImage first;
    try {
        first = bmpToBitmap(reinterpret_cast<const char*>(data), size);
    } catch (const AppError&) {
        return 0;
    }
    FUZZ_CHECK(!first.isNull(), "a null picture was loaded without an error");
    // Read the way the toolkit's decoder reads the file (the program takes a
    // shortcut for its own kind of file): refusing more is allowed, reading
    // otherwise is not.
    const QImage general = QImage::fromData(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), "BMP");
    FUZZ_CHECK(!general.isNull(), "a picture " + describe(first) + " loads that the decoder refuses");
    FUZZ_CHECK(general.size() == first.size() && general.convertToFormat(QImage::Format_ARGB32) ==
                                                     first.convertToFormat(QImage::Format_ARGB32),
               "a picture " + describe(first) + " reads otherwise than the decoder reads it");

    if (!replayOpenFindings) {
        // Open finding: pixel indices past the colour table load, and the writer
        // keeps only their low bits when the table is small, so they change colour.
        if (first.format() == QImage::Format_Indexed8) {
            for (int y = 0; y < first.height(); ++y)
                for (int x = 0; x < first.width(); ++x)
                    if (first.constScanLine(y)[x] >= first.colorCount()) return 0;
        }
    }

    QByteArray file;
    try {
        file = bitmapToBmp(first);
    } catch (const AppError& e) {
        fail("a loaded picture " + describe(first) + " cannot be written: " + e.what());
    }
    FUZZ_CHECK(file.startsWith("BM"), "the written file does not begin with BM");

    QImage second;
    try {
        second = bmpToBitmap(file.constData(), static_cast<std::size_t>(file.size()));
    } catch (const AppError& e) {
        fail("the file written for " + describe(first) + " does not load: " + e.what());
    }
    FUZZ_CHECK(second.size() == first.size(),
               "size " + describe(first) + " came back as " + describe(second));
    const QImage a = first.convertToFormat(QImage::Format_RGB32);
    const QImage b = second.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            FUZZ_CHECK(qRgb(qRed(ra[x]), qGreen(ra[x]), qBlue(ra[x])) ==
                           qRgb(qRed(rb[x]), qGreen(rb[x]), qBlue(rb[x])),
                       "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") of " + describe(first) +
                           " changed in the round trip");
        }
    }
    return 0;
}

}  // namespace norvessa::fuzz
