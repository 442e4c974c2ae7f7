#pragma once

#include <cstdint>
#include <functional>

namespace norvessa {

class ClipList;
class TClipDatabase;

// The main window's status panels and search grid, as the Search tab's
// deletions update them.
struct SearchTabView {
    // The first panel: "Clips: " and the number.
    std::function<void(std::int32_t)> showClipCount;
    // The third panel: "Searched: " and the number.
    std::function<void(std::int32_t)> showSearched;
    // Repaints the search grid, whose row count follows searchResults.
    std::function<void()> repaintSearch;
};

// "Delete Selected" on the Search tab, without confirmation: deletes the clip of
// the selected search row from the database and from searchResults, shows the
// lowered counts, then reloads the clip list from the database (which repaints
// it through its own callback). The reload does not show its count: the first
// panel keeps the count shown here. Nothing happens when the list is empty or
// the row lists nothing. lastClipId and lastClipText are never touched, so IDs
// handed out later keep counting past a deleted newest clip.
void deleteSelectedSearched(TClipDatabase& db, ClipList& searchResults, ClipList& clips,
                            std::int32_t selectedSearchRow, const SearchTabView& view);

// What "OK" of "Delete All Searched Clips?" does: deletes every listed result,
// in the order found, each deletion committed by itself; then empties
// searchResults, shows the counts and reloads the clip list as above. Nothing
// happens when the list is empty. A database error ends it at the failing clip:
// the clips deleted before it stay deleted, searchResults and both panels keep
// their earlier state.
void deleteAllSearched(TClipDatabase& db, ClipList& searchResults, ClipList& clips,
                       const SearchTabView& view);

}  // namespace norvessa
