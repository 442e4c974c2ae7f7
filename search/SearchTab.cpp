/*
 * Deletes clips found by a search and brings both lists and the view back in step. The two
 * functions share one order: database, search results, view callbacks, and the clip list's reload
 * last. The view callbacks may each be left empty.
 */
#include "search/SearchTab.h"

#include "cliplist/ClipList.h"
#include "store/Statements.h"

namespace norvessa {

void deleteSelectedSearched(TClipDatabase& db, ClipList& searchResults, ClipList& clips,
                            std::int32_t selectedSearchRow, const SearchTabView& view) {
    if (searchResults.empty()) return;
    const std::int32_t position = searchResults.positionForRow(selectedSearchRow);
    if (position < 0) return;

    // The id has to be read before removeEntry, after which this position no longer stands for the
    // deleted clip.
    deleteClip(db, searchResults.at(position).id);
    searchResults.removeEntry(position);
    // The clip count as it stood, less the one deleted; a result that was
    // already gone from the table lowers it all the same.
    const std::int32_t clipCount = clips.count() - 1;
    if (view.showClipCount) view.showClipCount(clipCount);
    if (view.showSearched) view.showSearched(searchResults.count());
    if (view.repaintSearch) view.repaintSearch();
    clips.loadFromDatabase(db);
}

void deleteAllSearched(TClipDatabase& db, ClipList& searchResults, ClipList& clips,
                       const SearchTabView& view) {
    const std::int32_t n = searchResults.count();
    if (n == 0) return;
    // Taken before anything is deleted or reloaded: 120 clips and 3 results give 117.
    const std::int32_t clipCount = clips.count() - n;

    for (const ClipListEntry& entry : searchResults.entries()) deleteClip(db, entry.id);

    // Emptied only after the loop, which walks these very entries.
    searchResults.clearEntries();
    if (view.showClipCount) view.showClipCount(clipCount);
    if (view.showSearched) view.showSearched(0);
    if (view.repaintSearch) view.repaintSearch();
    clips.loadFromDatabase(db);
}

}  // namespace norvessa
