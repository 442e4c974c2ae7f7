#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QDateTime;

namespace norvessa {

struct ProgramFolders;

struct PointerState {
    int x = 0;
    int y = 0;
    bool leftButton = false;  // read globally, not only over our windows
    bool anyButton = false;   // any pointer button, the left one included
};

struct ScreenSize {
    int width = 0;
    int height = 0;
};

// A monitor's full geometry in desktop coordinates.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// Pointer and screens.
class Desktop {
  public:
    virtual ~Desktop() = default;
    // One query for position and button state.
    virtual PointerState pointer() = 0;
    // The primary screen's full geometry (not the work area).
    virtual ScreenSize screenSize() = 0;
    // Every monitor of the desktop, the primary first; one monitor at (0, 0)
    // of screenSize() where there is nothing to tell.
    // A system tray (or status-notifier host) is there to show the tray icon.
    virtual bool trayAvailable() { return true; }
    virtual std::vector<ScreenRect> monitors() {
        const ScreenSize s = screenSize();
        return {ScreenRect{0, 0, s.width, s.height}};
    }
    // Hears the pointer instead of asking for it: `entered` runs, from the event
    // loop, each time the pointer comes into one of `regions` (desktop
    // coordinates, in the toolkit's pixels), also when a region is placed where
    // the pointer already is. A call replaces the regions watched before (the
    // same regions again change nothing); no regions end the watch. A region lies above every window and
    // takes the clicks made in it: watch only where the pointer's arrival moves things.
    virtual void watchPointer(std::vector<ScreenRect> regions, std::function<void()> entered) = 0;
};

// Event sounds: plays a WAV file named relative to the program's data folder
// (never the working directory), asynchronously; silent where there is no sound
// server.
class SoundPlayer {
  public:
    virtual ~SoundPlayer() = default;
    virtual void play(const std::string& relativePath) = 0;
};

// Hands a document or URL to the desktop. Raises AppError "Unable to open
// <what> (<why>)" when it cannot: a local file that is not there, a desktop
// with no program to open it.
class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    virtual void open(const std::string& fileOrUrl) = 0;
};

// The entry that starts the program at logon.
class AutostartEntry {
  public:
    virtual ~AutostartEntry() = default;
    // Writes (replacing) the entry for this executable, started in workingDir
    // when that is not empty; false when the place for it cannot be made or
    // written (the caller says nothing then).
    virtual bool write(const std::string& executablePath, const std::string& workingDir) = 0;
    // Removes the entry; false when it could not be reached.
    virtual bool remove() = 0;
};

enum class LockResult { Acquired, AlreadyHeld, Failed };

// One copy per user: held from start until the message loop has ended, dropped
// by the kernel with the process.
class InstanceLock {
  public:
    virtual ~InstanceLock() = default;
    virtual LockResult acquire(const std::string& name) = 0;
    virtual void release() = 0;
};

class AppPaths {
  public:
    virtual ~AppPaths() = default;
    // The running executable's own full path (not argv[0], not the working directory).
    virtual std::string executablePath() = 0;
    // The directory of the executable with its trailing separator.
    std::string appDir() {
        const std::string path = executablePath();
        const auto slash = path.rfind('/');
        return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }
    // Where this run keeps its database, settings and sounds; decided once, at
    // the first call, and the same for the rest of the run.
    virtual const ProgramFolders& folders() = 0;
};

// The standard error box of the user-interface loop.
class ErrorBox {
  public:
    virtual ~ErrorBox() = default;
    // A box the user answers before going on (it runs the event loop meanwhile).
    virtual void show(const std::string& text) = 0;
    // The same message in a box that blocks no window and returns at once, for
    // failures that others can cause at will.
    virtual void tell(const std::string& text) = 0;
};

class Clock {
  public:
    virtual ~Clock() = default;
    // Monotonic milliseconds (wraps like a 32-bit tick counter).
    virtual std::uint32_t tickCount() = 0;
    // The current local date and time.
    virtual QDateTime now() = 0;
};

}  // namespace norvessa
