#pragma once

#include <cstdint>
#include <string>

#include <QObject>
#include <QPoint>
#include <QString>

#include "platform/Services.h"

class QWidget;

namespace norvessa {

class DockController;
struct Settings;

// How the main window is called up and sent back: the desktop-wide shortcut,
// the window the user came from, showing from the tray or from the slid-away
// strip, going back the way it came, and the paste into that window after a
// retrieval. A child of the window.
class Summoner : public QObject {
    Q_OBJECT

  public:
    // Summons `window`, docked by `docking`, on the seams of `services`, by the
    // shortcut and paste keys of `settings` (its place too); all outlive it.
    Summoner(QWidget& window, DockController& docking, const Services& services, Settings& settings);

    // --- the desktop-wide shortcut ---------------------------------------------
    // Holds settings.ShowHistory (none when empty); one that cannot be held is
    // told by shortcutRefused().
    void grabShortcut();
    std::string heldShortcut() const { return shortcutAsked_; }
    // The program ends: the shortcut is let go, and nothing summons the window again.
    void release();

    // Shows the window where it belongs (from the tray, or from its slid-away
    // strip), raised and active; summoned() then puts the focus on the list.
    void summon();
    // Back the way summon() brought it (to the tray, or slid away) and the focus
    // back to the window the user came from; a window the shortcut did not show
    // goes to the tray.
    void dismiss();
    // The shortcut (and the command line's toggle): summon, or dismiss while the
    // window is active and in view.
    void toggle();
    // After a retrieval by Enter or double click: with "Paste after retrieving"
    // on, and the window shown by the shortcut, dismiss it and paste the clip into
    // the window the user came from.
    void pasteIfAsked();

    // --- the tray ----------------------------------------------------------------
    // The window back from the tray (or from the window manager's iconify), at
    // its place on the screen, raised and active.
    void showFromTray();
    // Hidden to the tray; without a tray to bring it back, iconified the
    // ordinary way for the window manager to restore.
    void hideToTray();

    // The window lost the activation: when no window of the program has it,
    // the shortcut's showing is over.
    void windowDeactivated();

  signals:
    // The window is summoned: the clip list takes the focus on its newest row.
    void summoned();
    // The shortcut cannot be held: `message` to show once, `why` to explain it.
    void shortcutRefused(const QString& message, const QString& why);

  private:
    void rememberPreviousWindow();
    void endSummonUnlessActive();

    QWidget& window_;
    DockController& docking_;
    Services services_;
    Settings& settings_;
    bool released_ = false;

    // How the shortcut found the window, so it goes back the same way.
    enum class Came { NotSummoned, FromTray, FromStrip, WasShown };
    Came came_ = Came::NotSummoned;
    QPoint stripPosition_;
    std::uint64_t previousWindow_ = 0;  // the window the user came from
    std::string shortcutAsked_;
};

}  // namespace norvessa
