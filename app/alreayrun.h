#pragma once

#include "platform/skin/SkinForm.h"

namespace norvessa {

// "Warning": the only window of a second copy.
class TForm6 : public SkinForm {
    Q_OBJECT

  public:
    TForm6();
    void bsSkinXFormButton1Click();

  protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace norvessa
