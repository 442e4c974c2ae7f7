#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/Sha256.h"

namespace norvessa {

// The text captured last, which the duplicate rule compares each new text with.
// A text of up to kHeldBytes is kept as it is; a longer one only as its length
// and SHA-256 digest, so that a text of hundreds of megabytes is not held a
// second time for as long as it is the newest.
class DuplicateReference {
  public:
    static constexpr std::size_t kHeldBytes = std::size_t{1} << 20;

    DuplicateReference() = default;
    DuplicateReference& operator=(std::string_view text);
    // Nothing, or the empty text (which refuses nothing but an empty text).
    bool empty() const { return size_ == 0; }
    void clear() { *this = DuplicateReference(); }
    std::size_t size() const { return size_; }
    // The text itself; nullptr for a long one, of which only the digest is kept.
    const std::string* text() const { return size_ <= kHeldBytes ? &text_ : nullptr; }
    // Whether `text` is the text referred to.
    bool matches(std::string_view text) const;

    friend bool operator==(const DuplicateReference& reference, std::string_view text) {
        return reference.matches(text);
    }
    bool operator==(const DuplicateReference&) const = default;

  private:
    std::string text_;  // up to kHeldBytes
    std::size_t size_ = 0;
    Sha256Digest digest_{};  // beyond kHeldBytes
};

}  // namespace norvessa
