#pragma once

#include <string>

#include "platform/System.h"

namespace norvessa {

// The logon entry as an XDG autostart file, by default
// $XDG_CONFIG_HOME/autostart/org.norvessa.Norvessa.desktop (looked up at each
// call). An entry of the old name (Norvessa.desktop) keeps starting the program
// until the entry is written or removed, which replaces or removes it too.
class XdgAutostart final : public AutostartEntry {
  public:
    XdgAutostart() = default;
    // A fixed place for the entry instead of the XDG one.
    explicit XdgAutostart(std::string entryPath) : entryPath_(std::move(entryPath)) {}

    // Creates the missing directories (0700, as the XDG rules ask) and replaces
    // the entry in one step; false when any of it is refused.
    bool write(const std::string& executablePath, const std::string& workingDir) override;
    // True when the entry is gone afterwards (also when there was none).
    bool remove() override;

  private:
    std::string path() const;
    bool removeOldEntry() const;

    std::string entryPath_;
};

}  // namespace norvessa
