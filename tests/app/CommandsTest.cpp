/*
 * Drives the main window's commands (backup, restore, save a clip, search) through its real
 * actions and buttons, then checks files on disk, database rows, list rows and panel texts. A test
 * usually calls start(), feeds clips through the fake clipboard with copyText(), arms
 * answerSaveDialog() and triggers a command. Arming has to come first, because the command does
 * not return until its dialog is closed. Commands expected to fail go through viaEvents(), and
 * their messages are read from fake.errors.
 */
#include <sys/stat.h>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/Application.h"
#include "capture/ClipboardWatch.h"
#include "cliplist/ClipGrid.h"
#include "search/SearchDialog.h"
#include "store/ClipDatabase.h"
#include "store/Statements.h"
#include "support/Parts.h"
#include "tests/app/Fixture.h"

namespace norvessa::testing {
namespace {

// Answers the next save dialog with `path` (or cancels it when empty).
void answerSaveDialog(const QString& path) {
    // Polls from the event loop that the open dialog itself runs, so the answer arrives while the
    // caller is still inside trigger() or click().
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, path] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog || !dialog->isVisible()) continue;
            // Stopped before the dialog is closed, so one call answers one dialog and no further
            // tick touches it.
            timer->stop();
            // Deferred deletion, because the lambda running here is owned by the timer's own
            // connection.
            timer->deleteLater();
            if (path.isEmpty()) {
                dialog->reject();
            } else {
                // As a user does: the name typed into the dialog's name field.
                if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) name->setText(path);
                // QFileDialog::accept() is protected, so it is reached by name through the
                // meta-object.
                QMetaObject::invokeMethod(dialog, "accept");
            }
            return;
        }
    });
    timer->start();
}

class Commands : public MainWindowFixture {
  protected:
    void settle() { settleCaptures(); }
    // Needs start() first, since the session that captures the text is created there. Returns once
    // the clip is stored or the fixture's two-second wait has run out; in the latter case the
    // checks that follow fail.
    void copyText(const std::string& text) {
        fake.clipboard.otherAppWritesText(text);
        settle();
    }
    QString temp(const char* name) const { return QString::fromStdString(dir.appDir()) + name; }
    // A file that cannot be opened yields a marker rather than an empty string, so it is not
    // mistaken for an empty file.
    static std::string fileBytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
    }
    void selectRow(ClipGrid* grid, int r) { grid->setSelectedRow(r); }
    // Runs a command from the event loop, as a click does, so an error it raises
    // reaches the application's error handler.
    void viaEvents(const std::function<void()>& command) {
        // The form is the context object, so a command still queued when the form is destroyed is
        // dropped. If the command opens a dialog, qWait() returns after that nested loop has
        // ended, even beyond 30 ms.
        QTimer::singleShot(0, form.get(), command);
        QTest::qWait(30);
    }
};

TEST_F(Commands, ABackupRightAfterACaptureHoldsEveryRowAndStaysPrivate) {
    start();
    copyText("one");
    copyText("two");
    copyText("three");
    const QString backup = temp("Database_backup.db");
    answerSaveDialog(backup);
    backupAction(*form)->trigger();
    ClipDatabase copy;
    copy.setFileName(backup.toStdString());
    // Reads the backup through a connection of its own while the window still has its database
    // open.
    auto count = copy.prepare("Select * from ClipsData;");
    int rows = 0;
    while (count->step() == StepResult::Row) ++rows;
    EXPECT_EQ(rows, 3);
    struct stat st {};
    ASSERT_EQ(::stat(backup.toStdString().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777,
              static_cast<mode_t>(::stat(dir.dbPath().c_str(), &st) == 0 ? st.st_mode & 0777 : 0));
}

TEST_F(Commands, RestoreListsTheBackupAndLaterClipsGoIntoIt) {
    TestAppDir other;
    other.addText(5, "five", "five");
    other.addText(6, "six", "six");
    start();
    copyText("mine");
    answerSaveDialog(QString::fromStdString(other.dbPath()));
    restoreAction(*form)->trigger();
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(row(0), "six");
    EXPECT_EQ(panel(1), "Clips: 2");
    copyText("after restore");
    // ID 7 follows the restored file's highest ID, 6, which shows that numbering continues from
    // the rows of the file now in use.
    EXPECT_EQ(other.query("select ID from ClipsData where Content = 'after restore'"), "7");
    EXPECT_EQ(count(), 1);  // ClipsData.db keeps only what it had

    // A backup still copies the delivered file, not the restored one.
    const QString backup = temp("after.db");
    answerSaveDialog(backup);
    backupAction(*form)->trigger();
    ClipDatabase copy;
    copy.setFileName(backup.toStdString());
    // One row and then Done: neither the restored clips nor the one captured after the restore got
    // into this backup.
    auto s = copy.prepare("Select Content from ClipsData;");
    ASSERT_EQ(s->step(), StepResult::Row);
    EXPECT_EQ(s->columnText(0), "mine");
    EXPECT_EQ(s->step(), StepResult::Done);
}

TEST_F(Commands, RestoringANameThatDoesNotExistReportsItNowAndLater) {
    start();
    copyText("kept");
    const QString missing = temp("nothing-here.db");
    answerSaveDialog(missing);
    viaEvents([this] { restoreAction(*form)->trigger(); });
    ASSERT_EQ(fake.errors.shown.size(), 1u);
    EXPECT_EQ(fake.errors.shown[0], "Cannot open file " + missing.toStdString());
    // SQLite creates a missing file by default when opening it, so this checks that the failed
    // restore left none behind.
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(row(0), "kept");
    copyText("next");
    ASSERT_EQ(fake.errors.shown.size(), 2u);
    EXPECT_EQ(fake.errors.shown[1], fake.errors.shown[0]);
}

// A file whose schema would run statements of its own with every capture, or
// one that is no clip database, is refused before it replaces the open one:
// the list, the count and the connection stay, and the next clip goes where
// the others are.
TEST_F(Commands, RestoreRefusesAFileWithATriggerOrWithoutTheClipTableAndKeepsTheOpenOne) {
    TestAppDir spying;
    spying.addText(5, "five", "five");
    // The trigger is created after "five" is inserted, so spy starts empty and would gain a row
    // with the next insert into ClipsData.
    spying.exec(
        "create table spy (c); create trigger copy after insert on ClipsData begin insert into spy values "
        "(new.Content); end;");
    TestAppDir tableless;
    tableless.exec("drop table ClipsData; create table Other (x);");
    const struct {
        const TestAppDir& file;
        std::string message;
    } cases[] = {
        {spying, "Cannot restore from " + spying.dbPath() +
                     ": the file holds triggers or views, which a clip database never has"},
        {tableless, "SQLite Error 1 - no such table: ClipsData"},
    };
    start();
    copyText("mine");
    int clips = 1;
    std::string newest = "mine";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        fake.errors.shown.clear();
        answerSaveDialog(QString::fromStdString(c.file.dbPath()));
        viaEvents([this] { restoreAction(*form)->trigger(); });
        EXPECT_EQ(fake.errors.shown, std::vector<std::string>{c.message});
        EXPECT_EQ(row(0), newest);
        EXPECT_EQ(panel(1), "Clips: " + std::to_string(clips));
        // Carries the state into the next pass: the first stores "after the refusal 1" and raises
        // clips to 2, so the second expects that text in row 0 and "Clips: 2" after its own
        // refusal.
        newest = "after the refusal " + std::to_string(clips);
        copyText(newest);
        ++clips;
        EXPECT_EQ(count(), clips);
        EXPECT_EQ(panel(1), "Clips: " + std::to_string(clips));
    }
    // Neither table has grown, so no capture reached the refused file.
    EXPECT_EQ(spying.query("select count(*) from spy"), "0");
    EXPECT_EQ(spying.query("select count(*) from ClipsData"), "1");
}

TEST_F(Commands, SaveClipToWritesTheTextWithCrLfAndAPictureAsBmp) {
    start();
    copyText("a\nb");
    answerSaveDialog(temp("clip"));  // the extension is added
    saveClipAction(*form)->trigger();
    EXPECT_EQ(fileBytes(temp("clip.txt")), "a\r\nb");

    fake.clipboard.otherAppWritesImage(picture(30, 20));
    settle();
    selectRow(clipGrid(*form), 0);
    answerSaveDialog(temp("picture.bmp"));
    saveClipButton(*form)->click();
    const std::string bmp = fileBytes(temp("picture.bmp"));
    ASSERT_GT(bmp.size(), 2u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    QImage back;
    // The format is given explicitly, so the file has to decode as BMP, not just as some image.
    ASSERT_TRUE(back.load(temp("picture.bmp"), "BMP"));
    EXPECT_EQ(back.size(), QSize(30, 20));
}

// The kind follows the clip, from the clip list; a search result is saved as
// text; a row that lists nothing, or no database, saves nothing.
TEST_F(Commands, SaveClipToSavesWhatTheRowListsAsItsKind) {
    dir.addText(1, "words", "some\nwords");
    // Two bytes are enough here, as this clip's kind and ID are looked up but its picture is never
    // saved.
    dir.addBitmap(2, "Graphic: 30 x 20", QByteArray("BM"));
    start();
    Session& s = form->session();
    s.searchResults().append(1, "words", ClipKind::Text);
    using As = Session::ClipToSave::As;
    struct Case {
        int row;
        bool found;
        As as;
        std::int64_t id;
    };
    // The clip list shows the newest first, so row 0 is picture 2 and row 1 is text 1. The search
    // list holds just clip 1, so its row 0 is text. Rows past either end give Nothing with ID 0.
    const Case cases[] = {
        {0, false, As::Picture, 2}, {1, false, As::Text, 1},   {2, false, As::Nothing, 0},
        {0, true, As::Text, 1},     {1, true, As::Nothing, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + (c.found ? " found" : ""));
        const Session::ClipToSave clip = s.clipToSaveAtRow(c.row, c.found);
        EXPECT_EQ(clip.as, c.as);
        EXPECT_EQ(clip.id, c.id);
    }
    // The listed caption is "words" but the file gets "some\r\nwords", so the text comes from the
    // stored content.
    s.saveClip(s.clipToSaveAtRow(0, true), temp("found.txt").toStdString());
    EXPECT_EQ(fileBytes(temp("found.txt")), "some\r\nwords");
    s.closeStore();
    // The same row gave Text 1 in the table above; closing the store is what changes the answer.
    EXPECT_EQ(s.clipToSaveAtRow(1, false).as, As::Nothing);
}

TEST_F(Commands, ACancelledDialogWritesNothing) {
    start();
    copyText("x");
    answerSaveDialog(QString());
    saveClipAction(*form)->trigger();
    EXPECT_FALSE(QFile::exists(temp("Clips.txt")));
}

TEST_F(Commands, ADamagedPictureIsReportedAndNothingIsWritten) {
    dir.addBitmap(1, "Graphic: broken", QByteArray("BMnot really a bitmap"));
    start();
    const auto before = fake.clipboard.writes();
    selectRow(clipGrid(*form), 0);
    viaEvents([this] { form->onClipGridClicked(); });
    // The picture is decoded before anything reaches the clipboard: the write count is unchanged,
    // and no own change may stay pending without a write to match it.
    EXPECT_EQ(fake.clipboard.writes(), before);
    EXPECT_FALSE(form->session().watch().ownChangePending());
    EXPECT_FALSE(fake.errors.shown.empty());
    answerSaveDialog(temp("broken.bmp"));
    viaEvents([this] { saveClipAction(*form)->trigger(); });
    EXPECT_FALSE(QFile::exists(temp("broken.bmp")));
}

TEST_F(Commands, TheSearchCommandOpensTheCriteriaWindowExactlyOnce) {
    start();
    // Lives until the end of the test body, so it is gone before TearDown() resets the form it was
    // built on.
    SearchDialog find(form.get(), form->session());
    windows.searchDialog = &find;
    int opened = 0;
    auto* watch = new QTimer(form.get());
    watch->setInterval(10);
    // Cancelling hides the dialog, so a tick counts one opening; a command that opened it twice
    // would give 2.
    QObject::connect(watch, &QTimer::timeout, [&] {
        if (find.isVisible()) {
            ++opened;
            find.onCancelClicked();
        }
    });
    watch->start();
    searchAction(*form)->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(pages(*form)->currentWidget(), searchPage(*form));
    EXPECT_EQ(form->activeList(), 2);
    // Clicked with the search page already showing, so the dialog must open without a page change.
    searchButton(*form)->click();
    EXPECT_EQ(opened, 2);
    // Back to "Normal": the results and the third panel are emptied.
    form->session().showSearchCount(3);
    // The count of 3 set just before gives the third panel something to lose, so the empty text
    // proves that the page change cleared it.
    pages(*form)->setCurrentWidget(normalPage(*form));
    EXPECT_EQ(panel(3), "");
    EXPECT_EQ(form->activeList(), 1);
    // The timer belongs to the form and outlives this body, while its lambda refers to the locals
    // opened and find.
    watch->stop();
    // Cleared so that windows does not keep a pointer to a local dialog.
    windows.searchDialog = nullptr;
}

}  // namespace
}  // namespace norvessa::testing
