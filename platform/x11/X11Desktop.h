#pragma once

#include "platform/System.h"

struct _XDisplay;

namespace norvessa {

// Pointer and screen of the X display: one XQueryPointer on the root window for
// position and buttons (global, not only over our windows), and the primary
// screen's full geometry, and the geometry of every monitor. Without an X display (the offscreen platform) it
// falls back to what Qt knows.
class X11Desktop : public Desktop {
  public:
    X11Desktop();
    ~X11Desktop() override;
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    PointerState pointer() override;
    ScreenSize screenSize() override;
    // The monitors as the toolkit knows them from RandR, the primary first.
    std::vector<ScreenRect> monitors() override;
    // The toolkit's answer: an XEmbed tray manager or a StatusNotifierItem host.
    bool trayAvailable() override;

  private:
    _XDisplay* display_ = nullptr;
    unsigned long root_ = 0;
};

}  // namespace norvessa
