#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace norvessa {

class ClipList;
class ClipDatabase;

// What the search criteria window holds: which boxes are ticked and the inputs.
// The date inputs are functions because their text is read afresh for every
// clip that reaches a date test.
struct SearchCriteria {
    bool title = false, creator = false, before = false, after = false, content = false;
    std::string titleText, creatorText, contentText;
    std::function<std::string()> beforeText, afterText;

    bool anyTicked() const { return title || creator || before || after || content; }
};

enum class SearchOutcome {
    NothingTicked,  // the window closes and nothing else is touched
    Finished,       // the search grid is repainted and the window closes
};

// Empties searchResults, then (when some box is ticked) reads every clip with
// SearchClips and appends the text clips that pass every ticked criterion, in the
// order the database returns them. showSearched(N) is called after each text
// clip examined and once more at the end.
//
// Text criteria: the input occurs, case-sensitive and contiguous, in the full
// stored text; an empty input or an empty clip text never holds. Date criteria
// compare the clip's capture day with the input's day, both inclusive.
//
// An unreadable date-time text (a TimeStamp, its "yyyy-mm-dd" rewrite or a date
// input) raises AppError "'%s' is not a valid date and time"; database errors
// raise SqliteError. Either stops the filter at that clip: the entries found
// until then stay, and the last count shown is the one before that clip.
SearchOutcome runSearchFilter(ClipDatabase& db, const SearchCriteria& criteria, ClipList& searchResults,
                              const std::function<void(std::int32_t)>& showSearched);

}  // namespace norvessa
