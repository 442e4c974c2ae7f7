#pragma once

#include <optional>
#include <string>

#include "core/ProgramFolders.h"
#include "platform/System.h"

namespace norvessa {

// The running executable's path from /proc/self/exe, and the folders chosen
// from it on the first call.
class ProcAppPaths : public AppPaths {
  public:
    std::string executablePath() override;
    const ProgramFolders& folders() override;

  private:
    std::optional<ProgramFolders> folders_;
};

// QDesktopServices::openUrl; a plain path is handed over as a local file.
class QtUrlOpener : public UrlOpener {
  public:
    void open(const std::string& fileOrUrl) override;
};

// CLOCK_MONOTONIC milliseconds and the local wall-clock time.
class SystemClock : public Clock {
  public:
    std::uint32_t tickCount() override;
    QDateTime now() override;
};

}  // namespace norvessa
