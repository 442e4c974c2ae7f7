#pragma once

#include <memory>
#include <string>

#include "platform/Services.h"
#include "platform/System.h"

namespace norvessa {

// Owns the real backends: the X11 clipboard through Qt, XQueryPointer,
// libcanberra, QDesktopServices, the XDG autostart entry, the flock guard, the
// executable's own path and the monotonic clock. The clipboard-backed parts
// need a QGuiApplication to exist first. The error box is the skin's, which the
// start puts into the services.
class RealPlatform {
  public:
    RealPlatform();
    ~RealPlatform();
    RealPlatform(const RealPlatform&) = delete;
    RealPlatform& operator=(const RealPlatform&) = delete;

    // Loads the font configuration (its files and the font caches) on a thread
    // of its own while the toolkit connects to the display; the toolkit needs it
    // for the first text it measures. Waited for when the platform ends.
    void startFontLoad();
    // Creates the backends that need a QApplication (clipboard, desktop, sound,
    // URLs, error box); call once it exists.
    void startGui();
    // What exists so far: before startGui() only the lock, paths, autostart and
    // clock.
    Services services();
    // The private per-user folder of the single-instance lock, where the command
    // line's socket lives too; empty when no safe one exists, and then whyNone
    // says what is wrong with the place it would be.
    std::string runtimeDirectory(std::string& whyNone);
    // The second single-instance guard, held per database file beside it (see
    // FlockInstanceLock); released with the lock of the services.
    LockResult lockDatabase(const std::string& databasePath, std::string& whyNot);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace norvessa
