// The program folder's disk fills up, or becomes read-only, while a clip is
// captured or while option.ini is written: a clear error, no crash, the rows and
// keys written before intact, and the program works again once there is room.
//
// The program folder is a small tmpfs of its own. The test binary makes itself a
// private mount namespace before anything else runs, so its mounts are seen by
// no other process and go away with it even if it dies. Without the right to do
// that (not root, or no CAP_SYS_ADMIN) these tests are skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QTest>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>

#include "store/ClipDatabase.h"
#include "support/Parts.h"
#include "tests/app/Fixture.h"

namespace norvessa::testing {
namespace {

namespace fs = std::filesystem;

// Before main and before any thread: unshare refuses a process whose threads
// share its file-system state.
struct PrivateMounts {
    PrivateMounts() {
        if (::unshare(CLONE_NEWNS) != 0) {
            why = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
            return;
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            why = std::string("making / private: ") + std::strerror(errno);
            return;
        }
        available = true;
    }
    bool available = false;
    std::string why;
};
const PrivateMounts privateMounts;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// A connection of the test's own to the program's database.
class Db {
  public:
    explicit Db(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
        sqlite3_busy_timeout(db_, 5000);
    }
    ~Db() { sqlite3_close(db_); }
    std::string text(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        std::string out;
        if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_type(s, 0) != SQLITE_NULL)
            out.assign(static_cast<const char*>(sqlite3_column_blob(s, 0)),
                       static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
        sqlite3_finalize(s);
        return out;
    }
    void insertText(std::int64_t id, const std::string& text) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db_,
                           "insert into ClipsData (ID, Title, Creator, TimeStamp, DataFormat, Size, Content)"
                           " values (?, substr(?, 1, 40), '/usr/bin/xclip', '5 Mar 2024 14:07:09', 1, ?, ?)",
                           -1, &s, nullptr);
        sqlite3_bind_int64(s, 1, id);
        sqlite3_bind_text(s, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 3, static_cast<int>(text.size()));
        sqlite3_bind_text(s, 4, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(s);
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) throw std::runtime_error("insert failed");
    }

  private:
    sqlite3* db_ = nullptr;
};

std::string filler(char seed, std::size_t n) {
    std::string s(n, ' ');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (seed + i * 7) % 26);
    return s;
}

const std::string kOptions =
    "[Position]\nPositionX=100\nPositionY=80\n[Capture]\nEnableCapture=1\n[Others]\nFirstUse=0\n"
    "; a line of the user's own\n";

class DiskFault : public MainWindowFixture {
  protected:
    void SetUp() override {
        if (!privateMounts.available) GTEST_SKIP() << "no private mounts here: " << privateMounts.why;
        MainWindowFixture::SetUp();
        char name[] = "/tmp/norvessa-disk-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        mountPoint = name;
        ASSERT_EQ(::mount("tmpfs", name, "tmpfs", 0, "size=2m,mode=0700"), 0) << std::strerror(errno);
        mounted = true;
        appDir = mountPoint / "";
        fs::copy_file(dir.dbPath(), appDir / "ClipsData.db");
        std::ofstream(appDir / "option.ini", std::ios::binary) << kOptions;
        fake.paths.path = (appDir / "norvessa").string();
        {
            Db db(dbPath());
            for (int id = 1; id <= 3; ++id) db.insertText(id, earlier(id));
        }
        start();
        ASSERT_TRUE(fake.errors.shown.empty()) << fake.errors.shown.front();
        ASSERT_EQ(rows(), 3);
    }
    void TearDown() override {
        if (fillFd >= 0) ::close(fillFd);
        MainWindowFixture::TearDown();
        if (readOnly) ::umount2(mountPoint.c_str(), MNT_DETACH);
        if (mounted) ::umount2(mountPoint.c_str(), MNT_DETACH);
        if (!mountPoint.empty()) ::rmdir(mountPoint.c_str());
    }

    static std::string earlier(int id) {
        return "earlier clip " + std::to_string(id) + " " + filler('0' + id, 20000);
    }
    std::string dbPath() const { return (appDir / "ClipsData.db").string(); }
    int rows() { return std::stoi(Db(dbPath()).text("select count(*) from ClipsData")); }

    // Fills the disk to the last byte with a file of the test's own.
    void fillTheDisk() {
        fillFd = ::open((appDir / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fillFd, 0) << std::strerror(errno);
        const std::string block(65536, 'x');
        for (std::size_t size = block.size(); size > 0; size /= 2)
            while (::write(fillFd, block.data(), size) == static_cast<ssize_t>(size)) {
            }
        ASSERT_EQ(errno, ENOSPC);
        ASSERT_EQ(fs::space(mountPoint).available, 0u);
    }
    void freeTheDisk() {
        ::close(fillFd);
        fillFd = -1;
        fs::remove(appDir / "filler");
    }
    // The folder read-only for every file opened from now on: a read-only bind
    // mount over it. (The folder's own mount cannot be made read-only while the
    // program holds its database open for writing; the kernel refuses that.)
    void makeReadOnly(bool on) {
        if (on) {
            ASSERT_EQ(::mount(mountPoint.c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr), 0)
                << std::strerror(errno);
            readOnly = true;
            ASSERT_EQ(
                ::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
                << std::strerror(errno);
        } else {
            ASSERT_EQ(::umount2(mountPoint.c_str(), MNT_DETACH), 0) << std::strerror(errno);
            readOnly = false;
        }
    }

    // The rows and keys from before the fault are all there, unchanged.
    void expectEarlierDataIntact() {
        Db db(dbPath());
        EXPECT_EQ(db.text("PRAGMA integrity_check"), "ok");
        for (int id = 1; id <= 3; ++id)
            EXPECT_EQ(db.text("select CAST(Content AS BLOB) from ClipsData where ID = " + std::to_string(id)),
                      earlier(id));
        EXPECT_FALSE(fs::exists(appDir / "ClipsData.db-journal"));
    }

    // Another program copies a text; returns once the capture handler has run
    // (it reads the clipboard, and runs to its end before anything else).
    void copy(const std::string& text) {
        const int reads = fake.clipboard.dataReads();
        fake.clipboard.otherAppWritesText(text, "/usr/bin/xclip");
        ASSERT_TRUE(QTest::qWaitFor([&] { return fake.clipboard.dataReads() > reads; }, 10000));
        // The clip read is stored on the event loop's next turn.
        QCoreApplication::processEvents();
    }
    // A menu command, delivered as the user's click is: through the event loop.
    // Returns once it has been handled (a later event has come through).
    void click(QAction* action) {
        QMetaObject::invokeMethod(action, "trigger", Qt::QueuedConnection);
        bool handled = false;
        QMetaObject::invokeMethod(
            qApp, [&handled] { handled = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(QTest::qWaitFor([&] { return handled; }, 10000));
    }
    bool stored(const std::string& text) {
        return std::stoi(
                   Db(dbPath()).text("select count(*) from ClipsData where Content = '" + text + "'")) == 1;
    }

    fs::path mountPoint, appDir;
    bool mounted = false, readOnly = false;
    int fillFd = -1;
};

// While the disk is full the clips wait, with one error box for them all, and
// are stored, in order, once there is room again: nothing is lost that could be
// stored, and the list shows only what is stored.
TEST_F(DiskFault, AFullDiskHoldsTheClipsWithOneErrorAndStoresThemWhenThereIsRoom) {
    fillTheDisk();
    std::string expected;
    for (int i = 0; i < 30; ++i) {
        const std::string text = "clip " + std::to_string(i) + " on a full disk " + filler('f', i * 997);
        copy(text);
        expected += " " + std::to_string(4 + i) + "=" + text.substr(0, 20);
    }
    copy(filler('L', 300000));
    expected += " 34=" + filler('L', 20);
    EXPECT_EQ(fake.errors.shown,
              std::vector<std::string>{"SQLite Error 13 - database or disk is full: the clip "
                                       "waits to be stored until there is room"});
    EXPECT_EQ(form->session().clips().count(), 3);
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(sqlite3_next_stmt(form->session().store()->handle(), nullptr), nullptr);
    expectEarlierDataIntact();
    freeTheDisk();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 34; }, 10000)) << rows();
    EXPECT_EQ(
        Db(dbPath()).text("select group_concat(ID || '=' || substr(Content, 1, 20), ' ') from (select * "
                          "from ClipsData where ID > 3 order by rowid)"),
        expected.substr(1));
    EXPECT_EQ(form->session().clips().count(), 34);
    EXPECT_EQ(form->session().history().lastClipId(), 34);
    EXPECT_EQ(fake.errors.shown.size(), 1u);
    expectEarlierDataIntact();
}

// Behind a full disk at most 100 clips wait; the ones copied beyond that are
// dropped, with one message, and the waiting ones are stored when there is room.
TEST_F(DiskFault, BeyondTheBoundClipsAreDroppedWithOneMessage) {
    fillTheDisk();
    for (int i = 0; i < 110; ++i) copy("clip " + std::to_string(i));
    ASSERT_EQ(fake.errors.shown.size(), 2u);
    EXPECT_EQ(
        fake.errors.shown[1],
        "100 clips wait to be stored (SQLite Error 13 - database or disk is full): clips copied from now on "
        "are not kept until they are");
    freeTheDisk();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 103; }, 10000)) << rows();
    EXPECT_EQ(Db(dbPath()).text("select Content from ClipsData order by rowid desc limit 1"), "clip 99");
    copy("after the room came back");
    EXPECT_TRUE(stored("after the room came back"));
    EXPECT_EQ(form->session().clips().count(), 104);
    EXPECT_EQ(fake.errors.shown.size(), 2u);
}

// The database keeps its write-ahead log open from the start, so a folder that
// turns read-only for new files while the program runs (the folder's mode or a
// read-only mount over it) no longer stops a capture: the clip goes through the
// open log, and nothing before it is touched.
TEST_F(DiskFault, AFolderThatTurnsReadOnlyKeepsTakingClipsThroughTheOpenLog) {
    makeReadOnly(true);
    copy("a clip on a read-only folder");
    EXPECT_TRUE(fake.errors.shown.empty()) << fake.errors.shown.front();
    EXPECT_EQ(sqlite3_next_stmt(form->session().store()->handle(), nullptr), nullptr);
    makeReadOnly(false);
    expectEarlierDataIntact();
    EXPECT_TRUE(stored("a clip on a read-only folder"));
}

// A folder that is read-only when the program starts, after a run left the
// database in write-ahead-log mode: SQLite cannot keep the log's index there.
// The clips are listed and can be retrieved, the user is told once that new
// clips are not stored (and where), and what is copied then is refused without
// a box each time; nothing is written into the folder.
TEST_F(DiskFault, AFolderReadOnlyAtTheStartListsItsClipsAndSaysOnceThatNoneAreStored) {
    delete windows.quitDialog;
    delete windows.deleteAllDialog;
    windows.quitDialog = nullptr;
    windows.deleteAllDialog = nullptr;
    form.reset();
    session.reset();
    ASSERT_EQ(Db(dbPath()).text("PRAGMA journal_mode"), "wal");
    const std::set<std::string> before = namesIn(appDir);
    makeReadOnly(true);
    start();

    const std::string reason = mountPoint.string() + ": Read-only file system";
    // (option.ini, beside it, cannot be written either.)
    EXPECT_EQ(fake.errors.shown,
              (std::vector<std::string>{
                  "The clip list cannot be written (" + reason +
                      "): its clips are listed and can be retrieved, but new clips are "
                      "not stored",
                  "Unable to write to " + (appDir / "option.ini").string() + " (" + reason + ")"}));
    EXPECT_EQ(panel(1), "Clips: 3");
    EXPECT_EQ(row(0), earlier(3).substr(0, 40));
    form->session().retrieveById(2);
    EXPECT_EQ(fake.clipboard.content().text.value_or(std::string()), earlier(2));

    for (int i = 0; i < 3; ++i) fake.clipboard.otherAppWritesText("copied onto a read-only folder");
    settleCaptures();
    EXPECT_EQ(fake.errors.shown.size(), 2u) << fake.errors.shown.back();
    EXPECT_EQ(panel(1), "Clips: 3");
    // What the user asks for is refused with the same reason, and lists nothing new.
    click(createEmptyClipAction(*form));
    ASSERT_EQ(fake.errors.shown.size(), 3u);
    EXPECT_NE(fake.errors.shown[2].find(reason), std::string::npos) << fake.errors.shown[2];
    EXPECT_EQ(panel(1), "Clips: 3");
    try {
        form->session().addText("added onto a read-only folder");
        ADD_FAILURE() << "the add was taken";
    } catch (const AppError& e) {
        EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
    }

    EXPECT_EQ(namesIn(appDir), before);
    makeReadOnly(false);
    expectEarlierDataIntact();
    EXPECT_EQ(rows(), 3);
}

// The capture switch writes option.ini: on a full or read-only disk that is
// "Unable to write to <path> (<folder>: <reason>)", the file keeps every key and
// line it had, nothing is left beside it, and the program, still in the
// clipboard watch, captures on.
class OptionsOnDiskFault : public DiskFault, public ::testing::WithParamInterface<bool> {
  protected:
    void fault(bool on) {
        const bool full = GetParam();
        if (full && on) fillTheDisk();
        if (full && !on) freeTheDisk();
        if (!full) makeReadOnly(on);
    }
};

TEST_P(OptionsOnDiskFault, StopCaptureReportsTheRefusedWriteAndKeepsOptionIni) {
    const std::string iniPath = (appDir / "option.ini").string();
    const std::set<std::string> before = namesIn(appDir);
    fault(true);
    click(stopCaptureAction(*form));
    const std::string refused = GetParam() ? "No space left on device" : "Read-only file system";
    EXPECT_EQ(fake.errors.shown, std::vector<std::string>{"Unable to write to " + iniPath + " (" +
                                                          mountPoint.string() + ": " + refused + ")"});
    EXPECT_EQ(readFile(iniPath), kOptions);
    std::set<std::string> after = namesIn(appDir);
    after.erase("filler");
    EXPECT_EQ(after, before) << "a file was left beside option.ini";
    fault(false);
    expectEarlierDataIntact();
    // The switch shows capture off, and the program follows it although the
    // setting could not be written: no change is taken.
    EXPECT_TRUE(captureAction(*form)->isVisible());
    EXPECT_EQ(captureStatePanel(*form)->text().toStdString(), "Capture Stopped");
    fake.errors.shown.clear();
    fake.clipboard.otherAppWritesText("not taken after the refused switch");
    QTest::qWait(50);
    EXPECT_TRUE(fake.errors.shown.empty());
    EXPECT_FALSE(stored("not taken after the refused switch"));
}

// After that refusal the menu offers "Capture". Choosing it once the disk has
// room again puts the window in the watch once: one change, one capture, and
// the switch on.
TEST_P(OptionsOnDiskFault, CaptureAfterARefusedStopCaptureJoinsTheWatchOnce) {
    fault(true);
    click(stopCaptureAction(*form));
    ASSERT_EQ(fake.errors.shown.size(), 1u);
    fault(false);
    ASSERT_TRUE(captureAction(*form)->isVisible());
    click(captureAction(*form));
    EXPECT_NE(readFile(appDir / "option.ini").find("EnableCapture=1"), std::string::npos);
    copy("one change after switching capture back on");
    EXPECT_TRUE(stored("one change after switching capture back on"));
    EXPECT_EQ(rows(), 4);
    EXPECT_TRUE(stopCaptureAction(*form)->isVisible());
    EXPECT_FALSE(captureAction(*form)->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Faults, OptionsOnDiskFault, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "FullDisk" : "ReadOnlyFolder";
                         });

}  // namespace
}  // namespace norvessa::testing
