#pragma once

#include "platform/skin/SkinForm.h"

namespace norvessa {

// "Warning": the only window of a second copy.
class AlreadyRunningWindow : public SkinForm {
    Q_OBJECT

  public:
    AlreadyRunningWindow();
    void onOkClicked();

  protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace norvessa
