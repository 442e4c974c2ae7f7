#pragma once

#include "platform/skin/SkinForm.h"

namespace norvessa {

// The only window of a start that finds no usable database file.
class DatabaseNotFoundWindow : public SkinForm {
    Q_OBJECT

  public:
    DatabaseNotFoundWindow();
    void onOkClicked();
    void quit();

  protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace norvessa
