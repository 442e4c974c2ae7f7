#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QImage>

#include "core/Bmp.h"
#include "core/Error.h"

namespace norvessa {

namespace {

// A screenshot's rows are cut into bands deflated side by side, each on a
// thread of its own, and the bands' streams joined into the one zlib stream
// of the file (as pigz does): a band ends on a byte boundary (a sync flush)
// with no reference back into the band before it, and the checksums of the
// bands combine into the stream's. Bands below this many bytes of rows are
// not worth a thread.
constexpr std::size_t kMinBandBytes = 1 << 20;
constexpr unsigned kMaxBands = 8;

void putBe32(QByteArray& out, std::uint32_t v) {
    const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    out.append(bytes, 4);
}

// A PNG chunk: length, type, data and the CRC of type and data.
void putChunk(QByteArray& out, const char type[4], const char* data, std::size_t size) {
    putBe32(out, static_cast<std::uint32_t>(size));
    out.append(type, 4);
    if (size > 0) out.append(data, static_cast<qsizetype>(size));
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    // (zlib gives the initial value back for a null buffer, whatever the length.)
    if (size > 0) crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data), size);
    putBe32(out, static_cast<std::uint32_t>(crc));
}

// One band of rows, filtered and deflated: a whole IDAT chunk, and the Adler-32
// of the filtered bytes with their length, for the stream's checksum.
struct Band {
    QByteArray chunk;
    uLong adler = 1;
    std::size_t filteredBytes = 0;
    bool ok = false;
};

using RowOf = std::function<const unsigned char*(int)>;

void deflateBand(Band& band, int width, int firstRow, int endRow, bool last, bool bgr, const RowOf& rowOf) {
    z_stream z{};
    // Raw deflate: the zlib header and checksum are written once for all bands.
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    const std::size_t lineBytes = static_cast<std::size_t>(width) * 3;
    std::vector<unsigned char> line(lineBytes + 1);
    // Filter type Sub for every row: each byte less the same channel of the
    // pixel to its left, which takes most of what a screenshot repeats.
    line[0] = 1;
    const std::size_t rows = static_cast<std::size_t>(endRow - firstRow);
    QByteArray& out = band.chunk;
    // Length and type first; the length is filled in at the end.
    out.reserve(static_cast<qsizetype>(8 + rows * lineBytes / 8 + 64));
    out.append(8, '\0');
    std::memcpy(out.data() + 4, "IDAT", 4);
    std::size_t produced = 0;
    bool ok = true;
    const std::size_t r = bgr ? 2 : 0;
    const std::size_t b = bgr ? 0 : 2;
    for (int y = firstRow; y < endRow && ok; ++y) {
        const unsigned char* in = rowOf(y);
        unsigned char* f = line.data() + 1;
        f[0] = in[r];
        f[1] = in[1];
        f[2] = in[b];
        for (std::size_t i = 3; i < lineBytes; i += 3) {
            f[i] = static_cast<unsigned char>(in[i + r] - in[i - 3 + r]);
            f[i + 1] = static_cast<unsigned char>(in[i + 1] - in[i - 2]);
            f[i + 2] = static_cast<unsigned char>(in[i + b] - in[i - 3 + b]);
        }
        band.adler = adler32_z(band.adler, line.data(), line.size());
        z.next_in = line.data();
        z.avail_in = static_cast<uInt>(line.size());
        const int flush = y + 1 < endRow ? Z_NO_FLUSH : (last ? Z_FINISH : Z_SYNC_FLUSH);
        do {
            if (out.size() - 8 - static_cast<qsizetype>(produced) < 4096)
                out.resize(std::max<qsizetype>(out.size() * 2, 8 + 65536));
            z.next_out = reinterpret_cast<Bytef*>(out.data() + 8 + produced);
            z.avail_out = static_cast<uInt>(out.size() - 8 - static_cast<qsizetype>(produced));
            const uInt before = z.avail_out;
            const int rc = deflate(&z, flush);
            produced += before - z.avail_out;
            if (rc == Z_STREAM_ERROR) ok = false;
            if (rc == Z_STREAM_END) break;
        } while (ok && (z.avail_in > 0 || z.avail_out == 0));
    }
    deflateEnd(&z);
    if (!ok) return;
    out.resize(static_cast<qsizetype>(8 + produced));
    const auto n = static_cast<std::uint32_t>(produced);
    out[0] = static_cast<char>(n >> 24);
    out[1] = static_cast<char>(n >> 16);
    out[2] = static_cast<char>(n >> 8);
    out[3] = static_cast<char>(n);
    const uLong crc = crc32_z(0, reinterpret_cast<const Bytef*>(out.constData() + 4), 4 + produced);
    putBe32(out, static_cast<std::uint32_t>(crc));
    band.filteredBytes = rows * (lineBytes + 1);
    band.ok = true;
}

// Eight bits a channel, three channels, in red-green-blue order or (bgr) in
// blue-green-red order; `rowOf(y)` gives row y, top first.
QByteArray writePng(int width, int height, bool bgr, const RowOf& rowOf) {
    if (width <= 0 || height <= 0) return QByteArray();
    const std::size_t lineBytes = static_cast<std::size_t>(width) * 3 + 1;
    const std::size_t total = lineBytes * static_cast<std::size_t>(height);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto bands = static_cast<int>(
        std::clamp<std::size_t>(std::min<std::size_t>(total / kMinBandBytes, std::min(cores, kMaxBands)), 1,
                                static_cast<std::size_t>(height)));
    std::vector<Band> parts(static_cast<std::size_t>(bands));
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < bands; ++i) {
            const int first = static_cast<int>(std::int64_t{height} * i / bands);
            const int end = static_cast<int>(std::int64_t{height} * (i + 1) / bands);
            auto work = [&, i, first, end] {
                deflateBand(parts[static_cast<std::size_t>(i)], width, first, end, i + 1 == bands, bgr,
                            rowOf);
            };
            if (i + 1 == bands)
                work();  // the last band on the calling thread
            else
                threads.emplace_back(work);
        }
        for (std::thread& t : threads) t.join();
    }
    uLong adler = 1;
    std::size_t compressed = 0;
    for (const Band& band : parts) {
        if (!band.ok) return QByteArray();
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.filteredBytes));
        compressed += static_cast<std::size_t>(band.chunk.size());
    }

    QByteArray out;
    out.reserve(static_cast<qsizetype>(compressed + 128));
    out.append("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    putBe32(header, static_cast<std::uint32_t>(width));
    putBe32(header, static_cast<std::uint32_t>(height));
    // Eight bits a channel, colour type 2 (RGB), deflate, adaptive filters, no interlace.
    header.append("\x08\x02\x00\x00\x00", 5);
    putChunk(out, "IHDR", header.constData(), static_cast<std::size_t>(header.size()));
    // The zlib header (deflate, 32 KB window, fastest level), the bands, then
    // the checksum of all the filtered rows: a stream may be cut into IDAT
    // chunks anywhere.
    putChunk(out, "IDAT", "\x78\x01", 2);
    for (const Band& band : parts) out.append(band.chunk);
    QByteArray check;
    putBe32(check, static_cast<std::uint32_t>(adler));
    putChunk(out, "IDAT", check.constData(), 4);
    putChunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace

QByteArray fastPng(const QImage& source) {
    if (source.isNull()) return QByteArray();
    // Blue-green-red rows (a stored picture decoded) go as they are; the
    // filter swaps them on the way.
    const bool bgr = source.format() == QImage::Format_BGR888;
    const QImage image = bgr || source.format() == QImage::Format_RGB888
                             ? source
                             : source.convertToFormat(QImage::Format_RGB888);
    if (image.isNull()) return QByteArray();
    return writePng(image.width(), image.height(), bgr, [&image](int y) { return image.constScanLine(y); });
}

QByteArray fastPngOfBmp(const char* data, std::size_t size) {
    // The program's own pictures are written from the file's rows, with no
    // decoded copy of the picture in between.
    if (const std::optional<BgrRows> rows = plainBgrRowsOf(data, size)) {
        const BgrRows r = *rows;
        return writePng(r.width, r.height, true, [r](int y) { return r.row(y); });
    }
    try {
        return fastPng(bmpToBitmap(data, size));
    } catch (const AppError&) {
        return QByteArray();
    }
}

}  // namespace norvessa
