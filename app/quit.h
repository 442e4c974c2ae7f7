#pragma once

#include "platform/skin/ConfirmForm.h"

namespace norvessa {

// "Quit?": the confirmation every close of the main window goes through.
class TForm3 : public SkinConfirmForm {
    Q_OBJECT

  public:
    explicit TForm3(QWidget* owner);
    // The answer: true after "OK", false after "Cancel" or a close without a button.
    bool QuitConfirmed = false;
    void bsSkinXFormButton1Click() override;
    void bsSkinXFormButton2Click() override;

  protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace norvessa
