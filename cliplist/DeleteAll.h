#pragma once

#include "platform/skin/ConfirmForm.h"

namespace norvessa {

// "Delete All Clips?": the confirmation before the whole history goes.
class TForm8 : public SkinConfirmForm {
    Q_OBJECT

  public:
    explicit TForm8(QWidget* owner);
};

}  // namespace norvessa
