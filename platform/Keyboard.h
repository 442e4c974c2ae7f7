#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace norvessa {

enum class ShortcutResult {
    Grabbed,      // held; presses are reported
    Off,          // the empty sequence: nothing is held
    Taken,        // another program holds this key combination
    Invalid,      // not one key with modifiers, or no key of this keyboard makes it
    Unavailable,  // no desktop to grab keys on (no X display)
};

// One key combination held for the whole desktop, whichever window has the focus.
class GlobalShortcut {
  public:
    virtual ~GlobalShortcut() = default;
    // Holds `sequence` (Qt's portable text, "Ctrl+Alt+V") in place of whatever was
    // held before; the empty text holds nothing. Whatever the result, the earlier
    // combination is no longer held.
    virtual ShortcutResult grab(const std::string& sequence) = 0;
    virtual void release() = 0;
    // Runs on the user-interface thread once a press; a key held down (auto-repeat)
    // counts once.
    virtual void setPressedHandler(std::function<void()> handler) = 0;
};

enum class PasteKeys { CtrlV, ShiftInsert };

// The window the user types in, and keys typed there as if by the user.
class KeyboardFocus {
  public:
    virtual ~KeyboardFocus() = default;
    // The top-level window with the keyboard focus now; 0 when none is known.
    virtual std::uint64_t activeWindow() = 0;
    // Gives the focus to `window` (raising it, as a task bar would) and waits until
    // it has it, at most timeoutMs; false when it does not get it.
    virtual bool activate(std::uint64_t window, int timeoutMs) = 0;
    // Presses and releases the paste keys in the window with the focus; false when
    // they cannot be typed.
    virtual bool typePaste(PasteKeys keys) = 0;
};

}  // namespace norvessa
