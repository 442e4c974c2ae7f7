#pragma once

#include <QDateTime>
#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/ProgramFolders.h"
#include "platform/Clipboard.h"
#include "platform/Services.h"
#include "platform/System.h"
#include "tests/fake/FakeKeyboard.h"

namespace norvessa {

// An in-memory clipboard that "another application" can write.
//
// Notifications come like the real ones: the program's own writes notify at once,
// inside setText/setBitmap (Qt emits its change signal there too); another
// application's write notifies from the event loop, later, as the X server's
// event would (with no QCoreApplication it notifies at once).
class FakeClipboard : public Clipboard {
  public:
    // What another application can put there.
    struct Content {
        std::optional<std::string> text;
        QImage image;  // null: none
        bool secret = false;
        // A picture is offered whose bytes are no picture (a damaged PNG).
        bool damagedPicture = false;
        // Offered as they are, after the text and the picture (the program's
        // own write of formats holds only these).
        std::vector<ClipboardFormat> formats;
        std::string ownerPath = "/usr/bin/other-app";  // the creator a read finds
    };

    enum class Failure {
        None,
        // The owner lists its formats but never hands over data: a read fails
        // with "Cannot open clipboard" at the first data it asks for.
        DataReads,
        // The owner does not answer at all, not even with its formats.
        AllReads,
        // The owner lists its formats and goes away at the first request for
        // data, before handing anything over: the clipboard is empty then, and
        // that is a change too.
        LeavesAtDataRead,
    };

    FakeClipboard();

    // Another application writes (replacing everything) and the change is notified.
    void otherAppWrites(Content content);
    void otherAppWritesText(const std::string& utf8, const std::string& ownerPath = "/usr/bin/other-app");
    void otherAppWritesImage(const QImage& image, const std::string& ownerPath = "/usr/bin/other-app");
    // The owner went away (its program ended): the clipboard is empty, and that
    // is a change too.
    void otherAppClears();
    // A living program empties the clipboard on purpose (sets no owner).
    void otherAppEmpties();
    // The present owner asks, before it exits, that its content be kept (the
    // clipboard-manager handover); the program's answer.
    bool otherAppHandsOver();

    // How the present owner behaves; every new write (ours or another
    // application's) brings an owner that answers.
    void setFailure(Failure failure) { failure_ = failure; }
    // Writes raise "Cannot open clipboard" (the real backend cannot fail to write;
    // for testing callers' error paths).
    void setWritesFail(bool fail) { writesFail_ = fail; }
    // The executable recorded as owner after the program's own writes (by default
    // the test's own, as the real lookup finds ours).
    void setOwnExecutable(std::string path) { ownExecutable_ = std::move(path); }
    // While held, the notification of another application's write stays on its
    // way (the change is pending); letting go delivers it.
    void holdNotifications(bool hold);
    // While held, a read for a capture takes what the owner gives at once but
    // hands it over only when let go (as the real read does from its thread);
    // letting go delivers the reads held, in order.
    void holdReads(bool hold);

    // Inspection.
    const Content& content() const { return content_; }
    int dataReads() const { return dataReads_; }
    int formatQueries() const { return formatQueries_; }
    int writes() const { return writes_; }

    void setText(const std::string& utf8) override;
    void setFormats(std::vector<ClipboardFormat> formats) override;
    void setBitmap(const QImage& image) override;
    // Reads the bytes at once: in memory there is nothing to put off.
    void setBitmapFile(std::function<QByteArray()> read) override;
    bool holdsOwnContent() override { return owner_ == kOwnToken; }
    // Refused while another owner has the clipboard (also one whose change is
    // still on its way); no change is notified.
    bool putBackText(const std::string& utf8) override;
    bool putBackBitmapFile(QByteArray bmp) override;
    void setChangeHandler(std::function<void()> handler) override;
    // As the real backend tells it: another owner has the clipboard than at the
    // change last notified.
    bool changePending() override { return owner_ != ownerAtChange_; }
    std::uint64_t source() override { return ownerAtChange_; }
    std::uint64_t vanishedSource() override { return vanishedAtChange_; }
    bool hearsHandovers() override { return true; }
    void setHandoverHandler(std::function<bool(std::uint64_t)> handler) override {
        handover_ = std::move(handler);
    }
    // The token of the program's own writes.
    static constexpr std::uint64_t kOwnToken = 1;
    // The owner's offer read as the real backends read theirs (readOffer):
    // text as text/plain;charset=utf-8, a picture as image/png, the secret
    // hint, the formats written as they are; at once, unless reads are held.
    void read(const ClipboardRequest& request, std::function<void(ClipboardContent)> done) override;

  private:
    // A new owner takes the clipboard.
    void newOwner(std::uint64_t token);
    // The program's own write: this content, notified at once.
    void writeOwn(Content content);
    bool putBack(Content content);
    // What the owner offers; raises "Cannot open clipboard" when it lists nothing.
    ClipboardContent offered();
    class Offer;
    // Nobody owns the clipboard any more; `vanished` is the owner that went
    // away, or 0 when a living one emptied it.
    void emptied(std::uint64_t vanished);
    void notifyLater();
    void notifyNow();

    Content content_;
    Failure failure_ = Failure::None;
    bool writesFail_ = false;
    bool holding_ = false;
    bool notificationHeld_ = false;
    bool readsHeld_ = false;
    std::vector<std::pair<ClipboardContent, std::function<void(ClipboardContent)>>> heldReads_;
    std::string ownExecutable_;
    std::function<void()> handler_;
    std::function<bool(std::uint64_t)> handover_;
    std::shared_ptr<bool> alive_;
    std::uint64_t owner_ = 0;
    std::uint64_t nextOtherOwner_ = 100;
    std::uint64_t vanished_ = 0;
    std::uint64_t ownerAtChange_ = 0;
    std::uint64_t vanishedAtChange_ = 0;
    int dataReads_ = 0;
    int formatQueries_ = 0;
    int writes_ = 0;
};

class FakeDesktop : public Desktop {
  public:
    // Moving the pointer into a watched region calls the watch's handler at once.
    void setPointer(int x, int y) {
        const bool wasIn = inWatched(state_.x, state_.y);
        state_.x = x, state_.y = y;
        if (!wasIn && inWatched(x, y)) enter();
    }
    void setLeftButton(bool down) {
        state_.leftButton = state_.anyButton = down;
        if (down && !watched_.empty()) enter();
    }
    void setScreen(int width, int height) { screen_ = ScreenSize{width, height}; }
    // Several monitors, the primary first (its size becomes the screen size);
    // empty: the one screen of setScreen.
    void setMonitors(std::vector<ScreenRect> monitors) {
        monitors_ = std::move(monitors);
        if (!monitors_.empty()) screen_ = ScreenSize{monitors_[0].width, monitors_[0].height};
    }
    bool trayAvailable() override { return tray; }
    // Whether a tray host is there.
    bool tray = true;
    std::vector<ScreenRect> monitors() override {
        return monitors_.empty() ? Desktop::monitors() : monitors_;
    }
    int pointerQueries() const { return pointerQueries_; }

    PointerState pointer() override {
        ++pointerQueries_;
        return state_;
    }
    ScreenSize screenSize() override { return screen_; }
    void watchPointer(std::vector<ScreenRect> regions, std::function<void()> entered) override {
        entered_ = std::move(entered);
        if (regions == watched_) return;
        watched_ = std::move(regions);
        if (inWatched(state_.x, state_.y)) enter();
    }
    const std::vector<ScreenRect>& watchedRegions() const { return watched_; }

  private:
    bool inWatched(int x, int y) const {
        for (const ScreenRect& r : watched_)
            if (r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height) return true;
        return false;
    }
    void enter() {
        if (const std::function<void()> handler = entered_) handler();
    }

    std::vector<ScreenRect> watched_;
    std::function<void()> entered_;
    PointerState state_;
    ScreenSize screen_{1366, 768};
    std::vector<ScreenRect> monitors_;
    int pointerQueries_ = 0;
};

class FakeSound : public SoundPlayer {
  public:
    void play(const std::string& relativePath) override { played.push_back(relativePath); }
    std::vector<std::string> played;
};

class FakeUrlOpener : public UrlOpener {
  public:
    void open(const std::string& fileOrUrl) override { opened.push_back(fileOrUrl); }
    std::vector<std::string> opened;
};

// The logon entry in memory: `entry` holds the executable path of the written
// entry, or nothing.
class FakeAutostart : public AutostartEntry {
  public:
    bool write(const std::string& executablePath, const std::string& workingDir) override;
    bool remove() override;

    std::optional<std::string> entry;
    std::string entryDir;  // the folder the entry starts the program in
    bool fail = false;     // the place for the entry cannot be reached
    int writeCalls = 0;
    int removeCalls = 0;
};

// Locks held by "processes" of one test: each FakeInstanceLock is one process;
// destroying it is that process ending, which drops its lock as the kernel would.
class FakeLockTable {
  public:
    std::set<std::string> held;
};

class FakeInstanceLock : public InstanceLock {
  public:
    // Without a table the lock is alone in its world.
    explicit FakeInstanceLock(std::shared_ptr<FakeLockTable> table = nullptr);
    ~FakeInstanceLock() override;

    LockResult acquire(const std::string& name) override;
    void release() override;

    // The lock cannot be made at all.
    bool fail = false;
    std::shared_ptr<FakeLockTable> table() const { return table_; }

  private:
    std::shared_ptr<FakeLockTable> table_;
    std::optional<std::string> mine_;
};

// A portable folder around `path` unless a test sets `layout`: a test never
// reaches the user's own XDG folders by accident.
class FakeAppPaths : public AppPaths {
  public:
    std::string executablePath() override { return path; }
    const ProgramFolders& folders() override;
    std::string path = "/opt/norvessa/norvessa";
    std::optional<ProgramFolders> layout;

  private:
    ProgramFolders current_;
};

class FakeErrorBox : public ErrorBox {
  public:
    void show(const std::string& text) override { shown.push_back(text); }
    void tell(const std::string& text) override { told.push_back(text); }
    std::vector<std::string> shown;
    std::vector<std::string> told;
};

class FakeClock : public Clock {
  public:
    std::uint32_t tickCount() override { return tick; }
    QDateTime now() override { return current; }
    void advance(std::uint32_t ms) { tick += ms; }

    std::uint32_t tick = 1000;
    QDateTime current = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
};

// Every fake, owned together.
struct FakePlatform {
    Services services();

    FakeClipboard clipboard;
    FakeDesktop desktop;
    FakeSound sound;
    FakeUrlOpener urls;
    FakeAutostart autostart;
    FakeInstanceLock lock;
    FakeAppPaths paths;
    FakeErrorBox errors;
    FakeClock clock;
    FakeGlobalShortcut shortcut;
    FakeKeyboardFocus focus{&clipboard};
};

}  // namespace norvessa
