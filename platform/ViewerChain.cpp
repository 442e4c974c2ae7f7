/*
 * Delivers clipboard notices synchronously through a map from handles to handlers. Only the first
 * viewer is stored here; later ones are reached when handlers pass messages on.
 */
#include "platform/ViewerChain.h"

namespace norvessa {

WindowHandle ViewerChain::createWindow(MessageHandler handler) {
    nextHandle_ += 0x10;
    windows_[nextHandle_] = std::move(handler);
    return nextHandle_;
}

void ViewerChain::destroyWindow(WindowHandle window) {
    // Does not touch first_: a viewer has to leave through ChangeClipboardChain as well, or
    // notices go to a handle that SendMessage answers with 0.
    windows_.erase(window);
}

WindowHandle ViewerChain::SetClipboardViewer(WindowHandle viewer) {
    const WindowHandle previous = first_;
    first_ = viewer;
    // The handler runs before the caller learns previous, so it cannot yet rely on knowing its
    // next viewer.
    SendMessage(viewer, WM_DRAWCLIPBOARD, 0, 0);
    return previous;
}

bool ViewerChain::ChangeClipboardChain(WindowHandle remove, WindowHandle next) {
    if (first_ == 0) return false;
    if (first_ == remove) {
        first_ = next;
        return true;
    }
    SendMessage(first_, WM_CHANGECBCHAIN, remove, next);
    return true;
}

std::intptr_t ViewerChain::SendMessage(WindowHandle window, unsigned msg, std::intptr_t wParam,
                                       std::intptr_t lParam) {
    auto it = windows_.find(window);
    if (window == 0 || it == windows_.end()) return 0;
    // Copy: the handler may destroy or register windows while it runs.
    MessageHandler handler = it->second;
    return handler(msg, wParam, lParam);
}

void ViewerChain::clipboardChanged() {
    if (first_ != 0) SendMessage(first_, WM_DRAWCLIPBOARD, 0, 0);
}

}  // namespace norvessa
