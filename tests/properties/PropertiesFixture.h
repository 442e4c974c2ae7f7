#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QTimer;
class QToolButton;

#include <cstdint>
#include <string>

#include "capture/ClipboardWatch.h"
#include "cliplist/ClipGrid.h"
#include "cliplist/ClipList.h"
#include "cliplist/Hover.h"
#include "session/Session.h"
#include "store/ClipDatabase.h"
#include "tests/fake/FakePlatform.h"

namespace norvessa::test {

// Types text into a widget as key presses carrying the characters, any
// character (QTest's key clicks take ASCII only).
void typeText(QWidget* widget, const QString& text);

// A properties window's controls, found by their object names as accessibility
// tools and the whole-program tests find them. The picture's area and label are
// null in the search results' window, which has none.
struct PropertiesControls {
    explicit PropertiesControls(QWidget& window);
    QLineEdit* titleEdit;
    QLineEdit* creatorEdit;
    QLineEdit* sizeEdit;
    QLineEdit* timestampEdit;
    QLineEdit* modifiedEdit;
    QPlainTextEdit* contentEdit;
    QCheckBox* keepOpenBox;
    QToolButton* reduceButton;
    QToolButton* enlargeButton;
    QToolButton* saveButton;
    QTimer* closeTimer;
    QScrollArea* pictureArea;
    QLabel* pictureLabel;
};

// The fake platform with its program folder in a temporary directory.
struct PropertiesPlatform : FakePlatform {
    explicit PropertiesPlatform(const QTemporaryDir& dir) {
        paths.path = dir.filePath("norvessa").toStdString();
    }
};

// A clips file with the delivered schema in a temporary folder, a session with
// its connection open on it (capture off), and the two grids the windows
// belong to, with counts of what the windows ask of them.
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

    // Since the last clip was added: how often a row of each grid changed, and
    // how often the clip list was read again.
    int repaintMainCalls() const { return static_cast<int>(mainRepaints.count()); }
    int repaintSearchCalls() const { return static_cast<int>(searchRepaints.count()); }
    int reloadCalls() const { return static_cast<int>(reloads.count()); }
    void clearCounts();

    // The pointer on row 0's icon cell of `grid`, as the grid tells its hover;
    // with an anchor, the grid moved first so that the cell's top-left corner is
    // there on the screen. The list must not be empty.
    void pointAtIcon(ClipGrid& grid);
    void pointAtIcon(ClipGrid& grid, QPoint anchor);
    // The pointer off the grid.
    static void pointOffGrid(ClipGrid& grid) { grid.hover().mouseLeft(); }

    QTemporaryDir dir;
    std::string dbPath;
    PropertiesPlatform fake{dir};
    Session session{fake.services()};
    ClipDatabase& db;
    FakeClipboard& clipboard = fake.clipboard;
    FakeDesktop& desktop = fake.desktop;
    FakeClock& clock = fake.clock;
    ClipList& clips = session.clips();
    ClipList& searchResults = session.searchResults();
    // Not capturing: a write of the program's own leaves its skip pending.
    ClipboardWatch& watch = session.watch();
    QWidget owner;
    ClipGrid mainGrid{session.clipsModel(), &owner};
    ClipGrid searchGrid{session.searchResultsModel(), &owner};
    QSignalSpy mainRepaints{&session.clipsModel(), &QAbstractItemModel::dataChanged};
    QSignalSpy searchRepaints{&session.searchResultsModel(), &QAbstractItemModel::dataChanged};
    QSignalSpy reloads{&session.clipsModel(), &QAbstractItemModel::modelReset};

  private:
    ClipDatabase& openStore();
};

}  // namespace norvessa::test
