#include "settings/Settings.h"

#include <algorithm>

#include "settings/IniFile.h"

namespace norvessa {

namespace {

constexpr const char* kPosition = "Position";
constexpr const char* kAutoHide = "Auto-Hide";
constexpr const char* kSound = "Sound";
constexpr const char* kCapture = "Capture";
constexpr const char* kOthers = "Others";
constexpr const char* kHotKey = "HotKey";
constexpr const char* kHistory = "History";
constexpr const char* kHelp = "Help";
// These two are values of the "PasteKeys" key, not section names.
constexpr const char* kCtrlV = "Ctrl+V";
constexpr const char* kShiftInsert = "Shift+Insert";

}  // namespace

std::string settingsPath(const std::string& appDir) {
    // Plain joining adds no separator: "/data/" gives "/data/option.ini", but "/data" would give
    // "/dataoption.ini".
    return appDir + "option.ini";
}

void loadSettings(const std::string& appDir, Settings& into) {
    IniFile ini(settingsPath(appDir));
    const IniSnapshot file = ini.snapshot();
    const Settings defaults;
    into.PositionX = file.readInteger(kPosition, "PositionX", defaults.PositionX);
    into.PositionY = file.readInteger(kPosition, "PositionY", defaults.PositionY);
    into.AutoHideTop = file.readBool(kAutoHide, "Auto-Hide Top", defaults.AutoHideTop);
    into.AutoHideLeft = file.readBool(kAutoHide, "Auto-Hide Left", defaults.AutoHideLeft);
    into.AutoHideRight = file.readBool(kAutoHide, "Auto-Hide Right", defaults.AutoHideRight);
    into.AutoHideBottom = file.readBool(kAutoHide, "Auto-Hide Bottom", defaults.AutoHideBottom);
    into.EnableSound = file.readBool(kSound, "EnableSound", defaults.EnableSound);
    into.EnableText = file.readBool(kCapture, "EnableText", defaults.EnableText);
    into.EnableImage = file.readBool(kCapture, "EnableImage", defaults.EnableImage);
    into.RunAtWindowsStart = file.readBool(kOthers, "RunAtWindowsStart", defaults.RunAtWindowsStart);
    into.EnableTransparent = file.readBool(kOthers, "EnableTransparent", defaults.EnableTransparent);
    into.TransparentValue = file.readInteger(kOthers, "TransparentValue", defaults.TransparentValue);
    into.EnableCapture = file.readBool(kCapture, "EnableCapture", defaults.EnableCapture);
    into.FirstUse = file.readBool(kOthers, "FirstUse", defaults.FirstUse);
    into.ShowHistory = file.readString(kHotKey, "ShowHistory", defaults.ShowHistory);
    into.PasteAfterRetrieve = file.readBool(kHotKey, "PasteAfterRetrieve", defaults.PasteAfterRetrieve);
    into.PasteWithShiftInsert = file.readString(kHotKey, "PasteKeys", kCtrlV) == kShiftInsert;
    into.KeepAtMost = file.readBool(kHistory, "KeepAtMost", defaults.KeepAtMost);
    into.MaxClips = std::clamp(file.readInteger(kHistory, "MaxClips", defaults.MaxClips), kMaxClipsLowest,
                               kMaxClipsHighest);
    into.DeleteOlder = file.readBool(kHistory, "DeleteOlder", defaults.DeleteOlder);
    into.MaxAgeDays = std::clamp(file.readInteger(kHistory, "MaxAgeDays", defaults.MaxAgeDays),
                                 kMaxAgeDaysLowest, kMaxAgeDaysHighest);
    into.HomePage = file.readString(kHelp, "HomePage", "");
    if (into.HomePage.empty()) into.HomePage = defaults.HomePage;
    into.Email = file.readString(kHelp, "Email", "");
    if (into.Email.empty()) into.Email = defaults.Email;
    // Only the very first start (or a user who sets it back) sees FirstUse true.
    ini.writeBool(kOthers, "FirstUse", false);
}

Settings loadSettings(const std::string& appDir) {
    Settings settings;
    // If the FirstUse write raises, the local record is lost with it and the caller receives
    // nothing.
    loadSettings(appDir, settings);
    return settings;
}

void saveWindowPosition(const std::string& appDir, const Settings& settings) {
    IniFile ini(settingsPath(appDir));
    // A refused first write raises before PositionY is tried, so both old coordinates stay.
    ini.writeInteger(kPosition, "PositionX", settings.PositionX);
    ini.writeInteger(kPosition, "PositionY", settings.PositionY);
}

void saveCaptureSwitch(const std::string& appDir, bool enableCapture) {
    IniFile ini(settingsPath(appDir));
    // saveOptions writes this key too, from its record; a record still holding the old switch
    // would undo this change.
    ini.writeBool(kCapture, "EnableCapture", enableCapture);
}

void saveOptions(const std::string& appDir, const Settings& settings) {
    IniFile ini(settingsPath(appDir));
    // The writes are not one transaction: if the fifth is refused, the first four keys keep their
    // new values and the rest their old ones.
    ini.writeBool(kAutoHide, "Auto-Hide Left", settings.AutoHideLeft);
    ini.writeBool(kAutoHide, "Auto-Hide Right", settings.AutoHideRight);
    ini.writeBool(kAutoHide, "Auto-Hide Top", settings.AutoHideTop);
    ini.writeBool(kAutoHide, "Auto-Hide Bottom", settings.AutoHideBottom);
    ini.writeBool(kSound, "EnableSound", settings.EnableSound);
    ini.writeBool(kOthers, "EnableTransparent", settings.EnableTransparent);
    ini.writeInteger(kOthers, "TransparentValue", settings.TransparentValue);
    ini.writeBool(kOthers, "RunAtWindowsStart", settings.RunAtWindowsStart);
    ini.writeBool(kCapture, "EnableCapture", settings.EnableCapture);
    ini.writeBool(kCapture, "EnableText", settings.EnableText);
    ini.writeBool(kCapture, "EnableImage", settings.EnableImage);
}

void saveKeyOptions(const std::string& appDir, const Settings& settings) {
    IniFile ini(settingsPath(appDir));
    ini.writeString(kHotKey, "ShowHistory", settings.ShowHistory);
    ini.writeBool(kHotKey, "PasteAfterRetrieve", settings.PasteAfterRetrieve);
    // The flag is stored as text that loadSettings compares with the same constant, so both must
    // change together.
    ini.writeString(kHotKey, "PasteKeys", settings.PasteWithShiftInsert ? kShiftInsert : kCtrlV);
}

void saveHistoryLimits(const std::string& appDir, const Settings& settings) {
    IniFile ini(settingsPath(appDir));
    ini.writeBool(kHistory, "KeepAtMost", settings.KeepAtMost);
    // Numbers are written as the record holds them, even while their bound is off; the range is
    // applied on loading.
    ini.writeInteger(kHistory, "MaxClips", settings.MaxClips);
    ini.writeBool(kHistory, "DeleteOlder", settings.DeleteOlder);
    ini.writeInteger(kHistory, "MaxAgeDays", settings.MaxAgeDays);
}

}  // namespace norvessa
