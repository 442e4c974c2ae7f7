#pragma once

#include <string>

namespace norvessa {

inline constexpr const char* kDatabaseFileName = "ClipsData.db";

// Where one run of the program keeps its files; every folder ends with '/'.
//
// Portable: a ClipsData.db lies beside the executable, and everything stays in
// that folder (database, option.ini, sound/).
// Installed: the program's own files are in <prefix>/share/norvessa/ beside
// <prefix>/bin/, the user's database in $XDG_DATA_HOME/norvessa/ and the
// settings in $XDG_CONFIG_HOME/norvessa/.
struct ProgramFolders {
    bool portable = true;
    std::string programDir;    // the executable's own folder
    std::string dataDir;       // what the program brings: sound/, the delivered empty database
    std::string userDataDir;   // the user's ClipsData.db
    std::string configDir;     // option.ini
    std::string documentsDir;  // where the file dialogs open first
    std::string helpFile;      // the HTML help: beside the executable, or in <prefix>/share/doc/norvessa/

    std::string databasePath() const { return userDataDir + kDatabaseFileName; }
    std::string deliveredDatabasePath() const { return dataDir + kDatabaseFileName; }
};

// Everything in programDir (which ends with '/').
ProgramFolders portableFolders(const std::string& programDir);
// The installed layout for an executable in programDir, the user's folders
// taken from the XDG base directory variables (relative values are ignored, as
// the rules say) or the home directory. The user's folders are empty when there
// is no home directory.
ProgramFolders installedFolders(const std::string& programDir);
// Portable when anything named ClipsData.db lies beside the executable,
// installed otherwise.
ProgramFolders chooseProgramFolders(const std::string& executablePath);

// $XDG_CONFIG_HOME, or ~/.config; without a trailing '/', empty without a home.
std::string xdgConfigHome();
// $XDG_DATA_HOME, or ~/.local/share; likewise.
std::string xdgDataHome();

// Makes `dir` and every missing folder above it owner-only (0700), as the XDG
// rules ask; true when it exists as a folder afterwards.
bool makePrivateDirectories(const std::string& dir);

// Gets the user's files of the installed layout ready before the database is
// opened: the data and settings folders (0700) and, on the first start, the
// user's database as a copy of the delivered one (0600). An existing database is
// never replaced or touched. Nothing to do for a portable folder. False (and
// `problem` says why) when the user's database is missing and cannot be made.
bool prepareUserFiles(const ProgramFolders& folders, std::string& problem);

}  // namespace norvessa
