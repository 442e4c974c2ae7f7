/*
 * Builds a fixed-size window with the program icon, the product name, a short description and one
 * OK button, then centres it on the primary screen. The constructor does all the layout, and the
 * only handler closes the window. AppWindows keeps one instance, which MainWindow runs with
 * exec().
 */
#include "app/AboutDialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "core/Guard.h"
#include "platform/WindowRole.h"
#include "platform/skin/Skin.h"

namespace norvessa {

AboutDialog::AboutDialog(QWidget* owner) : SkinForm(owner, "About", QSize(383, 191), CloseButton) {
    setObjectName("TForm2");
    makeToolWindow(this, owner);
    auto* icon = new QLabel(client());
    icon->setPixmap(skin::programIcon().pixmap(48, 48));
    icon->setGeometry(16, 14, 48, 48);
    auto* name = new QLabel("Norvessa V4.0", client());
    name->setObjectName("aboutName");
    name->setStyleSheet(
        QStringLiteral("font-size: %1; font-weight: bold; color: #24507f;").arg(skin::fontSize(11)));
    name->setGeometry(80, 18, 280, 24);
    auto* text = new QLabel(client());
    text->setText(
        "    Norvessa saves time and makes you more productive \n"
        "by adding clipboard functions that the system clipboard \n"
        "leaves out--starting with the ability to save many clips,instead \n"
        "of just one. Everybody needs Norvessa,especially for\n"
        "officer and programmer.\n"
        "    Thanks for using our software. Wish you like it.");
    text->setGeometry(16, 58, 360, 92);
    auto* ok = new QPushButton("OK", client());
    ok->setObjectName("bsSkinXFormButton1");
    // Centred by hand: (383 - 75) / 2 is 154, so a change to either width needs a new x.
    ok->setGeometry(154, 158, 75, 25);
    ok->setDefault(true);
    connectGuarded(ok, &QPushButton::clicked, this, &AboutDialog::onOkClicked);
    // Subtracting the window's own centre from the screen's gives the top-left corner that centres
    // it. With no screen the position is left alone.
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

void AboutDialog::onOkClicked() {
    close();
}

}  // namespace norvessa
