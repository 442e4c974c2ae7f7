/*
 * Drives a DateEdit in a shown window with key and mouse clicks and reads back its ten-character
 * text. The first tests cover the text itself: blank padding, typed digits and erased places. The
 * later ones follow the path from text to calendar and back, where a valid date presets a day and
 * a chosen day is written over the text. Each test gets a fresh window, so no text or open
 * calendar carries over.
 */
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "search/DateEdit.h"

namespace norvessa {
namespace {

// The window owns the edit as its Qt child, so the fixture never deletes it. The input has been
// given the focus before a test starts typing.
class DateEditTest : public ::testing::Test {
  protected:
    DateEditTest() {
        window.resize(240, 60);
        edit = new DateEdit(&window);
        edit->setGeometry(10, 10, 200, 18);
        window.show();
        edit->lineEdit()->setFocus();
    }

    // Types into an emptied input from its first place.
    void typeFresh(const char* keys) {
        edit->lineEdit()->clear();
        edit->lineEdit()->setCursorPosition(0);
        QTest::keyClicks(edit->lineEdit(), keys);
    }

    // QCalendarWidget has no public accessor for its day view, so the view is found by Qt's
    // internal object name; the result is null if no child has that name.
    QTableView* days() const { return edit->calendar()->findChild<QTableView*>("qt_calendar_calendarview"); }
    QModelIndex selectedDay() const {
        // Anything but exactly one selected cell gives an invalid index, so callers assert isValid
        // before using its row or column.
        const QModelIndexList selected = days()->selectionModel()->selectedIndexes();
        return selected.size() == 1 ? selected.front() : QModelIndex();
    }

    QWidget window;
    DateEdit* edit = nullptr;
};

TEST_F(DateEditTest, SetTextKeepsBlanksAndPadsShortGroupsWithLeadingBlanks) {
    // The groups are four, two and two places wide: in "2009-1-5" both the 1 and the 5 gain one
    // blank on the left, while the zero in "01" is kept.
    const struct {
        const char* in;
        const char* shown;
    } cases[] = {
        {"2009-10- 1", "2009-10- 1"},  // the start value, exactly
        {"2009-10-1", "2009-10- 1"},  {"2009-1-5", "2009- 1- 5"},
        {"2009-10-01", "2009-10-01"}, {"", "    -  -  "},
    };
    for (const auto& c : cases) {
        edit->setText(c.in);
        EXPECT_EQ(edit->text().toStdString(), c.shown) << c.in;
    }
}

TEST_F(DateEditTest, TypedDigitsFillThePlacesAndStopAtTenCharacters) {
    const struct {
        const char* keys;
        const char* shown;
    } cases[] = {
        {"20091301", "2009-13-01"},       // separators are stepped over
        {"2009-10-05", "2009-10-05"},     // or typed
        {"2009101577777", "2009-10-15"},  // nothing past the last place
        {"20x09a1b0c0d5", "2009-10-05"},  // only digits go in
        {"200910", "2009-10-  "},         // places not reached stay blank
    };
    for (const auto& c : cases) {
        typeFresh(c.keys);
        EXPECT_EQ(edit->text().toStdString(), c.shown) << c.keys;
        EXPECT_EQ(edit->text().size(), 10) << c.keys;
    }
}

TEST_F(DateEditTest, ErasedPlacesReadAsBlanksAndTheSeparatorsStay) {
    edit->setText("2009-10-15");
    edit->lineEdit()->setCursorPosition(10);
    QTest::keyClick(edit->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(edit->text().toStdString(), "2009-10-1 ");
    edit->lineEdit()->setCursorPosition(8);
    // The blank overwrites the 1 at index 8 instead of pushing it along, so the day becomes two
    // blanks. The year still has its four digits, hence yearComplete.
    QTest::keyClicks(edit->lineEdit(), " ");
    EXPECT_EQ(edit->text().toStdString(), "2009-10-  ");
    EXPECT_TRUE(edit->yearComplete());

    edit->lineEdit()->selectAll();
    QTest::keyClick(edit->lineEdit(), Qt::Key_Delete);
    EXPECT_EQ(edit->text().toStdString(), "    -  -  ");
    EXPECT_FALSE(edit->yearComplete());
}

TEST_F(DateEditTest, CalendarIsTwoHundredByOneHundredFiftyWithWeeksFromSunday) {
    edit->setText("2009-10- 1");
    QTest::mouseClick(edit->dropDownButton(), Qt::LeftButton);
    ASSERT_TRUE(edit->droppedDown());
    EXPECT_EQ(edit->calendar()->window()->size(), QSize(200, 150));
    EXPECT_EQ(edit->calendar()->selectedDate(), QDate(2009, 10, 1));
    // 1 October 2009 was a Thursday: the fifth column when weeks start on Sunday.
    const QModelIndex first = selectedDay();
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(first.column(), 4);
}

TEST_F(DateEditTest, CalendarPresetsNoDayWhenTheTextIsNoValidDate) {
    for (const char* text : {"2009-13-01", "2009-10-  ", "    -  -  "}) {
        edit->setText(text);
        edit->dropDown();
        ASSERT_TRUE(edit->droppedDown()) << text;
        EXPECT_FALSE(edit->calendarHasSelection()) << text;
        // Enter with no day chosen takes nothing (not today either).
        QTest::keyClick(days(), Qt::Key_Return);
        EXPECT_EQ(edit->text().toStdString(), text);
        edit->closeUp();
    }
}

TEST_F(DateEditTest, ChosenDayIsWrittenBackAsYearMonthDay) {
    edit->setText("2009-10- 1");
    edit->dropDown();
    const QModelIndex first = selectedDay();
    ASSERT_TRUE(first.isValid());
    // Two weeks down from the 1st: the 15th.
    const QModelIndex fifteenth = days()->model()->index(first.row() + 2, first.column());
    // An item view takes mouse events on its viewport, and visualRect is in viewport coordinates,
    // so the click goes there and not to the view itself.
    QTest::mouseClick(days()->viewport(), Qt::LeftButton, {}, days()->visualRect(fifteenth).center());
    EXPECT_EQ(edit->text().toStdString(), "2009-10-15");
    EXPECT_FALSE(edit->droppedDown());

    // From no preset, a day the user moves to with the keys and takes with Enter.
    edit->setText("2009-13-01");
    edit->dropDown();
    ASSERT_FALSE(edit->calendarHasSelection());
    QTest::keyClick(days(), Qt::Key_Right);
    ASSERT_TRUE(edit->calendarHasSelection());
    // Which day the Right key lands on is not fixed here, so the expected text is taken from the
    // calendar itself.
    const QDate moved = edit->calendar()->selectedDate();
    QTest::keyClick(days(), Qt::Key_Return);
    EXPECT_EQ(edit->text(), moved.toString("yyyy-MM-dd"));
    EXPECT_FALSE(edit->droppedDown());
}

}  // namespace
}  // namespace norvessa
