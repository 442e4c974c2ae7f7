#pragma once

#include "platform/skin/ConfirmForm.h"

namespace norvessa {

// "Delete All Searched Clips?": the confirmation before every listed search
// result is deleted.
class TForm10 : public SkinConfirmForm {
    Q_OBJECT

  public:
    explicit TForm10(QWidget* owner);
};

}  // namespace norvessa
