#include "platform/linux/CanberraSound.h"

#include <canberra.h>
#include <unistd.h>

#include <utility>

namespace norvessa {

CanberraSound::CanberraSound(std::string baseDir) : baseDir_(std::move(baseDir)) {}

CanberraSound::~CanberraSound() {
    if (context_ != nullptr) ca_context_destroy(context_);
}

void CanberraSound::play(const std::string& relativePath) {
    if (broken_ || relativePath.empty()) return;
    const std::string path = relativePath.front() == '/' ? relativePath : baseDir_ + relativePath;
    if (::access(path.c_str(), R_OK) != 0) return;
    if (context_ == nullptr) {
        // Made on first use: opening the sound backend can take a moment and is
        // pointless for a user who never turns sounds on.
        if (ca_context_create(&context_) != CA_SUCCESS) {
            context_ = nullptr;
            broken_ = true;
            return;
        }
        ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Norvessa", CA_PROP_APPLICATION_ID,
                                "org.norvessa.Norvessa", nullptr);
        if (ca_context_open(context_) != CA_SUCCESS) {
            // No sound server: stay silent for the rest of the run.
            ca_context_destroy(context_);
            context_ = nullptr;
            broken_ = true;
            return;
        }
    }
    // The sound server reads the file; one that went away meanwhile is silent.
    // Each play cancels none of the others, and the call returns at once.
    ca_context_play(context_, 0, CA_PROP_MEDIA_FILENAME, path.c_str(), CA_PROP_CANBERRA_CACHE_CONTROL,
                    "volatile", nullptr);
}

}  // namespace norvessa
