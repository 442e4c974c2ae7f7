#include "platform/Clipboard.h"

#include <algorithm>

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

bool ClipboardContent::offers(const std::string& format) const {
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

}  // namespace norvessa
