#include "platform/RealPlatform.h"

#include <QGuiApplication>

#include <optional>

#include "platform/x11/CanberraSound.h"
#include "platform/x11/ClipboardManager.h"
#include "platform/x11/DesktopServices.h"
#include "platform/x11/FlockInstanceLock.h"
#include "platform/x11/FontConfigWarmup.h"
#include "platform/x11/OwnerPath.h"
#include "platform/x11/QtClipboard.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11Keyboard.h"
#include "platform/x11/XdgAutostart.h"

namespace norvessa {

struct RealPlatform::Impl {
    // Usable before the application object exists.
    FlockInstanceLock lock;
    ProcAppPaths paths;
    SystemClock clock;
    XdgAutostart autostart;

    std::optional<FontConfigWarmup> fonts;

    // Made by startGui().
    std::unique_ptr<OwnerPath> ownerPath;
    std::unique_ptr<ClipboardManager> manager;
    // Receives raw pointers to the two members above; declared after them, it is destroyed before
    // them.
    std::unique_ptr<QtClipboard> clipboard;
    std::unique_ptr<X11Desktop> desktop;
    std::unique_ptr<CanberraSound> sound;
    std::unique_ptr<QtUrlOpener> urls;
    std::unique_ptr<X11GlobalShortcut> shortcut;
    std::unique_ptr<X11KeyboardFocus> focus;
};

RealPlatform::RealPlatform() : impl_(std::make_unique<Impl>()) {}

RealPlatform::~RealPlatform() = default;

void RealPlatform::startFontLoad() {
    // A repeated call must not reach emplace(), which would destroy the existing warmup and start
    // another.
    if (!impl_->fonts) impl_->fonts.emplace();
}

void RealPlatform::startGui() {
    Impl& d = *impl_;
    // The clipboard marks the work as done because it is made on every Qt platform, unlike
    // ownerPath.
    if (d.clipboard) return;
    // The owner lookup speaks X11 itself; on any other Qt platform the clipboard
    // is not the X one and has no owner process to find.
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    if (x11) {
        d.ownerPath = std::make_unique<OwnerPath>();
        d.manager = std::make_unique<ClipboardManager>();
    }
    // Both pointers are null when the platform is not xcb.
    d.clipboard = std::make_unique<QtClipboard>(d.ownerPath.get(), d.manager.get());
    d.desktop = std::make_unique<X11Desktop>();
    d.sound = std::make_unique<CanberraSound>(d.paths.folders().dataDir);
    d.urls = std::make_unique<QtUrlOpener>();
    if (x11) {
        d.shortcut = std::make_unique<X11GlobalShortcut>();
        d.focus = std::make_unique<X11KeyboardFocus>();
    }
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
    s.clipboard = d.clipboard.get();
    s.desktop = d.desktop.get();
    s.sound = d.sound.get();
    s.urls = d.urls.get();
    // Still null after startGui() on platforms other than xcb, as is focus.
    s.shortcut = d.shortcut.get();
    s.focus = d.focus.get();
    return s;
}

}  // namespace norvessa
