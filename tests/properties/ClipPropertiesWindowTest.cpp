#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sqlite3.h>

#include "cliplist/Commands.h"
#include "core/Bmp.h"
#include "core/Error.h"
#include "platform/skin/SaveDialog.h"
#include "properties/ClipPropertiesWindow.h"
#include "store/DateTimeText.h"
#include "store/Statements.h"
#include "support/Parts.h"
#include "tests/properties/PropertiesFixture.h"

namespace norvessa::test {
namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// One even colour stays the same at any scale, so a pixel of a reduced picture can be compared
// exactly.
QImage picture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    return image;
}

// Answers the next save dialog with a name typed without extension.
void answerSaveDialog(const QString& path) {
    // Call this before the click that opens the dialog: the click does not return until the dialog
    // is closed. The timer fires inside the dialog's own event loop, when the dialog is the active
    // modal widget.
    QTimer::singleShot(0, [path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own accept() checks the name
    });
}

class ClipItemTest : public PropertiesFixture {
  protected:
    ClipItemTest() {
        // The tests run the checks themselves, so nothing closes behind their back.
        ui.closeTimer->blockSignals(true);
    }

    void typeTitle(const QString& text) {
        ui.titleEdit->selectAll();
        typeText(ui.titleEdit, text);
    }
    // Appends a line to the text box by the keyboard.
    void typeLine(const QString& text) {
        QTest::keyClick(ui.contentEdit, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(ui.contentEdit, Qt::Key_Return);
        typeText(ui.contentEdit, text);
    }
    // The pointer has left the window and the icon column: the close check closes.
    void pointerAway() {
        pointOffGrid(mainGrid);
        window.pointerOver = false;
        ui.keepOpenBox->setChecked(false);
    }

    // Declared before ui, which is built from it. The owner, session and grid belong to the base
    // class, so they are there before the window and outlive it.
    ClipPropertiesWindow window{&owner, session, mainGrid};
    PropertiesControls ui{window};
};

// The check that is due, run now; nothing is due afterwards unless it ran into
// a new one.
void runDueCheck(QTimer* check) {
    ASSERT_TRUE(check->isActive());
    ASSERT_TRUE(check->isSingleShot());
    ASSERT_LE(check->interval(), 1000);
    check->stop();
    QMetaObject::invokeMethod(check, "timeout");
}

void sendToWidget(QWidget* widget, QEvent::Type type, QPoint at = {}) {
    if (type == QEvent::MouseMove) {
        QMouseEvent move(type, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    } else {
        QEvent event(type);
        QApplication::sendEvent(widget, &event);
    }
}

// A check is due a second after the show, and then only once the pointer has
// moved on the grid or left the window: a resting pointer wakes nothing and is
// asked nothing, and "Don't close" or a hidden window has no check due.
TEST_F(ClipItemTest, CloseChecksAreDueOnlyAfterThePointerMoved) {
    addText("t", "x");
    ClipPropertiesWindow fresh(&owner, session, mainGrid);
    PropertiesControls freshUi(fresh);
    EXPECT_EQ(fresh.caption(), "Clip Properties");
    EXPECT_EQ(fresh.client()->size(), QSize(433, 410));
    QTimer* check = freshUi.closeTimer;
    EXPECT_FALSE(check->isActive());
    desktop.setPointer(5, 5);
    pointAtIcon(mainGrid);
    fresh.showForRow(0);
    runDueCheck(check);
    EXPECT_TRUE(fresh.isVisible());  // the pointer is on the icon
    const int queries = desktop.pointerQueries();
    QTest::qWait(150);
    EXPECT_FALSE(check->isActive());
    EXPECT_EQ(desktop.pointerQueries(), queries);

    // Onto the title column: the hover ends, and the check closes the window.
    const QPoint title = mainGrid.visualRect(mainGrid.model()->index(0, 1)).center();
    sendToWidget(mainGrid.viewport(), QEvent::MouseMove, title);
    EXPECT_FALSE(mainGrid.hover().active());
    runDueCheck(check);
    EXPECT_FALSE(fresh.isVisible());
    EXPECT_FALSE(check->isActive());

    // Over the window, it stays until the pointer leaves the window.
    pointAtIcon(mainGrid);
    fresh.showForRow(0);
    sendToWidget(mainGrid.viewport(), QEvent::Leave);
    desktop.setPointer(fresh.geometry().center().x(), fresh.geometry().center().y());
    runDueCheck(check);
    EXPECT_TRUE(fresh.isVisible());
    EXPECT_FALSE(check->isActive());
    sendToWidget(freshUi.titleEdit, QEvent::Leave);
    desktop.setPointer(5, 5);
    runDueCheck(check);
    EXPECT_FALSE(fresh.isVisible());

    // Kept open: no move or leave makes a check due, until it is cleared.
    fresh.showForRow(0);
    freshUi.keepOpenBox->setChecked(true);
    EXPECT_FALSE(check->isActive());
    sendToWidget(mainGrid.viewport(), QEvent::Leave);
    sendToWidget(&fresh, QEvent::Leave);
    EXPECT_FALSE(check->isActive());
    freshUi.keepOpenBox->setChecked(false);
    EXPECT_EQ(check->interval(), 1000);
    fresh.hide();
    EXPECT_FALSE(check->isActive());
    sendToWidget(mainGrid.viewport(), QEvent::Leave);
    EXPECT_FALSE(check->isActive());
    EXPECT_FALSE(fresh.pointerOver);
}

TEST_F(ClipItemTest, ShowsTheNewestOfSeventeenClips) {
    std::int64_t newest = 0;
    for (int i = 1; i <= 17; ++i)
        newest = addText("Clip " + std::to_string(i), "text of clip " + std::to_string(i));
    window.showForRow(0);

    ASSERT_TRUE(window.isVisible());
    // The number counts from the oldest clip while rows count from the newest: of 17 clips, row 0
    // is #17 and row 16 is #1.
    EXPECT_EQ(window.caption(), "#17 Clip Properties");
    EXPECT_EQ(window.shownId(), newest);
    EXPECT_EQ(ui.titleEdit->text(), "Clip 17");
    // "text of clip 17" has 15 bytes.
    EXPECT_EQ(ui.sizeEdit->text(), "15   Bytes");
    EXPECT_EQ(ui.creatorEdit->text(), "/usr/bin/xclip");
    EXPECT_EQ(ui.timestampEdit->text(), qs(column(newest, "TimeStamp")));
    EXPECT_FALSE(ui.timestampEdit->text().isEmpty());
    // A clip whose text was never edited has no modified time in the database, and the box shows
    // the word NULL for it.
    EXPECT_EQ(ui.modifiedEdit->text(), "NULL");
    EXPECT_EQ(ui.contentEdit->toPlainText(), "text of clip 17");
    EXPECT_TRUE(ui.contentEdit->isVisible());
    EXPECT_FALSE(ui.pictureArea->isVisible());
    // Text opens in the small size, so there is something to enlarge and nothing to reduce. A
    // picture opens the other way round.
    EXPECT_TRUE(ui.enlargeButton->isEnabled());
    EXPECT_FALSE(ui.reduceButton->isEnabled());
    EXPECT_TRUE(ui.sizeEdit->isReadOnly() && ui.creatorEdit->isReadOnly() && ui.timestampEdit->isReadOnly() &&
                ui.modifiedEdit->isReadOnly());
    EXPECT_FALSE(ui.titleEdit->isReadOnly());

    window.writeBackAndHide();
    window.showForRow(16);
    EXPECT_EQ(window.caption(), "#1 Clip Properties");
    EXPECT_EQ(ui.titleEdit->text(), "Clip 1");
}

TEST_F(ClipItemTest, AVisibleWindowIsOnlyRaised) {
    addText("older", "older text");
    addText("newer", "newer text");
    window.showForRow(0);
    // Asks for the older clip, yet the window keeps the newer one with its title and number, and
    // so any edit under way.
    window.showForRow(1);
    EXPECT_EQ(ui.titleEdit->text(), "newer");
    EXPECT_EQ(window.caption(), "#2 Clip Properties");
}

TEST_F(ClipItemTest, APlaceBesideTheAnchorAboveTheScreenBottom) {
    addText("t", "x");
    const QSize outer = window.frameGeometry().size();
    ASSERT_EQ(outer, SkinForm::outerSizeFor(QSize(433, 410)));
    desktop.setScreen(1366, 768);
    struct Case {
        QPoint anchor;
        int pointerY;
        QPoint expected;
    };
    const Case cases[] = {
        {{600, 200}, 300, {600 - outer.width(), 300}},
        // No room on the left: 20 pixels right of the anchor.
        {{300, 200}, 100, {320, 100}},
        // Kept above the screen's bottom edge; exactly fitting stays.
        {{600, 200}, 700, {600 - outer.width(), 768 - outer.height()}},
        {{600, 200}, 768 - outer.height(), {600 - outer.width(), 768 - outer.height()}},
    };
    for (const Case& c : cases) {
        pointAtIcon(mainGrid, c.anchor);
        desktop.setPointer(c.anchor.x(), c.pointerY);
        window.showForRow(0);
        EXPECT_EQ(window.pos(), c.expected) << c.anchor.x() << "," << c.pointerY;
        window.writeBackAndHide();
    }
}

TEST_F(ClipItemTest, AnEditedTitleIsWrittenOnceAndListedAtOnce) {
    addText("first", "one");
    const std::int64_t id = addText("second", "two");
    pointAtIcon(mainGrid);
    window.showForRow(0);
    const QString title = QString::fromUtf8("Grüße aus Köln, an alle, die das hier lesen: fünfzig Zeichen");
    typeTitle(title);

    pointerAway();
    window.onCloseCheck();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(qs(column(id, "Title")), title);
    EXPECT_EQ(QString::fromStdString(std::string(clips.titleAt(clips.count() - 1))), title.left(40));
    EXPECT_EQ(repaintMainCalls(), 1);
    EXPECT_EQ(column(id, "Modified"), "<null>");  // a title is no content edit

    // Each edit is written once: later closes, by hand and by the check while
    // hidden, leave a row changed behind the window's back alone.
    exec("update ClipsData set Title = 'changed elsewhere' where ID = " + std::to_string(id) + ";");
    window.writeBackAndHide();
    window.onCloseCheck();
    EXPECT_EQ(column(id, "Title"), "changed elsewhere");
    EXPECT_EQ(repaintMainCalls(), 1);
}

TEST_F(ClipItemTest, TheCloseCheckWaitsUntilNothingHoldsTheWindow) {
    const std::int64_t id = addText("clip", "text");
    struct Case {
        bool hoverActive, pointerOver, dontClose;
    };
    window.showForRow(0);
    typeTitle("edited");
    for (const Case& c : {Case{true, false, false}, Case{false, true, false}, Case{false, false, true}}) {
        if (c.hoverActive)
            pointAtIcon(mainGrid);
        else
            pointOffGrid(mainGrid);
        window.pointerOver = c.pointerOver;
        ui.keepOpenBox->setChecked(c.dontClose);
        window.onCloseCheck();
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(column(id, "Title"), "clip");
    }
    pointerAway();
    window.onCloseCheck();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(column(id, "Title"), "edited");
}

TEST_F(ClipItemTest, TheEditedTextOfTheSelectedClipGoesToTheClipboard) {
    addText("other", "other text");
    // A no-break space must survive the text box; CR LF and LF both come in.
    const std::int64_t id = addText("lines", "line one\xC2\xA0x\r\nline two");
    // The shown clip is also the selected one, which is what sends its edited text to the
    // clipboard.
    mainGrid.setSelectedRow(0);
    window.showForRow(0);
    typeLine("line three");
    window.writeBackAndHide();

    // Every line end is stored as CR LF, the typed one included, and the no-break space keeps its
    // two bytes instead of turning into a plain space.
    const std::string expected = "line one\xC2\xA0x\r\nline two\r\nline three";
    EXPECT_EQ(column(id, "Content"), expected);
    EXPECT_EQ(column(id, "Modified"), dateTimeText(clock.now()));
    // The size stays that of the text as it was added, 8 + 2 + 1 + 2 + 8 = 21 bytes, although the
    // edited text has 33.
    EXPECT_EQ(column(id, "Size"), std::to_string(std::string("line one\xC2\xA0x\r\nline two").size()));
    ASSERT_TRUE(clipboard.content().text.has_value());
    EXPECT_EQ(*clipboard.content().text, expected);
    // The watch has the coming clipboard change noted as the program's own.
    EXPECT_TRUE(watch.ownChangePending());

    // Shown again, the clip has its modified time.
    window.showForRow(0);
    EXPECT_EQ(ui.modifiedEdit->text(), qs(dateTimeText(clock.now())));
    EXPECT_EQ(window.contentText(), expected);
}

TEST_F(ClipItemTest, TheEditedTextOfAnotherClipLeavesTheClipboardAlone) {
    addText("selected", "selected text");
    const std::int64_t id = addText("shown", "shown text");
    // Row 1 is the older clip, while row 0 is shown: the edit goes to the database alone.
    mainGrid.setSelectedRow(1);
    window.showForRow(0);
    typeLine("more");
    window.writeBackAndHide();
    EXPECT_EQ(column(id, "Content"), "shown text\r\nmore");
    EXPECT_EQ(clipboard.writes(), 0);
    EXPECT_FALSE(watch.ownChangePending());
}

TEST_F(ClipItemTest, ADatabaseErrorKeepsTheEditForTheNextClose) {
    const std::int64_t id = addText("clip", "text");
    window.showForRow(0);
    typeTitle("edited");

    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath.c_str(), &locker), SQLITE_OK);
    // A second connection with an exclusive transaction keeps the window's connection from
    // writing, so the write-back fails with a real database error.
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    pointerAway();
    EXPECT_THROW(window.onCloseCheck(), SqliteError);
    // The window stays open with the edit still in its box, so nothing typed is lost.
    EXPECT_TRUE(window.isVisible());
    // The check does not raise the same error again every second.
    EXPECT_NO_THROW(window.onCloseCheck());
    // Ended before the title is read below, since an exclusive transaction can shut out readers
    // too.
    sqlite3_exec(locker, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(locker);
    EXPECT_EQ(column(id, "Title"), "clip");

    // Once the pointer has been over the window again, the next check writes it.
    desktop.setPointer(window.geometry().center().x(), window.geometry().center().y());
    // The pointer has to be seen inside first and then outside. Inside ends the silence after the
    // error; outside lifts the hold that pointerOver puts on closing.
    window.onPointerCheck();
    EXPECT_TRUE(window.pointerOver);
    // Right of the window and above it, so outside by both coordinates.
    desktop.setPointer(window.geometry().right() + 50, window.geometry().top() - 50);
    window.onPointerCheck();
    EXPECT_FALSE(window.pointerOver);
    window.onCloseCheck();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(column(id, "Title"), "edited");
}

TEST_F(ClipItemTest, APointerCheckOfTheHiddenWindowAsksNothing) {
    window.pointerOver = true;
    // Counting the queries shows that the flag is cleared because the window is hidden, not
    // because the pointer was found elsewhere.
    const int queries = desktop.pointerQueries();
    window.onPointerCheck();
    EXPECT_FALSE(window.pointerOver);
    EXPECT_EQ(desktop.pointerQueries(), queries);
}

// The shown clip stops being in the list while the window is open; its edits
// must not land in whichever clip now has its place or its ID.
TEST_F(ClipItemTest, ADeletionWhileOpenWritesIntoNoOtherClip) {
    const std::int64_t a = addText("A", "alpha");
    const std::int64_t b = addText("B", "beta");
    addText("C", "gamma");
    mainGrid.setSelectedRow(0);
    window.showForRow(0);
    typeTitle("edited title");
    typeLine("edited text");

    session.deleteClipAtRow(0);  // C; row 0 is now B, and selected
    window.writeBackAndHide();
    EXPECT_EQ(column(b, "Title"), "B");
    EXPECT_EQ(column(b, "Content"), "beta");
    EXPECT_EQ(column(a, "Title"), "A");
    EXPECT_EQ(query("select count(*) from ClipsData where Modified is not null;"), "0");
    EXPECT_EQ(clipboard.writes(), 0);
    EXPECT_EQ(clips.titleAt(clips.count() - 1), "B");
}

TEST_F(ClipItemTest, DeleteAllHandingTheIdOutAgainWritesIntoNoOtherClip) {
    addText("A", "alpha");
    const std::int64_t shown = addText("B", "beta");
    mainGrid.setSelectedRow(0);
    window.showForRow(0);
    typeTitle("edited title");
    typeLine("edited text");

    session.deleteAllClips();
    addText("new one", "new text one");
    const std::int64_t reused = addText("new two", "new text two");
    ASSERT_EQ(reused, shown);
    window.writeBackAndHide();
    EXPECT_EQ(column(reused, "Title"), "new two");
    EXPECT_EQ(column(reused, "Content"), "new text two");
    EXPECT_EQ(clips.titleAt(clips.count() - 1), "new two");
    EXPECT_EQ(clipboard.writes(), 0);
    EXPECT_EQ(repaintMainCalls(), 0);
}

// A text far longer than the start the window shows at once, with CR LF breaks
// and characters of two bytes.
std::string longText() {
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i) +
                " gr\xC3\xBC\xC3\x9F"
                "e\r\n";
    return text;
}

QString boxForm(const std::string& text) {
    return qs(text).replace("\r\n", "\n");
}

std::string storedForm(const QString& box) {
    return QString(box).replace("\n", "\r\n").toStdString();
}

class LongTextTest : public ClipItemTest {
  protected:
    QProgressBar* progress = norvessa::testing::part<QProgressBar>(&window, "ProgressBar1");
    const std::string text = longText();
    const QString whole = boxForm(text);
};

TEST_F(LongTextTest, ItsStartShowsReadOnlyUntilAKeyEditsTheWholeText) {
    const std::int64_t id = addText("long", text);
    window.showForRow(0);
    const QString start = ui.contentEdit->toPlainText();
    EXPECT_GT(start.size(), 1000);
    EXPECT_LE(start.toUtf8().size(), 64 * 1024);
    EXPECT_TRUE(whole.startsWith(start));
    EXPECT_TRUE(ui.contentEdit->isReadOnly());
    EXPECT_FALSE(window.textWhole());

    // Moving and copying are no edits: the caret goes to the start of line 1.
    QTest::keyClick(ui.contentEdit, Qt::Key_Down);
    QTest::keyClick(ui.contentEdit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(ui.contentEdit->textCursor().position(), whole.indexOf('\n') + 1);

    // The first key has the whole text read; both keys edit it once it is in.
    typeText(ui.contentEdit, "AB");
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(ui.contentEdit->isReadOnly());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.textWhole(); }, 20000));
    EXPECT_FALSE(progress->isVisible());
    EXPECT_FALSE(ui.contentEdit->isReadOnly());
    const QString edited = QString(whole).insert(whole.indexOf('\n') + 1, "AB");
    EXPECT_TRUE(ui.contentEdit->toPlainText() == edited);
    // Adding the rest was no step of the user's: one undo takes the typing back.
    ui.contentEdit->undo();
    EXPECT_TRUE(ui.contentEdit->toPlainText() == whole);
    ui.contentEdit->redo();

    window.writeBackAndHide();
    EXPECT_TRUE(column(id, "Content") == storedForm(edited));
    EXPECT_EQ(column(id, "Modified"), dateTimeText(clock.now()));
}

TEST_F(LongTextTest, ACloseWritesAnEditWholeAndAnUnchangedTextNotAtAll) {
    const std::int64_t id = addText("long", text);
    window.showForRow(0);
    // Save Clip To of the start saves the whole stored text.
    answerSaveDialog(dir.filePath("long"));
    QTest::mouseClick(ui.saveButton, Qt::LeftButton);
    QFile file(dir.filePath("long.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().toStdString() == text);
    window.writeBackAndHide();
    EXPECT_EQ(column(id, "Modified"), "<null>");

    // A key at the end of the start, and the window closes before the rest is
    // read: the close waits for it, and the key edits where it was typed.
    window.showForRow(0);
    const qsizetype startSize = ui.contentEdit->toPlainText().size();
    QTest::keyClick(ui.contentEdit, Qt::Key_End, Qt::ControlModifier);
    typeText(ui.contentEdit, "Z");
    window.writeBackAndHide();
    EXPECT_TRUE(column(id, "Content") == storedForm(QString(whole).insert(startSize, "Z")));
}

TEST_F(LongTextTest, AClipGoneBeforeItsWholeTextCameTakesNoEdit) {
    const std::int64_t id = addText("long", text);
    window.showForRow(0);
    deleteClip(db, id);
    typeText(ui.contentEdit, "X");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !progress->isVisible(); }, 20000));
    EXPECT_FALSE(window.textWhole());
    EXPECT_TRUE(ui.contentEdit->isReadOnly());
    window.writeBackAndHide();
    EXPECT_EQ(query("select count(*) from ClipsData;"), "0");
}

TEST_F(ClipItemTest, APictureIsReducedAndEnlargedAgain) {
    const std::int64_t id = addBitmap("picture", picture(1000, 600));
    window.showForRow(0);
    EXPECT_TRUE(ui.pictureArea->isVisible());
    EXPECT_FALSE(ui.contentEdit->isVisible());
    EXPECT_EQ(ui.pictureLabel->size(), QSize(1000, 600));
    EXPECT_EQ(ui.modifiedEdit->text(), "NULL");
    EXPECT_EQ(ui.sizeEdit->text(), qs(column(id, "Size") + "   Bytes"));
    EXPECT_FALSE(ui.enlargeButton->isEnabled());
    EXPECT_TRUE(ui.reduceButton->isEnabled());

    QTest::mouseClick(ui.reduceButton, Qt::LeftButton);
    // Reducing halves both sides, 1000 x 600 to 500 x 300. The pixmap is checked besides the
    // label, since a label can change its size without its picture being scaled.
    EXPECT_EQ(ui.pictureLabel->size(), QSize(500, 300));
    EXPECT_EQ(ui.pictureLabel->pixmap().size(), QSize(500, 300));
    EXPECT_TRUE(ui.enlargeButton->isEnabled());
    EXPECT_FALSE(ui.reduceButton->isEnabled());

    QTest::mouseClick(ui.enlargeButton, Qt::LeftButton);
    EXPECT_EQ(ui.pictureLabel->size(), QSize(1000, 600));
    // Enlarging brings back the full-size picture, not the half-size one in a larger label.
    EXPECT_EQ(ui.pictureLabel->pixmap().size(), QSize(1000, 600));
    EXPECT_FALSE(ui.enlargeButton->isEnabled());
    EXPECT_TRUE(ui.reduceButton->isEnabled());
}

TEST_F(ClipItemTest, TextSizesFollowTheButtons) {
    addText("t", "some text");
    window.showForRow(0);
    // Qt may apply a widget's styled font only when it polishes the widget; before that, font()
    // can still give the old size.
    ui.contentEdit->ensurePolished();
    EXPECT_EQ(ui.contentEdit->font().pointSize(), 9);
    QTest::mouseClick(ui.enlargeButton, Qt::LeftButton);
    ui.contentEdit->ensurePolished();
    // The two text sizes are 9 and 12 points, and at 12 only reducing is left.
    EXPECT_EQ(ui.contentEdit->font().pointSize(), 12);
    EXPECT_FALSE(ui.enlargeButton->isEnabled());
    EXPECT_TRUE(ui.reduceButton->isEnabled());
    // Every show starts small again.
    window.writeBackAndHide();
    window.showForRow(0);
    ui.contentEdit->ensurePolished();
    EXPECT_EQ(ui.contentEdit->font().pointSize(), 9);
}

TEST_F(ClipItemTest, DraggingThePictureScrollsAtTheRelease) {
    addBitmap("large", picture(2000, 1500));
    window.showForRow(0);
    QScrollBar* h = ui.pictureArea->horizontalScrollBar();
    QScrollBar* v = ui.pictureArea->verticalScrollBar();
    // The range must exceed the distance dragged below, or the scroll bar's own limit would decide
    // the result.
    ASSERT_GT(h->maximum(), 100);
    ASSERT_EQ(h->value(), 0);

    QTest::mousePress(ui.pictureLabel, Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_EQ(h->value(), 0);
    // The view moves against the drag, by the press position less the release position: 300 - 250
    // = 50 across and 200 - 190 = 10 down.
    QTest::mouseRelease(ui.pictureLabel, Qt::LeftButton, {}, QPoint(250, 190));
    EXPECT_EQ(h->value(), 50);
    EXPECT_EQ(v->value(), 10);

    // Pulled further than the range: it stops at the edge.
    QTest::mousePress(ui.pictureLabel, Qt::RightButton, {}, QPoint(100, 100));
    // From 50 this would go to 50 + 100 - 1900 = -1750, which the scroll bar holds at 0. The right
    // button drags like the left one.
    QTest::mouseRelease(ui.pictureLabel, Qt::RightButton, {}, QPoint(1900, 100));
    EXPECT_EQ(h->value(), 0);
}

TEST_F(ClipItemTest, APictureThatDoesNotLoadShowsNoOtherPicture) {
    addBitmap("good", picture(300, 200));
    pointAtIcon(mainGrid, QPoint(700, 100));
    desktop.setPointer(700, 120);
    window.showForRow(0);
    window.writeBackAndHide();
    addBrokenBitmap("broken");
    try {
        window.showForRow(0);
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_STREQ(e.what(), "Bitmap image is not valid");
    }
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(ui.titleEdit->text(), "broken");
    EXPECT_TRUE(ui.pictureLabel->pixmap().isNull());
    EXPECT_EQ(window.pos(), QPoint(700 - window.width(), 120));
}

TEST_F(ClipItemTest, SaveClipToWritesTheTextAsItStandsInTheBox) {
    const std::int64_t id = addText("t", "first line");
    window.showForRow(0);
    typeLine("second line");
    // The name has no extension; the file read below shows that ".txt" is added for a text, as
    // ".bmp" is for a picture.
    answerSaveDialog(dir.filePath("saved"));
    QTest::mouseClick(ui.saveButton, Qt::LeftButton);

    QFile file(dir.filePath("saved.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file gets the same CR LF line ends as the database would, whatever the platform's own
    // are.
    EXPECT_EQ(file.readAll(), QByteArray("first line\r\nsecond line"));
    EXPECT_EQ(column(id, "Content"), "first line");  // not yet written back
}

TEST_F(ClipItemTest, SaveClipToWritesThePictureInItsShownSize) {
    addBitmap("picture", picture(1000, 600));
    window.showForRow(0);
    QTest::mouseClick(ui.reduceButton, Qt::LeftButton);
    answerSaveDialog(dir.filePath("shrunk"));
    QTest::mouseClick(ui.saveButton, Qt::LeftButton);

    QFile file(dir.filePath("shrunk.bmp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Read back with the program's own decoder, so the file must be a complete bitmap and not just
    // carry the right name.
    const QImage saved = bmpToBitmap(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    EXPECT_EQ(saved.size(), QSize(500, 300));
    EXPECT_EQ(saved.pixelColor(250, 150), QColor(40, 120, 200));
}

// A two-colour picture shrinks to greys, shown and saved, never to a stipple of
// its two colours.
TEST_F(ClipItemTest, ATwoColourPictureIsReducedInFullColour) {
    QImage stripes(1000, 600, QImage::Format_Mono);
    stripes.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // Black and white columns one pixel wide. At half size each pixel covers one of both, so an
    // averaged value is about (0 + 255) / 2 = 127.
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x) stripes.setPixel(x, y, x % 2);
    addBitmap("two colours", stripes);
    window.showForRow(0);
    QTest::mouseClick(ui.reduceButton, Qt::LeftButton);
    answerSaveDialog(dir.filePath("reduced"));
    QTest::mouseClick(ui.saveButton, Qt::LeftButton);

    QFile file(dir.filePath("reduced.bmp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QImage saved = bmpToBitmap(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Both ways out are checked, since the label's picture and the saved file could be scaled or
    // converted differently.
    for (const QImage& image : {ui.pictureLabel->pixmap().toImage(), saved}) {
        ASSERT_EQ(image.size(), QSize(500, 300));
        int notGrey = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int g = qGray(image.pixel(x, y));
                // Picking one source pixel, or going back to two colours, would give 0 or 255,
                // both outside 64 to 192; the wide band leaves room for the exact way of
                // averaging.
                if (g < 64 || g > 192) ++notGrey;
            }
        EXPECT_EQ(notGrey, 0);
    }
}

}  // namespace
}  // namespace norvessa::test
