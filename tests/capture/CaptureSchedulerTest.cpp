#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QObject>

#include "capture/CaptureScheduler.h"
#include "tests/capture/CaptureRig.h"

namespace norvessa::testing {
namespace {

class Scheduler : public ::testing::Test {
  protected:
    CaptureRig rig;
    CaptureScheduler scheduler{rig.clipboard, rig.services};

    // Another application's write, told to the scheduler as the watch tells it.
    void change(const std::string& text) {
        rig.clipboard.otherAppWritesText(text);
        scheduler.captureChange();
    }
};

TEST_F(Scheduler, AChangeIsReadAtOnceAndStoredOnTheNextTurn) {
    change("copied");
    // Read: the duplicate reference has moved on, nothing is written yet.
    EXPECT_EQ(rig.history.duplicateReference(), "copied");
    EXPECT_EQ(rig.stored(), 0);
    EXPECT_TRUE(scheduler.waiting());
    CaptureRig::settle();
    EXPECT_EQ(rig.contents(), "copied");
    EXPECT_FALSE(scheduler.waiting());
}

TEST_F(Scheduler, ABurstIsReadOneByOneAndStoredInOrder) {
    for (const char* text : {"a", "b", "a", "c"}) change(text);
    EXPECT_EQ(rig.stored(), 0);
    EXPECT_EQ(rig.history.duplicateReference(), "c");
    CaptureRig::settle();
    EXPECT_EQ(rig.dir.query("select group_concat(ID || '=' || Content, ' ') from ClipsData"),
              "1=a 2=b 3=a 4=c");
    EXPECT_EQ(rig.clips.count(), 4);
}

// A change whose notification is still on its way is read before anything is
// stored, so a fast owner is not left behind a slow disk; the clips keep their
// order.
TEST_F(Scheduler, AChangeOnItsWayIsReadBeforeAnythingIsStored) {
    rig.clipboard.setChangeHandler([this] { scheduler.captureChange(); });
    rig.clipboard.otherAppWritesText("first");
    CaptureRig::settle();
    ASSERT_EQ(rig.contents(), "first");
    rig.clipboard.holdNotifications(true);
    change("second");
    rig.clipboard.otherAppWritesText("third");
    ASSERT_TRUE(rig.clipboard.changePending());
    CaptureRig::settle();
    EXPECT_EQ(rig.contents(), "first");
    EXPECT_TRUE(scheduler.waiting());
    rig.clipboard.holdNotifications(false);
    CaptureRig::settle();
    EXPECT_EQ(rig.contents(), "first|second|third");
    EXPECT_FALSE(scheduler.waiting());
}

// The owner can change without a notification ever coming: what was read is
// stored after a while all the same.
TEST_F(Scheduler, AChangeThatIsNeverNotifiedHoldsTheStoreOnlySoLong) {
    rig.clipboard.holdNotifications(true);
    change("read");
    rig.clipboard.otherAppWritesText("never told");
    QElapsedTimer waited;
    waited.start();
    while (rig.stored() == 0 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(rig.contents(), "read");
    EXPECT_TRUE(rig.clipboard.changePending());
}

TEST_F(Scheduler, UserInputFindsEveryClipCopiedBeforeItStored) {
    change("before the key");
    QObject target;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(&target, &key);
    EXPECT_EQ(rig.contents(), "before the key");
    EXPECT_FALSE(scheduler.waiting());
}

TEST_F(Scheduler, StoreAllCompletesWhatWaitsAtOnce) {
    change("one");
    change("two");
    scheduler.storeAll();
    EXPECT_EQ(rig.contents(), "one|two");
    EXPECT_FALSE(scheduler.waiting());
}

TEST_F(Scheduler, AReadErrorIsShownAndTheNextChangeIsCaptured) {
    rig.clipboard.otherAppWritesText("unreadable");
    rig.clipboard.setFailure(FakeClipboard::Failure::DataReads);
    scheduler.captureChange();
    EXPECT_EQ(rig.errors, std::vector<std::string>{"Cannot open clipboard"});
    change("readable");
    CaptureRig::settle();
    EXPECT_EQ(rig.contents(), "readable");
}

TEST_F(Scheduler, WithTheStoreClosedWaitingClipsAreDropped) {
    change("read");
    rig.setStoreOpen(false);
    CaptureRig::settle();
    EXPECT_FALSE(scheduler.waiting());
    rig.setStoreOpen(true);
    change("after");
    CaptureRig::settle();
    EXPECT_EQ(rig.contents(), "after");
}

}  // namespace
}  // namespace norvessa::testing
