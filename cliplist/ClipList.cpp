#include "cliplist/ClipList.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "core/Error.h"
#include "core/Utf8.h"
#include "store/ClipDatabase.h"
#include "store/ListStatement.h"
#include "store/Statements.h"

namespace norvessa {

std::int32_t ClipList::positionForRow(std::int32_t row) const {
    const std::int32_t n = count();
    if (row < 0 || row >= n) return -1;
    return n - 1 - row;
}

template <typename Change>
void ClipList::resetting(Change change) {
    if (observer_) observer_->aboutToReset();
    struct Done {
        ClipListObserver* observer;
        ~Done() {
            if (observer) observer->reset();
        }
    } done{observer_};
    change();
}

void ClipList::loadFromDatabase(TClipDatabase& db) {
    // Told once the statement runs: a list whose load cannot start stays as it was.
    bool started = false;
    struct Done {
        ClipListObserver* observer;
        const bool& started;
        ~Done() {
            if (observer && started) observer->reset();
        }
    } done{observer_, started};
    selectClipList(
        db,
        [this, &started] {
            if (observer_) observer_->aboutToReset();
            started = true;
            entries_.clear();
        },
        [this](const ClipListRow& row) {
            ClipListEntry entry;
            entry.id = row.id;
            // Forty bytes are at most forty characters: only a longer title is cut.
            entry.title =
                row.title.size() <= kTitleChars ? std::string(row.title) : firstChars(row.title, kTitleChars);
            entry.dataFormat = row.dataFormat;
            entries_.push_back(std::move(entry));
        });
    // A long history stays for the whole run: keep no growth slack beside it.
    entries_.shrink_to_fit();
}

void ClipList::finishLoading(TClipDatabase& db) {
    kept = KeptContent{};
    if (!entries_.empty()) {
        const ClipListEntry& newest = entries_.back();
        // The next ID goes past every ID in the table: in a file written by
        // another program (or edited by hand) the newest row need not hold the
        // largest one, and its ID + 1 may already be taken.
        std::int64_t largest = newest.id;
        for (const ClipListEntry& entry : entries_) largest = std::max(largest, entry.id);
        lastClipId = largest;
        // The content is read in any case, as the catalogue statement is run for
        // the newest row; only a text clip becomes the duplicate reference.
        auto statement = db.prepare(sql::SelectClipContent);
        statement->bindInt64(1, newest.id);
        statement->step();
        if (newest.dataFormat == kTextClip) lastClipText = statement->columnText(0);
    }
}

std::int64_t ClipList::nextId() const {
    // A wrap to a negative or duplicate ID would corrupt the history; refuse it.
    if (lastClipId == std::numeric_limits<std::int64_t>::max())
        throw AppError("No clip ID is left after " + std::to_string(lastClipId));
    return lastClipId + 1;
}

std::int64_t ClipList::append(const std::string& title, std::int32_t dataFormat) {
    lastClipId = nextId();
    ClipListEntry entry;
    entry.id = lastClipId;
    entry.title = firstChars(title, kTitleChars);
    entry.dataFormat = dataFormat;
    if (observer_) observer_->aboutToAppend();
    entries_.push_back(std::move(entry));
    if (observer_) observer_->appended();
    return lastClipId;
}

void ClipList::appendFound(const ClipListEntry& entry) {
    if (observer_) observer_->aboutToAppend();
    entries_.push_back(entry);
    if (observer_) observer_->appended();
}

void ClipList::removeEntries(std::int32_t position, std::int32_t n) {
    if (position < 0 || position >= count() || n <= 0) return;
    n = std::min(n, count() - position);
    const auto first = entries_.begin() + position;
    if (n > 1 && n == count()) {
        resetting([this] { entries_.clear(); });
        return;
    }
    if (observer_) observer_->aboutToRemove(position, n);
    entries_.erase(first, first + n);
    if (observer_) observer_->removed();
}

void ClipList::removeIds(const std::vector<std::int64_t>& ids) {
    if (ids.empty() || entries_.empty()) return;
    const std::unordered_set<std::int64_t> gone(ids.begin(), ids.end());
    const auto goes = [&gone](const ClipListEntry& e) { return gone.count(e.id) != 0; };
    // Each run of neighbours is one removal, from the newest end so positions
    // still to come stay; a list with its removals scattered all over is
    // rebuilt in one pass instead.
    std::vector<std::pair<std::int32_t, std::int32_t>> runs;
    constexpr std::size_t kMostRuns = 64;
    for (std::int32_t i = count() - 1; i >= 0 && runs.size() <= kMostRuns;) {
        if (!goes(entries_[static_cast<std::size_t>(i)])) {
            --i;
            continue;
        }
        std::int32_t start = i;
        while (start > 0 && goes(entries_[static_cast<std::size_t>(start - 1)])) --start;
        runs.emplace_back(start, i - start + 1);
        i = start - 1;
    }
    if (runs.size() > kMostRuns) {
        resetting([&] { std::erase_if(entries_, goes); });
        return;
    }
    for (const auto& [start, n] : runs) removeEntries(start, n);
}

void ClipList::retitle(std::int32_t position, const std::string& title) {
    if (position < 0 || position >= count()) return;
    at(position).title = firstChars(title, kTitleChars);
    if (observer_) observer_->changed(position);
}

void ClipList::clearEntries() {
    resetting([this] { entries_.clear(); });
}

void ClipList::adoptEntries(ClipList& other) {
    resetting([this, &other] {
        entries_ = std::move(other.entries_);
        other.entries_.clear();
    });
}

void ClipList::clear() {
    resetting([this] {
        entries_.clear();
        entries_.shrink_to_fit();
    });
    lastClipId = 0;
    lastClipText.clear();
    kept = KeptContent{};
}

}  // namespace norvessa
