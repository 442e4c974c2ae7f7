/*
 * Shows a one-line warning with an OK button and ends the process when the user answers or closes
 * it. OK asks the application to quit directly, while a close request reaches the same call
 * through closeEvent().
 */
#include "app/AlreadyRunningWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "core/Guard.h"
#include "platform/WindowRole.h"
#include "platform/skin/Skin.h"

namespace norvessa {

AlreadyRunningWindow::AlreadyRunningWindow() : SkinForm(nullptr, "Warning", QSize(358, 99), NoButtons) {
    setObjectName("TForm6");
    makeToolWindow(this, nullptr);
    auto* icon = new QLabel(client());
    icon->setPixmap(skin::programIcon().pixmap(32, 32));
    icon->setGeometry(16, 14, 32, 32);
    auto* label = new QLabel("The Norvessa software is already running.", client());
    label->setGeometry(64, 20, 280, 20);
    auto* ok = new QPushButton("OK", client());
    ok->setObjectName("bsSkinXFormButton1");
    // (358 - 75) / 2 is 141.5, cut to 141 to centre the button.
    ok->setGeometry(141, 62, 75, 25);
    ok->setDefault(true);
    connectGuarded(ok, &QPushButton::clicked, this, &AlreadyRunningWindow::onOkClicked);
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

void AlreadyRunningWindow::onOkClicked() {
    QApplication::quit();
}

// The caption has no close button, but a window manager can still ask for a close. Accepting it
// without quitting could leave a process with no window.
void AlreadyRunningWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    QApplication::quit();
}

}  // namespace norvessa
