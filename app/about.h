/*
 * Declares the skinned window that the main window's About command opens.
 */
#pragma once

#include "platform/skin/SkinForm.h"

namespace norvessa {

// "About".
class TForm2 : public SkinForm {
    Q_OBJECT

  public:
    explicit TForm2(QWidget* owner);
    void bsSkinXFormButton1Click();
};

}  // namespace norvessa
