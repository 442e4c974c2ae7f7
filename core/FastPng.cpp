#include <png.h>

#include <csetjmp>

#include <QByteArray>
#include <QImage>

#include "core/Bmp.h"

namespace norvessa {

namespace {

void appendOutput(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<QByteArray*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

void flushNothing(png_structp) {}

[[noreturn]] void stop(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

}  // namespace

QByteArray fastPng(const QImage& source) {
    if (source.isNull()) return QByteArray();
    // Eight bits a channel in red-green-blue order: the rows libpng takes.
    const QImage image =
        source.format() == QImage::Format_RGB888 ? source : source.convertToFormat(QImage::Format_RGB888);
    if (image.isNull()) return QByteArray();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, stop, ignoreWarning);
    if (png == nullptr) return QByteArray();
    png_infop info = png_create_info_struct(png);
    QByteArray out;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        return QByteArray();
    }
    // A first guess of the size saves most of the growing copies.
    out.reserve(static_cast<qsizetype>(image.sizeInBytes() / 4));
    png_set_write_fn(png, &out, appendOutput, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()), static_cast<png_uint_32>(image.height()),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // One filter for every row instead of trying all five on each: the left
    // neighbour takes most of what a screenshot repeats, at the cost of a subtraction.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = 0; y < image.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(reinterpret_cast<const png_byte*>(image.constScanLine(y))));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace norvessa
