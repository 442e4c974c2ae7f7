#pragma once

#include <cstddef>
#include <string>

namespace norvessa {

// Checks a text while it is still arriving, part by part, so the check costs
// nothing on top of the transfer: each part is looked at while the owner
// prepares the next. Finds the first zero byte (the plain-text rule ends the
// text there) and whether everything before it is valid UTF-8.
class TextScan {
  public:
    // `text` holds everything received so far; only what is new since the last
    // call is looked at. A sequence cut by the end of a part is looked at with
    // the next one.
    void advance(const std::string& text);
    // Whether everything looked at so far, up to a zero byte, is valid UTF-8
    // (a sequence still waiting for its next part counts as valid).
    bool valid() const { return !invalid_; }
    // After the last part: cuts `text` at its first zero byte and makes it valid
    // UTF-8 (invalid sequences become U+FFFD; valid text stays byte for byte).
    void finish(std::string& text);

  private:
    std::size_t checked_ = 0;  // bytes looked at: complete sequences, no zero byte
    bool invalid_ = false;     // an invalid sequence lies before checked_
    bool zeroFound_ = false;   // the first zero byte is at checked_
};

}  // namespace norvessa
