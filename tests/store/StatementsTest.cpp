/*
 * Checks the SQL helpers that insert, read, change, delete and search clips, against real database
 * files. A test writes through a ClipDatabase and then often reads twice: through the helpers, and
 * through a RawConnection on the same file, which shows the stored type and bytes that the helpers
 * would hide. The Statements fixture gives each test a fresh file and afterwards looks for
 * statements left unfinalized. TextRoundTrip instead makes its own file for each text encoding and
 * compares the stored bytes with those computed by encoded().
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QString>
#include <limits>
#include <string>
#include <vector>

#include "store/Catalogue.h"
#include "store/ClipDatabase.h"
#include "store/Statements.h"
#include "tests/store/ClipsFile.h"

namespace norvessa {
namespace {

using namespace std::string_literals;
using test::bitmapClip;
using test::RawConnection;
using test::TempClips;
using test::textClip;

// Yields 2 + 256 + 1 = 259 bytes, the size expected for the bitmap row below. Since each byte
// value occurs, and a NUL also ends it, content that was cut at a NUL or converted as UTF-8 text
// would not compare equal.
QByteArray bmpLike() {
    QByteArray bytes("BM");
    for (int i = 0; i < 256; ++i) bytes.append(char(i));
    bytes.append('\0');
    return bytes;
}

// The members follow the column order of SelectAllClips, because selectAll fills the struct by
// position. The defaulted comparison covers all of them, so a test must state the whole row it
// expects.
struct Row {
    std::int64_t id;
    std::string title, creator, timeStamp, modified;
    std::int32_t dataFormat, size;
    std::string hotKey;
    bool operator==(const Row&) const = default;
};

// GoogleTest finds this by argument lookup and prints rows with it when a comparison fails;
// without it a mismatch would show raw object bytes.
std::ostream& operator<<(std::ostream& out, const Row& r) {
    return out << r.id << "|" << r.title << "|" << r.creator << "|" << r.timeStamp << "|" << r.modified << "|"
               << r.dataFormat << "|" << r.size << "|" << r.hotKey;
}

// SelectAllClips read the way the clip list reads it: by position, 8 not read.
std::vector<Row> selectAll(ClipDatabase& db) {
    std::vector<Row> rows;
    auto statement = db.prepare(sql::SelectAllClips);
    while (statement->step() == StepResult::Row) {
        // A NULL column must read as an empty text here: Modified and HotKey are NULL after an
        // insert, and the expected rows have "" for both.
        rows.push_back(Row{statement->columnInt64(0), statement->columnText(1), statement->columnText(2),
                           statement->columnText(3), statement->columnText(4), statement->columnInt(5),
                           statement->columnInt(6), statement->columnText(7)});
    }
    return rows;
}

class Statements : public ::testing::Test {
  protected:
    // Only the name is set; the tests call the helpers without open(), so the first use opens the
    // file.
    void SetUp() override { db.setFileName(tmp.file()); }
    // Every helper prepares, runs and finalizes within its call.
    void TearDown() override {
        // Given a null statement, sqlite3_next_stmt returns the first one the connection still
        // has, so null means none is left. The test body has returned by now, so statements held
        // in its locals are gone too. A database that was never opened has no connection to ask.
        if (db.isOpen()) {
            EXPECT_EQ(sqlite3_next_stmt(db.handle(), nullptr), nullptr);
        }
    }

    // The order matters: raw needs tmp's path when it is constructed, and members are destroyed in
    // reverse, so both connections go before tmp does.
    TempClips tmp;
    ClipDatabase db;
    RawConnection raw{tmp.file()};
};

TEST_F(Statements, InsertedClipsScanInInsertionOrderWithNullsAsEmptyTexts) {
    insertClip(db, textClip(7, "first"));
    insertClip(db, bitmapClip(8, bmpLike()));
    insertClip(db, textClip(9, "third"));
    const std::vector<Row> expected = {
        {7, "first", "/usr/bin/xclip", "2024-03-05 14:07:09", "", dataFormatOf(ClipKind::Text), 5, ""},
        {8, "Bitmap", "/usr/bin/gimp", "2024-03-05", "", dataFormatOf(ClipKind::Bitmap), 259, ""},
        {9, "third", "/usr/bin/xclip", "2024-03-05 14:07:09", "", dataFormatOf(ClipKind::Text), 5, ""},
    };
    EXPECT_EQ(selectAll(db), expected);
    // Modified and HotKey are left NULL by the insert, not written as empty texts.
    EXPECT_EQ(raw.scalar("select count(*) from ClipsData where Modified is null and HotKey is null"), "3");
    EXPECT_EQ(raw.scalar("select typeof(Content) from ClipsData where ID = 7"), "text");
    EXPECT_EQ(raw.scalar("select typeof(Content) from ClipsData where ID = 8"), "blob");
}

TEST_F(Statements, BitmapContentStaysABlobByteForByte) {
    const QByteArray bmp = bmpLike();
    insertClip(db, bitmapClip(1, bmp));
    EXPECT_EQ(selectClipContentBlob(db, 1), bmp);
    EXPECT_EQ(raw.bytes("select Content from ClipsData where ID = 1"), bmp.toStdString());
    // Asking for the Bitmap kind must fill the bitmap member with the same bytes as the direct
    // read.
    EXPECT_EQ(selectClipDetails(db, 1, ClipKind::Bitmap).bitmap, bmp);
}

TEST_F(Statements, EmptyValuesAreStoredEmptyNotNull) {
    insertClip(db, textClip(1, ""));
    NewClip clip = bitmapClip(2, QByteArray());
    clip.title = clip.creator = clip.timeStamp = "";
    insertClip(db, clip);
    EXPECT_EQ(raw.scalar("select typeof(Title) || typeof(Content) from ClipsData where ID = 1"), "texttext");
    // typeof gives "null" for a NULL, so joining the three names checks three columns at once.
    EXPECT_EQ(raw.scalar(
                  "select typeof(Title) || typeof(Creator) || typeof(TimeStamp) from ClipsData where ID = 2"),
              "texttexttext");
    EXPECT_EQ(raw.scalar("select typeof(Content) || length(Content) from ClipsData where ID = 2"), "blob0");

    // A zero-size blob without any buffer is still an empty blob.
    auto statement = db.prepare(sql::UpdateClipContent);
    // sqlite3_bind_blob itself binds NULL when handed a null pointer, so bindBlob has to treat
    // this case on its own. Clip 1 held an empty text until now, so "blob0" also shows that the
    // update replaced it.
    statement->bindBlob(1, nullptr, 0);
    statement->bindInt64(2, 1);
    statement->step();
    statement.reset();
    EXPECT_EQ(raw.scalar("select typeof(Content) || length(Content) from ClipsData where ID = 1"), "blob0");

    insertClip(db, textClip(3, "x"));
    updateClipTitle(db, 3, "");
    updateClipContent(db, 3, "");
    updateClipModified(db, 3, "");
    EXPECT_EQ(
        raw.scalar("select typeof(Title) || typeof(Content) || typeof(Modified) from ClipsData where ID = 3"),
        "texttexttext");
}

// A column with numeric affinity would store "007" as 7 and "3.0" as 3, losing the original
// spelling. The last text is one above the largest 64-bit integer and would become a rounded
// floating-point number.
TEST_F(Statements, NumberLikeTextsComeBackAsTheSameTexts) {
    const std::string texts[] = {"007", "1e5", "12", "-0", "3.0", " 42", "0x10", "9223372036854775808"};
    std::int64_t id = 0;
    for (const auto& text : texts) {
        insertClip(db, textClip(++id, text));
        EXPECT_EQ(selectClipContentText(db, id), text);
        EXPECT_EQ(selectClipDetails(db, id, ClipKind::Text).title, text);
        EXPECT_EQ(raw.scalar("select typeof(Title) || typeof(Content) from ClipsData where ID = " +
                             std::to_string(id)),
                  "texttext")
            << text;
    }
    // The loop expects the rows in the order they were inserted. Columns 0 and 3 both hold the
    // text, since textClip uses it for title and content alike.
    auto search = db.prepare(sql::SearchClips);
    for (const auto& text : texts) {
        ASSERT_EQ(search->step(), StepResult::Row);
        EXPECT_EQ(search->columnText(0), text);
        EXPECT_EQ(search->columnText(3), text);
    }
}

TEST_F(Statements, DetailsReadSizeAsDigitsAndModifiedOnceSet) {
    NewClip clip = textClip(5, "content");
    // The content is 7 bytes long, so reading "1234" proves that the size comes from the stored
    // column and is not measured from the content.
    clip.size = 1234;
    insertClip(db, clip);

    ClipDetails details = selectClipDetails(db, 5, ClipKind::Text);
    EXPECT_EQ(details.text, "content");
    EXPECT_EQ(details.title, "content");
    EXPECT_EQ(details.size, "1234");
    EXPECT_EQ(details.creator, "/usr/bin/xclip");
    EXPECT_EQ(details.timeStamp, "2024-03-05 14:07:09");
    EXPECT_EQ(details.modified, "");
    EXPECT_TRUE(details.bitmap.isEmpty());

    updateClipModified(db, 5, "2024-03-06 09:00:00");
    EXPECT_EQ(selectClipDetails(db, 5, ClipKind::Text).modified, "2024-03-06 09:00:00");
}

TEST_F(Statements, MissingClipReadsEmptyWithoutError) {
    insertClip(db, textClip(1, "present"));
    EXPECT_EQ(selectClipContentText(db, 99), "");
    EXPECT_TRUE(selectClipContentBlob(db, 99).isEmpty());
    const ClipDetails details = selectClipDetails(db, 99, ClipKind::Text);
    // The joined string is empty only if each of the six parts is.
    EXPECT_EQ(
        details.text + details.title + details.size + details.creator + details.timeStamp + details.modified,
        "");

    auto statement = db.prepare(sql::SelectClipContent);
    statement->bindInt64(1, 99);
    EXPECT_EQ(statement->step(), StepResult::Done);
    // After Done there is no current row, so the accessors have to report a null pointer and zero
    // bytes.
    EXPECT_EQ(statement->columnBlob(0), nullptr);
    EXPECT_EQ(statement->columnBytes(0), 0);
}

TEST_F(Statements, UpdatesChangeOnlyTheirColumnOfTheirClip) {
    insertClip(db, textClip(1, "one"));
    insertClip(db, textClip(2, "two"));
    updateClipTitle(db, 2, "new title");
    updateClipContent(db, 2, "new content longer than before");
    updateClipModified(db, 2, "2025-01-01");

    // Clip 2 keeps size 3 although its new content has 30 bytes: updateClipContent leaves the size
    // alone, and the title set just before it as well.
    const std::vector<Row> expected = {
        {1, "one", "/usr/bin/xclip", "2024-03-05 14:07:09", "", dataFormatOf(ClipKind::Text), 3, ""},
        {2, "new title", "/usr/bin/xclip", "2024-03-05 14:07:09", "2025-01-01", dataFormatOf(ClipKind::Text),
         3, ""},
    };
    EXPECT_EQ(selectAll(db), expected);
    EXPECT_EQ(selectClipContentText(db, 1), "one");
    EXPECT_EQ(selectClipContentText(db, 2), "new content longer than before");
}

TEST_F(Statements, DeleteOneAndDeleteAll) {
    for (int id = 1; id <= 3; ++id) insertClip(db, textClip(id, "clip" + std::to_string(id)));
    deleteClip(db, 2);
    deleteClip(db, 42);  // no such clip: nothing happens
    std::vector<std::int64_t> ids;
    for (const Row& row : selectAll(db)) ids.push_back(row.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 3}));

    deleteAllClips(db);
    EXPECT_TRUE(selectAll(db).empty());
    insertClip(db, textClip(1, "again"));  // the ID is free again after deleting all
    EXPECT_EQ(selectAll(db).size(), 1u);
}

TEST_F(Statements, SearchReadsEveryColumnInItsOrder) {
    insertClip(db, textClip(3, "needle in text"));
    // The insert leaves HotKey NULL, so it is set through the other connection to give the last
    // column a value to read.
    raw.exec("update ClipsData set HotKey = 'Ctrl+1' where ID = 3");
    auto search = db.prepare(sql::SearchClips);
    ASSERT_EQ(search->step(), StepResult::Row);
    EXPECT_EQ(search->columnText(0), "needle in text");
    EXPECT_EQ(search->columnText(1), "/usr/bin/xclip");
    EXPECT_EQ(search->columnText(2), "2024-03-05 14:07:09");
    EXPECT_EQ(search->columnText(3), "needle in text");
    EXPECT_EQ(search->columnInt64(4), 3);
    EXPECT_EQ(search->columnInt(5), dataFormatOf(ClipKind::Text));
    EXPECT_EQ(search->columnInt(6), 14);
    EXPECT_EQ(search->columnText(7), "Ctrl+1");
    EXPECT_EQ(search->step(), StepResult::Done);
}

TEST_F(Statements, LargeIdsAndTextsSurvive) {
    // This is 9223372036854775807; passing it through a 32-bit integer or a double would change
    // it.
    const std::int64_t big = std::numeric_limits<std::int64_t>::max();
    std::string text;
    // One line is 15 bytes of UTF-8, so the text comes to 1,500,000 bytes and spreads over many
    // overflow pages.
    for (int i = 0; i < 100000; ++i) text += "Zeile ü 😀\r\n";
    insertClip(db, textClip(big, text));
    EXPECT_EQ(selectAll(db).front().id, big);
    EXPECT_EQ(selectClipContentText(db, big), text);
}

// The failing insert leaves by an exception, and the fixture's TearDown then checks that its
// statement was finalized on that path too.
TEST_F(Statements, DuplicateIdIsRefusedAndLeavesNoStatement) {
    insertClip(db, textClip(1, "a"));
    try {
        insertClip(db, textClip(1, "b"));
        ADD_FAILURE() << "a second clip with the same ID was accepted";
    } catch (const SqliteError& e) {
        // 19 is SQLITE_CONSTRAINT.
        EXPECT_EQ(e.code(), 19);
        EXPECT_STREQ(e.what(), "SQLite Error 19 - UNIQUE constraint failed: ClipsData.ID");
    }
    EXPECT_EQ(selectClipContentText(db, 1), "a");
}

// The bytes SQLite keeps for a text in a file of the given encoding.
std::string encoded(const std::string& utf8, const std::string& encoding) {
    if (encoding == "UTF-8") return utf8;
    std::string bytes;
    // Characters beyond U+FFFF become two units: 😀 is D83D DE00, stored as 3D D8 00 DE in UTF-16le
    // and as D8 3D DE 00 in UTF-16be. No byte order mark is added.
    for (char16_t unit : QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toStdU16String()) {
        const char low = char(unit & 0xFF), high = char(unit >> 8);
        if (encoding == "UTF-16le")
            bytes += std::string{low, high};
        else
            bytes += std::string{high, low};
    }
    return bytes;
}

// The file may hold its texts in any encoding SQLite supports.
class TextRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(TextRoundTrip, TextsComeBackWholeInEveryFileEncoding) {
    TempClips tmp(GetParam());
    ClipDatabase db;
    db.setFileName(tmp.file());
    RawConnection raw(tmp.file());
    // Without this guard, a file made in another encoding would let the round trips pass without
    // testing the one named.
    ASSERT_EQ(raw.scalar("pragma encoding"), GetParam());

    // The s suffix keeps the NULs inside the strings; as plain C strings they would end at the
    // first one.
    const std::string texts[] = {"Grüße 😀", "日本語", "a\0b\0c"s, "\0"s, "line\r\nline\ttab"};
    std::int64_t id = 0;
    for (const auto& text : texts) {
        ++id;
        insertClip(db, textClip(id, text));
        EXPECT_EQ(selectClipContentText(db, id), text);
        EXPECT_EQ(selectClipDetails(db, id, ClipKind::Text).text, text);
        // 64 bytes is more than the longest text here (14 bytes), so the head must be the whole
        // text. contentBytes counts UTF-8 bytes even when the file stores UTF-16.
        const TextClipHead head = selectTextClipHead(db, id, 64);
        EXPECT_EQ(head.details.text, text);
        EXPECT_EQ(head.contentBytes, std::int64_t(text.size()));
        // This takes the file's path and not the open ClipDatabase, and tells a missing clip (no
        // value) from an empty text.
        const std::optional<QByteArray> whole = readClipText(tmp.file(), id);
        ASSERT_TRUE(whole.has_value());
        EXPECT_EQ(whole->toStdString(), text);
        // What the file holds is the whole text in the file's own encoding.
        EXPECT_EQ(raw.scalar("select typeof(Content) from ClipsData where ID = " + std::to_string(id)),
                  "text");
        EXPECT_EQ(raw.bytes("select cast(Content as blob) from ClipsData where ID = " + std::to_string(id)),
                  encoded(text, GetParam()));
    }

    // A start of the text is cut where no character is split: "Grüße 😀" is
    // G r ü(2) ß(2) e blank 😀(4).
    for (const auto& [bytes, start] :
         {std::pair<std::size_t, std::string>{3, "Gr"}, {4, "Grü"}, {11, "Grüße "}, {12, "Grüße 😀"}}) {
        // With 3 bytes, G and r fit but only half of ü, so "Gr" is left; 4 bytes complete it.
        // "Grüße " takes 8 bytes, so a limit of 11 has room for just 3 of the 4 bytes of 😀 and
        // drops it. contentBytes stays 12, the full length, whatever the cut.
        const TextClipHead head = selectTextClipHead(db, 1, bytes);
        EXPECT_EQ(head.details.text, start) << bytes;
        EXPECT_EQ(head.contentBytes, 12);
    }
    EXPECT_EQ(selectTextClipHead(db, 99, 10).contentBytes, 0);
    EXPECT_FALSE(readClipText(tmp.file(), 99).has_value());

    // Invalid UTF-8 is stored with replacement characters, never cut off.
    updateClipContent(db, 1, "a\xff"s + "b");
    // The byte FF never occurs in valid UTF-8, and EF BF BD is U+FFFD, its replacement. The "b" is
    // a separate literal because a hex escape takes in all hex digits that follow, b among them.
    EXPECT_EQ(selectClipContentText(db, 1), "a\xEF\xBF\xBD"s + "b");
}

INSTANTIATE_TEST_SUITE_P(Encodings, TextRoundTrip, ::testing::Values("UTF-8", "UTF-16le", "UTF-16be"));

}  // namespace
}  // namespace norvessa
