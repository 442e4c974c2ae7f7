#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <QByteArray>
#include <QList>

#include "platform/Clipboard.h"

namespace norvessa {

class OwnerPath;
class SelectionProbe;

// Reads what the CLIPBOARD owner offers, for a capture, on a thread and an X
// connection of its own: no owner can hold up the user-interface thread, not
// one that never answers, sends without end, trickles or dies at the request.
//
// A read asks for the target list, then (in the capture's order) the password
// manager's hint, the text or the picture, and finds the owner's executable. The
// owner is watched throughout: one whose window or client is gone is given up
// at once and its read ends as ownerLeft. An owner has answerMs for each answer
// and each part of a large transfer, and wholeMs for the whole read; a content
// larger than the request's maxBytes is refused as soon as that is known. A
// picture is decoded into its BMP file here too, off the user-interface thread.
class ClipboardReader {
  public:
    struct Timing {
        int answerMs = 5000;
        // Lets a 500 MB text through on a busy machine, while an owner that
        // trickles its content is given up.
        int wholeMs = 30000;
    };

    // `readableImages`: the image MIME types Qt decodes (QImageReader's list,
    // taken on the thread that made the application).
    explicit ClipboardReader(QList<QByteArray> readableImages, Timing timing);
    // Ends a read in progress at once (its `done` is not called) and joins.
    ~ClipboardReader();
    ClipboardReader(const ClipboardReader&) = delete;
    ClipboardReader& operator=(const ClipboardReader&) = delete;

    // Queues a read; `done` is called once, on the reader's thread. Reads run one
    // after another, in the order asked.
    void read(const ClipboardRequest& request, std::function<void(ClipboardContent)> done);

  private:
    struct Job {
        ClipboardRequest request;
        std::function<void(ClipboardContent)> done;
    };
    void run();
    ClipboardContent readNow(OwnerPath& connection, SelectionProbe& probe, const ClipboardRequest& request);

    const QList<QByteArray> readableImages_;
    const Timing timing_;
    int wakeFd_ = -1;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace norvessa
