#include "capture/CaptureScheduler.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <chrono>

#include "core/Error.h"
#include "platform/Clipboard.h"

namespace norvessa {

namespace {

// How long the read of what capture finds at start-up is waited for before the
// window is shown; an owner slower than that is read after the window is up.
constexpr int kStartUpReadMs = 1000;

// While a change is on its way, how often to look whether its notification was
// handled after all (the owner can change without one, e.g. back to a window
// that owned the clipboard before).
constexpr int kRecheckMs = 2;

bool isUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Shortcut:
        case QEvent::Close:
        case QEvent::Wheel:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

}  // namespace

CaptureScheduler::CaptureScheduler(Clipboard& clipboard, WithContext withContext,
                                   std::function<void(const std::exception&)> showError)
    : clipboard_(clipboard),
      withContext_(std::move(withContext)),
      showError_(std::move(showError)),
      self_(std::make_shared<CaptureScheduler*>(this)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { storeSome(true); });
}

CaptureScheduler::~CaptureScheduler() {
    self_.reset();
    if (filtering_ && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
}

void CaptureScheduler::captureChange() {
    readPending_ = true;
    if (!reading_) startRead();
    scheduled();
}

void CaptureScheduler::startRead() {
    readPending_ = false;
    ClipboardRequest asked;
    bool beforeShow = false;
    bool ready = false;
    const bool capturing = withContext_([&](CaptureContext& c) {
        try {
            asked = CaptureQueue::request(c);
            beforeShow = c.firstShowPending;
            ready = true;
        } catch (const std::exception& e) {
            showError_(e);  // the database cannot even be asked what it holds
        }
    });
    if (!capturing || !ready) return;
    reading_ = true;
    readBeforeShow_ = beforeShow;
    std::weak_ptr<CaptureScheduler*> alive = self_;
    startingRead_ = true;
    clipboard_.read(asked, [alive, asked, beforeShow](ClipboardContent content) {
        if (const auto self = alive.lock()) (*self)->readDone(std::move(content), asked, beforeShow);
    });
    startingRead_ = false;
}

void CaptureScheduler::readDone(ClipboardContent content, const ClipboardRequest& asked,
                                bool startedBeforeShow) {
    reading_ = false;
    const bool changedSince = content.changedSince;
    withContext_([&](CaptureContext& c) {
        c.reportError = showError_;
        // A read that began before the window was first shown is judged as of
        // then: a duplicate is refused without the fail sound, and leaves the
        // state text the first show wrote.
        if (startedBeforeShow && !c.firstShowPending) {
            c.firstShowPending = true;
            auto set = std::move(c.setCaptureState);
            c.setCaptureState = [set](const std::string& text) {
                if (text != "Duplicate Clip" && set) set(text);
            };
        }
        try {
            // Changes that came before the program put content back are superseded.
            if (queue_.add(c, std::move(content), asked)) readPending_ = false;
        } catch (const std::exception& e) {
            showError_(e);
            return;
        }
        // Changes that never stop can keep the event loop from ever turning to
        // the timer: what is overdue is completed here, one for each change read.
        if (queue_.overdue(std::chrono::steady_clock::now())) {
            try {
                queue_.storeNext(c);
            } catch (const std::exception& e) {
                showError_(e);
            }
        }
    });
    if (readPending_ && !reading_) startRead();
    // A read that arrived by itself, from the event loop, with no change after
    // it that the reader or this thread heard of: this turn is the one the store
    // would wait for. One answered at once, inside the change's notification, is
    // stored from the event loop.
    if (!startingRead_ && !reading_ && !readPending_ && !changedSince) return storeSome(false);
    scheduled();
}

void CaptureScheduler::finishRead() {
    if (reading_) clipboard_.finishRead(readBeforeShow_ ? kStartUpReadMs : 0);
    storeAll();
}

void CaptureScheduler::storeAll() {
    if (!queue_.empty()) {
        const bool stored = withContext_([this](CaptureContext& c) {
            c.reportError = showError_;
            queue_.storeAll(c);
        });
        if (!stored) queue_ = CaptureQueue();  // no database to write them to any more
    }
    scheduled();
}

void CaptureScheduler::storeSome(bool askPending) {
    if (queue_.empty()) return scheduled();
    const auto now = std::chrono::steady_clock::now();
    if (queue_.blocked() && now < queue_.retryAt()) return scheduled();
    if (!queue_.blocked() && askPending && clipboard_.changePending() && !queue_.overdue(now)) {
        timer_.start(kRecheckMs);
        return;
    }
    const bool stored = withContext_([this](CaptureContext& c) {
        c.reportError = showError_;
        try {
            queue_.storeNext(c);
        } catch (const std::exception& e) {
            showError_(e);
        }
    });
    if (!stored) queue_ = CaptureQueue();
    scheduled();
}

// Keeps the timer and the input filter in step with the queue.
void CaptureScheduler::scheduled() {
    QCoreApplication* app = QCoreApplication::instance();
    if (queue_.empty()) {
        timer_.stop();
        if (filtering_ && app != nullptr) app->removeEventFilter(this);
        filtering_ = false;
        return;
    }
    if (!filtering_ && app != nullptr) {
        app->installEventFilter(this);
        filtering_ = true;
    }
    if (!queue_.blocked()) {
        timer_.start(0);
        return;
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(queue_.retryAt() -
                                                                            std::chrono::steady_clock::now());
    timer_.start(static_cast<int>(std::clamp<long long>(wait.count(), 0, 60000)));
}

bool CaptureScheduler::eventFilter(QObject* watched, QEvent* event) {
    // An insert waiting for a lock or for room never holds up the user's input.
    if (isUserInput(event->type()) && !queue_.empty() && !queue_.blocked()) storeAll();
    return QObject::eventFilter(watched, event);
}

std::int64_t CaptureScheduler::addText(std::string text, std::string creator) {
    storeAll();
    std::int64_t id = 0;
    if (!withContext_(
            [&](CaptureContext& c) { id = queue_.addText(c, std::move(text), std::move(creator)); }))
        throw AppError("the clip database is not open");
    return id;
}

}  // namespace norvessa
