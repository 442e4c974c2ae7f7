#pragma once

#include "platform/skin/SkinForm.h"

namespace norvessa {

// "Quit?": the confirmation every close of the main window goes through.
class TForm3 : public SkinForm {
    Q_OBJECT

public:
    explicit TForm3(QWidget* owner);
    // The answer: true after "OK", false after "Cancel" or a close without a button.
    bool QuitConfirmed = false;
    void bsSkinXFormButton1Click();
    void bsSkinXFormButton2Click();

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace norvessa
