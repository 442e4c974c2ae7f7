#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace norvessa {

using WindowHandle = std::intptr_t;  // 0 is the null handle

constexpr unsigned WM_DRAWCLIPBOARD = 0x308;
constexpr unsigned WM_CHANGECBCHAIN = 0x30D;

// The clipboard viewer chain, kept inside the process. Windows register under a
// handle; the chain knows only its first viewer, and every viewer remembers the
// next one itself and passes messages on. Each clipboard change is delivered as
// WM_DRAWCLIPBOARD to the first viewer.
class ViewerChain {
  public:
    using MessageHandler =
        std::function<std::intptr_t(unsigned msg, std::intptr_t wParam, std::intptr_t lParam)>;

    // Gives a window a handle; the handler receives what is sent to it.
    WindowHandle createWindow(MessageHandler handler);
    void destroyWindow(WindowHandle window);

    // Makes `viewer` the first viewer and returns the previous first viewer (its
    // next viewer). Delivers one WM_DRAWCLIPBOARD to the new viewer before it returns.
    WindowHandle SetClipboardViewer(WindowHandle viewer);
    // Takes `remove` out of the chain: when it is the first viewer, `next` becomes
    // the first; otherwise WM_CHANGECBCHAIN(remove, next) goes to the first viewer.
    bool ChangeClipboardChain(WindowHandle remove, WindowHandle next);
    // Sends a message to a window at once; 0 for an unknown or null handle.
    std::intptr_t SendMessage(WindowHandle window, unsigned msg, std::intptr_t wParam, std::intptr_t lParam);

    // The system clipboard changed: tell the first viewer.
    void clipboardChanged();

    WindowHandle firstViewer() const { return first_; }

  private:
    std::map<WindowHandle, MessageHandler> windows_;
    WindowHandle nextHandle_ = 0x1000;
    WindowHandle first_ = 0;
};

}  // namespace norvessa
