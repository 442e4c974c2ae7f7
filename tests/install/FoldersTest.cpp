// Where the program keeps its files: the portable folder when a ClipsData.db
// lies beside the executable, the XDG folders otherwise, and the first start of
// the installed layout.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/ProgramFolders.h"
#include "tests/settings/TempDir.h"

namespace norvessa {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Sets a variable for the life of the object, or unsets it when the value is null, and puts the
// earlier state back on destruction. Objects in nested scopes therefore unwind in reverse order.
class EnvVar {
  public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // The old value is copied before the change because setenv and unsetenv may invalidate the
        // pointer getenv returned. An empty optional records "was not set", which differs from
        // "was set to an empty string".
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// Permission bits of the path itself, since lstat does not follow a link. The mask drops the file
// type, so a regular file of mode 0100600 gives 0600. A path that cannot be read gives 0, which
// fails a comparison with 0600 or 0700.
unsigned modeOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0u;
}

// A fresh home and an installed tree <root>/prefix/{bin,share/norvessa}.
struct Installed : ::testing::Test {
    // Member order matters: the paths below are built from root, and homeVar from home.
    // Destruction runs backwards, so the environment is restored before root goes.
    TempDir root;
    fs::path home = root.path() / "home";
    fs::path prefix = root.path() / "prefix";
    std::string executable = (prefix / "bin" / "norvessa").string();
    EnvVar homeVar{"HOME", home.c_str()};
    // Unset, so that the defaults under HOME apply whatever the environment of the test run holds.
    EnvVar dataVar{"XDG_DATA_HOME", nullptr};
    EnvVar configVar{"XDG_CONFIG_HOME", nullptr};

    void SetUp() override {
        // Home starts empty, without .local or .config, so a test can tell what the code under
        // test created there.
        fs::create_directories(home);
        fs::create_directories(prefix / "bin");
        fs::create_directories(prefix / "share" / "norvessa");
        writeFile(executable, "");
        writeFile(prefix / "share" / "norvessa" / "ClipsData.db", "the delivered database");
    }
    // Holds only while XDG_DATA_HOME is unset, as the fixture leaves it.
    fs::path userDatabase() const { return home / ".local" / "share" / "norvessa" / "ClipsData.db"; }
};

TEST_F(Installed, AnythingNamedClipsDataBesideTheExecutableMakesTheFolderPortable) {
    const std::string bin = (prefix / "bin").string() + "/";
    // The starting point: with nothing beside the executable the layout is not portable, so the
    // loop's results come from the entry it adds.
    EXPECT_FALSE(chooseProgramFolders(executable).portable);
    for (const char* kind : {"file", "folder", "dangling link"}) {
        SCOPED_TRACE(kind);
        const fs::path db = prefix / "bin" / "ClipsData.db";
        // Clears the entry of the previous round; for a link this removes the link and not its
        // target.
        fs::remove_all(db);
        if (std::string(kind) == "file") writeFile(db, "");
        if (std::string(kind) == "folder") fs::create_directory(db);
        // The target is never created, so a check that follows links would find nothing here. The
        // entry itself has to count.
        if (std::string(kind) == "dangling link") fs::create_symlink(root.path() / "gone", db);
        const ProgramFolders f = chooseProgramFolders(executable);
        EXPECT_TRUE(f.portable);
        for (const std::string& dir : {f.programDir, f.dataDir, f.userDataDir, f.configDir, f.documentsDir})
            EXPECT_EQ(dir, bin);
        EXPECT_EQ(f.databasePath(), bin + "ClipsData.db");
        EXPECT_EQ(f.helpFile, bin + "norvessa.html");
    }
}

TEST_F(Installed, TheInstalledLayoutFollowsTheXdgVariables) {
    const std::string h = home.string();
    const std::string share = (prefix / "share" / "norvessa").string() + "/";
    ProgramFolders f = chooseProgramFolders(executable);
    EXPECT_FALSE(f.portable);
    EXPECT_EQ(f.programDir, (prefix / "bin").string() + "/");
    EXPECT_EQ(f.dataDir, share);
    EXPECT_EQ(f.deliveredDatabasePath(), share + "ClipsData.db");
    EXPECT_EQ(f.databasePath(), h + "/.local/share/norvessa/ClipsData.db");
    EXPECT_EQ(f.configDir, h + "/.config/norvessa/");
    EXPECT_EQ(f.documentsDir, h + "/");
    EXPECT_EQ(f.helpFile, (prefix / "share" / "doc" / "norvessa" / "norvessa.html").string());
    {
        // One value ends in a slash and the other does not; both must give a single separator
        // before "norvessa".
        EnvVar data("XDG_DATA_HOME", "/srv/data/");
        EnvVar config("XDG_CONFIG_HOME", "/srv/config");
        f = chooseProgramFolders(executable);
        EXPECT_EQ(f.userDataDir, "/srv/data/norvessa/");
        EXPECT_EQ(f.configDir, "/srv/config/norvessa/");
    }
    {
        // Relative values are invalid by the base directory rules and ignored.
        EnvVar data("XDG_DATA_HOME", "data");
        // An empty value counts as unset, so the default under HOME is used.
        EnvVar config("XDG_CONFIG_HOME", "");
        f = chooseProgramFolders(executable);
        EXPECT_EQ(f.userDataDir, h + "/.local/share/norvessa/");
        EXPECT_EQ(f.configDir, h + "/.config/norvessa/");
    }
}

TEST_F(Installed, TheFirstStartCopiesTheDeliveredDatabaseOwnerOnly) {
    const ProgramFolders f = chooseProgramFolders(executable);
    std::string problem;
    ASSERT_TRUE(prepareUserFiles(f, problem)) << problem;
    EXPECT_EQ(readFile(userDatabase()), "the delivered database");
    EXPECT_EQ(modeOf(userDatabase()), 0600u);
    for (const fs::path& dir :
         {home / ".local", home / ".local" / "share", home / ".local" / "share" / "norvessa",
          home / ".config", home / ".config" / "norvessa"})
        EXPECT_EQ(modeOf(dir), 0700u) << dir;
    // Nothing else is left in the data folder (no temporary file).
    EXPECT_EQ(std::distance(fs::directory_iterator(userDatabase().parent_path()), fs::directory_iterator()),
              1);

    // Later starts use the user's database as it is, even with the delivered one gone.
    writeFile(userDatabase(), "the user's history");
    // With the source gone, a second copy is impossible, so success shows that an existing user
    // database is enough.
    fs::remove(prefix / "share" / "norvessa" / "ClipsData.db");
    ASSERT_TRUE(prepareUserFiles(f, problem)) << problem;
    EXPECT_EQ(readFile(userDatabase()), "the user's history");
}

TEST_F(Installed, WithoutADatabaseToCopyNothingIsMade) {
    fs::remove(prefix / "share" / "norvessa" / "ClipsData.db");
    std::string problem;
    EXPECT_FALSE(prepareUserFiles(chooseProgramFolders(executable), problem));
    EXPECT_NE(problem.find("share/norvessa/ClipsData.db"), std::string::npos) << problem;
    // The refusal must come before any folder is made, or .local or .config would be left in home.
    EXPECT_TRUE(fs::is_empty(home));
}

TEST_F(Installed, AFolderThatCannotBeMadeIsReported) {
    // A file where the data folder should go: refused also when run as root.
    writeFile(home / "blocked", "");
    // Replaces the fixture's unset variable until the test ends. The path is absolute, so it is
    // used and not ignored.
    EnvVar data("XDG_DATA_HOME", (home / "blocked").c_str());
    std::string problem;
    EXPECT_FALSE(prepareUserFiles(chooseProgramFolders(executable), problem));
    EXPECT_NE(problem.find((home / "blocked" / "norvessa").string()), std::string::npos) << problem;
}

// Needs no fixture: the folder is passed in directly. Preparation succeeds even though it holds no
// database, and adds nothing to it.
TEST(PortableFolders, NeedNoPreparation) {
    TempDir dir;
    std::string problem;
    EXPECT_TRUE(prepareUserFiles(portableFolders(dir.dir()), problem));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace norvessa
