#pragma once

#include <cstdint>
#include <string>

namespace norvessa {

// The in-memory settings record, filled completely at start.
struct Settings {
    std::int32_t PositionX = 1;
    std::int32_t PositionY = 1;
    bool AutoHideTop = true;
    bool AutoHideLeft = true;
    bool AutoHideRight = true;
    bool AutoHideBottom = false;
    bool EnableSound = false;
    bool EnableText = true;
    bool EnableImage = true;
    bool EnableCapture = true;
    bool RunAtWindowsStart = true;
    bool EnableTransparent = false;
    std::int32_t TransparentValue = 255;
    bool FirstUse = true;
    // Section "HotKey": the desktop-wide shortcut that shows the history (Qt's
    // portable text; empty: none), and pasting into the window the user came
    // from after a retrieval from the keyboard or a double click.
    std::string ShowHistory = "Ctrl+Alt+V";
    bool PasteAfterRetrieve = false;
    bool PasteWithShiftInsert = false;  // "PasteKeys" = "Shift+Insert", else "Ctrl+V"
    // Section "History": bounds on the history, each off until ticked. At most
    // MaxClips clips are kept (the oldest go first), and clips captured more
    // than MaxAgeDays days before today are deleted. A number is kept while its
    // bound is off, so ticking it again brings it back.
    bool KeepAtMost = false;
    std::int32_t MaxClips = 10000;
    bool DeleteOlder = false;
    std::int32_t MaxAgeDays = 30;
    // Section "Help", read only (a distributor sets them): the addresses Home
    // Page and Email Us open. Email is an address or a mailto: URL; an empty
    // value is the default.
    std::string HomePage = "https://norvessa.example.org/";
    std::string Email = "support@norvessa.example.org";
};

// The numbers the history bounds accept; a value outside is taken as the
// nearest one inside.
inline constexpr std::int32_t kMaxClipsLowest = 1;
inline constexpr std::int32_t kMaxClipsHighest = 100000000;
inline constexpr std::int32_t kMaxAgeDaysLowest = 1;
inline constexpr std::int32_t kMaxAgeDaysHighest = 36500;

// "option.ini" in appDir (appDir ends with a separator).
std::string settingsPath(const std::string& appDir);

// Reads every key in the fixed order (missing file or keys give the defaults),
// then writes "FirstUse" = "0". The write may raise "Unable to write to %s (...)";
// the record is complete before it.
Settings loadSettings(const std::string& appDir);
// Same, but hands the record out before the FirstUse write can raise, so a caller
// that catches keeps what was read.
void loadSettings(const std::string& appDir, Settings& into);

// "PositionX" and "PositionY" of section "Position".
void saveWindowPosition(const std::string& appDir, const Settings& settings);
// "EnableCapture" of section "Capture" alone.
void saveCaptureSwitch(const std::string& appDir, bool enableCapture);
// The eleven keys of the Options dialog in its order: "Auto-Hide Left",
// "Auto-Hide Right", "Auto-Hide Top", "Auto-Hide Bottom", "EnableSound",
// "EnableTransparent", "TransparentValue", "RunAtWindowsStart", "EnableCapture",
// "EnableText", "EnableImage". Stops at the first refused write.
void saveOptions(const std::string& appDir, const Settings& settings);
// The keys of section "HotKey": "ShowHistory", "PasteAfterRetrieve", "PasteKeys".
void saveKeyOptions(const std::string& appDir, const Settings& settings);
// The keys of section "History": "KeepAtMost", "MaxClips", "DeleteOlder", "MaxAgeDays".
void saveHistoryLimits(const std::string& appDir, const Settings& settings);

}  // namespace norvessa
