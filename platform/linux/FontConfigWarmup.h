#pragma once

#include <thread>

namespace norvessa {

// Loads the font configuration (its files and the font caches) on a thread of
// its own while the toolkit connects to the display. The toolkit needs it for the
// first text it measures, which otherwise waits for the whole load; fontconfig
// makes the configuration once, whichever thread asks first.
class FontConfigWarmup {
  public:
    FontConfigWarmup();
    // Waits for the load.
    ~FontConfigWarmup();
    FontConfigWarmup(const FontConfigWarmup&) = delete;
    FontConfigWarmup& operator=(const FontConfigWarmup&) = delete;

  private:
    std::thread thread_;
};

}  // namespace norvessa
