#include <gtest/gtest.h>

#include <QSignalSpy>

#include "capture/ClipboardWatch.h"
#include "core/Error.h"
#include "tests/capture/CaptureRig.h"

namespace norvessa::testing {
namespace {

class Watch : public ::testing::Test {
  protected:
    CaptureRig rig;
    ClipboardWatch watch{rig.clipboard, rig.services};
    QSignalSpy states{&watch, &ClipboardWatch::stateChanged};

    void copy(const std::string& text) {
        rig.clipboard.otherAppWritesText(text);
        CaptureRig::settle();
    }
    // Does not run the event loop, so a case can look at the pending skip before the notification
    // uses it up.
    void writeOwnText(const std::string& text) {
        watch.writeOwn([&] { rig.clipboard.setText(text); });
    }
};

TEST_F(Watch, OffReadsNothing) {
    copy("not read");
    EXPECT_FALSE(watch.capturing());
    // While off, the clipboard is not even asked for its formats, let alone its data.
    EXPECT_EQ(rig.clipboard.formatQueries(), 0);
    EXPECT_EQ(rig.clipboard.dataReads(), 0);
    EXPECT_EQ(rig.stored(), 0);
    EXPECT_EQ(states.count(), 0);
}

TEST_F(Watch, SwitchingOnStoresTheContentThereBeforeItReturns) {
    rig.clipboard.otherAppWritesText("there before");
    // The notification passes while capture is off, so the clip stored below can only come from
    // the switch itself.
    CaptureRig::settle();
    watch.setCapturing(true);
    // No turn of the event loop yet: the clip is in the file already.
    EXPECT_EQ(rig.contents(), "there before");
    ASSERT_EQ(states.count(), 1);
    EXPECT_EQ(states[0][0].toBool(), true);
    // Asked again, nothing happens: no second capture, no signal.
    watch.setCapturing(true);
    EXPECT_EQ(rig.stored(), 1);
    EXPECT_EQ(states.count(), 1);
}

TEST_F(Watch, WhileOnEveryChangeIsCapturedAndOffStopsReading) {
    watch.setCapturing(true);
    copy("one");
    copy("two");
    EXPECT_EQ(rig.contents(), "one|two");
    watch.setCapturing(false);
    ASSERT_EQ(states.count(), 2);
    EXPECT_EQ(states[1][0].toBool(), false);
    // The two copies above have already raised the counter, so only its growth from here on
    // counts.
    const int queries = rig.clipboard.formatQueries();
    copy("three");
    EXPECT_EQ(rig.clipboard.formatQueries(), queries);
    EXPECT_EQ(rig.stored(), 2);
}

TEST_F(Watch, TheProgramsOwnWriteIsSkippedOnceAndTheNextCopyIsKept) {
    watch.setCapturing(true);
    writeOwnText("ours");
    CaptureRig::settle();
    EXPECT_FALSE(watch.ownChangePending());
    EXPECT_EQ(rig.stored(), 0);
    copy("theirs");
    EXPECT_EQ(rig.contents(), "theirs");
}

// The user puts a clip back while changes of another program are still being
// read: the one whose read is on its way is kept, the one after it is gone
// with its owner, and the program's own content is not stored a second time.
TEST_F(Watch, ARetrievalWhileReadsAreOnTheirWayIsNotCapturedAgain) {
    watch.setCapturing(true);
    copy("kept before");
    rig.clipboard.holdReads(true);
    rig.clipboard.otherAppWritesText("being read");
    CaptureRig::settle();
    rig.clipboard.otherAppWritesText("replaced before its read");
    CaptureRig::settle();
    // This text is already stored, but "being read" comes after it. Only the latest clip counts as
    // a duplicate, so it is the skip that keeps this one out.
    writeOwnText("kept before");
    rig.clipboard.holdReads(false);
    CaptureRig::settle();
    EXPECT_EQ(rig.contents(), "kept before|being read");
    copy("theirs");
    EXPECT_EQ(rig.contents(), "kept before|being read|theirs");
}

TEST_F(Watch, AWriteThatFailsLeavesNoSkipBehind) {
    watch.setCapturing(true);
    rig.clipboard.setWritesFail(true);
    EXPECT_THROW(writeOwnText("never written"), AppError);
    // A skip left over from the failed write would swallow the user's next copy.
    EXPECT_FALSE(watch.ownChangePending());
    copy("the user's next copy");
    EXPECT_EQ(rig.contents(), "the user's next copy");
}

TEST_F(Watch, AnOwnWriteWhileOffIsSkippedWhenCaptureComesOn) {
    writeOwnText("ours");
    EXPECT_TRUE(watch.ownChangePending());
    watch.setCapturing(true);
    // The skip outlasts the time while capture is off. Switching on uses it up on the content
    // found there, so the program's own text is not stored.
    EXPECT_FALSE(watch.ownChangePending());
    EXPECT_EQ(rig.stored(), 0);
    EXPECT_EQ(states.count(), 1);
    copy("theirs");
    EXPECT_EQ(rig.contents(), "theirs");
}

TEST_F(Watch, AFailedCaptureOnSwitchingIsShownAndTheSwitchHolds) {
    rig.clipboard.otherAppWritesText("unreadable");
    CaptureRig::settle();
    // Set after the write and its notification, so the read made by the switch is the one that
    // fails. The error goes to the rig and not to the caller, and the signal is still sent.
    rig.clipboard.setFailure(FakeClipboard::Failure::AllReads);
    watch.setCapturing(true);
    EXPECT_EQ(rig.errors, std::vector<std::string>{"Cannot open clipboard"});
    EXPECT_TRUE(watch.capturing());
    EXPECT_EQ(states.count(), 1);
    copy("readable");
    EXPECT_EQ(rig.contents(), "readable");
}

}  // namespace
}  // namespace norvessa::testing
