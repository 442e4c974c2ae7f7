#include "tests/fake/FakePlatform.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <filesystem>
#include <system_error>

#include "core/Bmp.h"
#include "core/ClipboardRules.h"
#include "core/Error.h"

namespace norvessa {

namespace {
constexpr const char* kCannotOpen = "Cannot open clipboard";
}

FakeClipboard::FakeClipboard() : alive_(std::make_shared<bool>(true)) {
    std::error_code ec;
    ownExecutable_ = std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

void FakeClipboard::notifyNow() {
    ownerAtChange_ = owner_;
    vanishedAtChange_ = vanished_;
    if (handler_) handler_();
}

void FakeClipboard::newOwner(std::uint64_t token) {
    owner_ = token;
    vanished_ = 0;
}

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
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, QCoreApplication::instance(), [this, alive] {
        if (!alive.expired()) notifyNow();
    });
}

void FakeClipboard::otherAppWrites(Content content) {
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

void FakeClipboard::emptied(std::uint64_t vanished) {
    content_ = Content{};
    content_.ownerPath.clear();
    failure_ = Failure::None;
    newOwner(0);
    vanished_ = vanished;
    notifyLater();
}

bool FakeClipboard::otherAppHandsOver() {
    return handover_ ? handover_(owner_) : false;
}

void FakeClipboard::checkFormatsReadable() {
    ++formatQueries_;
    if (failure_ == Failure::AllReads) throw AppError(kCannotOpen);
}

void FakeClipboard::checkDataReadable() {
    if (failure_ != Failure::None) throw AppError(kCannotOpen);
    ++dataReads_;
}

bool FakeClipboard::hasText() {
    checkFormatsReadable();
    return content_.text.has_value();
}

bool FakeClipboard::hasBitmap() {
    checkFormatsReadable();
    return !content_.image.isNull() || content_.damagedPicture;
}

std::string FakeClipboard::getText() {
    checkFormatsReadable();
    if (!content_.text) return std::string();
    checkDataReadable();
    return plainTextOf(*content_.text);
}

void FakeClipboard::setText(const std::string& utf8) {
    if (writesFail_) throw AppError(kCannotOpen);
    ++writes_;
    newOwner(kOwnToken);
    content_ = Content{};
    failure_ = Failure::None;
    content_.text = utf8;
    content_.ownerPath = ownExecutable_;
    notifyNow();
}

QImage FakeClipboard::getBitmap() {
    checkFormatsReadable();
    if (content_.image.isNull() && !content_.damagedPicture) return QImage();
    checkDataReadable();
    return content_.image;
}

QByteArray FakeClipboard::getBitmapAsBmp() {
    const QImage image = getBitmap();
    return image.isNull() ? QByteArray() : bitmapToBmp(image);
}

void FakeClipboard::setBitmap(const QImage& image) {
    if (writesFail_) throw AppError(kCannotOpen);
    ++writes_;
    newOwner(kOwnToken);
    content_ = Content{};
    failure_ = Failure::None;
    content_.image = image;
    content_.ownerPath = ownExecutable_;
    notifyNow();
}

void FakeClipboard::setBitmapFile(std::function<QByteArray()> read) {
    if (writesFail_) throw AppError(kCannotOpen);
    QImage image;
    try {
        const QByteArray bytes = read();
        image = bmpToBitmap(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    } catch (const std::exception&) {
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

bool FakeClipboard::isSecret() {
    checkFormatsReadable();
    if (!content_.secret) return false;
    checkDataReadable();
    return true;
}

std::string FakeClipboard::ownerPath() {
    return ownerPathOf(content_.ownerPath);
}

void FakeClipboard::read(const ClipboardRequest& request, std::function<void(ClipboardContent)> done) {
    if (failure_ == Failure::LeavesAtDataRead) {
        ClipboardContent content;
        content.hasText = content_.text.has_value();
        content.hasBitmap = !content.hasText && (!content_.image.isNull() || content_.damagedPicture);
        if ((content.hasText && request.text) || (content.hasBitmap && request.image)) {
            otherAppClears();
            content.ownerLeft = true;
        }
        done(std::move(content));
        return;
    }
    if (readsHeld_) {
        Clipboard::read(request, [this, done = std::move(done)](ClipboardContent content) mutable {
            heldReads_.emplace_back(std::move(content), std::move(done));
        });
        return;
    }
    Clipboard::read(request, std::move(done));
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
    if (mine_) return *mine_ == name ? LockResult::Acquired : LockResult::Failed;
    if (!table_->held.insert(name).second) return LockResult::AlreadyHeld;
    mine_ = name;
    return LockResult::Acquired;
}

void FakeInstanceLock::release() {
    if (!mine_) return;
    table_->held.erase(*mine_);
    mine_.reset();
}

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
