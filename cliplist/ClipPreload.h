#pragma once

#include <exception>
#include <memory>
#include <string>
#include <thread>

#include "cliplist/ClipList.h"

namespace norvessa {

class ClipDatabase;

// The start-up read of the clip list on a thread of its own, so that SQLite
// steps over a long history while the toolkit starts and the windows are built.
// The thread uses its own connection and list; both are handed over once, to the
// thread that shows the list, after the read has ended.
class ClipPreload {
  public:
    // Opens the database file at `path` and reads every clip as
    // ClipList::loadFromDatabase does.
    explicit ClipPreload(std::string path);
    // Waits for the read; what was not taken is closed.
    ~ClipPreload();
    ClipPreload(const ClipPreload&) = delete;
    ClipPreload& operator=(const ClipPreload&) = delete;

    const std::string& path() const { return path_; }

    // Waits for the read and hands over what the open and the load on the calling
    // thread would have left: `db` is the connection to path() (closed when the
    // open failed), `list` holds the entries read (it is not touched when the
    // open failed). Then raises the
    // error of the open or of the read, if any. Only the first call hands over.
    void take(std::unique_ptr<ClipDatabase>& db, ClipList& list);

  private:
    void read();

    std::string path_;
    std::unique_ptr<ClipDatabase> db_;
    ClipList list_;
    bool opened_ = false;
    std::exception_ptr error_;
    std::thread thread_;
};

}  // namespace norvessa
