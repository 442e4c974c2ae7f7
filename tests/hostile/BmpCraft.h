#pragma once

#include <QByteArray>
#include <QtEndian>
#include <cstdint>
#include <vector>

namespace norvessa::testing {

// A BMP file built field by field, so a test can put any value in any header
// field (the BITMAPINFOHEADER layout: 14-byte file header, 40-byte info header).
struct CraftedBmp {
    std::int32_t width = 4;
    std::int32_t height = 2;
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;  // 1: run-length 8-bit, 2: run-length 4-bit
    std::uint32_t infoSize = 40;
    std::uint32_t colorsUsed = 0;
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB
    QByteArray pixels;                   // as they stand in the file
    // Where the pixel rows begin; 0: right after header and palette.
    std::uint32_t pixelOffset = 0;

    QByteArray bytes() const {
        QByteArray out;
        auto le32 = [&out](std::uint32_t v) {
            char b[4];
            qToLittleEndian(v, b);
            out.append(b, 4);
        };
        auto le16 = [&out](std::uint16_t v) {
            char b[2];
            qToLittleEndian(v, b);
            out.append(b, 2);
        };
        const std::uint32_t offset =
            pixelOffset != 0 ? pixelOffset : 14 + 40 + static_cast<std::uint32_t>(palette.size()) * 4;
        out.append("BM", 2);
        le32(offset + static_cast<std::uint32_t>(pixels.size()));
        le32(0);
        le32(offset);
        le32(infoSize);
        le32(static_cast<std::uint32_t>(width));
        le32(static_cast<std::uint32_t>(height));
        le16(1);
        le16(bitsPerPixel);
        le32(compression);
        le32(static_cast<std::uint32_t>(pixels.size()));
        le32(2835);
        le32(2835);
        le32(colorsUsed != 0 ? colorsUsed : static_cast<std::uint32_t>(palette.size()));
        le32(0);
        for (std::uint32_t c : palette) le32(c);
        out.append(pixels);
        return out;
    }
};

}  // namespace norvessa::testing
