// The contract cases against the real backends: the X11 clipboard through Qt on
// a private Xvfb, with xclip and small helper programs as the other
// applications, and the flock guard with a second process.
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/linux/FlockInstanceLock.h"
#include "platform/x11/ClipboardManager.h"
#include "platform/x11/OwnerPath.h"
#include "platform/x11/QtClipboard.h"
#include "tests/platform/Contract.h"

namespace norvessa::test {

namespace {

const char* gSelfPath = nullptr;

// Runs the event loop while a process works (it may be reading our own
// clipboard content, which only a running event loop hands over).
bool finishWhileServing(QProcess& p, int limitMs = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (p.state() != QProcess::NotRunning && timer.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        p.waitForFinished(5);
    }
    return p.state() == QProcess::NotRunning;
}

class X11ClipboardDriver : public ClipboardDriver {
  public:
    X11ClipboardDriver() : cb_(&ownerPath_, &manager_) { watch(cb_); }

    ~X11ClipboardDriver() override {
        // The owner still holding the clipboard leaves with a change notification
        // of its own; wait for it here so it does not reach the next case.
        const bool foreignOwner = ownerPath_.hasOwner() && !QGuiApplication::clipboard()->ownsClipboard();
        const int before = notifications();
        for (auto& p : owners_) {
            p->kill();
            p->waitForFinished(5000);
        }
        if (foreignOwner) waitForNotifications(before + 1);
    }

    Clipboard& clipboard() override { return cb_; }

    void otherAppWritesText(const std::string& utf8) override {
        startOwner("xclip", {"-selection", "clipboard", "-i", "-quiet"}, QByteArray::fromStdString(utf8));
    }

    void otherAppWritesPng(const QImage& image) override {
        const QString file = dir_.filePath("picture.png");
        ASSERT_TRUE(image.save(file, "PNG"));
        startOwner("xclip", {"-selection", "clipboard", "-t", "image/png", "-i", "-quiet", file});
    }

    void otherAppWritesSecretText(const std::string& utf8) override {
        startOwner(SELECTION_OWNER, {"secret", QString::fromStdString(utf8)});
    }

    void otherAppOffersCountingRequests(const std::string& utf8) override {
        counting_ = startOwner(SELECTION_OWNER, {"text", QString::fromStdString(utf8)});
        countingLog_.clear();
    }

    int dataRequestsSeenByOwner() override {
        if (counting_ == nullptr) return -1;
        while (counting_->waitForReadyRead(200)) {
        }
        countingLog_ += counting_->readAllStandardOutput();
        int n = 0;
        for (const QByteArray& line : countingLog_.split('\n')) {
            if (!line.startsWith("request ")) continue;
            const QByteArray target = line.mid(8);
            if (target != "TARGETS" && target != "TIMESTAMP" && target != "MULTIPLE") ++n;
        }
        return n;
    }

    // An owner of one text target only (and TARGETS).
    void otherAppWritesTarget(const char* target, const QByteArray& bytes) {
        startOwner("xclip", {"-selection", "clipboard", "-t", target, "-i", "-quiet"}, bytes);
    }

    void otherAppStopsAnswering(bool listsFormats) override {
        // The notification handler would itself wait out each time-out; these
        // cases read by hand.
        startOwner(SELECTION_OWNER, {listsFormats ? "targets-only" : "silent"}, QByteArray(), false);
    }

    // The owner announces a text and leaves before it is asked for, so the text
    // itself never matters.
    void otherAppLeavesAtDataRequest(const std::string&) override {
        startOwner(SELECTION_OWNER, {"leave-before-text"}, QByteArray(), false);
    }

    // An owner that hands its text over in parts without end, announcing at
    // least a megabyte.
    void otherAppSendsWithoutEnd() { startOwner(SELECTION_OWNER, {"endless", "64"}, QByteArray(), false); }

    void otherAppWritesDamagedPng() override {
        const QString file = dir_.filePath("damaged.png");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(3000, 'x'));
        f.close();
        startOwner("xclip", {"-selection", "clipboard", "-t", "image/png", "-i", "-quiet", file},
                   QByteArray(), false);
    }

    void otherAppExits() override {
        ASSERT_FALSE(owners_.empty());
        const int before = notifications();
        QProcess& last = *owners_.back();
        last.kill();
        last.waitForFinished(5000);
        waitForNotifications(before + 1);
    }

    void otherAppWritesTextFrom(const std::string& executable, const std::string& utf8) override {
        std::filesystem::create_directories(std::filesystem::path(executable).parent_path());
        std::filesystem::copy_file("/usr/bin/xclip", executable);
        startOwner(QString::fromStdString(executable), {"-selection", "clipboard", "-i", "-quiet"},
                   QByteArray::fromStdString(utf8));
    }

    std::string scratchDir() override {
        return std::filesystem::canonical(dir_.path().toStdString()).string();
    }

    void otherAppTakesClipboardUnnotified(const std::string& utf8) override {
        // Our own writes notify from the event loop: let any of them arrive first.
        QCoreApplication::processEvents();
        auto p = std::make_unique<QProcess>();
        p->start("xclip", {"-selection", "clipboard", "-i", "-quiet"});
        ASSERT_TRUE(p->waitForStarted(10000));
        p->write(QByteArray::fromStdString(utf8));
        p->waitForBytesWritten(10000);
        p->closeWriteChannel();
        // Waits without running the event loop, which would deliver the change.
        QElapsedTimer timer;
        timer.start();
        while (ownerPath_.ownerPid() != p->processId() && timer.elapsed() < 30000) p->waitForFinished(5);
        EXPECT_EQ(ownerPath_.ownerPid(), p->processId()) << "xclip did not take the clipboard";
        owners_.push_back(std::move(p));
    }

    void otherAppWritesThenEmpties(const std::string& utf8) override {
        QProcess* owner =
            startOwner(SELECTION_OWNER, {"text", QString::fromStdString(utf8)}, QByteArray(), true, true);
        const int before = notifications();
        owner->write("clear\n");
        waitForNotifications(before + 1);
    }

    void otherAppWritesKeepable(const std::string& utf8) override {
        keepable_ =
            startOwner(SELECTION_OWNER, {"text", QString::fromStdString(utf8)}, QByteArray(), true, true);
    }

    bool otherAppHandsOver() override {
        if (keepable_ == nullptr) return false;
        keepable_->readAllStandardOutput();
        keepable_->write("handover\n");
        // Our event loop answers while the owner waits.
        QByteArray out;
        QElapsedTimer timer;
        timer.start();
        while (!out.contains("handover ") && timer.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            keepable_->waitForReadyRead(5);
            out += keepable_->readAllStandardOutput();
        }
        return out.contains("handover yes");
    }

    std::string otherAppReadsText() override {
        QProcess p;
        p.start("xclip", {"-o", "-selection", "clipboard"});
        EXPECT_TRUE(finishWhileServing(p)) << "xclip -o did not end";
        return p.readAllStandardOutput().toStdString();
    }

    QImage otherAppReadsPng() override { return QImage::fromData(otherAppReadsFormat("image/png"), "PNG"); }

    QByteArray otherAppReadsFormat(const std::string& mime) override {
        QProcess p;
        p.start("xclip", {"-o", "-selection", "clipboard", "-t", QString::fromStdString(mime)});
        EXPECT_TRUE(finishWhileServing(p)) << "xclip -o did not end";
        return p.readAllStandardOutput();
    }

    std::string otherAppExecutable() override {
        return std::filesystem::canonical("/usr/bin/xclip").string();
    }

    void waitForNotifications(int count) override {
        QElapsedTimer timer;
        timer.start();
        while (notifications() < count && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

  private:
    // Runs the event loop until no notification has come for 100 ms (at most 1 s).
    void settleNotifications() {
        QElapsedTimer whole, quiet;
        whole.start();
        quiet.start();
        int last = notifications();
        while (quiet.elapsed() < 100 && whole.elapsed() < 1000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (notifications() != last) {
                last = notifications();
                quiet.restart();
            }
        }
    }

    QProcess* startOwner(const QString& program, const QStringList& args,
                         const QByteArray& input = QByteArray(), bool readAtNotification = true,
                         bool keepInputOpen = false) {
        readOnNotify = readAtNotification;
        // Our own writes, and the changes of earlier steps on a busy machine,
        // notify from the event loop: let them all arrive first, so that only
        // this owner's change is counted below.
        settleNotifications();
        const int before = notifications();
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(program, args);
        EXPECT_TRUE(p->waitForStarted(10000)) << program.toStdString();
        p->write(input);
        if (!keepInputOpen) p->closeWriteChannel();
        QProcess* raw = p.get();
        owners_.push_back(std::move(p));
        QElapsedTimer timer;
        timer.start();
        while ((notifications() <= before || ownerPath_.ownerPid() != raw->processId()) &&
               timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(ownerPath_.ownerPid(), raw->processId())
            << program.toStdString() << " did not take the clipboard";
        EXPECT_EQ(notifications(), before + 1) << program.toStdString() << " took the clipboard";
        return raw;
    }

    OwnerPath ownerPath_;
    ClipboardManager manager_;
    QtClipboard cb_;
    QTemporaryDir dir_;
    std::vector<std::unique_ptr<QProcess>> owners_;
    QProcess* counting_ = nullptr;
    QProcess* keepable_ = nullptr;
    QByteArray countingLog_;
};

class FlockLockDriver : public LockDriver {
  public:
    ~FlockLockDriver() override { otherProcessKilled(); }

    std::unique_ptr<InstanceLock> makeLock() override {
        return std::make_unique<FlockInstanceLock>(dir_.path().toStdString());
    }

    LockResult otherProcessTries(const std::string& name) override {
        otherProcessKilled();
        other_ = std::make_unique<QProcess>();
        other_->start(gSelfPath, {"--hold-lock", dir_.path(), QString::fromStdString(name)});
        if (!other_->waitForStarted(10000)) return LockResult::Failed;
        QByteArray line;
        while (!line.contains('\n') && other_->waitForReadyRead(10000))
            line += other_->readAllStandardOutput();
        line = line.trimmed();
        if (line == "Acquired") return LockResult::Acquired;
        if (line == "AlreadyHeld") return LockResult::AlreadyHeld;
        return LockResult::Failed;
    }

    void otherProcessKilled() override {
        if (!other_) return;
        ::kill(static_cast<pid_t>(other_->processId()), SIGKILL);
        other_->waitForFinished(10000);
        other_.reset();
    }

  private:
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> other_;
};

// Child mode of this binary: take the lock, say how it went, keep it until killed.
int holdLock(const char* dir, const char* name) {
    FlockInstanceLock lock(dir);
    const LockResult r = lock.acquire(name);
    std::printf("%s\n", r == LockResult::Acquired      ? "Acquired"
                        : r == LockResult::AlreadyHeld ? "AlreadyHeld"
                                                       : "Failed");
    std::fflush(stdout);
    if (r == LockResult::Acquired)
        for (;;) ::pause();
    return 0;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(X11, ClipboardContract,
                         testing::Values(ClipboardBackend{
                             "x11", [] { return std::make_unique<X11ClipboardDriver>(); }}),
                         backendName);
INSTANTIATE_TEST_SUITE_P(Flock, LockContract,
                         testing::Values(LockBackend{"flock",
                                                     [] { return std::make_unique<FlockLockDriver>(); }}),
                         lockBackendName);

// Where the lock file may go: a place another user could reach is refused, and
// a link planted where the lock file goes is never followed.
TEST(FlockInstanceLock, RefusesPlacesOthersCanReach) {
    QTemporaryDir tmp;
    const std::string base = tmp.path().toStdString();
    const std::string name = "Norvessa V4.0";

    const std::string shared = base + "/shared";
    ::mkdir(shared.c_str(), 0700);
    ::chmod(shared.c_str(), 0770);
    EXPECT_EQ(FlockInstanceLock(shared).acquire(name), LockResult::Failed);

    const std::string linkDir = base + "/link";
    const std::string realDir = base + "/real";
    ::mkdir(realDir.c_str(), 0700);
    ASSERT_EQ(::symlink(realDir.c_str(), linkDir.c_str()), 0);
    EXPECT_EQ(FlockInstanceLock(linkDir).acquire(name), LockResult::Failed);

    const std::string planted = base + "/planted";
    ::mkdir(planted.c_str(), 0700);
    const std::string victim = base + "/victim";
    std::ofstream(victim) << "precious";
    ASSERT_EQ(::symlink(victim.c_str(), (planted + "/" + name + ".lock").c_str()), 0);
    EXPECT_EQ(FlockInstanceLock(planted).acquire(name), LockResult::Failed);
    std::ifstream in(victim);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "precious");

    if (::getuid() == 0) {
        const std::string foreign = base + "/foreign";
        ::mkdir(foreign.c_str(), 0700);
        ASSERT_EQ(::chown(foreign.c_str(), 12345, 12345), 0);
        EXPECT_EQ(FlockInstanceLock(foreign).acquire(name), LockResult::Failed);
    }

    const std::string good = base + "/good";
    ::mkdir(good.c_str(), 0700);
    FlockInstanceLock lock(good);
    EXPECT_EQ(lock.acquire(name), LockResult::Acquired);
    struct stat st {};
    ASSERT_EQ(::stat((good + "/" + name + ".lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST(FlockInstanceLock, UsesTheRuntimeDirectoryOfTheSession) {
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    {
        FlockInstanceLock lock;
        EXPECT_EQ(lock.acquire("Norvessa V4.0"), LockResult::Acquired);
        EXPECT_TRUE(std::filesystem::exists(runtime.filePath("Norvessa V4.0.lock").toStdString()));
    }
    if (saved.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);
}

// Owners without UTF8_STRING: their text is read through the toolkit's
// conversions, as the same characters.
TEST(X11Clipboard, TextOfOtherTargetsIsConverted) {
    struct Case {
        const char* target;
        QByteArray bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"STRING", "caf\xE9 cr\xE8me", "caf\xC3\xA9 cr\xC3\xA8me"},  // Latin-1
        {"text/plain;charset=utf-8", "caf\xC3\xA9", "caf\xC3\xA9"},
    };
    X11ClipboardDriver driver;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        driver.otherAppWritesTarget(c.target, c.bytes);
        const ClipboardContent read = readForCapture(driver.clipboard());
        ASSERT_TRUE(read.hasText);
        EXPECT_EQ(read.text, c.expected);
    }
}

void olderWriteLeavesTheNewerCopy(X11ClipboardDriver& driver) {
    driver.readOnNotify = true;
    driver.otherAppTakesClipboardUnnotified("newer copy");
    driver.clipboard().setText("our older write");
    driver.readOnNotify = false;
    ASSERT_EQ(driver.otherAppReadsText(), "newer copy") << "the server took the write after all";

    bool delivered = false;
    ClipboardContent content;
    driver.clipboard().read(ClipboardRequest{}, [&](ClipboardContent c) {
        delivered = true;
        content = std::move(c);
    });
    EXPECT_FALSE(delivered) << "read at once, as the program's own content";
    driver.clipboard().finishRead(10000);
    ASSERT_TRUE(delivered);
    EXPECT_EQ(content.text, "newer copy");
    EXPECT_EQ(content.creator, driver.otherAppExecutable());
}

// The X server ignores a write stamped earlier than the clipboard's last
// change, and Qt stamps ours with the time of the last event it handled: a copy
// another program made the moment before, unheard of yet, stays. Qt still takes
// itself for the owner; the clipboard must not, or every later capture would
// read through Qt on the user-interface thread, where an owner that dies at the
// request holds the program up for seconds.
TEST(X11Clipboard, AWriteOlderThanTheLastChangeLeavesTheNewerCopy) {
    X11ClipboardDriver driver;
    // Whether Qt held the clipboard until then or not.
    for (const bool ownedBefore : {true, false}) {
        SCOPED_TRACE(ownedBefore ? "owned before" : "not owned before");
        if (ownedBefore) driver.clipboard().setText("our earlier write");
        olderWriteLeavesTheNewerCopy(driver);
    }
    // The next write is ours again.
    driver.clipboard().setText("our next write");
    EXPECT_EQ(driver.otherAppReadsText(), "our next write");
}

// A size refused from the announcement of a transfer in parts, before any part
// was asked for, is told apart from a text that came past the limit: the one
// costs its owner nothing to repeat.
TEST(X11Clipboard, ASizeRefusedFromTheAnnouncementAloneIsMarkedUnread) {
    X11ClipboardDriver driver;
    driver.otherAppSendsWithoutEnd();
    for (const std::size_t limit : {std::size_t{1000}, std::size_t{2} << 20}) {
        SCOPED_TRACE(limit);
        ClipboardRequest request;
        request.maxBytes = limit;
        std::optional<ClipboardContent> content;
        driver.clipboard().read(request, [&](ClipboardContent c) { content = std::move(c); });
        driver.clipboard().finishRead(30000);
        ASSERT_TRUE(content.has_value());
        EXPECT_EQ(content->error, clipTooLargeMessage(false, 0, limit));
        EXPECT_EQ(content->refusedUnread, limit < (1u << 20));
    }
}

// A clipboard manager that was there first keeps the handovers; ours takes
// over only once it is gone.
TEST(ClipboardManager, AnotherManagerIsLeftAloneUntilItGoes) {
    QProcess other;
    other.start(SELECTION_OWNER, {"--selection", "CLIPBOARD_MANAGER", "silent"});
    ASSERT_TRUE(other.waitForStarted(10000));
    QByteArray out;
    while (!out.contains("owner") && other.waitForReadyRead(10000)) out += other.readAllStandardOutput();
    ASSERT_TRUE(out.contains("owner"));

    ClipboardManager manager;
    bool asked = false;
    manager.setHandoverHandler([&asked](unsigned long) { return asked = true; });
    QCoreApplication::processEvents();
    manager.sync();
    EXPECT_FALSE(manager.isManager());

    other.kill();
    other.waitForFinished(10000);
    QElapsedTimer timer;
    timer.start();
    while (!manager.isManager() && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        manager.sync();
    }
    EXPECT_TRUE(manager.isManager());
    EXPECT_FALSE(asked);
}

// Only the owner of the clipboard hands its content over: a request from any
// other program (which could otherwise make a deliberate clear undone later)
// is refused without asking.
TEST(ClipboardManager, AHandoverIsAnsweredForTheClipboardOwnerOnly) {
    X11ClipboardDriver driver;
    driver.otherAppWritesKeepable("owned by the first");
    int asked = 0;
    driver.clipboard().setHandoverHandler([&asked](std::uint64_t) { return ++asked > 0; });

    QProcess stranger;  // holds PRIMARY only
    stranger.start(SELECTION_OWNER, {"--selection", "PRIMARY", "text", "a stranger"});
    ASSERT_TRUE(stranger.waitForStarted(10000));
    QByteArray out;
    while (!out.contains("owner") && stranger.waitForReadyRead(10000))
        out += stranger.readAllStandardOutput();
    stranger.write("handover\n");
    QElapsedTimer timer;
    timer.start();
    while (!out.contains("handover ") && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        stranger.waitForReadyRead(5);
        out += stranger.readAllStandardOutput();
    }
    EXPECT_TRUE(out.contains("handover no")) << out.toStdString();
    EXPECT_EQ(asked, 0);

    EXPECT_TRUE(driver.otherAppHandsOver());
    EXPECT_EQ(asked, 1);
    driver.clipboard().setHandoverHandler({});
    stranger.kill();
    stranger.waitForFinished(10000);
}

// A process that is none, or gone, has no executable path.
TEST(OwnerPath, NoPathForAProcessThatIsNoneOrGone) {
    QProcess p;
    p.start("/bin/sleep", {"30"});
    ASSERT_TRUE(p.waitForStarted(10000));
    const qint64 pid = p.processId();
    EXPECT_EQ(executableOfPid(pid), std::filesystem::canonical("/bin/sleep").string());
    p.kill();
    p.waitForFinished(10000);
    EXPECT_EQ(executableOfPid(0), "");
    EXPECT_EQ(executableOfPid(pid), "");  // gone
}

}  // namespace norvessa::test

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--hold-lock") == 0)
        return norvessa::test::holdLock(argv[2], argv[3]);
    norvessa::test::gSelfPath = argv[0];
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
