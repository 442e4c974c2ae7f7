#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <QByteArray>
#include <QList>

#include "platform/Clipboard.h"

namespace norvessa {

// One source's offer as a backend reaches it: the bytes of a format on
// request. readOffer asks for them in the capture's order.
class ClipboardOffer {
  public:
    virtual ~ClipboardOffer() = default;

    struct Bytes {
        enum class Outcome {
            Complete,    // `bytes` holds the whole content
            Refused,     // the source cannot give this format (another may do)
            SourceLeft,  // the source went away, or lost the clipboard, before it was all there
            TooLarge,    // more than the limit arrived or was announced
            Failed,      // no answer in time, or none at all
        };
        Outcome outcome = Outcome::Failed;
        std::string bytes;
        // The type the source gave its bytes, where it names one (an X11 owner may
        // answer a request for TEXT with STRING, Latin-1); else the format asked.
        std::string type;
        std::size_t size = 0;        // TooLarge: the whole size, when announced (0: not known)
        bool refusedUnread = false;  // TooLarge from an announcement alone, nothing read
    };

    // The bytes of `format`, at most `maxBytes` of them; `onPart` (may be
    // empty) sees what has arrived so far while more is on its way.
    virtual Bytes fetch(const std::string& format, std::size_t maxBytes,
                        const std::function<void(const std::string& received)>& onPart) = 0;
    // The path of the source's executable (see ownerPathOf); empty where it
    // cannot be told. Asked only once content is to be read.
    virtual std::string creator() = 0;
};

// Reads `offer` for a capture into `content`, whose formats (and source) the
// backend has filled in: the secret hint first (nothing else is read of a
// secret), then the first text format that gives its text, else the first
// picture format that decodes (`readableImages`: the image MIME types Qt
// decodes). The text is made valid UTF-8 up to its first zero byte (Latin-1
// answers converted); the picture becomes its BMP file. A text or BMP file
// larger than the request's maxBytes is refused, as early as the size is
// known, with the message naming it; a source that left on the way is no
// failure (sourceLeft).
ClipboardContent readOffer(ClipboardOffer& offer, ClipboardContent content, const ClipboardRequest& request,
                           const QList<QByteArray>& readableImages);

}  // namespace norvessa
