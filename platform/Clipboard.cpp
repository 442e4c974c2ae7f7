#include "platform/Clipboard.h"

#include <exception>

#include "core/PictureSize.h"

namespace norvessa {

std::string clipTooLargeMessage(bool picture, std::size_t bytes, std::size_t limit) {
    const std::string what = picture ? "The picture on the clipboard " : "The text on the clipboard ";
    const std::string largest = std::to_string(limit) + " bytes, the largest clip the database can hold";
    if (bytes == 0) return what + "is larger than " + largest + ": it is not stored";
    const std::string size = picture ? "takes " + std::to_string(bytes) + " bytes as a bitmap"
                                     : "has " + std::to_string(bytes) + " bytes";
    return what + size + ", more than " + largest + ": it is not stored";
}

std::string pictureTooLargeMessage(std::uint64_t width, std::uint64_t height) {
    return "The picture on the clipboard has " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than " + std::to_string(kMaxPicturePixels) +
           " pixels, the largest picture a clip keeps: it is not stored";
}

// The read through the single operations, in the capture's order; each waits for
// its answer, which suits clipboards that answer at once.
void Clipboard::read(const ClipboardRequest& request, std::function<void(ClipboardContent)> done) {
    ClipboardContent content;
    try {
        content.owner = owner();
        if (isSecret()) {
            content.secret = true;
        } else if (hasText()) {
            content.hasText = true;
            if (request.text) {
                content.text = getText();
                if (content.text.size() > request.maxBytes) {
                    content.error = clipTooLargeMessage(false, content.text.size(), request.maxBytes);
                    content.text = std::string();
                } else {
                    content.creator = ownerPath();
                }
            }
        } else if (hasBitmap()) {
            content.hasBitmap = true;
            if (request.image) {
                content.bmp = getBitmapAsBmp();
                const auto size = static_cast<std::size_t>(content.bmp.size());
                if (content.bmp.isEmpty()) {
                    content.error = kPictureUndecodable;
                } else if (size > request.maxBytes) {
                    content.error = clipTooLargeMessage(true, size, request.maxBytes);
                    content.bmp = QByteArray();
                } else {
                    content.creator = ownerPath();
                }
            }
        }
    } catch (const std::exception& e) {
        content = ClipboardContent();
        content.error = e.what();
    }
    done(std::move(content));
}

}  // namespace norvessa
