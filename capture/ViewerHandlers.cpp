#include "capture/ViewerHandlers.h"

namespace norvessa {

void JoinViewerChain(ViewerChain& chain, ChainState& state, WindowHandle self) {
    // The chain sends the first notification before SetClipboardViewer returns.
    // If capturing it raises, the window is in the chain all the same, so it must
    // still learn its next viewer.
    const WindowHandle previous = chain.firstViewer();
    try {
        state.NextViewer = chain.SetClipboardViewer(self);
    } catch (...) {
        state.NextViewer = previous;
        throw;
    }
}

void LeaveViewerChain(ViewerChain& chain, ChainState& state, WindowHandle self, WindowHandle sender) {
    chain.ChangeClipboardChain(self, state.NextViewer);
    chain.SendMessage(state.NextViewer, WM_CHANGECBCHAIN, sender, state.NextViewer);
}

std::intptr_t ViewerChainChanged(ViewerChain& chain, ChainState& state, std::intptr_t wParam,
                                 std::intptr_t lParam) {
    if (wParam == state.NextViewer)
        state.NextViewer = lParam;
    else if (state.NextViewer != 0)
        chain.SendMessage(state.NextViewer, WM_CHANGECBCHAIN, wParam, lParam);
    return 0;
}

void ClipboardChanged(ViewerChain& chain, ChainState& state, std::intptr_t wParam, std::intptr_t lParam,
                      const std::function<void()>& capture) {
    if (state.NextViewer != 0) chain.SendMessage(state.NextViewer, WM_DRAWCLIPBOARD, wParam, lParam);
    if (state.OwnChangePending) {
        state.OwnChangePending = false;
        return;
    }
    if (capture) capture();
}

}  // namespace norvessa
