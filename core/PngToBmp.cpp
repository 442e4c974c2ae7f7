#include "core/PngToBmp.h"

#include <png.h>
#include <sys/mman.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <QImage>
#include <QImageReader>

namespace norvessa {

namespace {

// What bitmapToBmp writes for a 32-bit picture: file header and 40-byte info
// header, no colour table, then 24-bit rows, bottom-up, padded to 4 bytes.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize;

// Below this, mapping the pages while decoding is not worth a thread.
constexpr std::size_t kMapAheadMinBytes = 4u << 20;

void putLe16(char* p, std::uint16_t v) {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8);
}

void putLe32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct Source {
    const unsigned char* data;
    std::size_t size;
    std::size_t at;
};

void readSource(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (source->size - source->at < length) png_error(png, "PNG data ends early");
    std::memcpy(out, source->data + source->at, length);
    source->at += length;
}

// A PNG this code refuses goes to Qt's decoder, which reports what it finds;
// saying it twice would only repeat it.
[[noreturn]] void stopQuietly(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// The libpng structures of one decode, freed on every way out.
class PngReader {
  public:
    PngReader() {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, stopQuietly, ignoreWarning);
        if (png_ == nullptr) return;
        info_ = png_create_info_struct(png_);
        endInfo_ = png_create_info_struct(png_);
    }
    ~PngReader() { png_destroy_read_struct(&png_, &info_, &endInfo_); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    bool valid() const { return png_ != nullptr && info_ != nullptr && endInfo_ != nullptr; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }
    png_infop endInfo() const { return endInfo_; }

  private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    png_infop endInfo_ = nullptr;
};

// The two steps that may raise a libpng error each have their own jump target
// and create no C++ objects after it, so the jump skips no destructor.
bool readHeader(const PngReader& r, Source* source) {
    if (setjmp(png_jmpbuf(r.png()))) return false;
    // Qt's decoder sets the same: some encoders mark a smaller window than they use.
    png_set_option(r.png(), PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
    png_set_read_fn(r.png(), source, readSource);
    png_read_info(r.png(), r.info());
    return true;
}

bool readRows(const PngReader& r, png_bytepp rows, png_size_t rowBytes) {
    if (setjmp(png_jmpbuf(r.png()))) return false;
    png_set_interlace_handling(r.png());
    // Like a screen bitmap the file keeps colours, not transparency: alpha
    // goes, the colour of every pixel stays as the PNG has it.
    png_set_strip_alpha(r.png());
    png_set_bgr(r.png());
    png_read_update_info(r.png(), r.info());
    if (png_get_rowbytes(r.png(), r.info()) != rowBytes) return false;
    png_read_image(r.png(), rows);
    // The chunks after the pixels are read as well: a file whose end is broken
    // goes to Qt's decoder, as it does with everything else not clean.
    png_read_end(r.png(), r.endInfo());
    return true;
}

// Fresh memory costs a page fault for every 4 KiB on first touch, a large
// part of the whole conversion. A helper thread asks the kernel to map the
// pages ahead of the decoder, which fills the file from its end (BMP rows are
// bottom-up), so those faults are taken on another core meanwhile. Mapping
// leaves the contents alone; where the helper is late the decoder's own
// write takes the fault as it would anyway.
class MapAhead {
  public:
    MapAhead(char* begin, std::size_t size) {
        if (size < kMapAheadMinBytes) return;
        try {
            thread_ = std::thread([begin, size] { mapPages(begin, size); });
        } catch (const std::system_error&) {
            // No thread to spare: the decoder takes the faults itself.
        }
    }
    ~MapAhead() { finish(); }
    MapAhead(const MapAhead&) = delete;
    MapAhead& operator=(const MapAhead&) = delete;

    void finish() {
        if (thread_.joinable()) thread_.join();
    }

  private:
    static void mapPages(char* begin, std::size_t size) {
        constexpr std::uintptr_t kPage = 4096;
        constexpr std::uintptr_t kStep = 1u << 20;
        const std::uintptr_t low = (reinterpret_cast<std::uintptr_t>(begin) + kPage - 1) & ~(kPage - 1);
        std::uintptr_t high = (reinterpret_cast<std::uintptr_t>(begin) + size) & ~(kPage - 1);
        while (high > low) {
            const std::uintptr_t from = high - low > kStep ? high - kStep : low;
            // Fails on kernels before 5.14: then the decoder takes the faults.
            if (madvise(reinterpret_cast<void*>(from), high - from, MADV_POPULATE_WRITE) != 0) return;
            high = from;
        }
    }

    std::thread thread_;
};

// What Qt's decoder would allocate for this picture (32 bits a pixel) must be
// within its limit, or Qt refuses the picture and so must this.
bool withinAllocationLimit(png_uint_32 width, png_uint_32 height) {
    const int limitMb = QImageReader::allocationLimit();
    if (limitMb <= 0) return false;  // unlimited: Qt's own checks apply, let Qt decide
    const std::uint64_t bytes = std::uint64_t(width) * 4 * height;
    return bytes <= std::uint64_t(limitMb) << 20;
}

void writeHeaders(char* file, std::uint32_t fileSize, png_uint_32 width, png_uint_32 height,
                  std::uint32_t rowsSize, int dotsPerMeterX, int dotsPerMeterY) {
    std::memset(file, 0, kPixelOffset);
    file[0] = 'B';
    file[1] = 'M';
    putLe32(file + 2, fileSize);
    putLe32(file + 10, kPixelOffset);
    char* info = file + kFileHeaderSize;
    putLe32(info + 0, kInfoHeaderSize);
    putLe32(info + 4, width);
    putLe32(info + 8, height);  // positive: rows bottom-up
    putLe16(info + 12, 1);      // planes
    putLe16(info + 14, 24);     // bits a pixel
    // compression 0 (none), colours used and important 0: already zero
    putLe32(info + 20, rowsSize);
    putLe32(info + 24, static_cast<std::uint32_t>(dotsPerMeterX));
    putLe32(info + 28, static_cast<std::uint32_t>(dotsPerMeterY));
}

}  // namespace

std::optional<QByteArray> pngToBmp(const char* data, std::size_t size) {
    constexpr std::size_t kSignatureSize = 8;
    if (data == nullptr || size < kSignatureSize ||
        png_sig_cmp(reinterpret_cast<png_const_bytep>(data), 0, kSignatureSize) != 0)
        return std::nullopt;
    PngReader reader;
    if (!reader.valid()) return std::nullopt;
    Source source{reinterpret_cast<const unsigned char*>(data), size, 0};
    if (!readHeader(reader, &source)) return std::nullopt;

    const png_uint_32 width = png_get_image_width(reader.png(), reader.info());
    const png_uint_32 height = png_get_image_height(reader.png(), reader.info());
    const int colorType = png_get_color_type(reader.png(), reader.info());
    if (png_get_bit_depth(reader.png(), reader.info()) != 8) return std::nullopt;
    if (colorType != PNG_COLOR_TYPE_RGB && colorType != PNG_COLOR_TYPE_RGB_ALPHA) return std::nullopt;
    if (width == 0 || height == 0 || !withinAllocationLimit(width, height)) return std::nullopt;

    const std::size_t pixelBytes = std::size_t(width) * 3;
    const std::size_t stride = (pixelBytes + 3) & ~std::size_t(3);
    const std::size_t rowsSize = stride * height;
    const std::size_t fileSize = kPixelOffset + rowsSize;

    // Qt's decoder takes the resolution of a pHYs chunk in metres; without one
    // the picture keeps QImage's default. The same setters decide here.
    QImage resolution(1, 1, QImage::Format_RGB32);
    resolution.setDotsPerMeterX(static_cast<int>(png_get_x_pixels_per_meter(reader.png(), reader.info())));
    resolution.setDotsPerMeterY(static_cast<int>(png_get_y_pixels_per_meter(reader.png(), reader.info())));

    QByteArray bmp;
    try {
        bmp = QByteArray(static_cast<qsizetype>(fileSize), Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        return std::nullopt;  // Qt's decoder reports a picture it cannot allocate in its own way
    }
    char* file = bmp.data();
    MapAhead mapAhead(file, fileSize);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(file + kPixelOffset + std::size_t(height - 1 - y) * stride);
    const bool complete = readRows(reader, rows.data(), pixelBytes);
    mapAhead.finish();
    if (!complete) return std::nullopt;
    // Only now: zeroing the padding first would touch every page before the
    // helper could map it.
    if (stride != pixelBytes)
        for (png_bytep row : rows) std::memset(row + pixelBytes, 0, stride - pixelBytes);
    writeHeaders(file, static_cast<std::uint32_t>(fileSize), width, height,
                 static_cast<std::uint32_t>(rowsSize), resolution.dotsPerMeterX(),
                 resolution.dotsPerMeterY());
    return bmp;
}

}  // namespace norvessa
