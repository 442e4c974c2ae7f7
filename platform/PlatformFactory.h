#pragma once

#include <memory>
#include <string>

namespace norvessa {

class Clipboard;
class Desktop;
class GlobalShortcut;
class KeyboardFocus;

// What the display server behind the program's windows provides: the clipboard,
// the pointer and screens, the desktop-wide shortcut and the keyboard focus.
// One backend is chosen for a run (makeDisplayBackend); each lives in a folder of
// its own below platform/ and is made by one function the factory calls.
class DisplayBackend {
  public:
    virtual ~DisplayBackend() = default;
    // A short name for what was chosen ("x11"), for diagnostics.
    virtual std::string name() const = 0;
    virtual Clipboard& clipboard() = 0;
    virtual Desktop& desktop() = 0;
    // Null where the backend cannot grab keys or type into other programs.
    virtual GlobalShortcut* shortcut() = 0;
    virtual KeyboardFocus* focus() = 0;
};

// The backend for the session the program runs in; call once the
// QGuiApplication exists.
std::unique_ptr<DisplayBackend> makeDisplayBackend();

}  // namespace norvessa
