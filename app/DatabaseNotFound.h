#pragma once

#include "platform/skin/SkinForm.h"

namespace norvessa {

// The only window of a start that finds no usable database file.
class TForm7 : public SkinForm {
    Q_OBJECT

  public:
    TForm7();
    void bsSkinXFormButton1Click();
    void FormClose();

  protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace norvessa
