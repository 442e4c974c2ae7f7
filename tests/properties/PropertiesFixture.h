#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdint>
#include <string>

#include "capture/ClipboardWatch.h"
#include "cliplist/ClipList.h"
#include "cliplist/Hover.h"
#include "properties/PropertiesHost.h"
#include "store/ClipDatabase.h"
#include "tests/fake/FakePlatform.h"

namespace norvessa::test {

// Types text into a widget as key presses carrying the characters, any
// character (QTest's key clicks take ASCII only).
void typeText(QWidget* widget, const QString& text);

// A clips file with the delivered schema in a temporary folder, the open
// connection on it, both lists, and a host wired to fakes that count what the
// windows ask of the main window.
class PropertiesFixture : public ::testing::Test {
  protected:
    PropertiesFixture();

    // Stores a clip (with the next ID of the clip list) and lists it on top.
    std::int64_t addText(const std::string& title, const std::string& text,
                         const std::string& creator = "/usr/bin/xclip");
    std::int64_t addBitmap(const std::string& title, const QImage& image);
    // A row whose content is not a BMP image.
    std::int64_t addBrokenBitmap(const std::string& title);
    // Copies clip-list entries into the search results, oldest first.
    void findClips(std::initializer_list<std::int64_t> ids);

    // Through a connection of its own.
    std::string query(const std::string& sql) const;
    void exec(const std::string& sql) const;
    std::string column(std::int64_t id, const std::string& name) const;

    QTemporaryDir dir;
    std::string dbPath;
    TClipDatabase db;
    FakeClipboard clipboard;
    FakeDesktop desktop;
    FakeClock clock;
    ClipList clips;
    ClipList searchResults;
    // Not capturing: a write of the program's own leaves its skip pending.
    ClipboardWatch watch{clipboard, [](const std::function<void(CaptureContext&)>&) { return false; },
                         [](const std::exception&) {}};
    HoverState hover;
    HoverState searchHover;
    int mainSelected = -1;
    int searchSelected = -1;
    int repaintMainCalls = 0;
    int repaintSearchCalls = 0;
    int reloadCalls = 0;
    QWidget owner;
    PropertiesHost host;
};

}  // namespace norvessa::test
