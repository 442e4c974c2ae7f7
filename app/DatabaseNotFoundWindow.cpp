/*
 * Tells the user in two lines that the database is missing and ends the process once the message
 * is answered or closed. The constructor lays everything out at fixed positions; OK and a close
 * request each lead to QApplication::quit(), so the program does not run on without its data.
 */
#include "app/DatabaseNotFoundWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "core/Guard.h"
#include "platform/WindowRole.h"

namespace norvessa {

DatabaseNotFoundWindow::DatabaseNotFoundWindow() : SkinForm(nullptr, "lk ", QSize(389, 132), NoButtons) {
    setObjectName("TForm7");
    makeToolWindow(this, nullptr);
    auto* first = new QLabel("The database of Norvessa software hasn't been found.", client());
    first->setGeometry(24, 18, 350, 20);
    auto* second = new QLabel("Please reinstall the software or recover the database.", client());
    second->setGeometry(24, 44, 350, 20);
    auto* ok = new QPushButton("OK", client());
    ok->setObjectName("bsSkinXFormButton1");
    // (389 - 75) / 2 is 157, which centres the button.
    ok->setGeometry(157, 92, 75, 25);
    ok->setDefault(true);
    connectGuarded(ok, &QPushButton::clicked, this, &DatabaseNotFoundWindow::onOkClicked);
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

void DatabaseNotFoundWindow::onOkClicked() {
    QApplication::quit();
}

void DatabaseNotFoundWindow::quit() {
    QApplication::quit();
}

// Covers a close that does not come from the OK button, such as one from the window manager.
void DatabaseNotFoundWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    quit();
}

}  // namespace norvessa
