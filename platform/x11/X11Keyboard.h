#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Keyboard.h"

class QSocketNotifier;
struct _XDisplay;

namespace norvessa {

// The shortcut as a passive key grab on the root window (XGrabKey), on a
// connection of its own that a socket notifier reads. The grab is made for every
// state of the lock keys (Caps Lock, Num Lock, Scroll Lock), which X counts as
// modifiers: with Num Lock on, a plain Ctrl+Alt+V would not match.
class X11GlobalShortcut : public GlobalShortcut {
  public:
    // Opens its own connection to $DISPLAY; without one every grab is Unavailable.
    X11GlobalShortcut();
    ~X11GlobalShortcut() override;
    X11GlobalShortcut(const X11GlobalShortcut&) = delete;
    X11GlobalShortcut& operator=(const X11GlobalShortcut&) = delete;

    ShortcutResult grab(const std::string& sequence) override;
    void release() override;
    void setPressedHandler(std::function<void()> handler) override;

  private:
    void readEvents();

    _XDisplay* display_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> handler_;
    unsigned keycode_ = 0;
    unsigned modifiers_ = 0;
    bool held_ = false;
    bool down_ = false;  // pressed and not yet released: auto-repeat presses are not new
};

// The focus through the window manager (_NET_ACTIVE_WINDOW, as pagers and task
// bars ask for it; without a window manager the input focus itself) and the paste
// keys through the XTEST extension, on a connection of its own.
class X11KeyboardFocus : public KeyboardFocus {
  public:
    X11KeyboardFocus();
    ~X11KeyboardFocus() override;
    X11KeyboardFocus(const X11KeyboardFocus&) = delete;
    X11KeyboardFocus& operator=(const X11KeyboardFocus&) = delete;

    std::uint64_t activeWindow() override;
    bool activate(std::uint64_t window, int timeoutMs) override;
    bool typePaste(PasteKeys keys) override;

  private:
    bool windowManagerRuns();
    _XDisplay* display_ = nullptr;
    bool haveXTest_ = false;
};

}  // namespace norvessa
