#pragma once

#include "platform/skin/ConfirmForm.h"

namespace norvessa {

// "Delete All Clips?": the confirmation before the whole history goes.
class DeleteAllDialog : public SkinConfirmForm {
    Q_OBJECT

  public:
    explicit DeleteAllDialog(QWidget* owner);
};

}  // namespace norvessa
