#include "app/TrayIcon.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include "platform/skin/Skin.h"

namespace norvessa {

TrayIcon::TrayIcon(QWidget& window) : QObject(&window) {
    setObjectName("trayIcon");
    auto* menu = new QMenu(&window);
    menu->setObjectName("bsSkinPopupMenu1");
    captureAction_ = menu->addAction("Capture");
    captureAction_->setObjectName("Capture1");
    stopCaptureAction_ = menu->addAction("Stop Capture");
    stopCaptureAction_->setObjectName("StopCapture1");
    menu->addSeparator();
    QAction* options = menu->addAction("Option");
    options->setObjectName("Option2");
    menu->addSeparator();
    QAction* quit = menu->addAction("Quit");
    quit->setObjectName("Quit2");
    connect(captureAction_, &QAction::triggered, this, &TrayIcon::captureRequested);
    connect(stopCaptureAction_, &QAction::triggered, this, &TrayIcon::stopCaptureRequested);
    connect(options, &QAction::triggered, this, &TrayIcon::optionsRequested);
    connect(quit, &QAction::triggered, this, &TrayIcon::quitRequested);

    auto* icon = new QSystemTrayIcon(skin::programIcon(), this);
    icon->setObjectName("CoolTrayIcon1");
    icon->setToolTip("Norvessa");
    icon->setContextMenu(menu);
    connect(icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Status-notifier hosts (KDE, GNOME's AppIndicator, waybar) send a
        // single activation, never a double click: both bring the window back.
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
            emit showRequested();
    });
    icon->show();
}

void TrayIcon::showCapturing(bool capturing) {
    captureAction_->setVisible(!capturing);
    stopCaptureAction_->setVisible(capturing);
}

}  // namespace norvessa
