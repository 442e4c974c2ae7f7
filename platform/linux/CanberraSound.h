#pragma once

#include <string>

#include "platform/System.h"

struct ca_context;

namespace norvessa {

// Event sounds through libcanberra: the file is handed to the sound server by
// name and played asynchronously; with no sound server nothing is heard and
// nothing fails.
class CanberraSound : public SoundPlayer {
  public:
    // Sound files are named relative to `baseDir` (which ends with '/').
    explicit CanberraSound(std::string baseDir);
    ~CanberraSound() override;
    CanberraSound(const CanberraSound&) = delete;
    CanberraSound& operator=(const CanberraSound&) = delete;

    // A relative path is taken from the base folder, whatever the working
    // directory; a file that is not there is skipped without waking the sound
    // backend.
    void play(const std::string& relativePath) override;

  private:
    std::string baseDir_;
    ca_context* context_ = nullptr;
    bool broken_ = false;
};

}  // namespace norvessa
