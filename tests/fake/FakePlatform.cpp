/*
 * Keeps clipboard, autostart entry, instance lock and program folders in memory, so a test can act
 * as both the program and its surroundings. Clipboard changes give the content a new owner token,
 * and notifyNow later copies that token into ownerAtChange_ before calling the handler; the gap
 * between the two is what changePending reports. Reads run offered and Offer through readOffer,
 * and the failure set by the test decides where they break off. The simpler fakes answer from
 * public fields.
 */
#include "tests/fake/FakePlatform.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImageReader>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/Bmp.h"
#include "core/ClipboardRules.h"
#include "core/Error.h"
#include "platform/ClipboardRead.h"

namespace norvessa {

namespace {
constexpr const char* kCannotOpen = "Cannot open clipboard";
}

// alive_ holds the one lasting strong reference, so weak copies expire with this object. If the
// link cannot be read, ec absorbs the error and ownExecutable_ stays empty.
FakeClipboard::FakeClipboard() : alive_(std::make_shared<bool>(true)) {
    std::error_code ec;
    ownExecutable_ = std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

// The tokens are copied before the handler runs, so a handler asking source() or changePending()
// finds this change already accounted for. They are taken at delivery: with foreign writes 100 and
// 101 both queued, each delivery reports 101.
void FakeClipboard::notifyNow() {
    ownerAtChange_ = owner_;
    vanishedAtChange_ = vanished_;
    if (handler_) handler_();
}

void FakeClipboard::newOwner(std::uint64_t token) {
    owner_ = token;
    vanished_ = 0;
}

// However many changes happen while held, the single flag leaves one notification to deliver. It
// still goes through notifyLater, so a running application gets it from the event loop.
void FakeClipboard::holdNotifications(bool hold) {
    holding_ = hold;
    if (!hold && notificationHeld_) {
        notificationHeld_ = false;
        notifyLater();
    }
}

void FakeClipboard::notifyLater() {
    if (holding_) {
        notificationHeld_ = true;
        return;
    }
    if (QCoreApplication::instance() == nullptr) {
        notifyNow();
        return;
    }
    // The timer's context is the application, which can outlive this clipboard; the weak pointer
    // keeps a late shot from touching a destroyed object.
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, QCoreApplication::instance(), [this, alive] {
        if (!alive.expired()) notifyNow();
    });
}

void FakeClipboard::otherAppWrites(Content content) {
    // Foreign tokens count up from 100, so they never meet 0 (no owner) or kOwnToken (1).
    newOwner(nextOtherOwner_++);
    content_ = std::move(content);
    failure_ = Failure::None;  // a new owner, which answers
    notifyLater();
}

void FakeClipboard::otherAppWritesText(const std::string& utf8, const std::string& ownerPath) {
    Content c;
    c.text = utf8;
    c.ownerPath = ownerPath;
    otherAppWrites(std::move(c));
}

void FakeClipboard::otherAppWritesImage(const QImage& image, const std::string& ownerPath) {
    Content c;
    c.image = image;
    c.ownerPath = ownerPath;
    otherAppWrites(std::move(c));
}

void FakeClipboard::otherAppClears() {
    emptied(owner_);
}

void FakeClipboard::otherAppEmpties() {
    emptied(0);
}

// `vanished` is passed by value because newOwner(0) overwrites owner_ and also resets vanished_,
// which is why vanished_ is set after it. If owner 100 goes away, owner_ ends as 0 and vanished_
// as 100.
void FakeClipboard::emptied(std::uint64_t vanished) {
    content_ = Content{};
    // A fresh Content names the default other application as creator, but an empty clipboard has
    // none.
    content_.ownerPath.clear();
    failure_ = Failure::None;
    newOwner(0);
    vanished_ = vanished;
    notifyLater();
}

bool FakeClipboard::otherAppHandsOver() {
    return handover_ ? handover_(owner_) : false;
}

// A refused write throws before anything changes, so count, owner and content stay. The handler
// runs inside this call, hence the owner path is filled in first.
void FakeClipboard::writeOwn(Content content) {
    if (writesFail_) throw AppError(kCannotOpen);
    ++writes_;
    newOwner(kOwnToken);
    content_ = std::move(content);
    failure_ = Failure::None;
    content_.ownerPath = ownExecutable_;
    notifyNow();
}

void FakeClipboard::setText(const std::string& utf8) {
    Content c;
    c.text = utf8;
    writeOwn(std::move(c));
}

void FakeClipboard::setFormats(std::vector<ClipboardFormat> formats) {
    Content c;
    c.formats = std::move(formats);
    writeOwn(std::move(c));
}

void FakeClipboard::setBitmap(const QImage& image) {
    Content c;
    c.image = image;
    writeOwn(std::move(c));
}

void FakeClipboard::setBitmapFile(std::function<QByteArray()> read) {
    // Checked here as well as in writeOwn, so that a refused write never calls `read`.
    if (writesFail_) throw AppError(kCannotOpen);
    QImage image;
    try {
        const QByteArray bytes = read();
        image = bmpToBitmap(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    } catch (const std::exception&) {
        // A failing `read` or undecodable bytes still make a write, one that offers no picture.
        image = QImage();
    }
    setBitmap(image);
}

bool FakeClipboard::putBackText(const std::string& utf8) {
    Content c;
    c.text = utf8;
    return putBack(std::move(c));
}

bool FakeClipboard::putBackBitmapFile(QByteArray bmp) {
    Content c;
    try {
        c.image = bmpToBitmap(bmp.constData(), static_cast<std::size_t>(bmp.size()));
    } catch (const std::exception&) {
        c.image = QImage();
    }
    return putBack(std::move(c));
}

bool FakeClipboard::putBack(Content content) {
    // Only an ownerless clipboard is taken; otherwise nothing changes, not even the write count.
    if (owner_ != 0) return false;
    ++writes_;
    newOwner(kOwnToken);
    content_ = std::move(content);
    failure_ = Failure::None;
    content_.ownerPath = ownExecutable_;
    // Nothing is notified: the owner is ours from now on, as after a change.
    ownerAtChange_ = owner_;
    vanishedAtChange_ = 0;
    return true;
}

// The present owner's offer, failing as the owner is set to fail.
class FakeClipboard::Offer final : public ClipboardOffer {
  public:
    explicit Offer(FakeClipboard& cb) : cb_(cb) {}

    Bytes fetch(const std::string& format, std::size_t maxBytes,
                const std::function<void(const std::string&)>&) override {
        Bytes out;
        out.type = format;
        const Content& c = cb_.content_;
        if (cb_.failure_ == Failure::LeavesAtDataRead) {
            // This also resets failure_ to None and empties the content `c` refers to, so the
            // owner leaves only once.
            cb_.otherAppClears();
            out.outcome = Bytes::Outcome::SourceLeft;
            return out;
        }
        if (cb_.failure_ != Failure::None) return out;  // Failed
        ++cb_.dataReads_;
        out.outcome = Bytes::Outcome::Complete;
        // Formats written explicitly win over the built-in ones: a written image/png is returned
        // instead of the encoded image.
        const auto written = std::find_if(c.formats.begin(), c.formats.end(),
                                          [&](const ClipboardFormat& f) { return f.mime == format; });
        if (written != c.formats.end()) {
            out.bytes = written->data.toStdString();
        } else if (format == kSecretHintFormat) {
            out.bytes = "secret";
        } else if (format == "image/png") {
            QByteArray png;
            if (c.damagedPicture) {
                // The PNG signature followed by 300 filler bytes looks like a PNG but does not
                // decode.
                png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(300, 'x');
            } else {
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                c.image.save(&buffer, "PNG");
            }
            out.bytes = png.toStdString();
        } else {
            out.bytes = c.text.value_or(std::string());
        }
        // Exactly maxBytes still passes. With a limit of 5, the 6 bytes of "secret" give TooLarge,
        // size 6 and no bytes.
        if (out.bytes.size() > maxBytes) {
            out.size = out.bytes.size();
            out.bytes.clear();
            out.outcome = Bytes::Outcome::TooLarge;
        }
        return out;
    }

    std::string creator() override { return ownerPathOf(cb_.content_.ownerPath); }

  private:
    FakeClipboard& cb_;
};

ClipboardContent FakeClipboard::offered() {
    // Counted before the failure check, so unanswered queries count too.
    ++formatQueries_;
    if (failure_ == Failure::AllReads) throw AppError(kCannotOpen);
    ClipboardContent content;
    // While a change is pending these two differ in time: after an own write, then an unnotified
    // foreign one, source is still 1 but own is already false.
    content.source = ownerAtChange_;
    content.own = owner_ == kOwnToken;
    if (content_.secret) content.formats.push_back(kSecretHintFormat);
    if (content_.text)
        content.formats.insert(content.formats.end(), {"text/plain;charset=utf-8", "text/plain"});
    if (!content_.image.isNull() || content_.damagedPicture) content.formats.push_back("image/png");
    for (const ClipboardFormat& format : content_.formats) content.formats.push_back(format.mime);
    return content;
}

void FakeClipboard::read(const ClipboardRequest& request, std::function<void(ClipboardContent)> done) {
    ClipboardContent content;
    try {
        Offer offer(*this);
        content = readOffer(offer, offered(), request, QImageReader::supportedMimeTypes());
    } catch (const AppError& e) {
        content = ClipboardContent();
        content.error = e.what();
    }
    if (readsHeld_) {
        heldReads_.emplace_back(std::move(content), std::move(done));
        return;
    }
    // Called outside the try block, so an exception from `done` reaches the caller instead of
    // becoming a read error.
    done(std::move(content));
}

void FakeClipboard::holdReads(bool hold) {
    readsHeld_ = hold;
    if (hold) return;
    // A delivery may start the next read, which is not held any more.
    auto held = std::move(heldReads_);
    heldReads_.clear();
    for (auto& [content, done] : held) done(std::move(content));
}

void FakeClipboard::setChangeHandler(std::function<void()> handler) {
    handler_ = std::move(handler);
}

bool FakeAutostart::write(const std::string& executablePath, const std::string& workingDir) {
    ++writeCalls;
    if (fail) return false;
    entry = executablePath;
    entryDir = workingDir;
    return true;
}

const ProgramFolders& FakeAppPaths::folders() {
    // Worked out anew on each call, so a test may change path or layout midway; the returned
    // reference shows the latest result.
    current_ = layout ? *layout : portableFolders(appDir());
    return current_;
}

bool FakeAutostart::remove() {
    ++removeCalls;
    if (fail) return false;
    entry.reset();
    return true;
}

FakeInstanceLock::FakeInstanceLock(std::shared_ptr<FakeLockTable> table)
    : table_(table ? std::move(table) : std::make_shared<FakeLockTable>()) {}

FakeInstanceLock::~FakeInstanceLock() {
    release();
}

LockResult FakeInstanceLock::acquire(const std::string& name) {
    if (fail) return LockResult::Failed;
    // One instance holds one name at a time: asking again for the same name succeeds, another name
    // fails.
    if (mine_) return *mine_ == name ? LockResult::Acquired : LockResult::Failed;
    if (!table_->held.insert(name).second) return LockResult::AlreadyHeld;
    mine_ = name;
    return LockResult::Acquired;
}

void FakeInstanceLock::release() {
    // An instance that was refused has no mine_, so its destruction cannot drop a name held by
    // another.
    if (!mine_) return;
    table_->held.erase(*mine_);
    mine_.reset();
}

// The pointers are borrowed from this object's members, so it must outlive the Services returned.
Services FakePlatform::services() {
    Services s;
    s.clipboard = &clipboard;
    s.desktop = &desktop;
    s.sound = &sound;
    s.urls = &urls;
    s.autostart = &autostart;
    s.lock = &lock;
    s.paths = &paths;
    s.errors = &errors;
    s.clock = &clock;
    s.shortcut = &shortcut;
    s.focus = &focus;
    return s;
}

}  // namespace norvessa
