#pragma once

#include <functional>

#include "platform/skin/SkinForm.h"

class QPushButton;

namespace norvessa {

// "Delete All Searched Clips?": the confirmation before every listed search
// result is deleted.
class TForm10 : public SkinForm {
    Q_OBJECT

  public:
    explicit TForm10(QWidget* owner);

    // What "OK" does before the window closes; an error it raises leaves the
    // window open.
    std::function<void()> onConfirmed;

    void bsSkinXFormButton1Click();  // OK
    void bsSkinXFormButton2Click();  // Cancel

    QPushButton* bsSkinXFormButton1 = nullptr;
    QPushButton* bsSkinXFormButton2 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace norvessa
