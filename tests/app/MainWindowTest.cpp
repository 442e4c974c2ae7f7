#include <QAbstractItemModel>
#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/Application.h"
#include "app/OptionsDialog.h"
#include "app/Summoner.h"
#include "capture/ClipboardWatch.h"
#include "dock/DockController.h"
#include "properties/ClipPropertiesWindow.h"
#include "properties/FoundClipPropertiesWindow.h"
#include "search/DeleteFoundDialog.h"
#include "search/SearchDialog.h"
#include "store/ClipDatabase.h"
#include "support/Parts.h"
#include "tests/app/Fixture.h"

namespace norvessa::testing {
namespace {

// Presses a key in the first visible window of type W once it is shown.
template <typename W>
void whenShown(std::function<void(W*)> act) {
    // On the heap, since the function returns long before the window appears. The timer looks
    // every 10 ms and keeps running inside a dialog's own event loop, where the caller itself is
    // blocked.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* typed = qobject_cast<W*>(w); typed && typed->isVisible()) {
                // Stopped before act runs, because act may start another event loop in which the
                // timer would fire again. It is deleted later and not at once, since this code
                // runs inside its own signal.
                timer->stop();
                timer->deleteLater();
                act(typed);
                return;
            }
        }
    });
    timer->start();
}

using MainWindow = MainWindowFixture;

TEST_F(MainWindow, ListsStoredClipsNewestFirstAndSeedsTheDuplicateReference) {
    // Capture off: switching it on would run the pipeline on the (empty) clipboard.
    dir.writeOptions("[Capture]\nEnableCapture=0\n");
    dir.addText(1, "A", "a text");
    dir.addText(2, "B", "b text");
    dir.addText(41, "C", "c text");
    start();
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(row(0), "C");
    EXPECT_EQ(row(1), "B");
    EXPECT_EQ(row(2), "A");
    EXPECT_EQ(panel(1), "Clips: 3");
    EXPECT_EQ(form->session().history().lastClipId(), 41);
    EXPECT_EQ(form->session().history().duplicateReference(), "c text");
}

TEST_F(MainWindow, EmptyTableShowsOneBlankRow) {
    start();
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(row(0), "");
    EXPECT_EQ(panel(1), "Clips: 0");
    EXPECT_EQ(form->session().history().lastClipId(), 0);
}

TEST_F(MainWindow, NewestBitmapLeavesTheDuplicateReferenceEmpty) {
    dir.addText(1, "A", "a text");
    dir.addBitmap(2, "Graphic: x", bitmapToBmp(picture(4, 3)));
    start();
    EXPECT_EQ(form->session().history().lastClipId(), 2);
    EXPECT_EQ(form->session().history().duplicateReference(), "");
}

TEST_F(MainWindow, TitlesAreCutToFortyCharactersNeverInsideACharacter) {
    const std::string sixty(60, 'x');
    std::string umlauts;
    // Each of these characters takes two bytes in UTF-8, so 45 of them are 90 bytes. A cut after
    // 40 bytes would leave 20 characters; the check below asks for 40.
    for (int i = 0; i < 45; ++i) umlauts += "\xc3\xa4";  // ä
    dir.addText(1, sixty, "one");
    dir.addText(2, umlauts, "two");
    start();
    EXPECT_EQ(row(1), std::string(40, 'x'));
    EXPECT_EQ(QString::fromStdString(row(0)).size(), 40);
    // The cut is for display only; the file keeps the title at its full 60 characters.
    EXPECT_EQ(dir.query("select length(Title) from ClipsData where ID = 1"), "60");
}

TEST_F(MainWindow, FirstStartCentresCapturesAndWritesFirstUse) {
    start();
    EXPECT_EQ(form->pos(), QPoint(568, 58));
    EXPECT_EQ(form->size(), QSize(229, 653));
    EXPECT_EQ(panel(2), "Capturing");
    EXPECT_TRUE(stopCaptureAction(*form)->isVisible());
    EXPECT_FALSE(captureAction(*form)->isVisible());
    EXPECT_TRUE(form->session().watch().capturing());
    // Only the first-use mark is written at the start. The position goes to the file on quitting,
    // as the quit case below checks.
    EXPECT_EQ(dir.readOptions(), "[Others]\nFirstUse=0\n");
    EXPECT_DOUBLE_EQ(form->windowOpacity(), 1.0);
}

TEST_F(MainWindow, RememberedPositionIsClampedOntoTheScreen) {
    dir.writeOptions("[Position]\nPositionX=-5\nPositionY=9999\n[Others]\nFirstUse=0\n");
    start();
    // Both values are out of range, one on each side. With the window's height of 653, a top of
    // 111 puts its lower edge at 764.
    EXPECT_EQ(form->pos(), QPoint(2, 111));
}

TEST_F(MainWindow, CaptureOffInTheFileCapturesNothing) {
    dir.writeOptions("[Capture]\nEnableCapture=0\n[Others]\nFirstUse=0\n");
    // Placed on the clipboard before the start, so the case covers both the content found at
    // startup and the copy made later.
    fake.clipboard.otherAppWritesText("there at start");
    start();
    EXPECT_EQ(panel(2), "Capture Stopped");
    EXPECT_TRUE(captureAction(*form)->isVisible());
    EXPECT_FALSE(stopCaptureAction(*form)->isVisible());
    EXPECT_FALSE(form->session().watch().capturing());
    fake.clipboard.otherAppWritesText("copied later");
    // Gives a notification time to arrive; without the wait a count of 0 would prove nothing.
    QTest::qWait(15);
    EXPECT_EQ(count(), 0);
}

TEST_F(MainWindow, TransparencyFromTheFileUsesTheLowEightBits) {
    dir.writeOptions("[Others]\nFirstUse=0\nEnableTransparent=1\nTransparentValue=300\n");
    start();
    // 300 is 256 + 44, so the low byte is 44 and the opacity about 0.17. The tolerance leaves room
    // for rounding in the stored opacity.
    EXPECT_NEAR(form->windowOpacity(), 44 / 255.0, 0.01);
}

TEST_F(MainWindow, DatabaseWithoutTheTableShowsTheErrorAndStillOpens) {
    dir.exec("drop table ClipsData");
    start();
    ASSERT_EQ(fake.errors.shown.size(), 1u);
    EXPECT_EQ(fake.errors.shown[0], "SQLite Error 1 - no such table: ClipsData");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(panel(1), "Clips: 0");
    // Creation stopped before capture came on: both switch items stay offered.
    EXPECT_TRUE(captureAction(*form)->isVisible());
    EXPECT_TRUE(stopCaptureAction(*form)->isVisible());
}

TEST_F(MainWindow, AListReadAheadOfItsOwnFileIsTheOneShown) {
    dir.writeOptions("[Capture]\nEnableCapture=0\n");
    dir.addText(1, "A", "a text");
    dir.addText(7, "B", "b text");
    start(std::make_unique<ClipPreload>(dir.dbPath()));
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(row(0), "B");
    EXPECT_EQ(panel(1), "Clips: 2");
    EXPECT_EQ(form->session().history().duplicateReference(), "b text");
    ASSERT_TRUE(form->session().store() && form->session().store()->isOpen());
    EXPECT_EQ(form->session().store()->fileName(), dir.dbPath());
}

TEST_F(MainWindow, AListReadAheadOfAnotherFileIsLeftAlone) {
    dir.writeOptions("[Capture]\nEnableCapture=0\n");
    dir.addText(1, "own", "own text");
    TestAppDir other;
    other.addText(1, "other", "other text");
    other.addText(2, "other 2", "other text 2");
    start(std::make_unique<ClipPreload>(other.dbPath()));
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(row(0), "own");
    EXPECT_EQ(form->session().store()->fileName(), dir.dbPath());
}

TEST_F(MainWindow, AReadAheadThatFailedShowsItsErrorAndTheWindowStillOpens) {
    dir.exec("drop table ClipsData");
    start(std::make_unique<ClipPreload>(dir.dbPath()));
    ASSERT_EQ(fake.errors.shown.size(), 1u);
    EXPECT_EQ(fake.errors.shown[0], "SQLite Error 1 - no such table: ClipsData");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(panel(1), "Clips: 0");
    EXPECT_TRUE(captureAction(*form)->isVisible());
    EXPECT_TRUE(stopCaptureAction(*form)->isVisible());
}

TEST_F(MainWindow, TheOtherWindowsAreMadeOnFirstUseOnceOwnedByTheMainWindow) {
    windows.makeOnFirstUse = true;
    start();
    EXPECT_EQ(windows.aboutDialog, nullptr);
    EXPECT_EQ(windows.optionsDialog, nullptr);
    EXPECT_EQ(windows.clipProperties, nullptr);
    EXPECT_EQ(windows.searchDialog, nullptr);
    // Within each pair the braces evaluate from left to right, so the accessor makes the window
    // before the field is read. The other way round the field would still be null.
    const std::pair<QWidget*, QWidget*> made[] = {
        {windows.about(), windows.aboutDialog},
        {windows.options(), windows.optionsDialog},
        {windows.clipPropertiesWindow(), windows.clipProperties},
        {windows.search(), windows.searchDialog},
        {windows.deleteFoundConfirmation(), windows.deleteFoundDialog},
        {windows.foundClipPropertiesWindow(), windows.foundClipProperties},
        {windows.quitConfirmation(), windows.quitDialog},
    };
    for (auto [window, field] : made) {
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window, field);
        EXPECT_EQ(window->parentWidget(), form.get());
        EXPECT_FALSE(window->isVisible());
    }
    // A second call must hand out the same window and not make another.
    EXPECT_EQ(windows.about(), windows.aboutDialog);
    EXPECT_EQ(windows.search(), windows.searchDialog);
}

TEST_F(MainWindow, WithoutMakingOnFirstUseTheTableHandsOutWhatWasSet) {
    start();
    EXPECT_EQ(windows.about(), nullptr);
    EXPECT_EQ(windows.clipPropertiesWindow(), nullptr);
    // The quit dialog is there although nothing is made on first use, because the fixture has set
    // it; the other two were never set and stay null.
    EXPECT_EQ(windows.quitConfirmation(), windows.quitDialog);
}

TEST_F(MainWindow, MinimiseHidesAndTheTrayBringsItBackOnScreen) {
    start();
    form->move(-500, 9000);
    form->summoner().hideToTray();
    EXPECT_FALSE(form->isVisible());
    form->session().settings().PositionX = -5;
    form->session().settings().PositionY = 9999;
    captureStatePanel(*form)->setText("Duplicate Clip");
    form->summoner().showFromTray();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->pos(), QPoint(2, 111));
    // The first show alone writes the capture state.
    EXPECT_EQ(panel(2), "Duplicate Clip");
}

TEST_F(MainWindow, EnterInTheQuitConfirmationCancels) {
    dir.writeOptions("[Others]\nFirstUse=0\n");
    start();
    // Taken after the start, so that whatever the start writes is not mistaken for a change made
    // by the cancelled quit.
    const std::string before = dir.readOptions();
    whenShown<QuitDialog>(
        [](QuitDialog* q) { QTest::keyClick(q->focusWidget() ? q->focusWidget() : q, Qt::Key_Return); });
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(windows.quitDialog->quitConfirmed);
    EXPECT_EQ(dir.readOptions(), before);
    EXPECT_TRUE(form->session().store() && form->session().store()->isOpen());
}

TEST_F(MainWindow, AHandlerThatRaisesShowsItsTextAndTheProgramRunsOn) {
    start();
    // The button is not part of the main window, so the errors must be caught for the application
    // as a whole. The second click shows that the first exception did not end event handling.
    QPushButton button("raise");
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++clicks;
        throw AppError("Cannot open clipboard");
    });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    ASSERT_EQ(fake.errors.shown.size(), 2u);
    EXPECT_EQ(fake.errors.shown[0], "Cannot open clipboard");
    // The program still works: a capture after the errors is stored.
    fake.clipboard.otherAppWritesText("after the error");
    QTest::qWait(20);
    EXPECT_EQ(count(), 1);
}

TEST_F(MainWindow, HelpCommandsOpenTheHelpFileAndTheAddressesOfTheSettings) {
    // A distributor's addresses; a mail address becomes a mailto: URL.
    dir.writeOptions(
        "[Others]\nFirstUse=0\n[Help]\nHomePage=https://distro.example/norvessa\n"
        "Email=help@distro.example\n");
    start();
    helpFileAction(*form)->trigger();
    homePageAction(*form)->trigger();
    emailAction(*form)->trigger();
    EXPECT_EQ(fake.urls.opened,
              (std::vector<std::string>{dir.appDir() + "norvessa.html", "https://distro.example/norvessa",
                                        "mailto:help@distro.example"}));
}

TEST_F(MainWindow, WithoutHelpSettingsTheProgramsOwnAddressesAreOpened) {
    dir.writeOptions("[Others]\nFirstUse=0\n[Help]\nEmail=mailto:x@y.example\nHomePage=\n");
    start();
    homePageAction(*form)->trigger();
    emailAction(*form)->trigger();
    EXPECT_EQ(fake.urls.opened,
              (std::vector<std::string>{"https://norvessa.example.org/", "mailto:x@y.example"}));
}

// Quitting ends the application's loop, so this stays the last case of the file.
TEST_F(MainWindow, ZzQuitWithOkWritesThePositionAndCapturesNothingMore) {
    dir.writeOptions("[Others]\nFirstUse=0\n[Position]\nPositionX=300\nPositionY=40\n");
    start();
    form->move(310, 45);
    whenShown<QuitDialog>([](QuitDialog* q) { q->onOkClicked(); });
    // Closed from inside the application's loop, as the program's windows are;
    // a quit that did not end the loop is ended by the guard, with another code.
    QTimer::singleShot(0, form.get(), [this] { form->close(); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(windows.quitDialog->quitConfirmed);
    const std::string options = dir.readOptions();
    EXPECT_NE(options.find("PositionX=310"), std::string::npos) << options;
    EXPECT_NE(options.find("PositionY=45"), std::string::npos) << options;
    EXPECT_FALSE(form->session().store());
    fake.clipboard.otherAppWritesText("copied after quitting");
    QTest::qWait(15);
    EXPECT_EQ(count(), 0);
}

// Two monitors side by side: the inner edge never hides the window (it would
// slide onto the other monitor in full view); the outer ones do, with the strip
// on the monitor the window is on.
TEST_F(MainWindow, DocksOnlyAtTheOuterEdgesOfSeveralMonitors) {
    dir.writeOptions("[Others]\nFirstUse=0\n");
    fake.desktop.setMonitors({{0, 0, 1366, 768}, {1366, 0, 1366, 768}});
    start();
    fake.desktop.setPointer(700, 400);  // on the primary, away from the window
    const auto ticked = [this] {
        for (int i = 0; i < 30; ++i) form->docking().tick();
        return form->pos();
    };
    form->move(1366 - form->width(), 100);
    EXPECT_EQ(ticked(), QPoint(1366 - form->width(), 100));
    form->move(2732 - form->width(), 100);
    EXPECT_EQ(ticked(), QPoint(2732 - 3, 100));
    form->move(2000, 0);
    EXPECT_EQ(ticked(), QPoint(2000, 3 - form->height()));
    // Back with the pointer on the strip, on the second monitor.
    fake.desktop.setPointer(2100, 1);
    EXPECT_EQ(ticked(), QPoint(2000, -1));
}

}  // namespace
}  // namespace norvessa::testing
