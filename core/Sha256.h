#pragma once

#include <array>
#include <string_view>

namespace norvessa {

using Sha256Digest = std::array<unsigned char, 32>;

// The SHA-256 digest of the bytes, through libcrypto, which uses the
// processor's SHA instructions where there are any: a few hundred megabytes
// take a tenth of a second there, several times less than a portable
// implementation takes.
Sha256Digest sha256(std::string_view bytes);

}  // namespace norvessa
