#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cliplist/ClipList.h"
#include "session/Session.h"
#include "store/ClipDatabase.h"
#include "tests/fake/FakePlatform.h"
#include "tests/store/ClipsFile.h"

namespace norvessa::test {

// A fresh clips file, a session with its connection open on it (capture off)
// and a record of what the panels and the grids were told.
class SearchFixture : public ::testing::Test {
  protected:
    SearchFixture();

    // A text clip captured at the given local day and time ("yyyy-mm-dd hh:mm:ss"),
    // its TimeStamp written as capture writes it.
    void addText(std::int64_t id, const std::string& title, const std::string& when = "2024-03-05 14:07:09",
                 const std::string& content = {}, const std::string& creator = "/usr/bin/xclip");
    void addBitmap(std::int64_t id, const std::string& title);

    // The IDs in the table, in insertion order.
    std::vector<std::int64_t> tableIds();
    static std::vector<std::int64_t> ids(const ClipList& list);
    // A found entry as the filter makes it.
    static void found(ClipList& list, std::int64_t id, const std::string& title);

    TempClips file;
    FakePlatform fake;
    Session session{fake.services()};
    ClipDatabase& db;
    ClipList& clips = session.clips();
    ClipList& searchResults = session.searchResults();
    std::vector<std::int32_t> searchedShown;
    std::vector<std::int32_t> clipCountShown;
    // What the grids were told: the search results listed anew (a reset), a
    // row of them removed or changed, the clip list listed anew.
    int searchResets = 0;
    int searchRowChanges = 0;
    int listResets = 0;

  private:
    ClipDatabase& openStore();
};

}  // namespace norvessa::test
