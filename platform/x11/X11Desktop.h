#pragma once

#include <memory>

#include "platform/System.h"

struct _XDisplay;
class QSocketNotifier;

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
    // One input-only window a region, above every other window, on this
    // object's own connection, and the input extension's raw button presses on
    // the root window; the events are read as the connection's socket has data.
    // Without an X display nothing is watched.
    void watchPointer(std::vector<ScreenRect> regions, std::function<void()> entered) override;

  private:
    void readEvents();
    void readEventsSoon();
    void selectRawPresses(bool on);

    _XDisplay* display_ = nullptr;
    unsigned long root_ = 0;
    std::unique_ptr<QSocketNotifier> events_;
    std::vector<ScreenRect> watched_;
    std::vector<unsigned long> watchWindows_;
    std::function<void()> entered_;
    bool readPending_ = false;
    int xinputOpcode_ = -1;  // of the input extension, from version 2.1 on; -1 without it
    bool rawPresses_ = false;
};

}  // namespace norvessa
