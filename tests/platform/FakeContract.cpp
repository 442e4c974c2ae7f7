// The contract cases against the fakes, on Qt's offscreen platform.
#include <QElapsedTimer>
#include <QGuiApplication>

#include "platform/ClipboardFormats.h"
#include "tests/fake/FakePlatform.h"
#include "tests/platform/Contract.h"
#include "tests/platform/KeyboardContract.h"
#include "tests/platform/PointerContract.h"

namespace norvessa::test {

namespace {

// Runs the shared clipboard, lock, shortcut, focus and pointer contract cases against the fakes. A
// driver plays both sides of a case: it hands out the fake under test and acts on that same fake
// as the user, another application or another process. Clipboard writes by the other application
// usually run the event loop until the change notification has arrived, so a case goes on with
// settled state. The suite instantiations pass factories for these drivers to the parameterized
// cases, and main supplies the application object whose events the waits process.
class FakeClipboardDriver : public ClipboardDriver {
  public:
    // The pictures a clip may hold, as the real backend allows them.
    FakeClipboardDriver() {
        allowLargePictures();
        // Installed before a case can write, so `seen` starts with the first write;
        // EachWriteNotifiesOnce compares the whole list. The handler keeps a reference to cb_,
        // which is already constructed when this body runs.
        watch(cb_);
    }

    Clipboard& clipboard() override { return cb_; }

    void otherAppWritesText(const std::string& utf8) override {
        FakeClipboard::Content c;
        c.text = utf8;
        write(std::move(c));
    }
    void otherAppWritesPng(const QImage& image) override {
        FakeClipboard::Content c;
        c.image = image;
        write(std::move(c));
    }
    void otherAppWritesSecretText(const std::string& utf8) override {
        FakeClipboard::Content c;
        c.text = utf8;
        c.secret = true;
        write(std::move(c));
    }
    void otherAppOffersCountingRequests(const std::string& utf8) override { otherAppWritesText(utf8); }
    int dataRequestsSeenByOwner() override { return cb_.dataReads(); }
    void otherAppStopsAnswering(bool listsFormats) override {
        FakeClipboard::Content c;
        c.text = "never delivered";
        const int before = notifications();
        cb_.otherAppWrites(std::move(c));
        // Set after the write but before the wait, so a read made at the notification already
        // meets the failure.
        cb_.setFailure(listsFormats ? FakeClipboard::Failure::DataReads : FakeClipboard::Failure::AllReads);
        waitForNotifications(before + 1);
    }
    void otherAppExits() override {
        const int before = notifications();
        // Clearing stands for an owner that went away: the contract then expects vanishedSource()
        // to name it, but 0 after otherAppEmpties().
        cb_.otherAppClears();
        waitForNotifications(before + 1);
    }

    void otherAppWritesThenEmpties(const std::string& utf8) override {
        otherAppWritesText(utf8);
        const int before = notifications();
        cb_.otherAppEmpties();
        waitForNotifications(before + 1);
    }
    void otherAppWritesKeepable(const std::string& utf8) override { otherAppWritesText(utf8); }
    bool otherAppHandsOver() override { return cb_.otherAppHandsOver(); }
    void otherAppLeavesAtDataRequest(const std::string& utf8) override {
        otherAppWritesText(utf8);
        // Set once write() has finished waiting, so the read at the notification is over and the
        // case's own read is the one that loses its owner.
        cb_.setFailure(FakeClipboard::Failure::LeavesAtDataRead);
    }
    void otherAppWritesDamagedPng() override {
        FakeClipboard::Content c;
        c.damagedPicture = true;
        write(std::move(c));
    }

    // Does not go through write(), which would replace the given path with otherAppExecutable().
    void otherAppWritesTextFrom(const std::string& executable, const std::string& utf8) override {
        FakeClipboard::Content c;
        c.text = utf8;
        c.ownerPath = executable;
        const int before = notifications();
        cb_.otherAppWrites(std::move(c));
        waitForNotifications(before + 1);
    }
    // Used only as the start of a path string. With these 9 bytes and a padding of 10, byte 255 is
    // the second half of a "ü" that starts at 254, so the expected creator is 254 bytes long.
    std::string scratchDir() override { return "/opt/fake"; }
    void otherAppTakesClipboardUnnotified(const std::string& utf8) override {
        FakeClipboard::Content c;
        c.text = utf8;
        c.ownerPath = otherAppExecutable();
        // No wait here: the case first checks that the change is pending, then waits for the
        // notification itself.
        cb_.otherAppWrites(std::move(c));
    }

    std::string otherAppReadsText() override { return cb_.content().text.value_or(std::string()); }
    QImage otherAppReadsPng() override { return cb_.content().image; }
    QByteArray otherAppReadsFormat(const std::string& mime) override {
        for (const ClipboardFormat& format : cb_.content().formats)
            if (format.mime == mime) return format.data;
        return QByteArray();
    }
    std::string otherAppExecutable() override { return "/usr/bin/xclip"; }

    // `count` is a total, not an increment, hence the `before + 1` of the callers. After 10
    // seconds it returns without reporting a failure, so a case that depends on the count has to
    // check it.
    void waitForNotifications(int count) override {
        QElapsedTimer timer;
        timer.start();
        while (notifications() < count && timer.elapsed() < 10000) QCoreApplication::processEvents();
    }

  private:
    void write(FakeClipboard::Content c) {
        c.ownerPath = otherAppExecutable();
        // Taken before the write so that its notification counts as new: with 2 so far, the wait
        // ends at 3.
        const int before = notifications();
        cb_.otherAppWrites(std::move(c));
        waitForNotifications(before + 1);
    }

    FakeClipboard cb_;
};

class FakeLockDriver : public LockDriver {
  public:
    std::unique_ptr<InstanceLock> makeLock() override { return std::make_unique<FakeInstanceLock>(table_); }
    LockResult otherProcessTries(const std::string& name) override {
        // The assignment destroys the previous process's lock before the new one tries, so a name
        // it held is free again. The new lock stays in other_ and keeps the name until
        // otherProcessKilled().
        other_ = std::make_unique<FakeInstanceLock>(table_);
        return other_->acquire(name);
    }
    void otherProcessKilled() override { other_.reset(); }

  private:
    // Shared by the locks of both sides, which is how they see each other's names; a new driver
    // starts with a table of its own.
    std::shared_ptr<FakeLockTable> table_ = std::make_shared<FakeLockTable>();
    std::unique_ptr<FakeInstanceLock> other_;
};

class FakeShortcutDriver : public ShortcutDriver {
  public:
    std::unique_ptr<GlobalShortcut> makeShortcut() override {
        // Built on the table of keyboard_, so that keys pressed there reach the shortcut.
        return std::make_unique<FakeGlobalShortcut>(keyboard_.table());
    }
    void userPresses(const std::string& keys, bool) override { keyboard_.userPresses(keys); }
    void userHolds(const std::string& keys) override { keyboard_.userPresses(keys); }
    // Checks once and runs no events: an effect of the fake has to be complete when the call that
    // causes it returns.
    bool waitUntil(const std::function<bool()>& done) override { return done(); }
    void settle() override {}

  private:
    FakeGlobalShortcut keyboard_;  // holds nothing: the user's keyboard on the shared desktop
};

class FakeFocusDriver : public FocusDriver {
  public:
    KeyboardFocus& focus() override { return focus_; }
    std::uint64_t openTextField() override { return focus_.openWindow(); }
    void closeTextField(std::uint64_t window) override { focus_.closeWindow(window); }
    std::string fieldText(std::uint64_t window, const std::string&) override { return focus_.fields[window]; }
    void ownClipboardText(const std::string& utf8) override { clipboard_.setText(utf8); }

  private:
    FakeClipboard clipboard_;
    // Holds the address of clipboard_, which must stay declared first so that it is constructed
    // before this member and destroyed after it.
    FakeKeyboardFocus focus_{&clipboard_};
};

class FakePointerDriver : public PointerDriver {
  public:
    Desktop& desktop() override { return desktop_; }
    void userMovesPointer(int x, int y) override { desktop_.setPointer(x, y); }
    void userClicks() override {
        desktop_.setLeftButton(true);
        desktop_.setLeftButton(false);
    }
    bool waitUntil(const std::function<bool()>& done) override { return done(); }
    void settle() override {}

  private:
    FakeDesktop desktop_;
};

}  // namespace

// Registration runs during static initialization, before main has made the QGuiApplication, so the
// parameter carries a factory instead of a finished driver.
INSTANTIATE_TEST_SUITE_P(Fake, PointerContract,
                         testing::Values(PointerBackend{
                             "fake", [] { return std::make_unique<FakePointerDriver>(); }}),
                         pointerBackendName);
INSTANTIATE_TEST_SUITE_P(Fake, ShortcutContract,
                         testing::Values(ShortcutBackend{
                             "fake", [] { return std::make_unique<FakeShortcutDriver>(); }}),
                         shortcutBackendName);
INSTANTIATE_TEST_SUITE_P(Fake, FocusContract,
                         testing::Values(FocusBackend{"fake",
                                                      [] { return std::make_unique<FakeFocusDriver>(); }}),
                         focusBackendName);

INSTANTIATE_TEST_SUITE_P(Fake, ClipboardContract,
                         testing::Values(ClipboardBackend{
                             "fake", [] { return std::make_unique<FakeClipboardDriver>(); }}),
                         backendName);
INSTANTIATE_TEST_SUITE_P(Fake, LockContract,
                         testing::Values(LockBackend{"fake",
                                                     [] { return std::make_unique<FakeLockDriver>(); }}),
                         lockBackendName);

// The lock contract expects only Acquired and AlreadyHeld; the third result needs the fake's own
// switch.
TEST(FakeInstanceLock, FailsWhenTold) {
    FakeInstanceLock lock;
    lock.fail = true;
    EXPECT_EQ(lock.acquire("Norvessa V4.0"), LockResult::Failed);
}

}  // namespace norvessa::test

int main(int argc, char** argv) {
    // Must exist before the tests run and outlive them, since the waits process events through it.
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
