#include <gtest/gtest.h>

#include <algorithm>

#include "cliplist/ClipList.h"
#include "cliplist/ClipPreload.h"
#include "core/Utf8.h"
#include "store/ClipDatabase.h"
#include "store/Statements.h"
#include "support/TestDatabase.h"

namespace norvessa::testing {
namespace {

// What a list tells its observer, as short words.
struct Recorder : ClipListObserver {
    // Before-calls end in a question mark and after-calls do not, so comparing the whole vector
    // checks order and pairing as well as number.
    std::vector<std::string> told;
    void aboutToAppend() override { told.push_back("append?"); }
    void appended() override { told.push_back("append"); }
    void aboutToRemove(std::int32_t position, std::int32_t count) override {
        told.push_back("remove? " + std::to_string(position) +
                       (count == 1 ? "" : " x" + std::to_string(count)));
    }
    void removed() override { told.push_back("remove"); }
    void aboutToReset() override { told.push_back("reset?"); }
    void reset() override { told.push_back("reset"); }
    void changed(std::int32_t position) override { told.push_back("changed " + std::to_string(position)); }
};

// Loops to count() and not rowCount(), which is 1 for an empty list because of its blank row; an
// empty list thus gives an empty vector.
std::vector<std::string> titlesByRow(const ClipList& list) {
    std::vector<std::string> out;
    for (int r = 0; r < list.count(); ++r) out.emplace_back(list.titleAt(list.positionForRow(r)));
    return out;
}

TEST(ClipList, RowsShowTheNewestFirstAndMapBackToPositions) {
    ClipList list;
    Recorder recorder;
    list.setObserver(&recorder);
    list.append(1, "A", ClipKind::Text);
    list.append(2, "B", ClipKind::Bitmap);
    list.append(3, "C", ClipKind::Text);
    EXPECT_EQ(titlesByRow(list), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(list.positionForRow(0), 2);
    EXPECT_EQ(list.positionForRow(2), 0);
    EXPECT_EQ(list.positionForRow(3), -1);
    EXPECT_EQ(list.positionForRow(-1), -1);
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_EQ(recorder.told,
              (std::vector<std::string>{"append?", "append", "append?", "append", "append?", "append"}));
}

TEST(ClipList, RemovalsAndAClearAreTold) {
    ClipList list;
    Recorder recorder;
    list.setObserver(&recorder);
    list.append(42, "x", ClipKind::Text);
    list.append(43, "y", ClipKind::Text);
    list.removeEntry(1);
    list.append(44, "z", ClipKind::Text);
    EXPECT_EQ(titlesByRow(list), (std::vector<std::string>{"z", "x"}));
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.rowCount(), 1);
    list.append(1, "first", ClipKind::Text);
    EXPECT_EQ(recorder.told,
              (std::vector<std::string>{"append?", "append", "append?", "append", "remove? 1", "remove",
                                        "append?", "append", "reset?", "reset", "append?", "append"}));
}

TEST(ClipList, ARetitleIsCutAndToldAndNothingOutsideTheListIsTouched) {
    ClipList list;
    Recorder recorder;
    list.append(1, "A", ClipKind::Text);
    list.append(2, "B", ClipKind::Text);
    list.setObserver(&recorder);
    list.retitle(0, std::string(50, 'x'));
    list.retitle(2, "nowhere");
    list.removeEntry(5);
    EXPECT_EQ(list.titleAt(0), std::string(40, 'x'));
    EXPECT_EQ(recorder.told, std::vector<std::string>{"changed 0"});
}

TEST(ClipList, LoadKeepsIdTitleAndKind) {
    TestAppDir dir;
    dir.addText(3, std::string(60, 't'), "three");
    dir.addText(9, "nine", "nine text");
    ClipDatabase db;
    db.setFileName(dir.dbPath());
    ClipList list;
    Recorder recorder;
    list.setObserver(&recorder);
    list.loadFromDatabase(db);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.entries()[0].id, 3);
    EXPECT_EQ(list.titleAt(0), std::string(40, 't'));
    EXPECT_EQ(list.entries()[1].kind, ClipKind::Text);
    EXPECT_EQ(recorder.told, (std::vector<std::string>{"reset?", "reset"}));
}

TEST(ClipList, AFailedLoadLeavesTheListAsItWas) {
    TestAppDir dir;
    dir.exec("drop table ClipsData");
    ClipDatabase db;
    db.setFileName(dir.dbPath());
    ClipList list;
    Recorder recorder;
    list.append(1, "kept", ClipKind::Text);
    list.setObserver(&recorder);
    EXPECT_THROW(list.loadFromDatabase(db), SqliteError);
    EXPECT_EQ(list.count(), 1);
    EXPECT_TRUE(recorder.told.empty());
}

TEST(ClipPreload, HandsOverTheConnectionAndTheEntriesOnce) {
    TestAppDir dir;
    dir.addText(3, std::string(60, 't'), "three");
    dir.addText(9, "nine", "nine text");
    ClipPreload preload(dir.dbPath());
    std::unique_ptr<ClipDatabase> db;
    ClipList list;
    Recorder recorder;
    list.setObserver(&recorder);
    preload.take(db, list);
    ASSERT_TRUE(db && db->isOpen());
    EXPECT_EQ(db->openStatements(), 0u);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.titleAt(0), std::string(40, 't'));
    EXPECT_EQ(list.entries()[1].id, 9);
    EXPECT_EQ(recorder.told, (std::vector<std::string>{"reset?", "reset"}));
    // The connection works on the taking thread.
    EXPECT_EQ(selectClipContentText(*db, 9), "nine text");

    ClipDatabase* first = db.get();
    preload.take(db, list);
    EXPECT_EQ(db.get(), first);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(recorder.told.size(), 2u);
}

TEST(ClipPreload, AFailedOpenHandsOverTheClosedConnectionAndRaisesItsError) {
    TestAppDir dir;
    const std::string missing = dir.appDir() + "missing.db";
    ClipPreload preload(missing);
    std::unique_ptr<ClipDatabase> db;
    ClipList list;
    Recorder recorder;
    list.append(1, "kept", ClipKind::Text);
    list.setObserver(&recorder);
    EXPECT_THROW(preload.take(db, list), SqliteError);
    ASSERT_TRUE(db);
    EXPECT_FALSE(db->isOpen());
    EXPECT_EQ(db->fileName(), missing);
    EXPECT_EQ(list.count(), 1);
    EXPECT_TRUE(recorder.told.empty());
}

// The entries read before the error are listed, as a load on this thread leaves them.
TEST(ClipPreload, AFailedReadRaisesItsErrorAndListsWhatWasRead) {
    TestAppDir dir;
    dir.exec("drop table ClipsData");
    ClipPreload preload(dir.dbPath());
    std::unique_ptr<ClipDatabase> db;
    ClipList list;
    Recorder recorder;
    list.append(1, "before", ClipKind::Text);
    list.setObserver(&recorder);
    EXPECT_THROW(preload.take(db, list), SqliteError);
    ASSERT_TRUE(db);
    EXPECT_TRUE(db->isOpen());
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(recorder.told, (std::vector<std::string>{"reset?", "reset"}));
}

// The titles live in one block that is written again as removed and changed
// titles pile up: whatever the list went through, each entry still shows its
// own title, cut to 40 characters, and the block holds little beyond them.
TEST(ClipList, TitlesStayWithTheirEntriesThroughRemovalsRetitlesAndCompaction) {
    static_assert(sizeof(ClipListEntry) == 16, "a clip of a long history costs 16 bytes and its title");
    ClipList list;
    std::vector<std::pair<std::int64_t, std::string>> expected;  // the same list, kept plainly
    const auto titleOf = [](int i) {
        switch (i % 5) {
            case 0:
                return std::string();
            case 1:
                return "clip " + std::to_string(i);
            case 2:
                return std::string(60, 'a' + i % 26);  // cut to 40
            case 3:
                return "\xC3\xA9t\xC3\xA9 " + std::to_string(i) + std::string(50, '\xE2');  // broken UTF-8
            default:
                return std::string(45, '\0') + "x";  // NULs are characters too
        }
    };
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(list.count(), static_cast<std::int32_t>(expected.size()));
        for (std::int32_t p = 0; p < list.count(); ++p) {
            ASSERT_EQ(list.entries()[p].id, expected[p].first) << p;
            ASSERT_EQ(list.titleAt(p), firstChars(expected[p].second, kTitleChars)) << p;
        }
    };
    std::int64_t id = 0;
    for (int i = 0; i < 6000; ++i) {
        list.append(++id, titleOf(i), ClipKind::Text);
        expected.emplace_back(id, titleOf(i));
    }
    check("appended");
    // The oldest go, a few at a time, as the count bound deletes them.
    for (int round = 0; round < 2000; ++round) {
        list.removeEntries(0, 2);
        expected.erase(expected.begin(), expected.begin() + 2);
        list.append(++id, titleOf(round), ClipKind::Text);
        expected.emplace_back(id, titleOf(round));
    }
    check("the oldest removed");
    for (std::int32_t p = 0; p < list.count(); p += 3) {
        const std::string t = "retitled " + std::to_string(p) + std::string(p % 50, 'r');
        list.retitle(p, t);
        expected[static_cast<std::size_t>(p)].second = t;
    }
    check("retitled");
    std::vector<std::int64_t> scattered;
    for (std::size_t i = 1; i < expected.size(); i += 7) scattered.push_back(expected[i].first);
    list.removeIds(scattered);
    std::erase_if(expected, [&](const auto& e) {
        return std::find(scattered.begin(), scattered.end(), e.first) != scattered.end();
    });
    check("scattered ones removed");
    std::size_t live = 0;
    for (std::int32_t p = 0; p < list.count(); ++p) live += 1 + list.titleAt(p).size();
    EXPECT_LE(list.heldBytes(), list.entries().capacity() * sizeof(ClipListEntry) + 2 * live + 64 * 1024);

    // Taken over by another list, the titles go with the entries.
    ClipList other;
    other.adoptEntries(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(other.titleAt(other.count() - 1), firstChars(expected.back().second, kTitleChars));
    list.append(1, "after", ClipKind::Text);
    EXPECT_EQ(list.titleAt(0), "after");
}

}  // namespace
}  // namespace norvessa::testing
