/*
 * Builds the search window and turns what the user enters there into a run of the clip filter. The
 * constructor lays out five tick boxes, each paired with a text or date input, on a single tab
 * page, and wires up the two buttons. On OK, criteria() gathers the state of the controls, and
 * runSearchFilter applies it to the session's database, filling the session's search results and
 * reporting the running count back through the session. The window keeps no results of its own.
 */
#include "search/SearchDialog.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

#include "cliplist/ClipList.h"
#include "core/Guard.h"
#include "platform/WindowRole.h"
#include "search/DateEdit.h"
#include "search/Filter.h"
#include "session/Session.h"

namespace norvessa {

namespace {

// The blank before the 1 fills the optional first day digit, so the text already has the
// ten-character form that DateEdit shows.
constexpr const char* kStartDate = "2009-10- 1";

QCheckBox* checkBox(QWidget* page, const char* name, const char* caption, int top) {
    auto* box = new QCheckBox(caption, page);
    box->setObjectName(name);
    box->setGeometry(16, top, 132, 24);
    return box;
}

// The box must exist before its input, because its caption is read here, once, as the input's
// accessible name.
QLineEdit* textInput(QWidget* page, const char* name, QCheckBox* label, int top) {
    auto* edit = new QLineEdit(page);
    edit->setObjectName(name);
    edit->setAccessibleName(label->text());
    edit->setGeometry(156, top, 201, 18);
    return edit;
}

// The name goes on the inner line edit too: DateEdit passes its focus on to that child, so the
// child is what a screen reader meets.
DateEdit* dateInput(QWidget* page, const char* name, QCheckBox* label, int top) {
    auto* edit = new DateEdit(page);
    edit->setObjectName(name);
    edit->setAccessibleName(label->text());
    edit->lineEdit()->setAccessibleName(label->text());
    edit->setGeometry(156, top, 200, 18);
    edit->setText(kStartDate);
    return edit;
}

}  // namespace

SearchDialog::SearchDialog(QWidget* owner, Session& session)
    : SkinForm(owner, "Search", QSize(418, 270), NoButtons), session_(session) {
    setObjectName("TForm9");
    makeToolWindow(this, owner);
    setCentredOnShow(true);

    pages = new QTabWidget(client());
    pages->setObjectName("bsSkinPageControl1");
    pages->setGeometry(11, 8, 398, 217);
    // Created without a parent; addTab below places it in the tab widget, which then owns it.
    criteriaPage = new QWidget;
    criteriaPage->setObjectName("bsSkinTabSheet1");
    pages->addTab(criteriaPage, "Clips Containing");

    QWidget* page = criteriaPage;
    // Top to bottom as the user reads them; the numbering is the controls' own.
    titleBox = checkBox(page, "bsSkinCheckRadioBox1", "Title", 16);
    titleEdit = textInput(page, "bsSkinEdit1", titleBox, 19);
    creatorBox = checkBox(page, "bsSkinCheckRadioBox2", "Creator", 48);
    creatorEdit = textInput(page, "bsSkinEdit2", creatorBox, 51);
    beforeBox = checkBox(page, "bsSkinCheckRadioBox3", "Captured before", 80);
    beforeEdit = dateInput(page, "bsSkinDateEdit1", beforeBox, 82);
    afterBox = checkBox(page, "bsSkinCheckRadioBox4", "Captured after", 112);
    afterEdit = dateInput(page, "bsSkinDateEdit2", afterBox, 113);
    contentBox = checkBox(page, "bsSkinCheckRadioBox5", "Content", 144);
    contentEdit = textInput(page, "bsSkinEdit3", contentBox, 147);

    okButton = new QPushButton("OK", client());
    okButton->setObjectName("bsSkinXFormButton1");
    okButton->setGeometry(115, 236, 75, 25);
    cancelButton = new QPushButton("Cancel", client());
    cancelButton->setObjectName("bsSkinXFormButton2");
    cancelButton->setGeometry(227, 236, 75, 25);
    connectGuarded(okButton, &QPushButton::clicked, this, &SearchDialog::onOkClicked);
    connectGuarded(cancelButton, &QPushButton::clicked, this, &SearchDialog::onCancelClicked);

    // Tab order down the page: each box, then its input.
    QWidget* order[] = {titleBox, titleEdit, creatorBox, creatorEdit, beforeBox, beforeEdit,
                        afterBox, afterEdit, contentBox, contentEdit, okButton,  cancelButton};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

SearchDialog::~SearchDialog() = default;

void SearchDialog::showEvent(QShowEvent* event) {
    SkinForm::showEvent(event);
}

// Ticks and plain texts are copied now, while the two date functions hold pointers to the inputs,
// so the result must not be used after this window is gone. A ticked text box with an empty input
// matches no clip, and the date of an unticked box is never read, so an incomplete one does no
// harm.
SearchCriteria SearchDialog::criteria() const {
    SearchCriteria c;
    c.title = titleBox->isChecked();
    c.creator = creatorBox->isChecked();
    c.before = beforeBox->isChecked();
    c.after = afterBox->isChecked();
    c.content = contentBox->isChecked();
    c.titleText = titleEdit->text().toStdString();
    c.creatorText = creatorEdit->text().toStdString();
    c.contentText = contentEdit->text().toStdString();
    DateEdit* before = beforeEdit;
    DateEdit* after = afterEdit;
    c.beforeText = [before] { return before->text().toStdString(); };
    c.afterText = [after] { return after->text().toStdString(); };
    return c;
}

void SearchDialog::onOkClicked() {
    ClipDatabase* db = session_.store();
    // Without a connection there is nothing to search; the window stays open.
    if (!db) return;
    // The search grid follows the results as they are found; an error ends the
    // search with the ones found before it listed and the window still open.
    runSearchFilter(*db, criteria(), session_.searchResults(),
                    [this](std::int32_t n) { session_.showSearchCount(n); });
    // Reached for either SearchOutcome, as the returned value is not looked at; an exception from
    // the filter skips it.
    close();
}

void SearchDialog::onCancelClicked() {
    close();
}

}  // namespace norvessa
