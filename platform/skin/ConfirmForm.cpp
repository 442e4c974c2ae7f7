#include "platform/skin/ConfirmForm.h"

#include <QLabel>
#include <QPushButton>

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
    bsSkinXFormButton1 = new QPushButton("OK", client());
    bsSkinXFormButton1->setObjectName("bsSkinXFormButton1");
    bsSkinXFormButton1->setGeometry(layout.ok);
    bsSkinXFormButton1->setAutoDefault(false);
    bsSkinXFormButton2 = new QPushButton("Cancel", client());
    bsSkinXFormButton2->setObjectName("bsSkinXFormButton2");
    bsSkinXFormButton2->setGeometry(layout.cancel);
    bsSkinXFormButton2->setDefault(true);
    connect(bsSkinXFormButton1, &QPushButton::clicked, this, [this] { bsSkinXFormButton1Click(); });
    connect(bsSkinXFormButton2, &QPushButton::clicked, this, [this] { bsSkinXFormButton2Click(); });
}

void SkinConfirmForm::bsSkinXFormButton1Click() {
    if (onConfirmed) onConfirmed();
    close();
}

void SkinConfirmForm::bsSkinXFormButton2Click() {
    close();
}

void SkinConfirmForm::showEvent(QShowEvent* event) {
    SkinForm::showEvent(event);
    bsSkinXFormButton2->setFocus();
}

}  // namespace norvessa
