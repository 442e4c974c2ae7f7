#include "app/Summoner.h"

#include <utility>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "dock/DockController.h"
#include "dock/Docking.h"
#include "platform/Clipboard.h"
#include "platform/Keyboard.h"
#include "platform/System.h"
#include "platform/WindowRole.h"
#include "settings/Settings.h"

namespace norvessa {

namespace {

// How long the window the user came from may take to have the focus back.
constexpr int kFocusWaitMs = 1000;

}  // namespace

Summoner::Summoner(QWidget& window, DockController& docking, const Services& services, Settings& settings)
    : QObject(&window), window_(window), docking_(docking), services_(services), settings_(settings) {
    setObjectName("summoner");
}

void Summoner::grabShortcut() {
    shortcutAsked_ = settings_.ShowHistory;
    if (!services_.shortcut) return;
    services_.shortcut->setPressedHandler([this] { toggle(); });
    const ShortcutResult result = services_.shortcut->grab(settings_.ShowHistory);
    const QString keys = QString::fromStdString(settings_.ShowHistory);
    if (result == ShortcutResult::Taken)
        emit shortcutRefused(keys + " is in use",
                             keys + " is held by another program: choose another in Option, Keys.");
    else if (result == ShortcutResult::Invalid)
        emit shortcutRefused(keys + " is no shortcut", keys + " cannot be held for the whole desktop.");
}

void Summoner::release() {
    released_ = true;
    if (services_.shortcut) services_.shortcut->release();
}

void Summoner::rememberPreviousWindow() {
    if (!services_.focus) return;
    const std::uint64_t active = services_.focus->activeWindow();
    // Pressed again inside our own window, the user still came from the same place.
    if (active != 0 && active != nativeWindowOf(&window_)) previousWindow_ = active;
}

void Summoner::summon() {
    if (released_) return;
    rememberPreviousWindow();
    if (!window_.isVisible()) {
        came_ = Came::FromTray;
        showFromTray();
    } else if (auto inView = docking_.inViewPosition()) {
        // Wherever it came from before, it now goes back to this strip.
        came_ = Came::FromStrip;
        stripPosition_ = window_.pos();
        window_.move(*inView);
    } else if (came_ == Came::NotSummoned) {
        came_ = Came::WasShown;
    }
    // Also a window placed at an edge that hides stays in view while the keyboard
    // works in it, though the pointer is elsewhere; until it is moved.
    docking_.holdInView();
    activateNow(&window_);
    emit summoned();
}

void Summoner::dismiss() {
    const Came came = std::exchange(came_, Came::NotSummoned);
    docking_.releaseHold();
    switch (came) {
        case Came::FromStrip:
            window_.move(stripPosition_);
            break;
        case Came::WasShown:
            break;
        case Came::FromTray:
        case Came::NotSummoned:
            hideToTray();
            break;
    }
    const std::uint64_t previous = std::exchange(previousWindow_, 0);
    if (came != Came::NotSummoned && previous != 0 && services_.focus)
        services_.focus->activate(previous, kFocusWaitMs);
}

void Summoner::toggle() {
    const bool inView = !docking_.inViewPosition();
    // Shown by the shortcut and not left for another program since (which ends
    // the showing), or in use by the user: back it goes.
    if (window_.isVisible() && inView && (came_ != Came::NotSummoned || window_.isActiveWindow()))
        dismiss();
    else
        summon();
}

void Summoner::pasteIfAsked() {
    if (!settings_.PasteAfterRetrieve || !services_.focus || came_ == Came::NotSummoned ||
        previousWindow_ == 0)
        return;
    if (!services_.clipboard->holdsOwnContent()) return;
    const std::uint64_t target = previousWindow_;
    dismiss();
    if (services_.focus->activeWindow() != target) return;
    services_.focus->typePaste(settings_.PasteWithShiftInsert ? PasteKeys::ShiftInsert : PasteKeys::CtrlV);
}

void Summoner::showFromTray() {
    // Iconified while there was no tray: a dock again first.
    endIconifiedAsNormalWindow(&window_);
    const ScreenSize screen = services_.desktop->screenSize();
    positionClamp(settings_.PositionX, settings_.PositionY, window_.width(), window_.height(), screen.width,
                  screen.height);
    window_.move(settings_.PositionX, settings_.PositionY);
    window_.show();
    window_.raise();
    window_.activateWindow();
}

void Summoner::hideToTray() {
    // Hidden without a tray icon to bring it back it would be lost for good:
    // then it is iconified the ordinary way, for the window manager to restore.
    if (services_.desktop->trayAvailable())
        window_.hide();
    else if (!isIconifiedAsNormalWindow(&window_))
        iconifyAsNormalWindow(&window_);
}

void Summoner::windowDeactivated() {
    if (came_ != Came::NotSummoned) QTimer::singleShot(0, this, &Summoner::endSummonUnlessActive);
}

void Summoner::endSummonUnlessActive() {
    // Another program took the focus: the shortcut's showing is over, and an edge
    // window slides away again as the docking rules say.
    if (QApplication::activeWindow() != nullptr) return;
    came_ = Came::NotSummoned;
    previousWindow_ = 0;
    docking_.releaseHold();
}

}  // namespace norvessa
