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
    CanberraSound();
    ~CanberraSound() override;
    CanberraSound(const CanberraSound&) = delete;
    CanberraSound& operator=(const CanberraSound&) = delete;

    // The path is taken relative to the current working directory at the moment
    // of the call, as the program names its sound files.
    void play(const std::string& relativePath) override;

  private:
    ca_context* context_ = nullptr;
    bool broken_ = false;
};

}  // namespace norvessa
