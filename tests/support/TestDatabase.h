#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <cstdint>
#include <string>

namespace norvessa::testing {

// A program folder for one test: a ClipsData.db with the delivered schema and,
// beside it, whatever option.ini the test writes.
class TestAppDir {
  public:
    TestAppDir();
    // The folder with a trailing separator, as the program's AppDir.
    std::string appDir() const;
    std::string dbPath() const { return appDir() + "ClipsData.db"; }
    std::string executable() const { return appDir() + "norvessa"; }
    void writeOptions(const std::string& text) const;
    std::string readOptions() const;

    // Raw rows for fixtures, through a connection of its own.
    void addText(std::int64_t id, const std::string& title, const std::string& text,
                 const std::string& creator = "/usr/bin/xclip") const;
    void addBitmap(std::int64_t id, const std::string& title, const QByteArray& bmp) const;
    // Runs a statement and returns the first column of the first row as text.
    std::string query(const std::string& sql) const;
    void exec(const std::string& sql) const;

  private:
    QTemporaryDir dir_;
};

}  // namespace norvessa::testing
