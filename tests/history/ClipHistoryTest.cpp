#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <limits>

#include "capture/Pipeline.h"
#include "core/Bmp.h"
#include "core/Error.h"
#include "fake/FakePlatform.h"
#include "history/ClipHistory.h"
#include "settings/Settings.h"
#include "store/ClipDatabase.h"
#include "store/Statements.h"
#include "support/TestDatabase.h"

namespace norvessa::testing {
namespace {

// A history over a real clips file and the fake clipboard; its own writes go
// straight to the clipboard.
class History : public ::testing::Test {
  protected:
    TestAppDir dir;
    ClipDatabase db;
    FakeClipboard clipboard;
    int ownWrites = 0;
    ClipHistory history{db, clipboard, [this](const std::function<void()>& write) {
                            ++ownWrites;
                            write();
                        }};

    // Opens the file and loads it, as a start does.
    void start() {
        db.setFileName(dir.dbPath());
        db.open();
        history.open();
        history.reload();
        history.loaded();
    }
    std::int64_t captureText(const std::string& text, std::uint64_t owner = 0) {
        CapturedClip clip;
        clip.kind = ClipKind::Text;
        clip.title = text;
        clip.text = text;
        clip.owner = owner;
        history.keepTextOf(owner);
        history.setReference(text);
        return history.capture(clip);
    }
    std::string table() const {
        return dir.query(
            "select group_concat(ID || '=' || Title, ' ') from (select * from ClipsData order by ID)");
    }
    std::string listed() const {
        std::string out;
        for (const ClipListEntry& e : history.clips().entries())
            out +=
                (out.empty() ? "" : " ") + std::to_string(e.id) + "=" + std::string(history.clips().title(e));
        return out;
    }
};

// A file written elsewhere whose newest row does not hold the largest ID: every
// way of adding a clip goes past the largest, also when another program took
// the next ID meanwhile, and deletions never bring an ID back.
TEST_F(History, IdsGoPastTheLargestEverListed) {
    dir.addText(5, "five", "five");
    dir.addText(12, "twelve", "twelve");
    dir.addText(7, "seven", "seven text");
    start();
    EXPECT_EQ(history.lastClipId(), 12);
    EXPECT_EQ(history.duplicateReference(), "seven text");
    EXPECT_EQ(captureText("a"), 13);
    dir.addText(14, "elsewhere", "elsewhere");  // another program took the next ID
    EXPECT_EQ(captureText("b"), 15);
    history.remove(15);
    EXPECT_EQ(history.addEmpty("stamp"), 16);
    EXPECT_EQ(table(), "5=five 7=seven 12=twelve 13=a 14=elsewhere 16=Empty Clip");
    // An empty load keeps the numbering of the run.
    dir.exec("delete from ClipsData");
    history.reload();
    history.loaded();
    EXPECT_EQ(history.nextId(), 17);
    // All deleted: IDs start again at 1, the duplicate reference goes.
    history.removeAll();
    EXPECT_EQ(history.nextId(), 1);
    EXPECT_TRUE(history.duplicateReference().empty());
}

TEST_F(History, TheLargestIdIsNeverWrappedIntoADuplicate) {
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    dir.addText(max, "newest", "newest");
    start();
    EXPECT_THROW(captureText("next"), AppError);
    EXPECT_THROW(history.addEmpty("stamp"), AppError);
    EXPECT_EQ(history.clips().count(), 1);
    EXPECT_EQ(history.lastClipId(), max);
    EXPECT_EQ(table(), "9223372036854775807=newest");
}

// A long text is referred to by its length and digest: the rule tells the same
// text from one that differs in its last byte or its length, and the bytes are
// not kept, neither after a capture nor after a start-up read of the newest clip.
TEST(DuplicateReference, ALongTextIsKeptAsItsDigest) {
    const std::string large(DuplicateReference::kHeldBytes + 1, 'x');
    std::string lastByte = large;
    lastByte.back() = 'y';
    DuplicateReference reference;
    reference = large;
    EXPECT_EQ(reference.text(), nullptr);
    EXPECT_EQ(reference.size(), large.size());
    EXPECT_TRUE(reference.matches(large));
    EXPECT_FALSE(reference.matches(lastByte));
    EXPECT_FALSE(reference.matches(large.substr(1)));
    EXPECT_FALSE(reference.matches(""));

    const std::string held(DuplicateReference::kHeldBytes, 'x');
    reference = held;
    ASSERT_NE(reference.text(), nullptr);
    EXPECT_EQ(*reference.text(), held);
    EXPECT_FALSE(reference.matches(large));
}

TEST_F(History, TheNewestLongTextLoadsAsItsDigest) {
    const std::string large(DuplicateReference::kHeldBytes + 1, 'x');
    std::string lastByte = large;
    lastByte.back() = 'y';
    dir.addText(1, "short", "short");
    dir.addText(2, "large", large);
    start();
    EXPECT_EQ(history.duplicateReference().text(), nullptr);
    EXPECT_TRUE(history.isDuplicate(large));
    EXPECT_FALSE(history.isDuplicate(lastByte));
}

// Create Empty Clip is stored first and listed after, like every clip: a
// refused insert lists nothing and leaves the duplicate rule and the clipboard
// as they were.
TEST_F(History, AnEmptyClipIsStoredBeforeItIsListed) {
    dir.addText(1, "one", "one");
    start();
    bool storedWhenListed = false;
    struct Probe : ClipListObserver {
        TestAppDir& dir;
        bool& stored;
        Probe(TestAppDir& d, bool& s) : dir(d), stored(s) {}
        void aboutToAppend() override { stored = dir.query("select count(*) from ClipsData") == "2"; }
        void appended() override {}
        void aboutToRemove(std::int32_t, std::int32_t) override {}
        void removed() override {}
        void aboutToReset() override {}
        void reset() override {}
        void changed(std::int32_t) override {}
    } probe(dir, storedWhenListed);
    history.clips().setObserver(&probe);
    EXPECT_EQ(history.addEmpty("stamp"), 2);
    EXPECT_TRUE(storedWhenListed);
    EXPECT_EQ(listed(), "1=one 2=Empty Clip");
    EXPECT_EQ(clipboard.content().text.value_or("<none>"), "");
    EXPECT_EQ(ownWrites, 1);
    EXPECT_TRUE(history.isDuplicate(""));

    captureText("after");
    dir.exec("create trigger refuse before insert on ClipsData begin select raise(abort, 'no'); end;");
    EXPECT_THROW(history.addEmpty("stamp"), SqliteError);
    EXPECT_EQ(listed(), "1=one 2=Empty Clip 3=after");
    EXPECT_EQ(history.duplicateReference(), "after");
    EXPECT_EQ(ownWrites, 1);
    history.clips().setObserver(nullptr);
}

// The content kept for its owner's exit is a captured clip's: deleting that clip
// (a text, the newest; or a picture) puts nothing back when the owner leaves,
// while deleting another clip keeps it.
TEST_F(History, RemovingTheKeptClipDropsTheKeptContent) {
    start();
    const struct {
        const char* name;
        bool picture;
        bool removeKept;
        bool putBack;
    } cases[] = {
        {"text, another clip removed", false, false, true},
        {"text, its clip removed", false, true, false},
        {"picture, another clip removed", true, false, true},
        {"picture, its clip removed", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        history.removeAll();
        const std::int64_t other = captureText("other");
        std::int64_t kept = 0;
        if (c.picture) {
            QImage image(4, 3, QImage::Format_RGB32);
            image.fill(Qt::red);
            clipboard.otherAppWritesImage(image);
            QCoreApplication::processEvents();
            CapturedClip clip;
            clip.kind = ClipKind::Bitmap;
            clip.title = "picture";
            clip.bmp = bitmapToBmp(image);
            clip.owner = clipboard.source();
            clip.stillOnClipboard = true;
            history.dropKept();
            kept = history.capture(clip);
        } else {
            clipboard.otherAppWritesText("kept text");
            QCoreApplication::processEvents();
            kept = captureText("kept text", clipboard.source());
        }
        history.remove(c.removeKept ? kept : other);
        clipboard.otherAppClears();
        QCoreApplication::processEvents();  // the change is told from the event loop
        EXPECT_EQ(history.putBack() == ClipHistory::PutBack::Done, c.putBack);
        const bool back = clipboard.content().text.has_value() || !clipboard.content().image.isNull();
        EXPECT_EQ(back, c.putBack);
    }
}

// One duplicate rule for the clipboard's texts and the command line's: a text
// added is a duplicate when copied next, and the other way round.
TEST_F(History, TheDuplicateRuleHoldsAcrossAddedAndCapturedTexts) {
    start();
    Settings settings;
    FakeSound sound;
    FakeClock clock;
    CaptureServices services{history, settings, sound, clock, nullptr, {}, {}, {}};
    CaptureQueue queue(services);
    EXPECT_EQ(queue.addText("added", "/usr/bin/norvessa"), 1);
    clipboard.otherAppWritesText("added");
    runCapturePipeline(services, clipboard);
    clipboard.otherAppWritesText("copied");
    runCapturePipeline(services, clipboard);
    EXPECT_EQ(queue.addText("copied", "/usr/bin/norvessa"), 0);
    EXPECT_EQ(queue.addText("added", "/usr/bin/norvessa"), 3);
    EXPECT_EQ(listed(), "1=added 2=copied 3=added");
}

}  // namespace
}  // namespace norvessa::testing
