/*
 * Asks whether to quit and leaves the answer in quitConfirmed for the caller to read.
 */
#include "app/QuitDialog.h"

namespace norvessa {

QuitDialog::QuitDialog(QWidget* owner)
    : SkinConfirmForm(
          owner, "TForm3",
          {"Quit?", QSize(220, 112), "You are about to quit Norvessa.", QPoint(20, 16), "Are you sure?",
           QPoint(20, 38), QRect(26, 74, 75, 25), QRect(119, 74, 75, 25), SkinForm::CloseButton}) {}

void QuitDialog::showEvent(QShowEvent* event) {
    // Reset on each show, so closing without a button cannot leave an earlier yes standing.
    quitConfirmed = false;
    SkinConfirmForm::showEvent(event);
}

void QuitDialog::onOkClicked() {
    quitConfirmed = true;
    close();
}

void QuitDialog::onCancelClicked() {
    quitConfirmed = false;
    close();
}

}  // namespace norvessa
