// Clip files this user may read but not write: a read-only folder or file, and
// the log and index a read-only open leaves behind. Permissions do not stop
// root, so each test runs as an ordinary user (tests/support/Unprivileged.h).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "store/ClipDatabase.h"
#include "store/Statements.h"
#include "tests/store/ClipsFile.h"
#include "tests/support/Unprivileged.h"

namespace norvessa {
namespace {

namespace fs = std::filesystem;
using test::RawConnection;
using test::TempClips;
using test::textClip;

std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

std::int64_t countClips(ClipDatabase& db) {
    auto count = db.prepare("select count(*) from ClipsData;");
    count->step();
    return count->columnInt64(0);
}

unsigned modeOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 07777;
    return st.st_mode & 07777;
}

// Two clips in the file, the log folded in and removed (as after a quit), in
// write-ahead-log mode or back in the rollback journal's.
void storeTwoClips(const std::string& file, bool writeAheadLog) {
    ClipDatabase db;
    db.setFileName(file);
    db.open();
    insertClip(db, textClip(1, "first"));
    insertClip(db, textClip(2, "second"));
    db.close();
    if (!writeAheadLog) RawConnection(file).exec("PRAGMA journal_mode = DELETE;");
}

TEST(ReadOnlyFile, ItsClipsAreListedAndAWriteSaysWhatRefusedIt) {
    const struct {
        const char* name;
        bool writeAheadLog;
        bool folderReadOnly;  // else the file itself
        const char* folderName;
    } cases[] = {
        {"log mode, read-only folder", true, true, ""},
        {"log mode, read-only file", true, false, ""},
        {"rollback mode, read-only folder", false, true, ""},
        {"rollback mode, read-only file", false, false, ""},
        {"log mode, read-only folder named like a query", true, true, "clips?mode=rw#%41 x"},
    };
    test::asUnprivilegedUser([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            TempClips clips;
            const std::string folder =
                *c.folderName ? clips.path(c.folderName) : fs::path(clips.file()).parent_path().string();
            const std::string file = folder + "/ClipsData.db";
            fs::create_directories(folder);
            if (file != clips.file()) fs::rename(clips.file(), file);
            storeTwoClips(file, c.writeAheadLog);
            const std::string refusing = c.folderReadOnly ? folder : file;
            ASSERT_EQ(::chmod(refusing.c_str(), c.folderReadOnly ? 0500 : 0400), 0);

            ClipDatabase db;
            db.setFileName(file);
            EXPECT_EQ(errorOf([&] { EXPECT_EQ(countClips(db), 2); }), "<no error>");
            EXPECT_TRUE(db.readOnly());
            EXPECT_NE(db.readOnlyReason().find(refusing + ": Permission denied"), std::string::npos)
                << db.readOnlyReason();
            const std::string refused = errorOf([&] { insertClip(db, textClip(3, "third")); });
            EXPECT_NE(refused.find("SQLite Error 8 - attempt to write a readonly database"),
                      std::string::npos)
                << refused;
            EXPECT_NE(refused.find(refusing + ": Permission denied"), std::string::npos) << refused;
            db.close();
            ASSERT_EQ(::chmod(refusing.c_str(), c.folderReadOnly ? 0700 : 0600), 0);

            // Writable again, the same file takes clips as before.
            db.open();
            EXPECT_FALSE(db.readOnly());
            EXPECT_EQ(errorOf([&] { insertClip(db, textClip(3, "third")); }), "<no error>");
            EXPECT_EQ(countClips(db), 3);
        }
    });
}

TEST(ReadOnlyFile, ALogNotFoldedInThatCannotBeReadIsAnErrorNamingTheFolder) {
    // A log that still holds clips, without its index, in a read-only folder:
    // SQLite cannot read the log there, and the file alone would list fewer clips.
    test::asUnprivilegedUser([] {
        TempClips source;
        TempClips crashed;
        storeTwoClips(source.file(), true);
        {
            RawConnection writer(source.file());
            writer.exec(
                "PRAGMA wal_autocheckpoint = 0; insert into ClipsData (ID, Title) values (3, 'third');");
            fs::copy_file(source.file(), crashed.file(), fs::copy_options::overwrite_existing);
            fs::copy_file(source.file() + "-wal", crashed.file() + "-wal");
        }
        const std::string folder = fs::path(crashed.file()).parent_path().string();
        ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
        ClipDatabase db;
        db.setFileName(crashed.file());
        const std::string error = errorOf([&] { countClips(db); });
        EXPECT_NE(error.find(folder + ": Permission denied"), std::string::npos) << error;
        db.close();
        ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
        db.open();
        EXPECT_EQ(countClips(db), 3);
    });
}

TEST(ReadOnlyFile, ALogAndIndexMadeWhileTheFileWasReadOnlyAreWritableOnceItIs) {
    test::asUnprivilegedUser([] {
        TempClips clips;
        storeTwoClips(clips.file(), true);
        ASSERT_EQ(::chmod(clips.file().c_str(), 0400), 0);
        {
            // SQLite makes the log and its index with the file's mode, and a
            // read-only connection leaves them behind.
            RawConnection reader(clips.file());
            EXPECT_EQ(reader.scalar("select count(*) from ClipsData;"), "2");
        }
        ASSERT_EQ(modeOf(clips.file() + "-shm"), 0400u);
        ASSERT_EQ(::chmod(clips.file().c_str(), 0640), 0);

        ClipDatabase db;
        db.setFileName(clips.file());
        db.open();
        EXPECT_FALSE(db.readOnly());
        EXPECT_EQ(errorOf([&] { insertClip(db, textClip(3, "third")); }), "<no error>");
        EXPECT_EQ(modeOf(clips.file() + "-wal"), 0640u);
        EXPECT_EQ(modeOf(clips.file() + "-shm"), 0640u);
    });
}

TEST(ReadOnlyFile, OnlyALogOrIndexOfTheUsersOwnIsMadeWritable) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file of another user";
    TempClips clips;
    storeTwoClips(clips.file(), true);
    // The index is another user's; the log a link to a file of one's own.
    const std::string shm = clips.file() + "-shm";
    const std::string elsewhere = clips.path("elsewhere");
    ASSERT_EQ(::close(::open(shm.c_str(), O_CREAT | O_WRONLY, 0400)), 0);
    ASSERT_EQ(::chown(shm.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::close(::open(elsewhere.c_str(), O_CREAT | O_WRONLY, 0400)), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), (clips.file() + "-wal").c_str()), 0);

    ClipDatabase db;
    db.setFileName(clips.file());
    errorOf([&] { countClips(db); });
    db.close();
    EXPECT_EQ(modeOf(shm), 0400u);
    EXPECT_EQ(modeOf(elsewhere), 0400u);
}

}  // namespace
}  // namespace norvessa
