#include "capture/CaptureScheduler.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <chrono>

#include "core/Error.h"
#include "platform/Clipboard.h"
#include "platform/System.h"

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

class CaptureScheduler::Turn {
  public:
    explicit Turn(CaptureScheduler& scheduler) : scheduler_(scheduler) {
        ++scheduler_.turns_;
        if (!open()) scheduler_.queue_.clear();
    }
    ~Turn() {
        if (--scheduler_.turns_ == 0 && scheduler_.services_.captured) scheduler_.services_.captured();
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    // Whether there is a database to capture into: nothing is read from the
    // clipboard for one that cannot be written.
    bool open() const { return scheduler_.services_.history.takesClips(); }

  private:
    CaptureScheduler& scheduler_;
};

CaptureScheduler::CaptureScheduler(Clipboard& clipboard, const CaptureServices& services)
    : clipboard_(clipboard),
      services_(services),
      queue_(services),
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

void CaptureScheduler::showError(const std::exception& e) {
    if (services_.errors) services_.errors->show(e.what());
}

void CaptureScheduler::startRead() {
    readPending_ = false;
    ClipboardRequest asked;
    bool beforeShow = false;
    {
        const Turn turn(*this);
        if (!turn.open()) return;
        try {
            asked = queue_.request();
            beforeShow = services_.firstShowPending && services_.firstShowPending();
        } catch (const std::exception& e) {
            showError(e);  // the database cannot even be asked what it holds
            return;
        }
    }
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
    [&] {
        const Turn turn(*this);
        if (!turn.open()) return;
        try {
            // Changes that came before the program put content back are superseded.
            if (queue_.add(std::move(content), asked, startedBeforeShow)) readPending_ = false;
        } catch (const std::exception& e) {
            showError(e);
            return;
        }
        // Changes that never stop can keep the event loop from ever turning to
        // the timer: what is overdue is completed here, one for each change read.
        if (queue_.overdue(std::chrono::steady_clock::now())) {
            try {
                queue_.storeNext();
            } catch (const std::exception& e) {
                showError(e);
            }
        }
    }();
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
        const Turn turn(*this);
        if (turn.open()) queue_.storeAll();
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
    {
        const Turn turn(*this);
        if (turn.open()) {
            try {
                queue_.storeNext();
            } catch (const std::exception& e) {
                showError(e);
            }
        }
    }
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
    const Turn turn(*this);
    if (!turn.open()) throw AppError("the clip database is not open");
    return queue_.addText(std::move(text), std::move(creator));
}

}  // namespace norvessa
