/*
 * Builds the clipboard, desktop, shortcut and focus parts once, in the constructor, and lends them
 * out while the backend keeps ownership. The Qt platform name is read only there, so the
 * QGuiApplication must exist before makeX11Backend() is called.
 */
#include "platform/x11/X11Backend.h"

#include <QGuiApplication>

#include "platform/x11/ClipboardManager.h"
#include "platform/x11/OwnerPath.h"
#include "platform/x11/QtClipboard.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11Keyboard.h"

namespace norvessa {

namespace {

class X11Backend final : public DisplayBackend {
  public:
    X11Backend() {
        // The owner lookup speaks X11 itself; on any other Qt platform the
        // clipboard is not the X one and has no owner process to find.
        const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
        if (x11) {
            ownerPath_ = std::make_unique<OwnerPath>();
            manager_ = std::make_unique<ClipboardManager>();
        }
        // Made after the two objects it is given; on a platform other than xcb both pointers are
        // null.
        clipboard_ = std::make_unique<QtClipboard>(ownerPath_.get(), manager_.get());
        desktop_ = std::make_unique<X11Desktop>();
        if (x11) {
            shortcut_ = std::make_unique<X11GlobalShortcut>();
            focus_ = std::make_unique<X11KeyboardFocus>();
        }
    }

    std::string name() const override { return "x11"; }
    Clipboard& clipboard() override { return *clipboard_; }
    Desktop& desktop() override { return *desktop_; }
    // Null unless the platform was xcb at construction, so callers must check; the same holds for
    // focus().
    GlobalShortcut* shortcut() override { return shortcut_.get(); }
    KeyboardFocus* focus() override { return focus_.get(); }

  private:
    // Members are destroyed in reverse order: clipboard_ goes before manager_ and ownerPath_,
    // whose raw pointers it was given. Keep these two declared above it.
    std::unique_ptr<OwnerPath> ownerPath_;
    std::unique_ptr<ClipboardManager> manager_;
    std::unique_ptr<QtClipboard> clipboard_;
    std::unique_ptr<X11Desktop> desktop_;
    std::unique_ptr<X11GlobalShortcut> shortcut_;
    std::unique_ptr<X11KeyboardFocus> focus_;
};

}  // namespace

std::unique_ptr<DisplayBackend> makeX11Backend() {
    return std::make_unique<X11Backend>();
}

}  // namespace norvessa
