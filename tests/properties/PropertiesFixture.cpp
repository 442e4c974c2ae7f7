/*
 * Sets up a real clips file in a temporary folder with a session open on it, and gives the window
 * tests their helpers. Clips go in through the session's own capture path, and the search results
 * are then filled from the clip list. The SQL helpers open and close a connection for each call,
 * so they see what has been committed to the file, not what the session holds in memory. Helpers
 * that add or find clips end by clearing the signal counts, so a test counts just what follows its
 * setup.
 */
#include "tests/properties/PropertiesFixture.h"
#include "tools/Schema.h"

#include <sqlite3.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include "core/Bmp.h"
#include "store/DateTimeText.h"
#include "store/Statements.h"
#include "support/Parts.h"

namespace norvessa::test {

namespace {

constexpr const char* kSchema = kClipsDataSchema;

// The create flag lets the first exec make the file. A failed open is reported but does not stop
// the test, and the caller closes the handle in either case.
sqlite3* openRaw(const std::string& path) {
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path;
    }
    return raw;
}

}  // namespace

// The picture controls are looked up with findChild, which gives null where a window has none, so
// check those two pointers before use.
PropertiesControls::PropertiesControls(QWidget& window)
    : titleEdit(testing::part<QLineEdit>(&window, "bsSkinEdit1")),
      creatorEdit(testing::part<QLineEdit>(&window, "bsSkinEdit2")),
      sizeEdit(testing::part<QLineEdit>(&window, "bsSkinEdit3")),
      timestampEdit(testing::part<QLineEdit>(&window, "bsSkinEdit4")),
      modifiedEdit(testing::part<QLineEdit>(&window, "bsSkinEdit5")),
      contentEdit(testing::part<QPlainTextEdit>(&window, "bsSkinMemo21")),
      keepOpenBox(testing::part<QCheckBox>(&window, "bsSkinCheckRadioBox1")),
      reduceButton(testing::part<QToolButton>(&window, "bsSkinXFormButton1")),
      enlargeButton(testing::part<QToolButton>(&window, "bsSkinXFormButton2")),
      saveButton(testing::part<QToolButton>(&window, "bsSkinXFormButton3")),
      closeTimer(testing::part<QTimer>(&window, "Timer1")),
      pictureArea(window.findChild<QScrollArea*>("ScrollBox1")),
      pictureLabel(window.findChild<QLabel*>("Image1")) {}

// The key code is 0 because the widget takes the character from the event's text. sendEvent
// delivers directly, so the text has been handled on return.
void typeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

// openStore runs while members are still being initialised, so it may use only those declared
// before db, such as dbPath and session. The references to the clock and lists, the grids and the
// spies do not exist yet.
PropertiesFixture::PropertiesFixture() : dbPath(dir.filePath("ClipsData.db").toStdString()), db(openStore()) {
    owner.setGeometry(1000, 100, 229, 653);
    clearCounts();
}

void PropertiesFixture::clearCounts() {
    mainRepaints.clear();
    searchRepaints.clear();
    reloads.clear();
}

// Needs a non-empty list. A failed ASSERT leaves only this helper, and the calling test runs on.
void PropertiesFixture::pointAtIcon(ClipGrid& grid) {
    ASSERT_FALSE(grid.list().empty());
    grid.hover().mouseMoved(grid.visualRect(grid.model()->index(0, 0)).center());
    ASSERT_TRUE(grid.hover().active());
}

void PropertiesFixture::pointAtIcon(ClipGrid& grid, QPoint anchor) {
    // Off first: the hover takes the anchor as the pointer enters a row.
    grid.hover().mouseLeft();
    const QPoint corner = grid.visualRect(grid.model()->index(0, 0)).topLeft();
    // Shifts the grid by the distance still missing: with the corner at (690, 140) on the screen
    // and an anchor of (700, 150), it moves by (10, 10).
    grid.move(grid.pos() + anchor - grid.viewport()->mapToGlobal(corner));
    pointAtIcon(grid);
    ASSERT_EQ(grid.hover().anchor(), anchor);
}

// The schema must be in the file before the session opens it. The result refers to the store the
// session holds at that moment, and db stays bound to it.
ClipDatabase& PropertiesFixture::openStore() {
    exec(kSchema);
    // The session's connection, as a restore of this file opens it.
    session.restoreFrom(dbPath);
    return *session.store();
}

std::int64_t PropertiesFixture::addText(const std::string& title, const std::string& text,
                                        const std::string& creator) {
    CapturedClip clip;
    clip.title = title;
    clip.creator = creator;
    // Each clip a second after the one before, as captures are.
    clock.current = clock.current.addSecs(1);
    clip.timeStamp = dateTimeText(clock.current);
    clip.kind = ClipKind::Text;
    clip.text = text;
    const std::int64_t id = session.history().capture(clip);
    clearCounts();
    return id;
}

std::int64_t PropertiesFixture::addBitmap(const std::string& title, const QImage& image) {
    CapturedClip clip;
    clip.title = title;
    clip.creator = "/usr/bin/gimp";
    clock.current = clock.current.addSecs(1);
    clip.timeStamp = dateTimeText(clock.current);
    clip.kind = ClipKind::Bitmap;
    clip.bmp = bitmapToBmp(image);
    const std::int64_t id = session.history().capture(clip);
    clearCounts();
    return id;
}

// Unlike the other add helpers this leaves the clock alone, so the row shares the time stamp of
// the clip added before it.
std::int64_t PropertiesFixture::addBrokenBitmap(const std::string& title) {
    CapturedClip clip;
    clip.title = title;
    clip.timeStamp = dateTimeText(clock.current);
    clip.kind = ClipKind::Bitmap;
    clip.bmp = QByteArray("not a picture at all, just bytes");
    const std::int64_t id = session.history().capture(clip);
    clearCounts();
    return id;
}

// Entries are appended in the order given, so the last ID ends up in row 0. Earlier results stay,
// and an ID missing from the clip list is skipped without a failure.
void PropertiesFixture::findClips(std::initializer_list<std::int64_t> ids) {
    for (std::int64_t id : ids)
        for (const ClipListEntry& entry : clips.entries())
            if (entry.id == id) searchResults.append(entry.id, clips.title(entry), entry.kind);
    clearCounts();
}

// Returns the first column of the first row as text; a number is converted, so a count of one
// reads "1". The markers "<no row>" and "<null>" keep a missing row and a NULL apart from empty
// text.
std::string PropertiesFixture::query(const std::string& sql) const {
    sqlite3* raw = openRaw(dbPath);
    sqlite3_stmt* statement = nullptr;
    std::string result = "<no row>";
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(raw) << " in " << sql;
    } else if (sqlite3_step(statement) == SQLITE_ROW) {
        if (sqlite3_column_type(statement, 0) == SQLITE_NULL) {
            result = "<null>";
        } else {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, 0));
            // SQLite gives a null pointer for a zero-length value, hence the fallback. Taking the
            // length from SQLite keeps any zero bytes inside the content.
            result.assign(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
        }
    }
    // The statement has to go first, since sqlite3_close refuses a connection that still has one.
    // Finalizing null after a failed prepare does nothing.
    sqlite3_finalize(statement);
    sqlite3_close(raw);
    return result;
}

void PropertiesFixture::exec(const std::string& sql) const {
    sqlite3* raw = openRaw(dbPath);
    char* error = nullptr;
    if (sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        ADD_FAILURE() << (error ? error : "?") << " in " << sql;
        // SQLite allocates the message, so it is released here.
        sqlite3_free(error);
    }
    sqlite3_close(raw);
}

// The name goes into the SQL as it stands, and an ID without a row gives "<no row>".
std::string PropertiesFixture::column(std::int64_t id, const std::string& name) const {
    return query("select " + name + " from ClipsData where ID = " + std::to_string(id) + ";");
}

}  // namespace norvessa::test
