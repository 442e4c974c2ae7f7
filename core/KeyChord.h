#pragma once

#include <optional>
#include <string>

namespace norvessa {

// One key with its modifiers, as a global shortcut holds it. `key` is a Qt::Key.
struct KeyChord {
    int key = 0;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool meta = false;
    bool operator==(const KeyChord&) const = default;
};

// Reads Qt's portable text of a key sequence. Nothing for the empty text, for
// more than one chord, for a lone modifier and for what Qt cannot read.
std::optional<KeyChord> parseKeyChord(const std::string& portableText);

}  // namespace norvessa
