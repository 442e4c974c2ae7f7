/*
 * Builds the search window in code and turns its ticks and inputs into a search over the clip
 * database. The constructor lays out five rows, each a tick box beside its input, and wires the
 * two buttons. OK fetches the current database from the host, packs the controls into criteria and
 * hands both to the filter together with the host's result list. The host then repaints its grid
 * from that list, and the window closes. The host's list is held by reference, so it has to
 * outlive this window.
 */
#include "search/find.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

#include "cliplist/ClipList.h"
#include "platform/WindowRole.h"
#include "search/DateEdit.h"
#include "search/Filter.h"

namespace norvessa {

namespace {

// Both date inputs start with this text, whose day is padded with a blank rather than a zero.
constexpr const char* kStartDate = "2009-10- 1";

QCheckBox* checkBox(QWidget* page, const char* name, const char* caption, int top) {
    auto* box = new QCheckBox(caption, page);
    box->setObjectName(name);
    box->setGeometry(16, top, 132, 24);
    return box;
}

// The box has to exist first, since its caption becomes the input's accessible name. Tops are
// chosen so that a row lines up: a box at 16, 24 high, and an input at 19, 18 high, both have
// their middle at 28.
QLineEdit* textInput(QWidget* page, const char* name, QCheckBox* label, int top) {
    auto* edit = new QLineEdit(page);
    edit->setObjectName(name);
    edit->setAccessibleName(label->text());
    edit->setGeometry(156, top, 201, 18);
    return edit;
}

DateEdit* dateInput(QWidget* page, const char* name, QCheckBox* label, int top) {
    auto* edit = new DateEdit(page);
    edit->setObjectName(name);
    edit->setAccessibleName(label->text());
    // The inner line edit is a widget of its own, so it needs the name as well as the control
    // around it.
    edit->lineEdit()->setAccessibleName(label->text());
    edit->setGeometry(156, top, 200, 18);
    edit->setText(kStartDate);
    return edit;
}

}  // namespace

TForm9::TForm9(QWidget* owner, FindHost host)
    : SkinForm(owner, "Search", QSize(418, 270), NoButtons), host_(std::move(host)) {
    setObjectName("TForm9");
    makeToolWindow(this, owner);
    setCentredOnShow(true);

    bsSkinPageControl1 = new QTabWidget(client());
    bsSkinPageControl1->setObjectName("bsSkinPageControl1");
    bsSkinPageControl1->setGeometry(11, 8, 398, 217);
    // Made without a parent; addTab hands it to the tab widget, which owns it from then on.
    bsSkinTabSheet1 = new QWidget;
    bsSkinTabSheet1->setObjectName("bsSkinTabSheet1");
    bsSkinPageControl1->addTab(bsSkinTabSheet1, "Clips Containing");

    QWidget* page = bsSkinTabSheet1;
    // Top to bottom as the user reads them; the numbering is the controls' own.
    bsSkinCheckRadioBox1 = checkBox(page, "bsSkinCheckRadioBox1", "Title", 16);
    bsSkinEdit1 = textInput(page, "bsSkinEdit1", bsSkinCheckRadioBox1, 19);
    bsSkinCheckRadioBox2 = checkBox(page, "bsSkinCheckRadioBox2", "Creator", 48);
    bsSkinEdit2 = textInput(page, "bsSkinEdit2", bsSkinCheckRadioBox2, 51);
    bsSkinCheckRadioBox3 = checkBox(page, "bsSkinCheckRadioBox3", "Captured before", 80);
    bsSkinDateEdit1 = dateInput(page, "bsSkinDateEdit1", bsSkinCheckRadioBox3, 82);
    bsSkinCheckRadioBox4 = checkBox(page, "bsSkinCheckRadioBox4", "Captured after", 112);
    bsSkinDateEdit2 = dateInput(page, "bsSkinDateEdit2", bsSkinCheckRadioBox4, 113);
    bsSkinCheckRadioBox5 = checkBox(page, "bsSkinCheckRadioBox5", "Content", 144);
    bsSkinEdit3 = textInput(page, "bsSkinEdit3", bsSkinCheckRadioBox5, 147);

    bsSkinXFormButton1 = new QPushButton("OK", client());
    bsSkinXFormButton1->setObjectName("bsSkinXFormButton1");
    bsSkinXFormButton1->setGeometry(115, 236, 75, 25);
    bsSkinXFormButton2 = new QPushButton("Cancel", client());
    bsSkinXFormButton2->setObjectName("bsSkinXFormButton2");
    bsSkinXFormButton2->setGeometry(227, 236, 75, 25);
    connect(bsSkinXFormButton1, &QPushButton::clicked, this, &TForm9::bsSkinXFormButton1Click);
    connect(bsSkinXFormButton2, &QPushButton::clicked, this, &TForm9::bsSkinXFormButton2Click);

    // Tab order down the page: each box, then its input.
    QWidget* order[] = {bsSkinCheckRadioBox1, bsSkinEdit1,     bsSkinCheckRadioBox2, bsSkinEdit2,
                        bsSkinCheckRadioBox3, bsSkinDateEdit1, bsSkinCheckRadioBox4, bsSkinDateEdit2,
                        bsSkinCheckRadioBox5, bsSkinEdit3,     bsSkinXFormButton1,   bsSkinXFormButton2};
    // Each call links one neighbouring pair, so the calls must run in array order; twelve widgets
    // give eleven links, and the bound i + 1 stops before reading past the last.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

TForm9::~TForm9() = default;

// None of the inputs is reset here, so a window shown again still has the ticks and texts of the
// last search.
void TForm9::showEvent(QShowEvent* event) {
    SkinForm::showEvent(event);
}

SearchCriteria TForm9::criteria() const {
    SearchCriteria c;
    c.title = bsSkinCheckRadioBox1->isChecked();
    c.creator = bsSkinCheckRadioBox2->isChecked();
    c.before = bsSkinCheckRadioBox3->isChecked();
    c.after = bsSkinCheckRadioBox4->isChecked();
    c.content = bsSkinCheckRadioBox5->isChecked();
    c.titleText = bsSkinEdit1->text().toStdString();
    c.creatorText = bsSkinEdit2->text().toStdString();
    c.contentText = bsSkinEdit3->text().toStdString();
    DateEdit* before = bsSkinDateEdit1;
    DateEdit* after = bsSkinDateEdit2;
    // The ticks and texts above are copied, but the dates are read through the widgets at call
    // time. The criteria must therefore not be used after this window is destroyed.
    c.beforeText = [before] { return before->text().toStdString(); };
    c.afterText = [after] { return after->text().toStdString(); };
    return c;
}

void TForm9::bsSkinXFormButton1Click() {
    // An unset callback counts the same as a null database.
    TClipDatabase* db = host_.database ? host_.database() : nullptr;
    // Without a connection there is nothing to search; the window stays open.
    if (!db) return;
    SearchOutcome outcome = SearchOutcome::NothingTicked;
    try {
        // The temporary criteria live until this call returns, which keeps the date callbacks
        // usable throughout the run.
        outcome = runSearchFilter(*db, criteria(), host_.SearchResults, host_.showSearched);
    } catch (...) {
        // The grid lists what was found before the error, as the list holds it;
        // the error itself goes on to be shown, and the window stays open.
        if (host_.repaintSearch) host_.repaintSearch();
        throw;
    }
    // An outcome other than Finished, such as NothingTicked, skips the repaint but still closes
    // the window.
    if (outcome == SearchOutcome::Finished && host_.repaintSearch) host_.repaintSearch();
    close();
}

// No input is put back, so edits made before Cancel take part in the next OK.
void TForm9::bsSkinXFormButton2Click() {
    close();
}

}  // namespace norvessa
