#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/Error.h"
#include "search/DateEdit.h"
#include "search/SearchDialog.h"
#include "support/Parts.h"
#include "tests/searchui/SearchFixture.h"

namespace norvessa::test {
namespace {

using norvessa::testing::part;

// The window's controls, found by their object names as accessibility tools
// and the whole-program tests find them.
struct SearchControls {
    explicit SearchControls(QWidget& w)
        : titleBox(part<QCheckBox>(&w, "bsSkinCheckRadioBox1")),
          creatorBox(part<QCheckBox>(&w, "bsSkinCheckRadioBox2")),
          beforeBox(part<QCheckBox>(&w, "bsSkinCheckRadioBox3")),
          afterBox(part<QCheckBox>(&w, "bsSkinCheckRadioBox4")),
          contentBox(part<QCheckBox>(&w, "bsSkinCheckRadioBox5")),
          titleEdit(part<QLineEdit>(&w, "bsSkinEdit1")),
          creatorEdit(part<QLineEdit>(&w, "bsSkinEdit2")),
          contentEdit(part<QLineEdit>(&w, "bsSkinEdit3")),
          beforeEdit(part<DateEdit>(&w, "bsSkinDateEdit1")),
          afterEdit(part<DateEdit>(&w, "bsSkinDateEdit2")),
          okButton(part<QPushButton>(&w, "bsSkinXFormButton1")),
          cancelButton(part<QPushButton>(&w, "bsSkinXFormButton2")) {}
    QCheckBox* titleBox;
    QCheckBox* creatorBox;
    QCheckBox* beforeBox;
    QCheckBox* afterBox;
    QCheckBox* contentBox;
    QLineEdit* titleEdit;
    QLineEdit* creatorEdit;
    QLineEdit* contentEdit;
    DateEdit* beforeEdit;
    DateEdit* afterEdit;
    QPushButton* okButton;
    QPushButton* cancelButton;
};

class FindTest : public SearchFixture {
  protected:
    FindTest() : form(nullptr, session) {
        // The clips sit on the edges the cases probe: clip 1 on the last second of 4 March and
        // clip 3 on the first of 5 March, with titles that differ only in the case of the first
        // letter. Clip 2 is a bitmap whose title also contains "Invoice 2009", yet no expected
        // result lists it.
        addText(1, "Invoice 2009", "2024-03-04 23:59:59", "pay by friday", "/usr/bin/xclip");
        addBitmap(2, "Invoice 2009 scan");
        addText(3, "invoice 2009", "2024-03-05 00:00:00", "lunch at noon", "/usr/bin/kate");
        addText(4, "Invoice 2010", "2024-03-06 08:30:00", "pay by monday", "/usr/bin/xclip");
        form.show();
    }

    // What an earlier search left in the list.
    void seedResults() { found(searchResults, 99, "left from before"); }

    SearchDialog form;
    // Declared after form, because its constructor searches form for the controls.
    SearchControls ui{form};
};

TEST_F(FindTest, StartsWithNothingTickedAndTheStartDates) {
    for (QCheckBox* box : {ui.titleBox, ui.creatorBox, ui.beforeBox, ui.afterBox, ui.contentBox})
        EXPECT_FALSE(box->isChecked()) << box->text().toStdString();
    EXPECT_EQ(ui.beforeEdit->text().toStdString(), "2009-10- 1");
    EXPECT_EQ(ui.afterEdit->text().toStdString(), "2009-10- 1");
    EXPECT_TRUE(ui.titleEdit->text().isEmpty());
}

TEST_F(FindTest, OkWithNothingTickedEmptiesTheResultsAndClosesWithoutTouchingThePanel) {
    seedResults();
    ui.titleEdit->setText("Invoice");  // an input alone is no criterion
    QTest::mouseClick(ui.okButton, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(searchResults.empty());
    EXPECT_TRUE(searchedShown.empty());
    // The grid follows the emptied list.
    EXPECT_EQ(searchResets, 1);
}

TEST_F(FindTest, OkRunsTheTickedCriteriaOfEachBoxAndItsOwnInput) {
    // The text may stand anywhere in the field and its case counts: "voice 2" finds 1, 3 and 4,
    // while "Invoice 2009" leaves out 3 for its small i and 4 for its year. A ticked box with an
    // empty input finds nothing, not everything.
    const struct {
        const char* name;
        // Member pointers let one loop tick a box and fill its own input, so a box wired to
        // another input would show up as a wrong ID list.
        QCheckBox* SearchControls::*box;
        QLineEdit* SearchControls::*input;
        const char* text;
        std::vector<std::int64_t> expected;
    } cases[] = {
        {"title run, case kept", &SearchControls::titleBox, &SearchControls::titleEdit, "voice 2", {1, 3, 4}},
        {"title capital", &SearchControls::titleBox, &SearchControls::titleEdit, "Invoice 2009", {1}},
        {"creator", &SearchControls::creatorBox, &SearchControls::creatorEdit, "kate", {3}},
        {"content", &SearchControls::contentBox, &SearchControls::contentEdit, "pay by", {1, 4}},
        {"empty input", &SearchControls::titleBox, &SearchControls::titleEdit, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form.show();
        // Entry 99 is put back before each search, so a result list that was added to instead of
        // replaced would fail the ID check.
        seedResults();
        searchedShown.clear();
        searchResets = 0;
        (ui.*c.box)->setChecked(true);
        (ui.*c.input)->setText(c.text);

        QTest::mouseClick(ui.okButton, Qt::LeftButton);

        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(ids(searchResults), c.expected);
        ASSERT_FALSE(searchedShown.empty());
        EXPECT_EQ(searchedShown.back(), static_cast<std::int32_t>(c.expected.size()));
        EXPECT_EQ(searchResets, 1);
        (ui.*c.box)->setChecked(false);
    }
}

TEST_F(FindTest, TitleVoice2FillsTheResultsInFoundOrderWithCutTitles) {
    addText(5, "A title of sixty characters with the words voice 2 after 40!", "2024-03-06 09:00:00");
    ui.titleBox->setChecked(true);
    ui.titleEdit->setText("voice 2");
    form.onOkClicked();
    ASSERT_EQ(ids(searchResults), (std::vector<std::int64_t>{1, 3, 4, 5}));
    EXPECT_EQ(searchResults.titleAt(0), "Invoice 2009");
    EXPECT_EQ(searchResults.titleAt(3), "A title of sixty characters with the wor");
    for (const ClipListEntry& e : searchResults.entries()) EXPECT_EQ(e.kind, ClipKind::Text);
}

TEST_F(FindTest, BeforeAndAfterReadTheirOwnDateInputsInclusively) {
    // A bound covers its whole day: with before on 4 March, clip 1 at 23:59:59 is in, and with
    // after on 5 March, clip 3 at 00:00:00 is in. An unticked box's date is ignored, as in the
    // last case, where the before input would otherwise leave only clip 1. A day of one digit
    // reads the same with its blank on either side.
    const struct {
        const char* name;
        bool before, after;
        const char *beforeText, *afterText;
        std::vector<std::int64_t> expected;
    } cases[] = {
        {"before the 5th", true, false, "2024-03-05", "2009-10- 1", {1, 3}},
        {"after the 5th", false, true, "2009-10- 1", "2024-03-05", {3, 4}},
        {"on the 4th, to its last second", true, true, "2024-03-04", "2024-03-04", {1}},
        {"on the 5th, from midnight", true, true, "2024-03- 5", "2024-03-5 ", {3}},
        {"before earlier than after", true, true, "2024-03-04", "2024-03-06", {}},
        {"after the start value", false, true, "2024-03-04", "2009-10- 1", {1, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form.show();
        ui.beforeBox->setChecked(c.before);
        ui.afterBox->setChecked(c.after);
        ui.beforeEdit->setText(c.beforeText);
        ui.afterEdit->setText(c.afterText);
        form.onOkClicked();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(ids(searchResults), c.expected);
    }
}

TEST_F(FindTest, UnreadableDateInputRaisesItsTextAndTheWindowStaysOpen) {
    const struct {
        const char* keys;
        const char* message;
    } cases[] = {
        {"20091301", "'2009-13-01' is not a valid date and time"},
        {"200910", "'2009-10-  ' is not a valid date and time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        form.show();
        searchedShown.clear();
        searchResets = 0;
        ui.afterBox->setChecked(true);
        QLineEdit* input = ui.afterEdit->lineEdit();
        input->clear();
        input->setFocus();
        input->setCursorPosition(0);
        // Typed and not set, so the text is one a user can produce: the input accepts 20091301 as
        // 2009-13-01, and only the search refuses it.
        QTest::keyClicks(input, c.keys);

        try {
            form.onOkClicked();
            ADD_FAILURE() << "no error";
        } catch (const AppError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_TRUE(form.isVisible());
        // Stopped at the first clip: nothing found, no count shown, and the grid
        // told to list what the list now holds.
        EXPECT_TRUE(searchResults.empty());
        EXPECT_TRUE(searchedShown.empty());
        EXPECT_EQ(searchResets, 1);
    }
}

// The date text is read only when a clip is compared with it. Here the title rules out all four
// clips first, so month 13 goes unnoticed and the search ends normally with a count of 0.
TEST_F(FindTest, UnreadableDateInputIsNotReportedWhenNoClipReachesTheDateTest) {
    ui.titleBox->setChecked(true);
    ui.titleEdit->setText("no such title");
    ui.beforeBox->setChecked(true);
    ui.beforeEdit->setText("2009-13-01");
    EXPECT_NO_THROW(form.onOkClicked());
    EXPECT_FALSE(form.isVisible());
    ASSERT_FALSE(searchedShown.empty());
    EXPECT_EQ(searchedShown.back(), 0);
}

TEST_F(FindTest, CancelChangesNothingAndTheInputsKeepTheirValues) {
    seedResults();
    ui.creatorBox->setChecked(true);
    ui.creatorEdit->setText("xclip");
    ui.beforeEdit->setText("2024-03-05");
    QTest::mouseClick(ui.cancelButton, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(ids(searchResults), (std::vector<std::int64_t>{99}));
    EXPECT_TRUE(searchedShown.empty());

    // The same window object is shown again, so its inputs are those left at cancel and not the
    // start values.
    form.show();
    EXPECT_TRUE(ui.creatorBox->isChecked());
    EXPECT_EQ(ui.creatorEdit->text().toStdString(), "xclip");
    EXPECT_EQ(ui.beforeEdit->text().toStdString(), "2024-03-05");
}

// Escape closes the window as Cancel does: nothing is searched.
TEST_F(FindTest, EscapeClosesTheWindowAsCancelDoes) {
    ui.titleBox->setChecked(true);
    ui.titleEdit->setText("anything");
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(searchedShown.empty());
}

}  // namespace
}  // namespace norvessa::test
