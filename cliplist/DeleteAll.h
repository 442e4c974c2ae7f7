#pragma once

#include <functional>

#include "platform/skin/SkinForm.h"

namespace norvessa {

// "Delete All Clips?": the confirmation before the whole history goes.
class TForm8 : public SkinForm {
    Q_OBJECT

public:
    explicit TForm8(QWidget* owner);
    // What "OK" does before the window closes; an error leaves it open.
    std::function<void()> onConfirmed;
    void bsSkinXFormButton1Click();
    void bsSkinXFormButton2Click();

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace norvessa
