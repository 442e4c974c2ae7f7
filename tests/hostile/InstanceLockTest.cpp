// The single-instance lock against files planted where it would be made: the
// lock must never be opened through them, nor change what they point to.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/linux/FlockInstanceLock.h"

namespace norvessa {
namespace {

namespace fs = std::filesystem;

// The lock file is this name plus ".lock" in the runtime folder. SetUp() builds the same path, so
// what a test plants there stands exactly where the lock would be made.
constexpr const char* kName = "Norvessa V4.0";

// Every test gets a fresh temporary folder holding a private, empty runtime folder and, outside
// it, a victim file whose state is recorded before the lock is tried.
class PlantedLock : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        base = tmp.path().toStdString();
        runtime = base + "/runtime";
        ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
        lockPath = runtime + "/" + kName + ".lock";
        victim = base + "/victim";
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the stat below records size and times.
        std::ofstream(victim) << "precious";
        // Sets the mode exactly, whatever the umask. Since it differs from the 0600 of a lock
        // file, a mode change made through a planted link would show.
        ASSERT_EQ(::chmod(victim.c_str(), 0644), 0);
        ASSERT_EQ(::stat(victim.c_str(), &victimBefore), 0);
    }

    std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Call this while the lock object under test is still in scope, or a lock it wrongly holds on
    // the victim would already be gone.
    void expectVictimUntouched() {
        struct stat now {};
        ASSERT_EQ(::stat(victim.c_str(), &now), 0);
        EXPECT_EQ(read(victim), "precious");
        EXPECT_EQ(now.st_mode, victimBefore.st_mode);
        EXPECT_EQ(now.st_size, victimBefore.st_size);
        // Truncating the file and writing the same bytes back would leave content and size equal,
        // but not the modification time.
        EXPECT_EQ(now.st_mtim.tv_sec, victimBefore.st_mtim.tv_sec);
        EXPECT_EQ(now.st_mtim.tv_nsec, victimBefore.st_mtim.tv_nsec);
        // A lock taken through the link would sit on the victim's inode.
        const int fd = ::open(victim.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        // flock() locks belong to the open file description, so this separate open conflicts even
        // with a lock held by the same process. LOCK_NB turns that conflict into a failure instead
        // of a hang.
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the victim is locked";
        ::close(fd);
    }

    QTemporaryDir tmp;
    std::string base, runtime, lockPath, victim;
    struct stat victimBefore {};
};

TEST_F(PlantedLock, ASymlinkToAFileIsNotFollowed) {
    ASSERT_EQ(::symlink(victim.c_str(), lockPath.c_str()), 0);
    FlockInstanceLock lock(runtime);
    EXPECT_EQ(lock.acquire(kName), LockResult::Failed);
    expectVictimUntouched();
    // The refusal must also leave the planted link in place, neither removed nor replaced by a
    // lock file.
    EXPECT_TRUE(fs::is_symlink(lockPath));
}

TEST_F(PlantedLock, ADanglingSymlinkCreatesNothingWhereItPoints) {
    const std::string nowhere = base + "/created-through-the-link";
    ASSERT_EQ(::symlink(nowhere.c_str(), lockPath.c_str()), 0);
    FlockInstanceLock lock(runtime);
    EXPECT_EQ(lock.acquire(kName), LockResult::Failed);
    EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
}

TEST_F(PlantedLock, AFifoIsRefusedWithoutWaiting) {
    // Nobody opens the other end, so a blocking open for only reading or only writing would hang
    // the test here.
    ASSERT_EQ(::mkfifo(lockPath.c_str(), 0600), 0);
    FlockInstanceLock lock(runtime);
    EXPECT_EQ(lock.acquire(kName), LockResult::Failed);
}

TEST_F(PlantedLock, ADirectoryOthersMayWriteIsNotUsed) {
    // Writable by everyone, by the group only, and by everyone with the sticky bit: each alone is
    // enough for a refusal.
    for (mode_t mode : {0777, 0770, 01777}) {
        // to_string() prints decimal, so 0777 gives "open-511"; the names only have to differ.
        const std::string open = base + "/open-" + std::to_string(mode);
        ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
        // mkdir() is subject to the umask: under 022, asking it for 0777 would give 0755. chmod()
        // is not.
        ASSERT_EQ(::chmod(open.c_str(), mode), 0);
        FlockInstanceLock lock(open);
        EXPECT_EQ(lock.acquire(kName), LockResult::Failed) << std::oct << mode;
        EXPECT_TRUE(fs::is_empty(open)) << std::oct << mode;
    }
}

TEST_F(PlantedLock, ADirectoryOfAnotherUserIsNotUsed) {
    const std::string theirs = base + "/theirs";
    ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
    // Past this point the test runs with the right to write there, and the mode is 0700, so only
    // the owner is left as a reason to refuse.
    if (::chown(theirs.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "only root can hand a directory to another user";
    FlockInstanceLock lock(theirs);
    EXPECT_EQ(lock.acquire(kName), LockResult::Failed);
    EXPECT_TRUE(fs::is_empty(theirs));
}

TEST_F(PlantedLock, ASymlinkInPlaceOfTheDirectoryIsNotUsed) {
    const std::string linked = base + "/linked-runtime";
    // The link leads to a folder that is acceptable by itself, so the refusal can only come from
    // the link.
    ASSERT_EQ(::symlink(runtime.c_str(), linked.c_str()), 0);
    FlockInstanceLock lock(linked);
    EXPECT_EQ(lock.acquire(kName), LockResult::Failed);
    EXPECT_TRUE(fs::is_empty(runtime));
}

TEST_F(PlantedLock, TheLockFileIsPrivateWhateverTheUmask) {
    // With no umask to strip bits, the 0600 expected below has to come from the lock's own code.
    // The umask is process-wide, so it is restored before the first assertion that could leave the
    // test.
    const mode_t old = ::umask(0);
    FlockInstanceLock lock(runtime);
    const LockResult result = lock.acquire(kName);
    ::umask(old);
    ASSERT_EQ(result, LockResult::Acquired);
    struct stat st {};
    ASSERT_EQ(::lstat(lockPath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    FlockInstanceLock second(runtime);
    // The first lock is still in scope, so a second object in the same process is turned away too.
    EXPECT_EQ(second.acquire(kName), LockResult::AlreadyHeld);
}

TEST_F(PlantedLock, APlantedRuntimeFolderIsNamedWithWhatIsWrongWithIt) {
    const std::string open = base + "/open";
    ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    const std::string linked = base + "/linked";
    ASSERT_EQ(::symlink(runtime.c_str(), linked.c_str()), 0);
    const std::string file = base + "/file";
    std::ofstream(file) << "planted";
    const struct {
        std::string path, why;
    } cases[] = {
        {open, open + " may be written by other users (mode 0777)"},
        {linked, linked + " is a symbolic link"},
        {file, file + " is not a folder"},
        {base + "/missing", base + "/missing: No such file or directory"},
    };
    for (const auto& c : cases) {
        FlockInstanceLock lock(c.path);
        std::string why;
        // An empty path means refusal, with the reason in `why`; a usable folder is returned as it
        // was given.
        EXPECT_EQ(lock.lockDirectory(why), "") << c.path;
        EXPECT_EQ(why, c.why);
    }
    FlockInstanceLock usable(runtime);
    std::string why;
    EXPECT_EQ(usable.lockDirectory(why), runtime);
}

// The guard beside the database: copies that see different runtime folders
// still meet there.
class DatabaseLock : public PlantedLock {
  protected:
    void SetUp() override {
        // Has to run first: `base` is empty until then.
        PlantedLock::SetUp();
        database = base + "/ClipsData.db";
        std::ofstream(database) << "clips";
        other = base + "/other-runtime";
        ASSERT_EQ(::mkdir(other.c_str(), 0700), 0);
    }
    std::string database, other;
};

TEST_F(DatabaseLock, CopiesWithDifferentRuntimeFoldersShareTheDatabaseGuard) {
    FlockInstanceLock first(runtime);
    FlockInstanceLock second(other);
    std::string why;
    ASSERT_EQ(first.acquire(kName), LockResult::Acquired);
    ASSERT_EQ(second.acquire(kName), LockResult::Acquired) << "another runtime folder is another guard";
    ASSERT_EQ(first.acquireDatabase(database, why), LockResult::Acquired) << why;
    EXPECT_EQ(second.acquireDatabase(database, why), LockResult::AlreadyHeld);

    // Another name of the same file is the same database.
    const std::string alias = base + "/alias.db";
    // A guard named after the path as given would be alias.db.lock and free to take. AlreadyHeld
    // shows that the link is resolved to the database first.
    ASSERT_EQ(::symlink(database.c_str(), alias.c_str()), 0);
    EXPECT_EQ(second.acquireDatabase(alias, why), LockResult::AlreadyHeld);

    struct stat st {};
    ASSERT_EQ(::lstat((database + ".lock").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // Gives up the database guard along with the name lock, and the earlier refusals do not stop
    // `second` from taking it now.
    first.release();
    EXPECT_EQ(second.acquireDatabase(database, why), LockResult::Acquired) << why;
}

TEST_F(DatabaseLock, APlantedLockFileIsNotFollowed) {
    ASSERT_EQ(::symlink(victim.c_str(), (database + ".lock").c_str()), 0);
    FlockInstanceLock lock(runtime);
    std::string why;
    // The database guard is tried without acquire() before it, so the refusal is its own.
    EXPECT_EQ(lock.acquireDatabase(database, why), LockResult::Failed);
    EXPECT_EQ(why, database + ".lock is a symbolic link");
    expectVictimUntouched();
}

TEST_F(DatabaseLock, ALockFileOfAnotherUserIsNotUsed) {
    const std::string lockFile = database + ".lock";
    std::ofstream(lockFile) << "";
    if (::chown(lockFile.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "only root can hand a file to another user";
    FlockInstanceLock lock(runtime);
    std::string why;
    EXPECT_EQ(lock.acquireDatabase(database, why), LockResult::Failed);
    EXPECT_EQ(why, lockFile + " belongs to another user");
}

}  // namespace
}  // namespace norvessa
