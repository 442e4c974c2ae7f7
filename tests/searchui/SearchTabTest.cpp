#include <gtest/gtest.h>

#include "session/Session.h"
#include "store/ClipDatabase.h"
#include "tests/searchui/SearchFixture.h"

namespace norvessa::test {
namespace {

class SearchTabTest : public SearchFixture {
  protected:
    SearchTabTest() {
        // The clip list as the main window holds it after start-up, with a
        // newest ID that must survive every deletion here.
        for (std::int64_t id = 1; id <= 8; ++id) addText(id, "clip " + std::to_string(id));
        session.history().reload();
        session.history().loaded();
        session.history().setReference("clip 8");
        listResets = 0;
        clipCountShown.clear();
    }

    void find(std::initializer_list<std::int64_t> idsFound) {
        for (std::int64_t id : idsFound) found(searchResults, id, "clip " + std::to_string(id));
        searchResets = searchRowChanges = 0;
    }

    void expectLastClipUnchanged() {
        EXPECT_EQ(session.history().lastClipId(), 8);
        EXPECT_EQ(session.history().duplicateReference(), "clip 8");
    }
};

TEST_F(SearchTabTest, DeleteSelectedRemovesTheRowsClipFromTableAndResults) {
    find({2, 5, 8});  // A, B, C: the grid shows C, B, A
    // Rows run from the newest down, opposite to the list: with three results, row 1 is index 3 -
    // 1 - 1 = 1, clip 5.
    session.deleteFoundAtRow(1);

    EXPECT_EQ(tableIds(), (std::vector<std::int64_t>{1, 2, 3, 4, 6, 7, 8}));
    EXPECT_EQ(ids(searchResults), (std::vector<std::int64_t>{2, 8}));
    EXPECT_EQ(searchedShown, (std::vector<std::int32_t>{2}));
    EXPECT_EQ(clipCountShown, (std::vector<std::int32_t>{7}));
    EXPECT_EQ(searchRowChanges, 1);
    // The clip list is read again and listed anew; the count shown is its own.
    EXPECT_EQ(ids(clips), tableIds());
    EXPECT_EQ(listResets, 1);
    expectLastClipUnchanged();
}

TEST_F(SearchTabTest, DeleteSelectedOfTheNewestAndTheOldestRows) {
    find({2, 5, 8});
    session.deleteFoundAtRow(0);  // C, the newest clip
    EXPECT_EQ(ids(searchResults), (std::vector<std::int64_t>{2, 5}));
    // Two results are left, so row 1 is index 2 - 1 - 1 = 0, clip 2.
    session.deleteFoundAtRow(1);  // now the last row: A
    EXPECT_EQ(ids(searchResults), (std::vector<std::int64_t>{5}));
    EXPECT_EQ(tableIds(), (std::vector<std::int64_t>{1, 3, 4, 5, 6, 7}));
    EXPECT_EQ(searchedShown, (std::vector<std::int32_t>{2, 1}));
    EXPECT_EQ(clipCountShown, (std::vector<std::int32_t>{7, 6}));
    // Clip 8 is gone from the table by now, yet the last clip is still remembered as 8.
    expectLastClipUnchanged();
}

TEST_F(SearchTabTest, DeleteSelectedDoesNothingWithoutAListedRow) {
    // Listed rows go from 0 to the result count less one; -1 and 3 lie just outside for three
    // results, and an empty list has no row 0.
    const struct {
        const char* name;
        std::vector<std::int64_t> results;
        std::int32_t row;
    } cases[] = {
        {"no results", {}, 0},
        {"row above", {2, 5, 8}, -1},
        {"row below", {2, 5, 8}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        searchResults.clearEntries();
        for (std::int64_t id : c.results) found(searchResults, id, "clip");
        searchResets = searchRowChanges = 0;
        session.deleteFoundAtRow(c.row);
        EXPECT_EQ(tableIds().size(), 8u);
        EXPECT_EQ(ids(searchResults), c.results);
        EXPECT_TRUE(searchedShown.empty());
        EXPECT_TRUE(clipCountShown.empty());
        EXPECT_EQ(searchResets + searchRowChanges + listResets, 0);
    }
}

TEST_F(SearchTabTest, DeleteAllRemovesExactlyTheFoundClips) {
    find({1, 3, 4, 6, 8});
    session.deleteAllFound();

    EXPECT_EQ(tableIds(), (std::vector<std::int64_t>{2, 5, 7}));
    EXPECT_TRUE(searchResults.empty());
    EXPECT_EQ(searchedShown, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(clipCountShown, (std::vector<std::int32_t>{3}));
    // The grid is told once for all five clips.
    EXPECT_EQ(searchResets, 1);
    EXPECT_EQ(ids(clips), (std::vector<std::int64_t>{2, 5, 7}));
    expectLastClipUnchanged();
}

TEST_F(SearchTabTest, DeleteAllWithNoResultsChangesNothing) {
    session.deleteAllFound();
    EXPECT_EQ(tableIds().size(), 8u);
    EXPECT_TRUE(searchedShown.empty());
    EXPECT_TRUE(clipCountShown.empty());
    EXPECT_EQ(searchResets + searchRowChanges + listResets, 0);
}

TEST_F(SearchTabTest, ResultsAlreadyGoneStillLowerTheCounts) {
    find({3, 6});
    RawConnection other(file.file());
    // Clip 3 is removed behind the session's back. Deleting it again is no error, and the count
    // shown is that of the table: 8 - 2 = 6.
    other.exec("delete from ClipsData where ID = 3;");
    session.deleteAllFound();
    EXPECT_EQ(tableIds(), (std::vector<std::int64_t>{1, 2, 4, 5, 7, 8}));
    EXPECT_EQ(clipCountShown, (std::vector<std::int32_t>{6}));
}

TEST_F(SearchTabTest, DeleteAllStoppedByADatabaseErrorKeepsResultsAndPanels) {
    find({1, 3, 4, 6, 8});
    RawConnection other(file.file());
    other.exec("begin exclusive;");  // every write of ours stays busy
    EXPECT_THROW(session.deleteAllFound(), SqliteError);
    // The lock is given up before tableIds reads the table again, so the read cannot run into it.
    other.exec("rollback;");

    EXPECT_EQ(tableIds().size(), 8u);
    EXPECT_EQ(ids(searchResults), (std::vector<std::int64_t>{1, 3, 4, 6, 8}));
    EXPECT_TRUE(searchedShown.empty());
    EXPECT_TRUE(clipCountShown.empty());
    EXPECT_EQ(searchResets + searchRowChanges + listResets, 0);
}

}  // namespace
}  // namespace norvessa::test
