#include "search/SearchTab.h"

#include "cliplist/ClipList.h"
#include "store/Statements.h"

namespace norvessa {

void deleteSelectedSearched(TClipDatabase& db, ClipList& SearchResults, ClipList& clips,
                            std::int32_t selectedSearchRow, const SearchTabView& view) {
    if (SearchResults.empty()) return;
    const std::int32_t position = SearchResults.positionForRow(selectedSearchRow);
    if (position < 0) return;

    deleteClip(db, SearchResults.at(position).ID);
    SearchResults.removeEntry(position);
    // The clip count as it stood, less the one deleted; a result that was
    // already gone from the table lowers it all the same.
    const std::int32_t clipCount = clips.count() - 1;
    if (view.showClipCount) view.showClipCount(clipCount);
    if (view.showSearched) view.showSearched(SearchResults.count());
    if (view.repaintSearch) view.repaintSearch();
    clips.loadFromDatabase(db);
}

void deleteAllSearched(TClipDatabase& db, ClipList& SearchResults, ClipList& clips,
                       const SearchTabView& view) {
    const std::int32_t n = SearchResults.count();
    if (n == 0) return;
    const std::int32_t clipCount = clips.count() - n;

    for (const ClipListEntry& entry : SearchResults.entries()) deleteClip(db, entry.ID);

    SearchResults.clearEntries();
    if (view.showClipCount) view.showClipCount(clipCount);
    if (view.showSearched) view.showSearched(0);
    if (view.repaintSearch) view.repaintSearch();
    clips.loadFromDatabase(db);
}

}  // namespace norvessa
