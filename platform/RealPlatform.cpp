/*
 * Owns the concrete services of a run in one hidden struct and lends them out as plain pointers.
 * The lock, paths, clock and autostart entry exist from construction, while startGui() adds the
 * display backend, sound and URL opener. A services() result is a snapshot: one taken before
 * startGui() keeps its null pointers.
 */
#include "platform/RealPlatform.h"

#include <optional>

#include "platform/PlatformFactory.h"
#include "platform/linux/CanberraSound.h"
#include "platform/linux/DesktopServices.h"
#include "platform/linux/FlockInstanceLock.h"
#include "platform/linux/FontConfigWarmup.h"
#include "platform/linux/XdgAutostart.h"

namespace norvessa {

struct RealPlatform::Impl {
    // Usable before the application object exists.
    FlockInstanceLock lock;
    ProcAppPaths paths;
    SystemClock clock;
    XdgAutostart autostart;

    std::optional<FontConfigWarmup> fonts;

    // Made by startGui().
    std::unique_ptr<DisplayBackend> display;
    std::unique_ptr<CanberraSound> sound;
    std::unique_ptr<QtUrlOpener> urls;
};

RealPlatform::RealPlatform() : impl_(std::make_unique<Impl>()) {}

// Defaulted here because unique_ptr can delete Impl only where the struct is complete.
RealPlatform::~RealPlatform() = default;

void RealPlatform::startFontLoad() {
    // A second emplace() would destroy the first warm-up and begin another.
    if (!impl_->fonts) impl_->fonts.emplace();
}

void RealPlatform::startGui() {
    Impl& d = *impl_;
    // Replacing the backend would leave pointers from earlier services() calls dangling.
    if (d.display) return;
    d.display = makeDisplayBackend();
    d.sound = std::make_unique<CanberraSound>(d.paths.folders().dataDir);
    d.urls = std::make_unique<QtUrlOpener>();
}

std::string RealPlatform::runtimeDirectory(std::string& whyNone) {
    return impl_->lock.lockDirectory(whyNone);
}

LockResult RealPlatform::lockDatabase(const std::string& databasePath, std::string& whyNot) {
    return impl_->lock.acquireDatabase(databasePath, whyNot);
}

Services RealPlatform::services() {
    Impl& d = *impl_;
    Services s;
    s.lock = &d.lock;
    s.paths = &d.paths;
    s.clock = &d.clock;
    s.autostart = &d.autostart;
    // Even with a display, shortcut and focus may be null.
    if (d.display) {
        s.clipboard = &d.display->clipboard();
        s.desktop = &d.display->desktop();
        s.shortcut = d.display->shortcut();
        s.focus = d.display->focus();
    }
    s.sound = d.sound.get();
    s.urls = d.urls.get();
    return s;
}

}  // namespace norvessa
