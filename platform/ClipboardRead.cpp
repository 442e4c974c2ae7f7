#include "platform/ClipboardRead.h"

#include <QStringList>

#include "core/ClipboardRules.h"
#include "core/Error.h"
#include "platform/ClipboardFormats.h"

namespace norvessa {

namespace {

using Outcome = ClipboardOffer::Bytes::Outcome;

// The hint is a word; a source that sends more than this sends no hint.
constexpr std::size_t kHintMaxBytes = 4096;

// A read that ended without the content: the source went (nothing to tell), or
// did not hand it over in time or at all.
ClipboardContent failed(ClipboardContent content, const ClipboardOffer::Bytes& got, bool picture,
                        std::size_t maxBytes) {
    content.text = std::string();
    content.bmp = QByteArray();
    switch (got.outcome) {
        case Outcome::SourceLeft:
            content.sourceLeft = true;
            break;
        case Outcome::TooLarge:
            // A picture's size counts as the bitmap it becomes: what arrived is its file.
            content.error = clipTooLargeMessage(picture, picture ? 0 : got.size, maxBytes);
            content.refusedUnread = got.refusedUnread;
            break;
        default:
            content.error = kCannotOpenClipboard;
            break;
    }
    return content;
}

ClipboardContent readText(ClipboardOffer& offer, const ClipboardRequest& request, ClipboardContent content) {
    for (const std::string& format : textTargets()) {
        if (!content.offers(format)) continue;
        // Checked while it arrives, on the guess that UTF-8 comes; a source that
        // answers with Latin-1 is converted instead.
        TextScan scan;
        ClipboardOffer::Bytes got = offer.fetch(
            format, request.maxBytes, [&scan](const std::string& received) { scan.advance(received); });
        if (got.outcome == Outcome::Refused) continue;  // the next format may do
        if (got.outcome != Outcome::Complete) return failed(std::move(content), got, false, request.maxBytes);
        if (isLatin1Type(got.type)) {
            if (const std::size_t zero = got.bytes.find('\0'); zero != std::string::npos)
                got.bytes.resize(zero);
            content.text = latin1ToUtf8(got.bytes);
        } else {
            scan.finish(got.bytes);
            content.text = std::move(got.bytes);
        }
        if (content.text.size() > request.maxBytes) {
            content.error = clipTooLargeMessage(false, content.text.size(), request.maxBytes);
            content.text = std::string();
        }
        return content;
    }
    // Text is listed, but no text format is handed over.
    content.error = kCannotOpenClipboard;
    return content;
}

ClipboardContent readPicture(ClipboardOffer& offer, const QStringList& pictures,
                             const ClipboardRequest& request, ClipboardContent content) {
    bool answered = false;
    // A picture the first format does not give (a kind of file the decoders
    // refuse) may come in the source's next one.
    for (const QString& format : pictures) {
        ClipboardOffer::Bytes got = offer.fetch(format.toStdString(), request.maxBytes, {});
        if (got.outcome == Outcome::Refused) continue;
        if (got.outcome != Outcome::Complete) return failed(std::move(content), got, true, request.maxBytes);
        answered = true;
        // The bytes are decoded where they arrived, without a copy.
        try {
            content.bmp = imageToBmpFile(
                QByteArray::fromRawData(got.bytes.data(), static_cast<qsizetype>(got.bytes.size())), format);
        } catch (const AppError& e) {
            // Too large for a clip: the source's other formats are the same picture.
            content.error = e.what();
            return content;
        }
        if (content.bmp.isEmpty()) continue;
        const auto size = static_cast<std::size_t>(content.bmp.size());
        if (size > request.maxBytes) {
            content.error = clipTooLargeMessage(true, size, request.maxBytes);
            content.bmp = QByteArray();
        }
        return content;
    }
    content.error = answered ? kPictureUndecodable : kCannotOpenClipboard;
    return content;
}

}  // namespace

ClipboardContent readOffer(ClipboardOffer& offer, ClipboardContent content, const ClipboardRequest& request,
                           const QList<QByteArray>& readableImages) {
    if (content.offers(kSecretHintFormat)) {
        const ClipboardOffer::Bytes hint = offer.fetch(kSecretHintFormat, kHintMaxBytes, {});
        // A source that left took its content along; one that gives no hint
        // cannot be read, as its content may be a secret.
        content.sourceLeft = hint.outcome == Outcome::SourceLeft;
        if (hint.outcome != Outcome::Complete && !content.sourceLeft) content.error = kCannotOpenClipboard;
        content.secret =
            hint.outcome == Outcome::Complete && QByteArray::fromStdString(hint.bytes).trimmed() == "secret";
        if (hint.outcome != Outcome::Complete || content.secret) return content;
    }
    for (const std::string& format : textTargets()) {
        if (!content.offers(format)) continue;
        content.hasText = true;
        if (!request.text) return content;
        content.creator = offer.creator();
        return readText(offer, request, std::move(content));
    }
    QStringList offered;
    for (const std::string& format : content.formats) offered.append(QString::fromStdString(format));
    const QStringList pictures = imageFormats(offered, readableImages);
    if (pictures.isEmpty()) return content;  // neither text nor a picture
    content.hasBitmap = true;
    if (!request.image) return content;
    content.creator = offer.creator();
    return readPicture(offer, pictures, request, std::move(content));
}

}  // namespace norvessa
