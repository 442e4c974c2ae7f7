#include "capture/CaptureScheduler.h"

#include "core/Error.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>

#include "platform/Clipboard.h"

namespace norvessa {

namespace {

// While a change is on its way, how often to look whether its notification was
// handled after all (the owner can change without one, e.g. back to a window
// that owned the clipboard before).
constexpr int kRecheckMs = 2;
// Busy this long without the event loop waiting once, the program is behind
// the changes; a burst of a few hundred is read one by one well within it.
constexpr auto kBusyBeforeMerging = std::chrono::milliseconds(250);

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
    : clipboard_(clipboard), withContext_(std::move(withContext)), showError_(std::move(showError)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { storeSome(); });
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                [this] { lastPause_ = std::chrono::steady_clock::now(); });
}

CaptureScheduler::~CaptureScheduler() {
    if (filtering_ && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
}

void CaptureScheduler::captureChange() {
    readPending_ = true;
    if (std::chrono::steady_clock::now() - lastPause_ < kBusyBeforeMerging) return readPending();
    scheduled();
    if (readPosted_) return;
    readPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            readPosted_ = false;
            readPending();
        },
        Qt::QueuedConnection);
}

void CaptureScheduler::readPending() {
    if (!readPending_) return;
    readPending_ = false;
    struct Reschedule {
        CaptureScheduler& s;
        ~Reschedule() { s.scheduled(); }
    } reschedule{*this};
    withContext_([this](CaptureContext& c) {
        c.reportError = showError_;
        try {
            queue_.read(c);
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
}

void CaptureScheduler::storeAll() {
    readPending();
    while (!queue_.empty()) {
        const bool stored = withContext_([this](CaptureContext& c) {
            c.reportError = showError_;
            queue_.storeAll(c);
        });
        if (!stored) queue_ = CaptureQueue();  // no database to write them to any more
    }
    scheduled();
}

void CaptureScheduler::storeSome() {
    if (queue_.empty()) return;
    if (clipboard_.changePending() && !queue_.overdue(std::chrono::steady_clock::now())) {
        timer_.start(kRecheckMs);
        return;
    }
    const bool stored = withContext_([this](CaptureContext& c) {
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
    if (!waiting()) {
        timer_.stop();
        if (filtering_ && app != nullptr) app->removeEventFilter(this);
        filtering_ = false;
        return;
    }
    if (!filtering_ && app != nullptr) {
        app->installEventFilter(this);
        filtering_ = true;
    }
    if (!queue_.empty()) timer_.start(0);
}

bool CaptureScheduler::eventFilter(QObject* watched, QEvent* event) {
    if (isUserInput(event->type()) && waiting()) storeAll();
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
