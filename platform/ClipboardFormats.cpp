#include "platform/ClipboardFormats.h"

#include <optional>

#include <QBuffer>
#include <QImageReader>

#include "core/Bmp.h"
#include "core/Error.h"
#include "core/PictureSize.h"
#include "core/PngToBmp.h"
#include "platform/Clipboard.h"

namespace norvessa {

const std::vector<std::string>& textTargets() {
    static const std::vector<std::string> targets = {"UTF8_STRING", "text/plain;charset=utf-8", "STRING",
                                                     "TEXT", "text/plain"};
    return targets;
}

bool isLatin1Type(const std::string& type) {
    return type == "STRING" || type == "COMPOUND_TEXT";
}

std::string latin1ToUtf8(const std::string& latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

QStringList imageFormats(const QStringList& offered, const QList<QByteArray>& readable) {
    static const QStringList preferred = {QStringLiteral("image/png"),   QStringLiteral("image/bmp"),
                                          QStringLiteral("image/x-bmp"), QStringLiteral("image/jpeg"),
                                          QStringLiteral("image/gif"),   QStringLiteral("image/tiff")};
    QStringList out;
    for (const QString& f : preferred)
        if (offered.contains(f)) out << f;
    for (const QString& f : offered) {
        // Qt's xcb backend names X PIXMAP targets "image/ppm" but cannot convert them.
        if (f == QLatin1String("image/ppm") || out.contains(f)) continue;
        if (f.startsWith(QLatin1String("image/")) && readable.contains(f.toLatin1())) out << f;
    }
    return out;
}

QString chooseImageFormat(const QStringList& offered, const QList<QByteArray>& readable) {
    const QStringList formats = imageFormats(offered, readable);
    return formats.isEmpty() ? QString() : formats.first();
}

void refuseOversizedPicture(const QByteArray& data) {
    const auto* bytes = data.constData();
    const auto size = static_cast<std::size_t>(data.size());
    std::optional<PictureSize> declared = declaredPictureSize(bytes, size);
    if (!declared && !looksLikePngOrBmp(bytes, size)) {
        // Other kinds (JPEG, GIF, ...) by their decoder's read of the header,
        // the kind told by the bytes as the decoding does when the offered type
        // does not fit.
        QByteArray shared = data;
        QBuffer buffer(&shared);
        buffer.open(QIODevice::ReadOnly);
        const QSize header = QImageReader(&buffer).size();
        if (header.isValid() && !header.isEmpty())
            declared = PictureSize{static_cast<std::uint32_t>(header.width()),
                                   static_cast<std::uint32_t>(header.height())};
    }
    if (declared && declared->pixels() > kMaxPicturePixels)
        throw AppError(pictureTooLargeMessage(declared->width, declared->height));
}

void allowLargePictures() {
    constexpr int kImageAllocationLimitMb = 1024;
    QImageReader::setAllocationLimit(kImageAllocationLimitMb);
}

QImage decodeImage(const QByteArray& data, const QString& format) {
    refuseOversizedPicture(data);
    const QByteArray subtype = format.mid(6).toLatin1();
    if (subtype.endsWith("bmp")) {
        // Qt's decoder fills rows a cut-off BMP never had, and pixels that
        // run-length data skips with whatever its memory held; the program's
        // own reader refuses the one and makes the other transparent black.
        try {
            return foreignBmpToBitmap(data.constData(), static_cast<std::size_t>(data.size()));
        } catch (const AppError&) {
            return QImage();
        }
    }
    QImage image = QImage::fromData(data, subtype.constData());
    if (image.isNull()) image = QImage::fromData(data);
    return image;
}

QByteArray imageToBmpFile(const QByteArray& data, const QString& format) {
    if (data.isEmpty()) return QByteArray();
    refuseOversizedPicture(data);
    if (format == QLatin1String("image/png")) {
        // Screenshots come as PNG: their rows go straight into the BMP file.
        if (std::optional<QByteArray> bmp = pngToBmp(data.constData(), static_cast<std::size_t>(data.size())))
            return std::move(*bmp);
    }
    const QImage image = decodeImage(data, format);
    return image.isNull() ? QByteArray() : bitmapToBmp(image);
}

}  // namespace norvessa
