#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QObject>
#include <QPoint>

class QEvent;
class QTimer;
class QWidget;

namespace norvessa {

class Desktop;
struct DockArea;
struct ScreenRect;
struct Settings;

// Edge docking of one window at run time, on the rules of Docking.h. It ticks
// every 15 ms only while the window slides or the pointer is where no event
// reports its leaving; otherwise it rests, and the desktop watches the pointer
// for its arrival where that would move the window, so a program that runs all
// day does not wake idle. It hears the window's own events (the pointer coming
// and going, shows, hides, resizes, moves, iconifying) and the screens'
// changes; whoever changes what else the rules read (the auto-hide settings)
// wakes it.
class DockController : public QObject {
    Q_OBJECT

  public:
    // Docks `window` (and is its child) by the desktop's pointer and monitors
    // and the auto-hide switches of `settings`; both outlive it.
    DockController(QWidget& window, Desktop& desktop, const Settings& settings);
    ~DockController() override;

    // One step of the docking: the window slides a step, or the docking rests
    // until something wakes it.
    void tick();
    // Something that may move the window changed: tick again.
    void wake();

    // Where the window is in view at the edge it has slid away at, on its
    // monitor; nothing when it is in view already.
    std::optional<QPoint> inViewPosition() const;
    // The window stays in view where it is now, wherever the pointer goes
    // (the keyboard works in it), until it is moved or released.
    void holdInView();
    // The rules apply again: a window at an edge that hides slides away.
    void releaseHold();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The monitor the window is on and its outer edges.
    DockArea areaHere() const;
    // No tick until the pointer comes into `regions` or something else wakes
    // the docking.
    void rest(std::vector<ScreenRect> regions);

    QWidget& window_;
    Desktop& desktop_;
    const Settings& settings_;
    QTimer* timer_ = nullptr;
    std::uint8_t edge_ = 0;  // the edge the next slide step works on
    bool watching_ = false;  // regions of the pointer watch are placed
    bool held_ = false;
    QPoint heldAt_;
};

}  // namespace norvessa
