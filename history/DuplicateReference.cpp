#include "history/DuplicateReference.h"

namespace norvessa {

DuplicateReference& DuplicateReference::operator=(std::string_view text) {
    size_ = text.size();
    if (size_ <= kHeldBytes) {
        text_.assign(text);
        digest_ = Sha256Digest{};
    } else {
        // The bytes go: shrinking is a copy the short texts do not need.
        std::string().swap(text_);
        digest_ = sha256(text);
    }
    return *this;
}

bool DuplicateReference::matches(std::string_view text) const {
    if (text.size() != size_) return false;
    return size_ <= kHeldBytes ? text == text_ : sha256(text) == digest_;
}

}  // namespace norvessa
