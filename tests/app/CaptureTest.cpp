#include <sqlite3.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "capture/ClipboardWatch.h"
#include "capture/Pipeline.h"
#include "settings/Settings.h"
#include "store/ClipDatabase.h"
#include "store/DateTimeText.h"
#include "support/Parts.h"
#include "tests/app/Fixture.h"

namespace norvessa::testing {
namespace {

class Capture : public MainWindowFixture {
  protected:
    void settle() { settleCaptures(); }
    void copyText(const std::string& text) {
        fake.clipboard.otherAppWritesText(text, "/usr/bin/xclip");
        settle();
    }
    void copyImage(const QImage& image) {
        fake.clipboard.otherAppWritesImage(image, "/usr/bin/gimp");
        settle();
    }
    // A click on a grid row, as the user makes it.
    void clickRow(int r) {
        const QRect cell = clipGrid(*form)->visualRect(clipGrid(*form)->model()->index(r, 1));
        QTest::mouseClick(clipGrid(*form)->viewport(), Qt::LeftButton, {}, cell.center());
        settle();
    }
};

TEST_F(Capture, ACopiedTextBecomesTheNewestClip) {
    start();
    const std::string text = "The quick brown fox jumps over the lazy dog, twice over";
    copyText(text);
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(dir.query("select ID from ClipsData"), "1");
    EXPECT_EQ(dir.query("select Title from ClipsData"), text.substr(0, 40));
    EXPECT_EQ(dir.query("select Creator from ClipsData"), "/usr/bin/xclip");
    EXPECT_EQ(dir.query("select TimeStamp from ClipsData"), dateTimeText(fake.clock.current));
    EXPECT_EQ(dir.query("select DataFormat from ClipsData"), "1");
    EXPECT_EQ(dir.query("select Size from ClipsData"), std::to_string(text.size()));
    EXPECT_EQ(dir.query("select Content from ClipsData"), text);
    EXPECT_EQ(dir.query("select typeof(Modified) || typeof(HotKey) from ClipsData"), "nullnull");
    EXPECT_EQ(row(0), text.substr(0, 40));
    EXPECT_EQ(panel(1), "Clips: 1");
    EXPECT_EQ(panel(2), "Capturing");
}

TEST_F(Capture, TheSameTextAgainIsRefusedWithTheFailSound) {
    dir.writeOptions("[Sound]\nEnableSound=1\n[Others]\nFirstUse=0\n");
    start();
    copyText("alpha");
    copyText("alpha");
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(panel(2), "Duplicate Clip");
    EXPECT_EQ(fake.sound.played, (std::vector<std::string>{"sound/ok.wav", "sound/fail.wav"}));
}

TEST_F(Capture, TheStartUpDuplicateIsRefusedSilentlyBeforeTheFirstShow) {
    dir.writeOptions("[Sound]\nEnableSound=1\n[Others]\nFirstUse=0\n");
    dir.addText(1, "alpha", "alpha");
    // On the clipboard before the program starts: only switching capture on reads it.
    fake.clipboard.otherAppWritesText("alpha");
    settle();
    start();
    settle();
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(fake.sound.played.empty());
    EXPECT_EQ(panel(2), "Capturing");
}

TEST_F(Capture, ABitmapClearsTheReferenceSoTextAgainIsKept) {
    start();
    copyText("A");
    copyImage(picture(40, 30));
    copyText("A");
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(dir.query("select DataFormat from ClipsData where ID = 2"), "2");
    EXPECT_EQ(dir.query("select substr(Content, 1, 2) from ClipsData where ID = 2"), "BM");
    EXPECT_EQ(dir.query("select Size = length(Content) from ClipsData where ID = 2"), "1");
    EXPECT_EQ(dir.query("select Creator from ClipsData where ID = 2"), "/usr/bin/gimp");
    EXPECT_EQ(dir.query("select substr(Title, 1, 9) from ClipsData where ID = 2"), "Graphic: ");
}

TEST_F(Capture, TheCaptureFiltersDecideWhatIsKept) {
    struct Case {
        const char* options;
        bool withText, withImage;
        int kept;
    } cases[] = {
        // Text and a bitmap together count as text: off means nothing at all.
        {"[Capture]\nEnableText=0\nEnableImage=1\n", true, true, 0},
        {"[Capture]\nEnableText=1\nEnableImage=0\n", false, true, 0},
        {"[Capture]\nEnableText=0\nEnableImage=1\n", false, true, 1},
        {"[Capture]\nEnableText=1\nEnableImage=1\n", true, true, 1},
    };
    for (const Case& c : cases) {
        TestAppDir local;
        FakePlatform platform;
        platform.paths.path = local.executable();
        local.writeOptions(std::string(c.options) + "[Others]\nFirstUse=0\n");
        Session localSession(platform.services());
        AppWindows localForms;
        MainWindow window(localSession, localForms);
        window.show();
        FakeClipboard::Content content;
        if (c.withText) content.text = "both";
        if (c.withImage) content.image = picture(8, 8);
        platform.clipboard.otherAppWrites(content);
        settle();
        EXPECT_EQ(std::stoi(local.query("select count(*) from ClipsData")), c.kept) << c.options;
    }
}

TEST_F(Capture, AnEmptyTextIsADuplicateOnlyOfAnEmptyReference) {
    start();
    copyText("");
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(panel(2), "Duplicate Clip");
    copyText("x");
    copyText("");
    ASSERT_EQ(count(), 2);
    EXPECT_EQ(dir.query("select typeof(Content) || ':' || Size || ':' || Title from ClipsData where ID = 2"),
              "text:0:");
}

TEST_F(Capture, OtherContentClearsTheReference) {
    start();
    copyText("A");
    // A program that offers neither text nor a picture (files, say).
    fake.clipboard.otherAppWrites(FakeClipboard::Content{});
    settle();
    copyText("A");
    EXPECT_EQ(count(), 2);
}

// X11 content leaves with its owner; the program puts back what it captured, as
// a click on its row would, and nothing else changes.
TEST_F(Capture, ContentOutlivesAnOwnerThatExits) {
    dir.writeOptions("[Sound]\nEnableSound=1\n[Others]\nFirstUse=0\n");
    start();
    copyText("from a terminal");
    fake.clipboard.otherAppClears();
    settle();
    EXPECT_EQ(fake.clipboard.content().text.value_or("<none>"), "from a terminal");
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(panel(2), "Capturing");
    EXPECT_EQ(form->session().history().duplicateReference(), "from a terminal");
    EXPECT_FALSE(form->session().watch().ownChangePending());
    EXPECT_EQ(fake.sound.played, (std::vector<std::string>{"sound/ok.wav"}));

    // The same text copied again, from a program that has since exited too.
    copyText("from a terminal");
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(panel(2), "Duplicate Clip");
    fake.clipboard.otherAppClears();
    settle();
    EXPECT_EQ(fake.clipboard.content().text.value_or("<none>"), "from a terminal");

    // A picture comes back as the stored picture, as its retrieval gives it.
    const QImage original = picture(23, 17);
    copyImage(original);
    fake.clipboard.otherAppClears();
    settle();
    const QImage back = fake.clipboard.content().image;
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), original.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(form->session().history().duplicateReference().empty());
    EXPECT_TRUE(fake.errors.shown.empty());
}

// A long text is kept for the duplicate rule as its digest alone: the same
// text again is still a duplicate, one that differs in its last byte is not,
// and its owner's exit puts the whole text back, read from its clip.
TEST_F(Capture, ALongTextIsADuplicateAndComesBackWithoutBeingHeld) {
    start();
    const std::string large(DuplicateReference::kHeldBytes + 100, 'q');
    copyText(large);
    EXPECT_EQ(form->session().history().duplicateReference().text(), nullptr);
    copyText(large);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(panel(2), "Duplicate Clip");
    fake.clipboard.otherAppClears();
    settle();
    EXPECT_EQ(fake.clipboard.content().text.value_or("<none>"), large);
    EXPECT_EQ(count(), 1);

    std::string other = large;
    other.back() = 'r';
    copyText(other);
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(fake.errors.shown.empty());
}

// A copy another program makes between the owner's exit and the put-back
// holds: nothing is put back over it, and it is captured as any copy.
TEST_F(Capture, ACopyMadeBeforeThePutBackHoldsAndIsCaptured) {
    start();
    copyText("from the program that exits");
    fake.clipboard.holdReads(true);
    fake.clipboard.otherAppClears();
    QTest::qWait(20);  // the exit is heard of; its read is on its way
    fake.clipboard.holdNotifications(true);
    fake.clipboard.otherAppWritesText("copied right after");
    fake.clipboard.holdReads(false);
    settle();
    fake.clipboard.holdNotifications(false);
    settle();
    EXPECT_EQ(fake.clipboard.content().text.value_or("<none>"), "copied right after");
    EXPECT_EQ(fake.clipboard.writes(), 0);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(row(0), "copied right after");
}

TEST_F(Capture, WhatWasNotCapturedIsNeverPutBack) {
    enum class Then { OwnerExits, OwnerEmptiesIt };
    struct Case {
        const char* name;
        const char* options;
        FakeClipboard::Content content;
        bool stopCapture;
        Then then;
    };
    FakeClipboard::Content secret;
    secret.text = "hunter2";
    secret.secret = true;
    FakeClipboard::Content text;
    text.text = "plain";
    FakeClipboard::Content image;
    image.image = picture(5, 5);
    const Case cases[] = {
        {"a secret", "", secret, false, Then::OwnerExits},
        {"a text while text capture is off", "[Capture]\nEnableText=0\n", text, false, Then::OwnerExits},
        {"a picture while picture capture is off", "[Capture]\nEnableImage=0\n", image, false,
         Then::OwnerExits},
        {"a text once capture is stopped", "", text, true, Then::OwnerExits},
        {"a text its owner empties on purpose", "", text, false, Then::OwnerEmptiesIt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestAppDir local;
        FakePlatform platform;
        platform.paths.path = local.executable();
        local.writeOptions(std::string(c.options) + "[Others]\nFirstUse=0\n");
        Session localSession(platform.services());
        AppWindows localForms;
        MainWindow window(localSession, localForms);
        window.show();
        platform.clipboard.otherAppWritesText("captured before");
        settle();
        platform.clipboard.otherAppWrites(c.content);
        settle();
        if (c.stopCapture) window.onStopCaptureTriggered();
        if (c.then == Then::OwnerExits)
            platform.clipboard.otherAppClears();
        else
            platform.clipboard.otherAppEmpties();
        settle();
        EXPECT_FALSE(platform.clipboard.content().text.has_value());
        EXPECT_TRUE(platform.clipboard.content().image.isNull());
        EXPECT_EQ(platform.clipboard.writes(), 0);
    }
}

// Programs that hand their content over before they exit are told yes only for
// content that was captured; after a yes it is put back however they leave.
TEST_F(Capture, AHandoverIsAcceptedForCapturedContentOnly) {
    start();
    copyText("kept");
    EXPECT_TRUE(fake.clipboard.otherAppHandsOver());
    fake.clipboard.otherAppEmpties();  // its last act before exiting
    settle();
    EXPECT_EQ(fake.clipboard.content().text.value_or("<none>"), "kept");
    EXPECT_EQ(count(), 1);

    FakeClipboard::Content secret;
    secret.text = "hunter2";
    secret.secret = true;
    fake.clipboard.otherAppWrites(secret);
    settle();
    EXPECT_FALSE(fake.clipboard.otherAppHandsOver());

    copyText("stopped");
    form->onStopCaptureTriggered();
    EXPECT_FALSE(fake.clipboard.otherAppHandsOver());
}

TEST_F(Capture, APasswordManagersSecretIsNeverKept) {
    start();
    copyText("A");
    FakeClipboard::Content secret;
    secret.text = "hunter2";
    secret.secret = true;
    fake.clipboard.otherAppWrites(secret);
    settle();
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(form->session().history().duplicateReference(), "A");
    EXPECT_EQ(count("Content = 'hunter2' or Title = 'hunter2'"), 0);
}

// Another program took the next ID behind our back: the clip goes past it.
TEST_F(Capture, AnIdTakenByAnotherProgramIsSteppedOver) {
    start();
    copyText("first");
    dir.exec("insert into ClipsData (ID, Title, DataFormat, Content) values (2, 'theirs', 1, 'theirs')");
    copyText("second");
    EXPECT_TRUE(fake.errors.shown.empty()) << fake.errors.shown.front();
    EXPECT_EQ(dir.query("select group_concat(ID || '=' || Content, ' ') from ClipsData"),
              "1=first 2=theirs 3=second");
    EXPECT_EQ(form->session().clips().count(), 2);
    EXPECT_EQ(form->session().history().lastClipId(), 3);
    EXPECT_EQ(row(0), "second");
}

// A clip shown is a clip stored: one the database refuses is not listed, the
// count and the next ID stay with the table, the error says the clip was lost,
// and the reference is the newest stored clip's.
TEST_F(Capture, AClipTheDatabaseRefusesIsNotListed) {
    start();
    copyText("first");
    dir.exec(
        "create trigger refuse before insert on ClipsData when new.Content = 'second' begin select "
        "raise(abort, 'refused by the test'); end;");
    copyText("second");
    ASSERT_EQ(fake.errors.shown,
              std::vector<std::string>{"SQLite Error 19 - refused by the test: the clip was not stored"});
    EXPECT_EQ(form->session().clips().count(), 1);
    EXPECT_EQ(panel(1), "Clips: 1");
    EXPECT_EQ(form->session().history().lastClipId(), 1);
    EXPECT_EQ(form->session().history().duplicateReference(), "first");
    EXPECT_EQ(row(0), "first");
    copyText("third");
    EXPECT_EQ(dir.query("select group_concat(ID || '=' || Content, ' ') from ClipsData"), "1=first 2=third");
    EXPECT_EQ(form->session().clips().count(), 2);
}

TEST_F(Capture, AClipboardThatCannotBeReadShowsTheError) {
    start();
    fake.clipboard.otherAppWritesText("never read");
    fake.clipboard.setFailure(FakeClipboard::Failure::DataReads);
    settle();
    ASSERT_FALSE(fake.errors.shown.empty());
    EXPECT_EQ(fake.errors.shown.back(), "Cannot open clipboard");
    EXPECT_EQ(form->session().clips().count(), 0);
}

// Any capture that ends in an error leaves no list entry, and the message names
// what failed: a damaged picture is no clipboard that failed to open.
TEST_F(Capture, ADamagedPictureIsNotListedAndTheErrorSaysWhatFailed) {
    start();
    copyText("before");
    FakeClipboard::Content damaged;
    damaged.damagedPicture = true;
    fake.clipboard.otherAppWrites(damaged);
    settle();
    EXPECT_EQ(fake.errors.shown, std::vector<std::string>{"The picture on the clipboard cannot be decoded"});
    EXPECT_EQ(form->session().clips().count(), 1);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(panel(1), "Clips: 1");
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(form->session().history().lastClipId(), 1);
}

// An owner that went away before its content arrived left nothing to capture:
// no clip, no error; its going empties the clipboard, and the next copy is read
// as any other.
TEST_F(Capture, AnOwnerThatLeavesBeforeItsContentLeavesNoClipAndNoError) {
    start();
    copyText("before");
    fake.clipboard.otherAppWritesText("never handed over");
    fake.clipboard.setFailure(FakeClipboard::Failure::LeavesAtDataRead);
    settle();
    EXPECT_TRUE(fake.errors.shown.empty()) << fake.errors.shown.front();
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(form->session().clips().count(), 1);
    EXPECT_EQ(panel(2), "Capturing");
    copyText("before");  // the empty clipboard cleared the reference
    EXPECT_EQ(count(), 2);
}

// The largest clip is what a row of the database can hold; a larger text or
// picture is refused with its size, and nothing is listed.
TEST_F(Capture, AClipLargerThanTheDatabaseHoldsIsRefusedWithItsSize) {
    start();
    sqlite3_limit(form->session().store()->handle(), SQLITE_LIMIT_LENGTH, 20000);
    const std::size_t largest = 19000;
    copyText(std::string(largest, 'x'));
    EXPECT_TRUE(fake.errors.shown.empty()) << fake.errors.shown.front();
    copyText(std::string(largest + 1, 'y'));
    copyImage(picture(100, 100));  // a BMP of 30054 bytes
    EXPECT_EQ(
        fake.errors.shown,
        (std::vector<std::string>{"The text on the clipboard has 19001 bytes, more than 19000 bytes, the "
                                  "largest clip the database can hold: it is not stored",
                                  "The picture on the clipboard takes 30054 bytes as a bitmap, more than "
                                  "19000 bytes, the largest clip the database can hold: it is not stored"}));
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(form->session().clips().count(), 1);
    EXPECT_EQ(count("length(Content) = 19000"), 1);
}

TEST_F(Capture, ClickingARowPutsTheClipBackWithoutStoringItAgain) {
    start();
    copyText("abc");
    copyText("other");
    clickRow(1);
    EXPECT_EQ(fake.clipboard.content().text.value_or("<none>"), "abc");
    EXPECT_EQ(count(), 2);
    EXPECT_FALSE(form->session().watch().ownChangePending());
    EXPECT_EQ(panel(1), "Clips: 2");
    EXPECT_EQ(form->session().history().duplicateReference(), "other");
}

TEST_F(Capture, ABitmapComesBackWithItsSizeAndPixels) {
    start();
    const QImage original = picture(37, 21);
    copyImage(original);
    fake.clipboard.otherAppWritesText("text after");
    settle();
    clickRow(1);
    const QImage back = fake.clipboard.content().image;
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), original.size());
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), original.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(count(), 2);
}

TEST_F(Capture, ArrowKeysRetrieveEachRowTheSelectionPasses) {
    start();
    copyText("one");
    copyText("two");
    copyText("three");
    clickRow(0);
    QTest::keyClick(clipGrid(*form), Qt::Key_Down);
    settle();
    EXPECT_EQ(fake.clipboard.content().text.value_or(""), "two");
    QTest::keyClick(clipGrid(*form), Qt::Key_Down);
    settle();
    EXPECT_EQ(fake.clipboard.content().text.value_or(""), "one");
    EXPECT_EQ(count(), 3);
}

TEST_F(Capture, ARetrievalWhileCaptureIsOffIsSkippedWhenCaptureComesOn) {
    dir.writeOptions("[Capture]\nEnableCapture=0\n[Others]\nFirstUse=0\n");
    dir.addText(1, "stored", "stored");
    start();
    clickRow(0);
    EXPECT_TRUE(form->session().watch().ownChangePending());
    fake.clipboard.otherAppWritesText("copied while stopped");
    settle();
    captureAction(*form)->trigger();
    settle();
    EXPECT_FALSE(form->session().watch().ownChangePending());
    EXPECT_EQ(count(), 1);
    EXPECT_NE(dir.readOptions().find("EnableCapture=1"), std::string::npos);
}

// Content whose owner left while capture was stopped is not put back when
// capture comes on again: nothing is put back for what happens while stopped.
TEST_F(Capture, SwitchingCaptureOnPutsNothingBackThatLeftWhileStopped) {
    start();
    copyText("captured while on");
    stopCaptureAction(*form)->trigger();
    fake.clipboard.otherAppClears();
    settle();
    captureAction(*form)->trigger();
    settle();
    EXPECT_FALSE(fake.clipboard.content().text.has_value());
    EXPECT_EQ(fake.clipboard.writes(), 0);
    EXPECT_EQ(count(), 1);
}

TEST_F(Capture, StopCaptureStopsReadingAndCaptureTakesTheContentThere) {
    start();
    stopCaptureAction(*form)->trigger();
    EXPECT_EQ(panel(2), "Capture Stopped");
    EXPECT_TRUE(captureAction(*form)->isVisible());
    EXPECT_NE(dir.readOptions().find("EnableCapture=0"), std::string::npos);
    copyText("not seen");
    EXPECT_EQ(count(), 0);
    captureAction(*form)->trigger();
    settle();
    // The content at the moment capture comes on is captured.
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(panel(2), "Capturing");
}

TEST_F(Capture, ACaptureThatFailsAtStartIsShownAndCaptureGoesOn) {
    fake.clipboard.otherAppWritesText("unreadable");
    settle();
    fake.clipboard.setFailure(FakeClipboard::Failure::DataReads);
    start();
    ASSERT_EQ(fake.errors.shown.size(), 1u);
    EXPECT_EQ(fake.errors.shown[0], "Cannot open clipboard");
    EXPECT_TRUE(form->session().watch().capturing());
    EXPECT_TRUE(stopCaptureAction(*form)->isVisible());
    copyText("readable");
    EXPECT_EQ(count(), 1);
}

TEST_F(Capture, CreateEmptyClipAddsAnEmptyTextClipAndPutsItOnTheClipboard) {
    start();
    copyText("before");
    createEmptyClipAction(*form)->trigger();
    settle();
    ASSERT_EQ(count(), 2);
    EXPECT_EQ(dir.query("select Title || '|' || Creator || '|' || DataFormat || '|' || Size || '|' || "
                        "typeof(Content) || '|' || Content from ClipsData where ID = 2"),
              "Empty Clip|Created by Norvessa|1|0|text|");
    EXPECT_EQ(fake.clipboard.content().text.value_or("<none>"), "");
    EXPECT_EQ(row(0), "Empty Clip");
    EXPECT_EQ(form->session().history().duplicateReference(), "");
    // The text that was newest before is no duplicate any more.
    copyText("before");
    EXPECT_EQ(count(), 3);
}

TEST_F(Capture, DeleteSelectedRemovesTheClipTheRowShows) {
    start();
    copyText("one");
    copyText("two");
    copyText("three");
    clickRow(2);
    deleteSelectedButton(*form)->click();
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(count("Content = 'one'"), 0);
    EXPECT_EQ(panel(1), "Clips: 2");
    clickRow(0);
    deleteSelectedButton(*form)->click();
    EXPECT_EQ(count("Content = 'three'"), 0);
    EXPECT_EQ(row(0), "two");
    // Deleting the newest clip keeps the reference: the same text again is refused.
    copyText("three");
    EXPECT_EQ(count(), 1);
}

// The content that goes back when its owner leaves is a clip's: once the user
// has deleted that clip, its owner's exit leaves the clipboard empty.
TEST_F(Capture, ADeletedClipIsNotPutBackWhenItsOwnerExits) {
    start();
    copyText("stays");
    copyImage(picture(9, 7));
    deleteSelectedButton(*form)->click();  // the newest row is the one selected
    ASSERT_EQ(count(), 1);
    fake.clipboard.otherAppClears();
    settle();
    EXPECT_TRUE(fake.clipboard.content().image.isNull());

    copyText("doomed");
    deleteSelectedButton(*form)->click();
    ASSERT_EQ(count("Content = 'doomed'"), 0);
    fake.clipboard.otherAppClears();
    settle();
    EXPECT_FALSE(fake.clipboard.content().text.has_value());
    EXPECT_EQ(fake.clipboard.writes(), 0);
}

TEST_F(Capture, DeleteAllAsksFirstAndThenStartsTheIdsAgain) {
    start();
    copyText("one");
    copyText("two");
    QTimer::singleShot(50, [this] { QTest::keyClick(windows.deleteAllDialog, Qt::Key_Return); });
    deleteAllButton(*form)->click();
    EXPECT_EQ(count(), 2);
    QTimer::singleShot(50, [this] { windows.deleteAllDialog->onOkClicked(); });
    deleteAllAction(*form)->trigger();
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(panel(1), "Clips: 0");
    EXPECT_EQ(rows(), 1);
    copyText("one");
    EXPECT_EQ(dir.query("select ID from ClipsData"), "1");
}

// One run of captures over its own database, with what it showed and played.
struct CaptureRun {
    TestAppDir dir;
    ClipDatabase db;
    FakeClipboard clipboard;
    ClipHistory history{db, clipboard, [](const std::function<void()>& write) { write(); }};
    ClipList& clips = history.clips();
    Settings settings;
    FakeSound sound;
    FakeClock clock;
    std::vector<std::string> states;
    CaptureServices services{
        history, settings, sound,
        clock,   nullptr,  [this](CaptureState s) { states.push_back(captureStateText(s).toStdString()); },
        {},      {}};

    CaptureRun() {
        settings.EnableSound = true;
        db.setFileName(dir.dbPath());
        db.open();
        history.open();
    }
    // Another application's write; its notification is left undelivered, as the
    // capture is driven by hand.
    void write(const std::string& step, int n) {
        if (step == "picture") {
            QImage image(8, 6, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            clipboard.otherAppWritesImage(image, "/usr/bin/app" + std::to_string(n));
        } else {
            clipboard.otherAppWritesText(step, "/usr/bin/app" + std::to_string(n));
        }
        clock.current = clock.current.addSecs(1);
    }
    std::string rowsText() const {
        return dir.query(
            "select group_concat(ID || ':' || DataFormat || ':' || Title || ':' || Creator || ':' || "
            "TimeStamp || ':' "
            "|| Size, ' | ') from (select * from ClipsData order by ID)");
    }
};

// A burst read in full before anything is stored writes what capturing each
// change at once writes: the same rows, IDs, references, states and sounds.
TEST(CaptureQueueTest, ReadingFirstAndStoringLaterMatchesOneByOneCapture) {
    const std::vector<std::vector<std::string>> bursts = {
        {"alpha", "beta", "gamma"},
        {"alpha", "alpha", "beta", "alpha"},    // duplicates only of the newest
        {"alpha", "picture", "alpha", "beta"},  // a picture completes what waits first
        {"", "", "x"},                          // an empty text is a duplicate of the empty reference
    };
    for (const auto& burst : bursts) {
        SCOPED_TRACE(::testing::PrintToString(burst));
        CaptureRun oneByOne, heldBack;
        CaptureQueue queue(heldBack.services);
        for (std::size_t i = 0; i < burst.size(); ++i) {
            oneByOne.write(burst[i], static_cast<int>(i));
            runCapturePipeline(oneByOne.services, oneByOne.clipboard);
            heldBack.write(burst[i], static_cast<int>(i));
            queue.read(heldBack.clipboard);
            EXPECT_EQ(heldBack.history.duplicateReference(), oneByOne.history.duplicateReference());
        }
        EXPECT_FALSE(queue.empty());
        queue.storeAll();
        EXPECT_TRUE(queue.empty());
        EXPECT_EQ(heldBack.rowsText(), oneByOne.rowsText());
        EXPECT_EQ(
            heldBack.dir.query("select group_concat(Content, '|') from ClipsData where DataFormat = 1"),
            oneByOne.dir.query("select group_concat(Content, '|') from ClipsData where DataFormat = 1"));
        EXPECT_EQ(heldBack.history.lastClipId(), oneByOne.history.lastClipId());
        EXPECT_EQ(heldBack.clips.count(), oneByOne.clips.count());
        EXPECT_EQ(heldBack.states, oneByOne.states);
        EXPECT_EQ(heldBack.sound.played, oneByOne.sound.played);
    }
}

// A failing insert of a held-back clip ends that clip alone: it is not listed,
// and the clips after it are stored, with the IDs that follow the table's.
TEST(CaptureQueueTest, AFailedInsertEndsThatClipOnly) {
    CaptureRun run;
    FakeErrorBox errors;
    CaptureServices services = run.services;
    services.errors = &errors;
    CaptureQueue queue(services);
    for (const char* text : {"one", "two", "three"}) {
        run.write(text, 0);
        queue.read(run.clipboard);
    }
    run.dir.exec(
        "create trigger refuse before insert on ClipsData when new.Content = 'two' begin select "
        "raise(abort, 'no'); end;");
    queue.storeAll();
    EXPECT_EQ(errors.shown, std::vector<std::string>{"SQLite Error 19 - no: the clip was not stored"});
    EXPECT_EQ(
        run.dir.query(
            "select group_concat(ID || '=' || Content, ' ') from (select * from ClipsData order by ID)"),
        "1=one 2=three");
    EXPECT_EQ(run.clips.count(), 2);
    EXPECT_EQ(run.history.lastClipId(), 2);
    EXPECT_EQ(run.history.duplicateReference(), "three");
}

}  // namespace
}  // namespace norvessa::testing
