/*
 * Turns text such as "Ctrl+Shift+A" into a KeyChord by letting Qt parse it, refusing what is not
 * one chord with a real key, and splitting the modifiers into flags.
 */
#include "core/KeyChord.h"

#include <QKeySequence>
#include <QString>

namespace norvessa {

std::optional<KeyChord> parseKeyChord(const std::string& portableText) {
    const QString text = QString::fromStdString(portableText).trimmed();
    if (text.isEmpty()) return std::nullopt;
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    // "Ctrl+K, Ctrl+C" counts 2 and is refused.
    if (sequence.count() != 1) return std::nullopt;
    const QKeyCombination combination = sequence[0];
    const int key = combination.key();
    switch (key) {
        case 0:
        case Qt::Key_unknown:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Shift:
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
            return std::nullopt;
        default:
            break;
    }
    // Only these four modifiers are kept; the keypad one is dropped, so "Num+5" and "5" give equal
    // chords.
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    KeyChord chord;
    chord.key = key;
    chord.ctrl = mods.testFlag(Qt::ControlModifier);
    chord.alt = mods.testFlag(Qt::AltModifier);
    chord.shift = mods.testFlag(Qt::ShiftModifier);
    chord.meta = mods.testFlag(Qt::MetaModifier);
    return chord;
}

}  // namespace norvessa
