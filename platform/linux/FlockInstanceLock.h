#pragma once

#include <string>

#include "platform/System.h"

namespace norvessa {

// One copy per user: an exclusive, non-blocking flock on a file named after the
// lock's name, in $XDG_RUNTIME_DIR or else in a private per-user directory
// (/tmp/norvessa-<uid>, mode 0700). The kernel drops the lock with the process,
// also when it is killed.
//
// The runtime folder depends on the environment a copy is started from (su,
// ssh -X or a session without logind have no XDG_RUNTIME_DIR), so a second
// guard is held per database: a lock file beside the database file itself,
// which every copy of that database finds whatever its environment.
class FlockInstanceLock : public InstanceLock {
  public:
    // An empty runtimeDir means: $XDG_RUNTIME_DIR, then /tmp/norvessa-<uid>.
    explicit FlockInstanceLock(std::string runtimeDir = std::string());
    ~FlockInstanceLock() override;
    FlockInstanceLock(const FlockInstanceLock&) = delete;
    FlockInstanceLock& operator=(const FlockInstanceLock&) = delete;

    LockResult acquire(const std::string& name) override;
    // The guard of one database: "<database>.lock" beside the file the path
    // leads to (a symbolic link is followed to the real database, so two names
    // of one file share the guard). Made owner-only when missing; only a
    // regular file of this user is locked. Failed, with whyNot said, where no
    // such lock can be had (a read-only folder without the file, say).
    LockResult acquireDatabase(const std::string& databasePath, std::string& whyNot);
    // Drops both guards.
    void release() override;

    // The directory the lock file goes to, made and checked; empty when no safe
    // place exists, and then whyNone says what is wrong with the last place
    // tried (as "/tmp/norvessa-1000 is a symbolic link").
    std::string lockDirectory(std::string& whyNone);
    std::string lockDirectory();

  private:
    std::string runtimeDir_;
    int fd_ = -1;
    int databaseFd_ = -1;
};

}  // namespace norvessa
