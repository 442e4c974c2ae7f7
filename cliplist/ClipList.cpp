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

void ClipList::loadFromDatabase(ClipDatabase& db) {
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
        [this, &started, &db] {
            if (observer_) observer_->aboutToReset();
            started = true;
            entries_.clear();
            titles_.clear();
            deadTitleBytes_ = 0;
            // Room for the whole history at once: growing by doubling would
            // copy it again and again. Room not used is never touched, so it
            // costs no memory.
            const std::size_t rows = clipRowsHint(db);
            entries_.reserve(rows);
            titles_.reserve(rows * (1 + kTitleChars + kTitleChars / 4));
        },
        [this](const ClipListRow& row) {
            ClipListEntry entry;
            entry.id = row.id;
            entry.kind = row.kind;
            entry.titleAt = keepTitle(row.title);
            entries_.push_back(entry);
        });
    // A long history stays for the whole run: a reservation far beyond it
    // (rows deleted since, longer titles expected) is given back.
    if (entries_.capacity() > entries_.size() + entries_.size() / 4 + 1024) entries_.shrink_to_fit();
    if (titles_.capacity() > 2 * titles_.size() + 65536) titles_.shrink_to_fit();
}

std::uint32_t ClipList::keepTitle(std::string_view title) {
    // Forty bytes are at most forty characters: only a longer title is cut.
    if (title.size() > kTitleChars) title = title.substr(0, firstCharsBytes(title, kTitleChars));
    // A title from the block itself is copied first: the block may move.
    std::string copy;
    if (!title.empty() && title.data() >= titles_.data() && title.data() < titles_.data() + titles_.size()) {
        copy = std::string(title);
        title = copy;
    }
    // (Forty characters of UTF-8 never come near a byte count of 256.)
    title = title.substr(0, 255);
    if (titles_.size() + 1 + title.size() > std::numeric_limits<std::uint32_t>::max()) {
        compactTitles(true);
        if (titles_.size() + 1 + title.size() > std::numeric_limits<std::uint32_t>::max())
            throw AppError("The clip list has no room for another title");
    }
    const auto at = static_cast<std::uint32_t>(titles_.size());
    titles_.push_back(static_cast<char>(title.size()));
    titles_.append(title);
    return at;
}

void ClipList::compactTitles(bool always) {
    constexpr std::size_t kSmallest = 64 * 1024;
    if (!always && (deadTitleBytes_ < kSmallest || deadTitleBytes_ * 2 < titles_.size())) return;
    std::string live;
    live.reserve(titles_.size() - std::min(deadTitleBytes_, titles_.size()));
    for (ClipListEntry& entry : entries_) {
        const std::string_view t = title(entry);
        entry.titleAt = static_cast<std::uint32_t>(live.size());
        live.push_back(static_cast<char>(t.size()));
        live.append(t);
    }
    titles_ = std::move(live);
    deadTitleBytes_ = 0;
}

void ClipList::append(std::int64_t id, std::string_view title, ClipKind kind) {
    ClipListEntry entry;
    entry.id = id;
    entry.kind = kind;
    entry.titleAt = keepTitle(title);
    if (observer_) observer_->aboutToAppend();
    entries_.push_back(entry);
    if (observer_) observer_->appended();
}

void ClipList::removeEntries(std::int32_t position, std::int32_t n) {
    if (position < 0 || position >= count() || n <= 0) return;
    n = std::min(n, count() - position);
    const auto first = entries_.begin() + position;
    if (n > 1 && n == count()) {
        resetting([this] {
            entries_.clear();
            titles_.clear();
            deadTitleBytes_ = 0;
        });
        return;
    }
    if (observer_) observer_->aboutToRemove(position, n);
    for (auto e = first; e != first + n; ++e) dropTitle(*e);
    entries_.erase(first, first + n);
    compactTitles();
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
        resetting([&] {
            std::erase_if(entries_, goes);
            compactTitles(true);
        });
        return;
    }
    for (const auto& [start, n] : runs) removeEntries(start, n);
}

void ClipList::retitle(std::int32_t position, const std::string& title) {
    if (position < 0 || position >= count()) return;
    ClipListEntry& entry = at(position);
    dropTitle(entry);
    entry.titleAt = keepTitle(title);
    compactTitles();
    if (observer_) observer_->changed(position);
}

void ClipList::clearEntries() {
    resetting([this] {
        entries_.clear();
        titles_.clear();
        deadTitleBytes_ = 0;
    });
}

void ClipList::adoptEntries(ClipList& other) {
    resetting([this, &other] {
        entries_ = std::move(other.entries_);
        titles_ = std::move(other.titles_);
        deadTitleBytes_ = other.deadTitleBytes_;
        other.entries_.clear();
        other.titles_.clear();
        other.deadTitleBytes_ = 0;
    });
}

void ClipList::clear() {
    resetting([this] {
        entries_.clear();
        entries_.shrink_to_fit();
        titles_.clear();
        titles_.shrink_to_fit();
        deadTitleBytes_ = 0;
    });
}

}  // namespace norvessa
