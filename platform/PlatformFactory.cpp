#include "platform/PlatformFactory.h"

#include "platform/x11/X11Backend.h"

namespace norvessa {

// The one place a backend is picked. The windows are X11 windows everywhere
// (XWayland on a Wayland desktop, see the start-up's choice of the xcb
// platform plugin); a backend that serves the clipboard natively comes first
// here and answers null where its desktop does not offer what it needs.
std::unique_ptr<DisplayBackend> makeDisplayBackend() {
    return makeX11Backend();
}

}  // namespace norvessa
