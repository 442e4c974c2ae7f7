#include "app/quit.h"

#include <QLabel>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "platform/WindowRole.h"

namespace norvessa {

TForm3::TForm3(QWidget* owner) : SkinForm(owner, "Quit?", QSize(220, 112), CloseButton) {
    setObjectName("TForm3");
    makeToolWindow(this, owner);
    auto* first = new QLabel("You are about to quit Norvessa.", client());
    first->setGeometry(20, 16, 190, 18);
    auto* second = new QLabel("Are you sure?", client());
    second->setGeometry(20, 38, 190, 18);
    auto* ok = new QPushButton("OK", client());
    ok->setObjectName("bsSkinXFormButton1");
    ok->setGeometry(26, 74, 75, 25);
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton("Cancel", client());
    cancel->setObjectName("bsSkinXFormButton2");
    cancel->setGeometry(119, 74, 75, 25);
    cancel->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TForm3::bsSkinXFormButton1Click);
    connect(cancel, &QPushButton::clicked, this, &TForm3::bsSkinXFormButton2Click);
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

void TForm3::showEvent(QShowEvent* event) {
    // A close without a button counts as "Cancel".
    QuitConfirmed = false;
    SkinForm::showEvent(event);
    if (auto* cancel = findChild<QPushButton*>("bsSkinXFormButton2")) cancel->setFocus();
}

void TForm3::bsSkinXFormButton1Click() {
    QuitConfirmed = true;
    close();
}

void TForm3::bsSkinXFormButton2Click() {
    QuitConfirmed = false;
    close();
}

}  // namespace norvessa
