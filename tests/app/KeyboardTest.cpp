// The keyboard's ways into the main window: the desktop-wide shortcut (fake key
// grabs), Enter, Escape and the paste into the window the user came from (fake
// windows), the menu shortcuts, and the command line's add and copy.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>

#include "app/AboutDialog.h"
#include "app/AppCommands.h"
#include "app/OptionsDialog.h"
#include "app/Summoner.h"
#include "capture/CaptureScheduler.h"
#include "core/Error.h"
#include "dock/DockController.h"
#include "search/DeleteFoundDialog.h"
#include "search/SearchDialog.h"
#include "store/ClipQueries.h"
#include "support/Parts.h"
#include "tests/app/Fixture.h"

namespace norvessa::testing {
namespace {

class Keyboard : public MainWindowFixture {
  protected:
    // The user presses the shortcut; a window that is shown becomes active
    // through the window system, a moment later.
    void press() {
        fake.shortcut.userPresses("Ctrl+Alt+V");
        if (form->isVisible()) (void)QTest::qWaitForWindowActive(form.get(), 2000);
    }
    bool listHasFocus() const { return clipGrid(*form)->hasFocus(); }
    std::string clipboardText() const { return fake.clipboard.content().text.value_or("<none>"); }
    void addClips() {
        dir.addText(1, "older", "older text");
        dir.addText(2, "newest", "newest text");
    }
};

// Another program's window had the focus; the main window is in the tray.
TEST_F(Keyboard, TheShortcutShowsTheWindowFromTheTrayAndHidesItBackGivingTheFocusBack) {
    addClips();
    start();
    ASSERT_EQ(fake.shortcut.heldSequence(), "Ctrl+Alt+V");
    clipGrid(*form)->setSelectedRow(1);
    form->summoner().hideToTray();
    const std::uint64_t editor = fake.focus.openWindow();

    press();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isActiveWindow());
    EXPECT_TRUE(listHasFocus());
    EXPECT_EQ(clipGrid(*form)->selectedRow(), 0);
    EXPECT_EQ(clipboardText(), "<none>") << "showing retrieves nothing";

    press();
    EXPECT_FALSE(form->isVisible());
    ASSERT_FALSE(fake.focus.activations.empty());
    EXPECT_EQ(fake.focus.activations.back(), editor);
}

TEST_F(Keyboard, FromItsStripTheWindowComesInViewStaysWhileUsedAndSlidesBack) {
    dir.writeOptions("[Others]\nFirstUse=0\n");
    start();
    const QPoint strip(3 - form->width(), 40);
    form->move(strip);
    fake.desktop.setPointer(900, 500);  // far away: the pointer does not bring it

    press();
    EXPECT_EQ(form->pos(), QPoint(-1, 40));
    EXPECT_TRUE(form->isActiveWindow());
    form->docking().tick();
    EXPECT_EQ(form->pos(), QPoint(-1, 40)) << "the docking tick leaves it in view while it is used";

    press();
    EXPECT_EQ(form->pos(), strip);
    EXPECT_TRUE(form->isVisible());
}

// Shown in view at an edge that hides (not slid away): the pointer is far away,
// yet the window stays in view while it is used, and slides away as usual once
// it is sent back.
TEST_F(Keyboard, AtAnEdgeTheWindowStaysInViewWhileUsed) {
    dir.writeOptions("[Others]\nFirstUse=0\n");
    start();
    form->move(500, 1);
    fake.desktop.setPointer(900, 500);
    press();
    ASSERT_TRUE(form->isActiveWindow());
    for (int i = 0; i < 20; ++i) form->docking().tick();
    EXPECT_EQ(form->pos(), QPoint(500, 1));
    press();
    for (int i = 0; i < 20; ++i) form->docking().tick();
    EXPECT_LT(form->y(), 0) << "sent back, it slides away again";
}

TEST_F(Keyboard, AShortcutAnotherProgramHoldsIsSaidOnceInTheStatusBar) {
    FakeGlobalShortcut other(fake.shortcut.table());
    ASSERT_EQ(other.grab("Ctrl+Alt+V"), ShortcutResult::Grabbed);
    start();
    EXPECT_EQ(statusBar(*form)->currentMessage(), "Ctrl+Alt+V is in use");
    EXPECT_TRUE(fake.errors.shown.empty()) << "no box";
    EXPECT_EQ(fake.shortcut.heldSequence(), "");
}

TEST_F(Keyboard, EnterRetrievesAndEscapeHides) {
    addClips();
    start();
    clipGrid(*form)->setFocus();
    clipGrid(*form)->setSelectedRow(1);
    QTest::keyClick(clipGrid(*form), Qt::Key_Return);
    EXPECT_EQ(clipboardText(), "older text");
    EXPECT_TRUE(form->isVisible()) << "without pasting, Enter only retrieves";
    EXPECT_TRUE(fake.focus.pastes.empty());

    QTest::keyClick(clipGrid(*form), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Keyboard, WithPasteOnTheClipGoesIntoTheWindowTheUserCameFrom) {
    struct Case {
        const char* ini;
        PasteKeys keys;
        bool doubleClick;
    };
    const Case cases[] = {
        {"[HotKey]\nPasteAfterRetrieve=1\n", PasteKeys::CtrlV, false},
        {"[HotKey]\nPasteAfterRetrieve=1\nPasteKeys=Shift+Insert\n", PasteKeys::ShiftInsert, true},
    };
    addClips();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        dir.writeOptions(c.ini);
        start();
        form->summoner().hideToTray();
        fake.focus.pastes.clear();
        const std::uint64_t editor = fake.focus.openWindow();
        press();
        ASSERT_TRUE(form->isVisible());
        if (c.doubleClick) {
            const QRect cell = clipGrid(*form)->visualRect(clipGrid(*form)->model()->index(0, 1));
            QTest::mouseClick(clipGrid(*form)->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(clipGrid(*form)->viewport(), Qt::LeftButton, {}, cell.center());
        } else {
            QTest::keyClick(clipGrid(*form), Qt::Key_Return);
        }
        EXPECT_FALSE(form->isVisible()) << "hidden the way the shortcut showed it";
        EXPECT_EQ(fake.focus.active, editor);
        ASSERT_EQ(fake.focus.pastes.size(), 1u);
        EXPECT_EQ(fake.focus.pastes[0], c.keys);
        EXPECT_EQ(fake.focus.fields[editor], "newest text");
        delete windows.quitDialog;
        delete windows.deleteAllDialog;
        windows = AppWindows{};
        form.reset();
    }
}

// Shown from the tray by hand, nobody told us where the user came from: Enter
// retrieves and pastes nowhere.
TEST_F(Keyboard, PasteNeedsTheWindowToHaveBeenShownByTheShortcut) {
    addClips();
    dir.writeOptions("[HotKey]\nPasteAfterRetrieve=1\n");
    start();
    fake.focus.openWindow();
    clipGrid(*form)->setFocus();
    QTest::keyClick(clipGrid(*form), Qt::Key_Return);
    EXPECT_EQ(clipboardText(), "newest text");
    EXPECT_TRUE(fake.focus.pastes.empty());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(Keyboard, MenusShowTheirShortcutsAndEachOneWorks) {
    addClips();
    start();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), 2000));
    clipGrid(*form)->setFocus();
    struct Case {
        QAction* action;
        QKeySequence keys;
    };
    const Case cases[] = {
        {createEmptyClipAction(*form), QKeySequence("Ctrl+N")},
        {saveClipAction(*form), QKeySequence("Ctrl+S")},
        {deleteSelectedAction(*form), QKeySequence("Delete")},
        {searchAction(*form), QKeySequence("Ctrl+F")},
        {quitAction(*form), QKeySequence("Ctrl+Q")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.toString().toStdString());
        EXPECT_EQ(c.action->shortcut(), c.keys);
        int triggered = 0;
        // Count the trigger instead of running the command (dialogs would block).
        c.action->disconnect(form.get());
        QObject::connect(c.action, &QAction::triggered, [&] { ++triggered; });
        QTest::keySequence(clipGrid(*form), c.keys);
        EXPECT_EQ(triggered, 1);
    }
    // One mnemonic letter each, shown underlined; the captions read as before.
    for (QMenu* menu : mainMenuBar(*form)->findChildren<QMenu*>()) {
        QSet<QChar> letters;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            const int amp = a->text().indexOf('&');
            ASSERT_GE(amp, 0) << a->text().toStdString();
            EXPECT_FALSE(letters.contains(a->text()[amp + 1].toLower())) << a->text().toStdString();
            letters.insert(a->text()[amp + 1].toLower());
        }
    }
    EXPECT_EQ(createEmptyClipAction(*form)->text().remove('&'), "Create Empty Clip");
}

TEST_F(Keyboard, TheCommandLineAddsAtOnceAndCopiesByID) {
    addClips();
    start();
    AppCommands& commands = form->commands();
    EXPECT_EQ(commands.add("from the command line"), 3);
    EXPECT_EQ(row(0), "from the command line");
    EXPECT_EQ(panel(1), "Clips: 3");
    EXPECT_EQ(count("ID = 3 and Content = 'from the command line' and Creator = '" + dir.executable() + "'"),
              1);
    EXPECT_EQ(commands.add("from the command line"), 0) << "a duplicate";
    EXPECT_EQ(panel(2), "Duplicate Clip");

    commands.copy(1);
    EXPECT_EQ(clipboardText(), "older text");
    EXPECT_THROW(commands.copy(77), AppError);
}

TEST_F(Keyboard, TheCommandLineListsAndGetsThroughTheSession) {
    addClips();
    start();
    AppCommands& commands = form->commands();
    const std::vector<ClipSummary> newest = commands.list(1);
    ASSERT_EQ(newest.size(), 1u);
    EXPECT_EQ(newest[0].id, 2);
    EXPECT_EQ(newest[0].title, "newest");
    EXPECT_EQ(commands.list(10).size(), 2u);
    EXPECT_EQ(commands.get(1).text, "older text");
    EXPECT_THROW(commands.get(77), AppError);
    session->closeStore();
    EXPECT_THROW(commands.list(10), AppError) << "no database, no list";
}

}  // namespace
}  // namespace norvessa::testing

namespace norvessa::testing {
namespace {

// The controls Tab visits in a window, from the first, once round.
std::vector<QWidget*> tabChain(QWidget* window) {
    std::vector<QWidget*> chain;
    QWidget* w = window;
    for (int guard = 0; guard < 500; ++guard) {
        w = w->nextInFocusChain();
        if (w == window) break;
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(window) || !w->isEnabled() ||
            w->window() != window)
            continue;
        // The parts of one control (a tab widget's bar, a key field's editor) are one stop.
        if (!chain.empty() && chain.back()->isAncestorOf(w)) continue;
        chain.push_back(w);
    }
    return chain;
}

// Tab goes down the window, and along a row from left to right: each control
// starts below the one before, or on its row further right.
void expectLayoutOrder(QWidget* window, const std::string& what) {
    const std::vector<QWidget*> chain = tabChain(window);
    ASSERT_FALSE(chain.empty()) << what;
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const QPoint a = chain[i - 1]->mapTo(window, QPoint(0, 0));
        const QPoint b = chain[i]->mapTo(window, QPoint(0, 0));
        const bool sameRow = std::abs(a.y() - b.y()) < 12;
        EXPECT_TRUE(sameRow ? b.x() > a.x() : b.y() > a.y())
            << what << ": " << chain[i - 1]->objectName().toStdString() << " at " << a.x() << "," << a.y()
            << " before " << chain[i]->objectName().toStdString() << " at " << b.x() << "," << b.y();
    }
}

using TabOrder = MainWindowFixture;

TEST_F(TabOrder, TabGoesThroughEveryDialogAsItIsLaidOut) {
    start();
    for (int page = 0; page < 2; ++page) {
        pages(*form)->setCurrentIndex(page);
        expectLayoutOrder(form.get(), "the main window, page " + std::to_string(page));
    }
    windows.makeOnFirstUse = true;
    OptionsDialog* options = windows.options();
    options->show();
    QTabWidget* optionPages = pages(*options);
    for (int page = 0; page < optionPages->count(); ++page) {
        optionPages->setCurrentIndex(page);
        expectLayoutOrder(options, "Option, " + optionPages->tabText(page).toStdString());
    }
    options->close();
    SkinForm* dialogs[] = {windows.about(), windows.quitConfirmation(), windows.deleteAllConfirmation(),
                           windows.search(), windows.deleteFoundConfirmation()};
    for (SkinForm* dialog : dialogs) {
        dialog->show();
        expectLayoutOrder(dialog, dialog->caption().toStdString());
        dialog->hide();
    }
}

}  // namespace
}  // namespace norvessa::testing
