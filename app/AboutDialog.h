/*
 * Declares the dialog that MainWindow opens from its Help menu.
 */
#pragma once

#include "platform/skin/SkinForm.h"

namespace norvessa {

// "About".
class AboutDialog : public SkinForm {
    Q_OBJECT

  public:
    explicit AboutDialog(QWidget* owner);
    void onOkClicked();
};

}  // namespace norvessa
