#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>

#include "platform/skin/SkinForm.h"

class QPushButton;

namespace norvessa {

// Where a confirmation puts its two lines and its two buttons.
struct ConfirmLayout {
    QString caption;
    QSize clientSize;
    QString firstLine;
    QPoint firstAt;
    QString secondLine;
    QPoint secondAt;
    QRect ok;
    QRect cancel;
    int captionButtons = SkinForm::NoButtons;
};

// A question with "OK" and "Cancel", centred on the screen. "Cancel" is the
// default, so Enter never confirms, wherever the focus is.
class SkinConfirmForm : public SkinForm {
    Q_OBJECT

  public:
    SkinConfirmForm(QWidget* owner, const char* objectName, const ConfirmLayout& layout);

    // What "OK" does before the window closes; an error it raises leaves it open.
    std::function<void()> onConfirmed;

    virtual void onOkClicked();
    virtual void onCancelClicked();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // Found by their object names: "bsSkinXFormButton1" and "bsSkinXFormButton2".
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

}  // namespace norvessa
