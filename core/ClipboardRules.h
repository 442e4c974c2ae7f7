#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace norvessa {

// The rules every clipboard backend applies to what it hands the program, kept
// here once so the real backend and the test one cannot drift apart.

// An owner's executable path is kept to at most 255 bytes, never cut inside a
// character.
inline constexpr std::size_t kOwnerPathBytes = 255;
std::string ownerPathOf(std::string_view executablePath);

// A plain text as the program takes it: it ends at its first zero byte, and what
// is not valid UTF-8 is replaced (repairUtf8); valid text stays byte for byte.
std::string plainTextOf(std::string bytes);

// The plain-text rule applied while a text is still arriving, part by part, so
// the check costs nothing on top of the transfer: each part is looked at while
// the owner prepares the next. Finds the first zero byte and whether everything
// before it is valid UTF-8.
class TextScan {
  public:
    // `text` holds everything received so far; only what is new since the last
    // call is looked at. A sequence cut by the end of a part is looked at with
    // the next one.
    void advance(const std::string& text);
    // Whether everything looked at so far, up to a zero byte, is valid UTF-8
    // (a sequence still waiting for its next part counts as valid).
    bool valid() const { return !invalid_; }
    // After the last part: `text` becomes plainTextOf(text).
    void finish(std::string& text);

  private:
    std::size_t checked_ = 0;  // bytes looked at: complete sequences, no zero byte
    bool invalid_ = false;     // an invalid sequence lies before checked_
    bool zeroFound_ = false;   // the first zero byte is at checked_
};

}  // namespace norvessa
