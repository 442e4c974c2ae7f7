#pragma once

#include <cstdint>

namespace norvessa {

// What a clip holds. The values are the ones the DataFormat column stores; a
// row written by another program may hold any other, which is neither kind.
enum class ClipKind : std::int32_t {
    Text = 1,
    Bitmap = 2,
};

// The kind a stored DataFormat value names, and the value a kind is stored as.
constexpr ClipKind clipKindOf(std::int32_t dataFormat) {
    return static_cast<ClipKind>(dataFormat);
}
constexpr std::int32_t dataFormatOf(ClipKind kind) {
    return static_cast<std::int32_t>(kind);
}

}  // namespace norvessa
