#pragma once

#include "platform/skin/ConfirmForm.h"

namespace norvessa {

// "Delete All Searched Clips?": the confirmation before every listed search
// result is deleted.
class DeleteFoundDialog : public SkinConfirmForm {
    Q_OBJECT

  public:
    explicit DeleteFoundDialog(QWidget* owner);
};

}  // namespace norvessa
