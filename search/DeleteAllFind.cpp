/*
 * Builds a small fixed-size confirmation window and routes its answer. OK runs the onConfirmed
 * callback and then closes; Cancel only closes, so the deleting itself is left to whoever sets the
 * callback. Each time the window is shown it moves to the middle of the primary screen and hands
 * the focus back to Cancel.
 */
#include "search/DeleteAllFind.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "platform/WindowRole.h"

namespace norvessa {

TForm10::TForm10(QWidget* owner) : SkinForm(owner, "Delete All Searched Clips?", QSize(316, 114), NoButtons) {
    setObjectName("TForm10");
    makeToolWindow(this, owner);

    auto* first = new QLabel("You are about to delete all Searched clips.", client());
    first->setObjectName("bsSkinStdLabel1");
    first->move(32, 16);
    first->adjustSize();
    auto* second = new QLabel("Are you sure?", client());
    second->setObjectName("bsSkinStdLabel2");
    second->move(107, 40);
    second->adjustSize();

    bsSkinXFormButton1 = new QPushButton("OK", client());
    bsSkinXFormButton1->setObjectName("bsSkinXFormButton1");
    bsSkinXFormButton1->setGeometry(62, 71, 75, 25);
    // Enter never deletes: only Cancel answers it, wherever the focus is.
    bsSkinXFormButton1->setAutoDefault(false);
    bsSkinXFormButton2 = new QPushButton("Cancel", client());
    bsSkinXFormButton2->setObjectName("bsSkinXFormButton2");
    bsSkinXFormButton2->setGeometry(158, 71, 75, 25);
    bsSkinXFormButton2->setDefault(true);
    connect(bsSkinXFormButton1, &QPushButton::clicked, this, &TForm10::bsSkinXFormButton1Click);
    connect(bsSkinXFormButton2, &QPushButton::clicked, this, &TForm10::bsSkinXFormButton2Click);
}

void TForm10::showEvent(QShowEvent* event) {
    SkinForm::showEvent(event);
    // rect() starts at 0,0, so taking its centre from the screen's centre gives the top-left
    // corner to move to. Without a primary screen the window stays where it is.
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
    bsSkinXFormButton2->setFocus();
}

void TForm10::bsSkinXFormButton1Click() {
    // An empty callback is skipped, as calling it would throw. One that throws leaves the window
    // open, since close() comes after it.
    if (onConfirmed) onConfirmed();
    close();
}

void TForm10::bsSkinXFormButton2Click() {
    close();
}

}  // namespace norvessa
