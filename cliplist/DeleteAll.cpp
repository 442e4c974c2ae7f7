/*
 * Asks for confirmation before all clips are deleted. OK runs the onConfirmed callback, if one is
 * set, and then closes the form; Cancel just closes it, so the deletion itself is left to whoever
 * sets the callback.
 */
#include "cliplist/DeleteAll.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "platform/WindowRole.h"

namespace norvessa {

TForm8::TForm8(QWidget* owner) : SkinForm(owner, "Delete All Clips?", QSize(244, 116), NoButtons) {
    setObjectName("TForm8");
    makeToolWindow(this, owner);
    auto* first = new QLabel("You are about to delete all saved clips.", client());
    first->setGeometry(14, 16, 226, 18);
    auto* second = new QLabel("Are you sure?", client());
    second->setGeometry(14, 38, 226, 18);
    auto* ok = new QPushButton("OK", client());
    ok->setObjectName("bsSkinXFormButton1");
    ok->setGeometry(36, 78, 75, 25);
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton("Cancel", client());
    cancel->setObjectName("bsSkinXFormButton2");
    cancel->setGeometry(133, 78, 75, 25);
    // Cancel is the default button, so that a stray Enter does not delete the history.
    cancel->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TForm8::bsSkinXFormButton1Click);
    connect(cancel, &QPushButton::clicked, this, &TForm8::bsSkinXFormButton2Click);
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

void TForm8::showEvent(QShowEvent* event) {
    SkinForm::showEvent(event);
    // Found by the object name given in the constructor; the two must match, or the focus is
    // silently not set.
    if (auto* cancel = findChild<QPushButton*>("bsSkinXFormButton2")) cancel->setFocus();
}

void TForm8::bsSkinXFormButton1Click() {
    if (onConfirmed) onConfirmed();
    close();
}

void TForm8::bsSkinXFormButton2Click() { close(); }

}  // namespace norvessa
