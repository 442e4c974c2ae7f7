/*
 * Simulates programs competing for global key combinations, and a desktop whose windows receive
 * pastes. Shortcuts built on one table see each other's grabs: a grab adds the chord with its
 * holder's address, and a press looks the chord up and calls that holder's handler. On the focus
 * side, activating a window picks the field that a later paste appends to.
 */
#include "tests/fake/FakeKeyboard.h"

#include <algorithm>

#include "tests/fake/FakePlatform.h"

namespace norvessa {

FakeGlobalShortcut::FakeGlobalShortcut(std::shared_ptr<FakeKeyTable> table)
    : table_(table ? std::move(table) : std::make_shared<FakeKeyTable>()) {}

FakeGlobalShortcut::~FakeGlobalShortcut() {
    release();
}

void FakeGlobalShortcut::release() {
    auto& held = table_->held;
    // Matches by address, so other programs' grabs stay. The handler is kept and serves the next
    // grab.
    held.erase(std::remove_if(held.begin(), held.end(), [this](const auto& e) { return e.second == this; }),
               held.end());
    mine_.reset();
    heldText_.clear();
}

ShortcutResult FakeGlobalShortcut::grab(const std::string& sequence) {
    // Runs before the checks: grabbing one's own chord again is not Taken, and a failed or blank
    // grab leaves nothing held.
    release();
    if (sequence.find_first_not_of(" \t") == std::string::npos) return ShortcutResult::Off;
    const std::optional<KeyChord> chord = parseKeyChord(sequence);
    if (!chord) return ShortcutResult::Invalid;
    if (unavailable) return ShortcutResult::Unavailable;
    for (const auto& [c, owner] : table_->held)
        if (c == *chord) return ShortcutResult::Taken;
    table_->held.emplace_back(*chord, this);
    mine_ = chord;
    heldText_ = sequence;
    return ShortcutResult::Grabbed;
}

bool FakeGlobalShortcut::userPresses(const std::string& sequence) {
    const std::optional<KeyChord> chord = parseKeyChord(sequence);
    if (!chord) return false;
    for (const auto& [c, owner] : table_->held) {
        if (c != *chord) continue;
        auto* holder = static_cast<const FakeGlobalShortcut*>(owner);
        if (holder->handler_) holder->handler_();
        // Leaves the loop right after the handler, which may grab or release and so change the
        // list being walked.
        return true;
    }
    return false;
}

bool FakeKeyboardFocus::activate(std::uint64_t window, int) {
    activations.push_back(window);
    if (fields.count(window) == 0) return false;
    active = window;
    return true;
}

bool FakeKeyboardFocus::typePaste(PasteKeys keys) {
    if (typingFails) return false;
    // Recorded even when no field or clipboard text is there to paste.
    pastes.push_back(keys);
    auto field = fields.find(active);
    if (field != fields.end() && clipboard_ != nullptr && clipboard_->content().text)
        field->second += *clipboard_->content().text;
    return true;
}

std::uint64_t FakeKeyboardFocus::openWindow() {
    const std::uint64_t id = next_++;
    fields[id];
    active = id;
    return id;
}

}  // namespace norvessa
