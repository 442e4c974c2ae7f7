/*
 * Supplies the quit confirmation's texts and layout and records its answer: both buttons store the
 * flag before closing the window.
 */
#include "app/quit.h"

namespace norvessa {

TForm3::TForm3(QWidget* owner)
    : SkinConfirmForm(
          owner, "TForm3",
          {"Quit?", QSize(220, 112), "You are about to quit Norvessa.", QPoint(20, 16), "Are you sure?",
           QPoint(20, 38), QRect(26, 74, 75, 25), QRect(119, 74, 75, 25), SkinForm::CloseButton}) {}

void TForm3::showEvent(QShowEvent* event) {
    // Resets at each showing; otherwise a close without a button could repeat an earlier "OK".
    QuitConfirmed = false;
    SkinConfirmForm::showEvent(event);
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
