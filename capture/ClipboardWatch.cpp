#include "capture/ClipboardWatch.h"

#include <utility>

#include "platform/Clipboard.h"
#include "platform/System.h"

namespace norvessa {

ClipboardWatch::ClipboardWatch(Clipboard& clipboard, const CaptureServices& services, QObject* parent)
    : QObject(parent), clipboard_(clipboard), services_(services) {
    clipboard_.setChangeHandler([this] { changed(); });
}

ClipboardWatch::~ClipboardWatch() {
    clipboard_.setChangeHandler({});
}

void ClipboardWatch::setCapturing(bool on) {
    if (on == capturing_) return;
    capturing_ = on;
    if (on) {
        // Switching on counts as a change of the clipboard: what is there now is
        // kept, unless the program put it there itself.
        if (ownChangePending_)
            ownChangePending_ = false;
        else
            capture(true);
    }
    emit stateChanged(on);
}

void ClipboardWatch::writeOwn(const std::function<void()>& write) {
    ownChangePending_ = true;
    try {
        write();
        if (scheduler_) scheduler_->ownWriteDone();
    } catch (...) {
        // No change will come to consume the skip, so the user's next copy
        // would be lost to it.
        ownChangePending_ = false;
        throw;
    }
}

void ClipboardWatch::changed() {
    if (!capturing_) return;
    if (ownChangePending_) {
        ownChangePending_ = false;
        return;
    }
    capture(false);
}

std::int64_t ClipboardWatch::addText(std::string text, std::string creator) {
    return scheduler().addText(std::move(text), std::move(creator));
}

CaptureScheduler& ClipboardWatch::scheduler() {
    if (!scheduler_) scheduler_ = std::make_unique<CaptureScheduler>(clipboard_, services_);
    return *scheduler_;
}

void ClipboardWatch::capture(bool storeNow) {
    // Each change is handled by itself: an error ends that capture and is shown.
    // The change may be reported from inside the toolkit's X event processing,
    // where nothing else would catch it.
    try {
        // In a burst of changes each owner must be asked before the next one
        // takes over: the clip is read now, and stored when no further change is
        // on its way.
        scheduler().captureChange();
        if (storeNow) scheduler().finishRead();
    } catch (const std::exception& e) {
        if (services_.errors) services_.errors->show(e.what());
    }
}

}  // namespace norvessa
