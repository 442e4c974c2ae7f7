#pragma once

#include <memory>

#include "platform/PlatformFactory.h"

namespace norvessa {

// The X11 clipboard through Qt with its own connections for reads, the owner
// lookup and the clipboard manager; pointer and screens; the shortcut and the
// typed paste keys (XTEST). Off X (another Qt platform) the clipboard is Qt's
// own and there is no shortcut or focus.
std::unique_ptr<DisplayBackend> makeX11Backend();

}  // namespace norvessa
