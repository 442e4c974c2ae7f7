#pragma once

#include <cstdint>
#include <functional>

#include "platform/ViewerChain.h"

namespace norvessa {

// The main window's place in the clipboard viewer chain.
struct ChainState {
    WindowHandle NextViewer = 0;
    // The next change notification was caused by the program itself.
    bool OwnChangePending = false;
};

// NextViewer becomes what SetClipboardViewer returns; the chain delivers one
// notification to `self` before this returns.
void JoinViewerChain(ViewerChain& chain, ChainState& state, WindowHandle self);
// Leaves the chain and tells NextViewer that `sender` is leaving.
void LeaveViewerChain(ViewerChain& chain, ChainState& state, WindowHandle self, WindowHandle sender);
// WM_CHANGECBCHAIN: wParam is the window leaving, lParam the one after it.
std::intptr_t ViewerChainChanged(ViewerChain& chain, ChainState& state, std::intptr_t wParam,
                                 std::intptr_t lParam);
// WM_DRAWCLIPBOARD: passed on first; then a change of our own is skipped once,
// any other runs `capture`.
void ClipboardChanged(ViewerChain& chain, ChainState& state, std::intptr_t wParam, std::intptr_t lParam,
                      const std::function<void()>& capture);

}  // namespace norvessa
