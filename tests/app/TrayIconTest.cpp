// The tray icon on its own: which activations ask for the window, which menu
// item asks for what, and the capture switch showing one item at a time.
#include <gtest/gtest.h>

#include <QAction>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QWidget>

#include "app/TrayIcon.h"
#include "support/Parts.h"

namespace norvessa::testing {
namespace {

TEST(TrayIcon, AClickOrADoubleClickAsksForTheWindowAndOtherActivationsDoNot) {
    const std::pair<QSystemTrayIcon::ActivationReason, int> cases[] = {
        {QSystemTrayIcon::Trigger, 1},      // status-notifier hosts send only this
        {QSystemTrayIcon::DoubleClick, 1},  // an XEmbed tray's double click
        {QSystemTrayIcon::Context, 0},
        {QSystemTrayIcon::MiddleClick, 0},
    };
    for (auto [reason, asked] : cases) {
        SCOPED_TRACE(reason);
        QWidget window;
        TrayIcon tray(window);
        QSignalSpy shows(&tray, &TrayIcon::showRequested);
        emit trayIcon(window)->activated(reason);
        EXPECT_EQ(shows.count(), asked);
    }
}

TEST(TrayIcon, EachMenuItemAsksForItsCommandAndOneCaptureItemShows) {
    QWidget window;
    TrayIcon tray(window);
    const std::pair<QAction*, void (TrayIcon::*)()> items[] = {
        {captureAction(window), &TrayIcon::captureRequested},
        {stopCaptureAction(window), &TrayIcon::stopCaptureRequested},
        {trayOptionsAction(window), &TrayIcon::optionsRequested},
        {trayQuitAction(window), &TrayIcon::quitRequested},
    };
    for (auto [action, signal] : items) {
        SCOPED_TRACE(action->objectName().toStdString());
        QSignalSpy asked(&tray, signal);
        action->trigger();
        EXPECT_EQ(asked.count(), 1);
    }
    for (bool capturing : {true, false}) {
        tray.showCapturing(capturing);
        EXPECT_EQ(captureAction(window)->isVisible(), !capturing);
        EXPECT_EQ(stopCaptureAction(window)->isVisible(), capturing);
    }
}

}  // namespace
}  // namespace norvessa::testing
