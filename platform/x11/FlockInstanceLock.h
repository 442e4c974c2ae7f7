#pragma once

#include <string>

#include "platform/System.h"

namespace norvessa {

// One copy per user: an exclusive, non-blocking flock on a file named after the
// lock's name, in $XDG_RUNTIME_DIR or else in a private per-user directory
// (/tmp/norvessa-<uid>, mode 0700). The kernel drops the lock with the process,
// also when it is killed.
class FlockInstanceLock : public InstanceLock {
  public:
    // An empty runtimeDir means: $XDG_RUNTIME_DIR, then /tmp/norvessa-<uid>.
    explicit FlockInstanceLock(std::string runtimeDir = std::string());
    ~FlockInstanceLock() override;
    FlockInstanceLock(const FlockInstanceLock&) = delete;
    FlockInstanceLock& operator=(const FlockInstanceLock&) = delete;

    LockResult acquire(const std::string& name) override;
    void release() override;

    // The directory the lock file goes to, made and checked; empty when no safe
    // place exists.
    std::string lockDirectory();

  private:
    std::string runtimeDir_;
    int fd_ = -1;
};

}  // namespace norvessa
