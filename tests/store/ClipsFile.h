#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <cstdint>
#include <string>

#include "store/Statements.h"

struct sqlite3;

namespace norvessa::test {

// Creates an SQLite file holding the empty ClipsData table the program is
// delivered with. `encoding` is an SQLite text encoding ("UTF-8", "UTF-16le", ...).
void createClipsFile(const std::string& path, const std::string& encoding = "UTF-8");

// A text clip as capture writes it (title cut from the text, Size its bytes), and
// a bitmap clip holding `bmp`.
NewClip textClip(std::int64_t id, const std::string& text);
NewClip bitmapClip(std::int64_t id, const QByteArray& bmp);

// Every byte of the file and of its write-ahead log, as they are on the disk.
QByteArray bytesOnDisk(const std::string& path);

// A second, independent connection to a file, for looking at what the program
// wrote and for holding locks against it. Fails the test on any error.
class RawConnection {
  public:
    explicit RawConnection(const std::string& path);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    void exec(const std::string& sql);
    // The first column of the first row as UTF-8 text; "<no row>" when there is none
    // and "<null>" for NULL, so neither can pass for an empty text.
    std::string scalar(const std::string& sql);
    // The first column of the first row as raw bytes (a text's bytes, a blob's bytes).
    std::string bytes(const std::string& sql);
    sqlite3* handle() const { return db_; }

  private:
    sqlite3* db_ = nullptr;
};

// A temporary folder with a fresh clips file in it.
class TempClips {
  public:
    explicit TempClips(const std::string& encoding = "UTF-8");
    std::string path(const std::string& name) const;
    const std::string& file() const { return file_; }

  private:
    QTemporaryDir dir_;
    std::string file_;
};

}  // namespace norvessa::test
