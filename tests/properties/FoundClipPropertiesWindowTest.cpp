/*
 * Checks the properties window opened from the search results: where it appears, what it shows,
 * and where an edit goes when the window closes. Each test stores clips, copies some of them into
 * the search results and opens the window on row 0, then calls the close check or the write-back
 * itself. The outcome is read from the database through a separate connection, and from the two
 * lists and their signal counts.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "properties/FoundClipPropertiesWindow.h"
#include "store/DateTimeText.h"
#include "store/Statements.h"
#include "tests/properties/PropertiesFixture.h"

namespace norvessa::test {
namespace {

class ClipItemFindTest : public PropertiesFixture {
  protected:
    // With its signals blocked the timer cannot close the window while a test is handling events,
    // so a close happens when the test asks for it. The member ui must stay declared after window,
    // because it looks up the window's children.
    ClipItemFindTest() { ui.closeTimer->blockSignals(true); }

    FoundClipPropertiesWindow window{&owner, session, searchGrid};
    PropertiesControls ui{window};
};

TEST_F(ClipItemFindTest, ShowsTheSearchEntryBesideTheSearchGrid) {
    addText("A", "alpha");
    const std::int64_t b = addText("B", "beta");
    addText("C", "gamma");
    findClips({b});  // one result, row 0
    pointAtIcon(searchGrid, QPoint(700, 150));
    // The main grid gets an anchor of its own at (10, 10), so a window placed by the wrong grid's
    // hover would miss the expected x of 700 less its width.
    pointAtIcon(mainGrid, QPoint(10, 10));
    desktop.setPointer(700, 160);

    window.showForRow(0);
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.caption(), "Clip Properties");
    EXPECT_EQ(window.shownId(), b);
    EXPECT_EQ(ui.titleEdit->text(), "B");
    EXPECT_EQ(ui.contentEdit->toPlainText(), "beta");
    EXPECT_EQ(window.pos(), QPoint(700 - window.width(), 160));
    EXPECT_EQ(ui.reduceButton->y(), 376);
    EXPECT_EQ(ui.enlargeButton->y(), 376);
    EXPECT_EQ(ui.saveButton->y(), 376);
    EXPECT_TRUE(ui.enlargeButton->isEnabled());
    EXPECT_FALSE(ui.reduceButton->isEnabled());

    // Its own close check reads the search grid's hover.
    pointAtIcon(mainGrid);
    pointOffGrid(searchGrid);
    window.pointerOver = false;
    window.onCloseCheck();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ClipItemFindTest, AnEditedTitleReachesTheSearchEntryAndTheClipList) {
    addText("A", "alpha");
    const std::int64_t b = addText("B", "beta");
    findClips({b});
    window.showForRow(0);
    ui.titleEdit->selectAll();
    QTest::keyClicks(ui.titleEdit, "a title found and edited, longer than forty characters");
    window.writeBackAndHide();

    EXPECT_EQ(column(b, "Title"), "a title found and edited, longer than forty characters");
    // The column holds all 54 characters typed, while the lists hold the first 40.
    EXPECT_EQ(searchResults.titleAt(0), "a title found and edited, longer than fo");
    // Reading the clip list again resets its model instead of signalling single rows, which is why
    // the main grid's repaint count stays 0.
    EXPECT_EQ(reloadCalls(), 1);
    // Index 1 is B, the second clip added: titleAt counts from the oldest entry, though row 0 of a
    // grid is the newest.
    EXPECT_EQ(clips.titleAt(1), "a title found and edited, longer than fo");
    EXPECT_EQ(repaintSearchCalls(), 1);
    EXPECT_EQ(repaintMainCalls(), 0);

    // Written once: a close with nothing to write changes no row.
    exec("update ClipsData set Title = 'changed elsewhere' where ID = " + std::to_string(b) + ";");
    window.writeBackAndHide();
    EXPECT_EQ(column(b, "Title"), "changed elsewhere");
    EXPECT_EQ(reloadCalls(), 1);
    EXPECT_EQ(repaintSearchCalls(), 1);
}

TEST_F(ClipItemFindTest, TheEditedTextGoesToTheClipboardOnlyForTheSelectedResult) {
    struct Case {
        int searchSelected;
        int mainSelected;
        bool copied;
    };
    // Rows of the search grid count; the main grid's selection does not.
    for (const Case& c : {Case{0, -1, true}, Case{1, 0, false}}) {
        SCOPED_TRACE(c.searchSelected);
        const std::int64_t other = addText("other", "other text");
        const std::int64_t shown = addText("shown", "shown text");
        // Both cases run in one fixture, so the previous pair of results has to go before the new
        // pair takes rows 0 and 1.
        searchResults.clearEntries();
        findClips({other, shown});  // row 0 shown, row 1 other
        searchGrid.setSelectedRow(c.searchSelected);
        // In the second case the main grid's row 0 is the very clip being edited, as it was added
        // last, and still nothing may be copied.
        mainGrid.setSelectedRow(c.mainSelected);
        // Capture switched on consumes a skip still pending from the last case.
        watch.setCapturing(true);
        watch.setCapturing(false);
        const int writes = clipboard.writes();

        window.showForRow(0);
        QTest::keyClick(ui.contentEdit, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(ui.contentEdit, " edited");
        window.writeBackAndHide();

        EXPECT_EQ(column(shown, "Content"), "shown text edited");
        EXPECT_EQ(column(shown, "Modified"), dateTimeText(clock.now()));
        EXPECT_EQ(clipboard.writes() - writes, c.copied ? 1 : 0);
        EXPECT_EQ(watch.ownChangePending(), c.copied);
        if (c.copied) {
            EXPECT_EQ(clipboard.content().text.value_or(""), "shown text edited");
        }
    }
}

TEST_F(ClipItemFindTest, AResultDeletedThroughTheClipListTakesNoEdit) {
    addText("A", "alpha");
    const std::int64_t b = addText("B", "beta");
    findClips({b});
    window.showForRow(0);
    ui.titleEdit->selectAll();
    QTest::keyClicks(ui.titleEdit, "edited");
    // This leaves the search entry behind, so the open window holds an edit for an ID that no
    // longer has a row.
    deleteClip(db, b);
    clips.loadFromDatabase(db);
    window.writeBackAndHide();

    // The edit must neither bring the row back nor land on A.
    EXPECT_EQ(query("select count(*) from ClipsData;"), "1");
    EXPECT_EQ(query("select Title from ClipsData;"), "A");
    EXPECT_EQ(searchResults.titleAt(0), "B");
}

}  // namespace
}  // namespace norvessa::test
