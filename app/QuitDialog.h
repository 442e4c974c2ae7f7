#pragma once

#include "platform/skin/ConfirmForm.h"

namespace norvessa {

// "Quit?": the confirmation every close of the main window goes through.
class QuitDialog : public SkinConfirmForm {
    Q_OBJECT

  public:
    explicit QuitDialog(QWidget* owner);
    // The answer: true after "OK", false after "Cancel" or a close without a button.
    bool quitConfirmed = false;
    void onOkClicked() override;
    void onCancelClicked() override;

  protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace norvessa
