/*
 * Builds a dialog that asks one two-line question from a ConfirmLayout; both buttons run virtual
 * handlers that end in close(), OK calling onConfirmed first.
 */
#include "platform/skin/ConfirmForm.h"

#include <QLabel>
#include <QPushButton>

#include "core/Guard.h"
#include "platform/WindowRole.h"

namespace norvessa {

SkinConfirmForm::SkinConfirmForm(QWidget* owner, const char* objectName, const ConfirmLayout& layout)
    : SkinForm(owner, layout.caption, layout.clientSize, layout.captionButtons) {
    setObjectName(objectName);
    makeToolWindow(this, owner);
    setCentredOnShow(true);
    auto* first = new QLabel(layout.firstLine, client());
    first->setObjectName("bsSkinStdLabel1");
    first->move(layout.firstAt);
    first->adjustSize();
    auto* second = new QLabel(layout.secondLine, client());
    second->setObjectName("bsSkinStdLabel2");
    second->move(layout.secondAt);
    second->adjustSize();
    okButton = new QPushButton("OK", client());
    okButton->setObjectName("bsSkinXFormButton1");
    okButton->setGeometry(layout.ok);
    // A dialog's buttons are auto-default unless told otherwise, and a focused one would take
    // Enter over from Cancel.
    okButton->setAutoDefault(false);
    cancelButton = new QPushButton("Cancel", client());
    cancelButton->setObjectName("bsSkinXFormButton2");
    cancelButton->setGeometry(layout.cancel);
    cancelButton->setDefault(true);
    // The lambdas call the virtual handlers, so an override in a derived class is what a click
    // runs.
    connectGuarded(okButton, &QPushButton::clicked, this, [this] { onOkClicked(); });
    connectGuarded(cancelButton, &QPushButton::clicked, this, [this] { onCancelClicked(); });
}

void SkinConfirmForm::onOkClicked() {
    if (onConfirmed) onConfirmed();
    close();
}

void SkinConfirmForm::onCancelClicked() {
    close();
}

void SkinConfirmForm::showEvent(QShowEvent* event) {
    SkinForm::showEvent(event);
    // Done at each show, so a form shown again does not keep the focus on OK.
    cancelButton->setFocus();
}

}  // namespace norvessa
