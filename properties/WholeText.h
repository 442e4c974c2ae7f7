#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

class QObject;

namespace norvessa {

// A text as the text box holds it: one kind of line break, so CR LF and lone CRs
// become one break each (the write-back writes every break as CR LF).
QString boxText(std::string_view utf8);

// The whole text of a text clip in the text box's form, read and decoded on a
// thread of its own (a connection of its own to the database at `path`), so that
// a text of a hundred megabytes does not hold up the window. `done` runs on
// `receiver`'s thread once the read has ended, unless the receiver is gone; the
// receiver must outlive this object.
class WholeTextRead {
  public:
    WholeTextRead(std::string path, std::int64_t id, QObject* receiver, std::function<void()> done);
    // Waits for the read.
    ~WholeTextRead();
    WholeTextRead(const WholeTextRead&) = delete;
    WholeTextRead& operator=(const WholeTextRead&) = delete;

    // Waits for the read and hands over its text: nothing when the clip is gone.
    // Raises the read's error. Only the first call hands over.
    std::optional<QString> take();

  private:
    std::optional<QString> text_;
    std::exception_ptr error_;
    std::thread thread_;
};

}  // namespace norvessa
