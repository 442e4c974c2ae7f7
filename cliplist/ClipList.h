#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ClipKind.h"

namespace norvessa {

class ClipDatabase;

// One clip of a list. Its title (at most 40 characters) is kept by the list
// (ClipList::title), all titles in one block, so a long history costs these
// 16 bytes and the title's bytes per clip, and no allocation of its own.
struct ClipListEntry {
    std::int64_t id = 0;
    ClipKind kind{};            // neither kind
    std::uint32_t titleAt = 0;  // where the list keeps the title
};

// Told of each change of a list's entries, before and after it, so that a model
// can follow with Qt's row signals. Positions are the list's (oldest first).
class ClipListObserver {
  public:
    virtual ~ClipListObserver() = default;
    // One entry goes on at the end: the newest.
    virtual void aboutToAppend() = 0;
    virtual void appended() = 0;
    // `count` entries from `position` on go, but never every entry of a list
    // that has more than one (that is a reset).
    virtual void aboutToRemove(std::int32_t position, std::int32_t count) = 0;
    virtual void removed() = 0;
    // Everything may change (a load, a clear).
    virtual void aboutToReset() = 0;
    virtual void reset() = 0;
    // The entry at `position` shows something new (its title).
    virtual void changed(std::int32_t position) = 0;
};

// The in-memory list behind a grid: entries oldest first, grid row r shows the
// entry at position N-1-r. It lists what it is given: which clips go on and
// their IDs are the history's (ClipHistory) or the search's. Every change of
// the entries is told to the observer, when there is one.
class ClipList {
  public:
    ClipList() = default;
    ClipList(const ClipList&) = delete;
    ClipList& operator=(const ClipList&) = delete;

    void setObserver(ClipListObserver* observer) { observer_ = observer; }

    std::int32_t count() const { return static_cast<std::int32_t>(entries_.size()); }
    bool empty() const { return entries_.empty(); }
    const std::vector<ClipListEntry>& entries() const { return entries_; }
    ClipListEntry& at(std::int32_t position) { return entries_.at(static_cast<std::size_t>(position)); }
    // An entry's title; valid until the list next changes.
    std::string_view title(const ClipListEntry& entry) const {
        const char* at = titles_.data() + entry.titleAt;
        return {at + 1, static_cast<unsigned char>(*at)};
    }
    std::string_view titleAt(std::int32_t position) const {
        return title(entries_.at(static_cast<std::size_t>(position)));
    }
    // What the list holds on the heap: the entries' block and the titles' block.
    std::size_t heldBytes() const { return entries_.capacity() * sizeof(ClipListEntry) + titles_.capacity(); }

    // The position a grid row shows (N-1-r); -1 when the row lists nothing.
    std::int32_t positionForRow(std::int32_t row) const;
    // The grid's row count: N, or 1 when the list is empty.
    std::int32_t rowCount() const { return empty() ? 1 : count(); }

    // Empties the list and reads every clip with SelectAllClips (a reset). On an
    // error the entries read so far stay.
    void loadFromDatabase(ClipDatabase& db);
    // A new newest entry, the title cut to 40 characters.
    void append(std::int64_t id, std::string_view title, ClipKind kind);
    // Drops everything (a reset) and gives the memory back.
    void clear();
    // A new title for the entry at `position` (cut to 40 characters).
    void retitle(std::int32_t position, const std::string& title);
    // Drops the entries (a reset).
    void clearEntries();
    // Takes over the entries of a list loaded elsewhere (a reset of this one),
    // leaving that one empty.
    void adoptEntries(ClipList& other);
    void removeEntry(std::int32_t position) { removeEntries(position, 1); }
    // Removes the `count` entries from 0 <= position on (as many as there are).
    void removeEntries(std::int32_t position, std::int32_t count);
    // Removes the entries that have these IDs (in any order); the others keep
    // their order.
    void removeIds(const std::vector<std::int64_t>& ids);

  private:
    // Runs `change` between aboutToReset() and reset(), also when it raises.
    template <typename Change>
    void resetting(Change change);

    // A title cut to 40 characters goes into the block; where it went.
    std::uint32_t keepTitle(std::string_view title);
    // The title of an entry that goes, or gets another, is dead weight in the
    // block until there is as much of it as of live titles: then the block is
    // written again without it.
    void dropTitle(const ClipListEntry& entry) { deadTitleBytes_ += 1 + title(entry).size(); }
    void compactTitles(bool always = false);

    std::vector<ClipListEntry> entries_;
    // Each title as its byte count (one byte: 40 characters are at most 160
    // bytes) and its UTF-8 bytes, one after another.
    std::string titles_;
    std::size_t deadTitleBytes_ = 0;
    ClipListObserver* observer_ = nullptr;
};

}  // namespace norvessa
