// Clip databases written by hand or damaged, under the main window with the
// fake platform: broken pictures, texts no capture would store, absurd field
// values, unknown clip kinds, and database files that are not whole.
#include <QFile>
#include <QTest>

#include <functional>
#include <limits>

#include "app/Application.h"
#include "capture/ClipboardWatch.h"
#include "store/ClipDatabase.h"
#include "support/Parts.h"
#include "tests/hostile/BmpCraft.h"
#include "tests/hostile/HostileFixture.h"

namespace norvessa::testing {
namespace {

// Puts broken rows or a broken file in place of a good clips database, starts the main window over
// it and then works it as a user would, by clicking rows, saving clips and pressing the empty clip
// button. What counts is what reaches the outside: errors shown, clipboard writes, saved files and
// stored rows. Damage has to be in place before start(), which loads the file. The list shows the
// newest clip first, so of the IDs 1 and 2, row 1 is ID 1. Shown errors and clipboard writes add
// up over a test, so each expected number includes those of the earlier steps.
constexpr const char* kInvalidBitmap = "Bitmap image is not valid";
// Capture off: the clipboard content a test sets stays out of the list, so any
// change of it comes from a retrieval.
constexpr const char* kCaptureOff = "[Capture]\nEnableCapture=0\n[Others]\nFirstUse=0\n";

using Damaged = HostileFixture;

// --- pictures that do not load ------------------------------------------------------

struct BlobCase {
    const char* name;
    // A function rather than bytes, so a picture is built inside the test that uses it and not
    // while the static table is set up.
    std::function<QByteArray()> blob;
    bool storedAsText = false;  // the row's Content is a TEXT value, not a blob
};

// The whole picture that the cut-off cases shorten. The largest colour value is 63 * 4 = 252, or
// (63 + 63) * 2 = 252, so each channel fits its byte.
QByteArray validBmp() {
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) image.setPixel(x, y, qRgb(x * 4, y * 4, (x + y) * 2));
    return bitmapToBmp(image);
}

// A consistent picture in which a case then spoils one field, so the refusal can be put down to
// that field. Four pixels of 3 bytes fill 12 bytes, already a multiple of four, so the rows need
// no padding.
CraftedBmp small24() {
    CraftedBmp b;
    b.pixels = QByteArray(4 * 3 * 2, '\x40');  // 4 x 2 rows of 12 bytes
    return b;
}

// The names become test name suffixes, so they must be unique and hold only letters, digits and
// underscores.
const BlobCase kBrokenPictures[] = {
    {"Empty", [] { return QByteArray(); }},
    {"OnlyTheMagic", [] { return QByteArray("BM"); }},
    {"CutInsideTheInfoHeader", [] { return validBmp().left(30); }},
    {"CutInsideThePixelRows", [] { return validBmp().left(validBmp().size() / 2); }},
    {"CutOneByteShort", [] { return validBmp().chopped(1); }},
    {"WidthIntMax",
     [] {
         auto b = small24();
         // A row would take 2147483647 * 3 = 6442450941 bytes, more than 32 bits can count, while
         // the file holds 24 bytes of pixels.
         b.width = std::numeric_limits<std::int32_t>::max();
         return b.bytes();
     }},
    {"HeightIntMax",
     [] {
         auto b = small24();
         b.height = std::numeric_limits<std::int32_t>::max();
         return b.bytes();
     }},
    {"HeightIntMin",
     [] {
         auto b = small24();
         // A negative height means rows stored top-down. This one has no positive counterpart in
         // 32 bits, so simply negating it overflows.
         b.height = std::numeric_limits<std::int32_t>::min();
         return b.bytes();
     }},
    {"BothIntMaxRunLength",
     [] {
         CraftedBmp b;
         // Run-length data may be shorter than its picture, so the two bytes below are a complete
         // stream, and comparing the file's length with the row sizes cannot rule this picture
         // out.
         b.width = b.height = std::numeric_limits<std::int32_t>::max();
         b.bitsPerPixel = 8;
         b.compression = 1;
         b.palette = {0x000000, 0xffffff};
         b.pixels = QByteArray("\x00\x01", 2);  // end of bitmap
         return b.bytes();
     }},
    {"ZeroWidth",
     [] {
         auto b = small24();
         b.width = 0;
         return b.bytes();
     }},
    {"PixelOffsetPastTheEnd",
     [] {
         auto b = small24();
         // Only the header field lies; the pixels still follow the header directly. The file size
         // field is computed from the offset and wraps as well: 0xFFFFFFF0 + 24 gives 8.
         b.pixelOffset = 0xFFFFFFF0u;
         return b.bytes();
     }},
    {"PixelOffsetInsideTheHeader",
     [] {
         auto b = small24();
         // Any offset but 0 is written as given, so the rows claim to begin inside the 14-byte
         // file header.
         b.pixelOffset = 4;
         return b.bytes();
     }},
    {"InfoHeaderSizeAbsurd",
     [] {
         auto b = small24();
         // Still 40 bytes of info header are written. Adding the 14 bytes of the file header to
         // this size in 32 bits wraps to 13.
         b.infoSize = 0xFFFFFFFFu;
         return b.bytes();
     }},
    {"ZeroBitsPerPixel",
     [] {
         auto b = small24();
         b.bitsPerPixel = 0;
         return b.bytes();
     }},
    {"AbsurdBitsPerPixel",
     [] {
         auto b = small24();
         b.bitsPerPixel = 0xFFFF;
         return b.bytes();
     }},
    {"UnknownCompression",
     [] {
         auto b = small24();
         b.compression = 0x7FFFFFFF;
         return b.bytes();
     }},
    {"PaletteOfIntMaxColours",
     [] {
         CraftedBmp b;
         b.bitsPerPixel = 8;
         // Overrides the count taken from the palette, which holds one colour. At 4 bytes each,
         // the claimed colours would take 8589934588 bytes, again past 32 bits.
         b.colorsUsed = 0x7FFFFFFF;
         b.palette = {0x112233};
         b.pixels = QByteArray(8, '\0');
         return b.bytes();
     }},
    {"NotABmpAtAll",
     [] { return QByteArray("\x89PNG\r\n\x1a\n", 8) + " this is no bitmap at all, only words"; }},
    {"ATextInABitmapClip", [] { return QByteArray("BM but then only a sentence of plain text"); }, true},
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test beside the one the fixture already has.
class BrokenPicture : public Damaged, public ::testing::WithParamInterface<BlobCase> {};

TEST_P(BrokenPicture, RetrievalAndSaveReportTheErrorAndWriteNothing) {
    dir.writeOptions(kCaptureOff);
    const QByteArray blob = GetParam().blob();
    if (GetParam().storedAsText) {
        // The bytes go into the statement as a quoted literal, so a blob marked storedAsText must
        // not contain a single quote.
        dir.exec(
            "insert into ClipsData (ID, Title, Creator, TimeStamp, DataFormat, Size, Content) values (1, "
            "'Graphic: broken', '', '5 Mar 2024', 2, 3, '" +
            blob.toStdString() + "')");
        // Makes sure the column kept the value as TEXT; had it been converted, the case would test
        // the same path as the blobs.
        ASSERT_EQ(dir.query("select typeof(Content) from ClipsData"), "text");
    } else {
        dir.addBitmap(1, "Graphic: broken", blob);
    }
    dir.addText(2, "a good text", "a good text");
    start();
    // Foreign content to lose: a retrieval that cleared or overwrote the clipboard before decoding
    // the picture would show here.
    fake.clipboard.otherAppWritesText("keep me");
    settle();

    clickRow(1);
    ASSERT_EQ(fake.errors.shown.size(), 1u);
    EXPECT_EQ(fake.errors.shown[0], kInvalidBitmap);
    EXPECT_EQ(fake.clipboard.writes(), 0);
    EXPECT_EQ(fake.clipboard.content().text.value_or("<none>"), "keep me");
    // Nothing was written, so no change of the program's own may still be awaited.
    EXPECT_FALSE(form->session().watch().ownChangePending());

    const QString out = outDir();
    // True does not mean that a file was written: the second error and the empty folder below show
    // that the save failed.
    ASSERT_TRUE(saveClipTo(out + "/picture.bmp"));
    ASSERT_EQ(fake.errors.shown.size(), 2u);
    EXPECT_EQ(fake.errors.shown[1], kInvalidBitmap);
    EXPECT_EQ(filesIn(out), QStringList());

    // Nothing was left half done: the list is as loaded and the next clip still comes back.
    EXPECT_EQ(rows(), 2);
    clickRow(0);
    EXPECT_EQ(fake.clipboard.content().text.value_or("<none>"), "a good text");
    EXPECT_EQ(fake.errors.shown.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Blobs, BrokenPicture, ::testing::ValuesIn(kBrokenPictures),
                         [](const auto& info) { return std::string(info.param.name); });

// Run-length data that steps outside its picture: the decoder may refuse it or
// give a picture of the declared size, never anything in between.
TEST_F(Damaged, RunLengthDataOutsideThePictureLoadsWithinItsSizeOrNotAtAll) {
    dir.writeOptions(kCaptureOff);
    // The lengths are given because the streams contain zero bytes, at which a plain C string
    // would end.
    const QByteArray streams[] = {
        QByteArray("\x40\x01\x00\x01", 4),                           // a run of 64 in a row of 4
        QByteArray("\x00\x02\xff\xff\x02\x01\x00\x01", 8),           // a delta far past the corner
        QByteArray("\x00\xff\x01\x01", 4),                           // an absolute run longer than the data
        QByteArray("\x00\x00\x00\x00\x00\x00\x00\x00\x02\x01", 10),  // more line ends than rows
    };
    std::int64_t id = 0;
    for (const QByteArray& s : streams) {
        CraftedBmp b;
        b.bitsPerPixel = 8;
        b.compression = 1;
        b.palette = {0xff0000, 0x0000ff};
        b.pixels = s;
        dir.addBitmap(++id, "Graphic: run", b.bytes());
    }
    start();
    // Rows run against the order of the streams: row 0 is ID 4, the last stream, and row 3 is ID
    // 1.
    for (int r = 0; r < static_cast<int>(id); ++r) {
        const std::size_t errorsBefore = fake.errors.shown.size();
        const int writesBefore = fake.clipboard.writes();
        clickRow(r);
        if (fake.errors.shown.size() > errorsBefore) {
            EXPECT_EQ(fake.errors.shown.back(), kInvalidBitmap) << "row " << r;
            EXPECT_EQ(fake.clipboard.writes(), writesBefore) << "row " << r;
        } else {
            // Without an error there must be exactly one write, and the picture must have the 4 x
            // 2 size that CraftedBmp declares by default.
            ASSERT_EQ(fake.clipboard.writes(), writesBefore + 1) << "row " << r;
            EXPECT_EQ(fake.clipboard.content().image.size(), QSize(4, 2)) << "row " << r;
        }
    }
}

// --- texts no capture would store -----------------------------------------------------

TEST_F(Damaged, TextsWithZeroBytesComeBackWhole) {
    dir.writeOptions(kCaptureOff);
    // The length counts both zeros: 6 + 1 + 5 + 1 = 13. Without it the string would end after
    // "before".
    const std::string text("before\0after\0", 13);
    dir.addText(1, std::string("zero\0title", 10), text);
    start();
    // Only the part before the zero is pinned down; how the list shows the rest of the title is
    // left open.
    EXPECT_EQ(row(0).substr(0, 4), "zero");
    clickRow(0);
    EXPECT_EQ(fake.clipboard.content().text.value_or("<none>"), text);
    const QString out = outDir();
    ASSERT_TRUE(saveClipTo(out + "/text.txt"));
    QFile saved(out + "/text.txt");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().toStdString(), text);
    EXPECT_TRUE(fake.errors.shown.empty());
}

bool validUtf8(const std::string& s) {
    // Decoding replaces invalid sequences with U+FFFD, so encoding again gives other bytes: a lone
    // 0xe9 comes back as ef bf bd. Valid text makes the round trip unchanged.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toUtf8().toStdString() == s;
}

TEST_F(Damaged, InvalidUtf8IsReadAsValidTextAndTheRowIsLeftAsItWas) {
    dir.writeOptions(kCaptureOff);
    // Latin-1 bytes, a lone continuation byte, a cut-off sequence, an overlong
    // form and an encoded surrogate, as another program might have stored them.
    const std::string bytes = "caf\xe9 \x80 \xe2\x82 \xc0\xaf \xed\xa0\x80 ok";
    dir.addText(1, bytes, bytes);
    start();
    EXPECT_TRUE(validUtf8(row(0))) << row(0);
    ASSERT_NE(form->session().history().duplicateReference().text(), nullptr);
    EXPECT_TRUE(validUtf8(*form->session().history().duplicateReference().text()));
    clickRow(0);
    const std::string back = fake.clipboard.content().text.value_or("<none>");
    EXPECT_TRUE(validUtf8(back)) << back;
    EXPECT_EQ(back.substr(0, 3), "caf");
    EXPECT_EQ(back.substr(back.size() - 3), " ok");
    // Reading must not repair the row in the file. The digits are compared in upper case because
    // SQLite's hex() returns them so.
    EXPECT_EQ(dir.query("select hex(Content) from ClipsData"),
              QByteArray::fromStdString(bytes).toHex().toUpper().toStdString());
    EXPECT_TRUE(fake.errors.shown.empty());
}

TEST_F(Damaged, UnusualButValidTextSurvivesCaptureAndRetrieval) {
    start();
    // Four-byte characters, the last code point, a byte-order mark, a
    // right-to-left mark and a C1 control.
    const std::string text = "\xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf \xef\xbb\xbf \xe2\x80\x8f \xc2\x85 end";
    copyElsewhere(text);
    // Displaces the first text from the clipboard, so what the click on row 1 leaves there must
    // come from the stored clip.
    copyElsewhere("something else");
    ASSERT_EQ(count(), 2);
    clickRow(1);
    EXPECT_EQ(fake.clipboard.content().text.value_or("<none>"), text);
}

TEST_F(Damaged, NonCharactersSurviveCaptureAndRetrieval) {
    start();
    // U+FFFE and U+FFFF, which are valid in UTF-8 although no characters are assigned to them.
    const std::string text = "a \xef\xbf\xbe b \xef\xbf\xbf c";
    copyElsewhere(text);
    copyElsewhere("something else");
    ASSERT_EQ(count(), 2);
    EXPECT_EQ(dir.query("select hex(Content) from ClipsData where ID = 1"), "6120EFBFBE206220EFBFBF2063");
    clickRow(1);
    EXPECT_EQ(fake.clipboard.content().text.value_or("<none>"), text);
}

TEST_F(Damaged, ATenMegabyteTitleIsListedByItsFirstFortyCharacters) {
    dir.writeOptions(kCaptureOff);
    std::string title;
    // Each turn adds three bytes, a two-byte letter and a digit. Forty characters are therefore 60
    // bytes, and a cut at 40 bytes would fall inside a letter, as 13 turns make 39.
    for (int i = 0; title.size() < 10 * 1024 * 1024; ++i) title += "\xc3\xa4" + std::to_string(i % 10);
    dir.addText(1, title, "content");
    start();
    const QString shown = QString::fromStdString(row(0));
    EXPECT_EQ(shown.size(), 40);
    EXPECT_TRUE(QString::fromStdString(title).startsWith(shown));
    clickRow(0);
    EXPECT_EQ(fake.clipboard.content().text.value_or("<none>"), "content");
}

// --- absurd field values ------------------------------------------------------------------

TEST_F(Damaged, TheLargestIdAsNewestRowRefusesTheNextClipInsteadOfWrapping) {
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // Capture is not switched off here, since the copy below has to reach the numbering.
    dir.writeOptions("[Others]\nFirstUse=0\n");
    dir.addText(5, "older", "older");
    dir.addText(max, "newest", "newest");
    start();
    ASSERT_EQ(form->session().history().lastClipId(), max);
    const std::string expected = "No clip ID is left after " + std::to_string(max);

    copyElsewhere("one more");
    ASSERT_EQ(fake.errors.shown.size(), 1u);
    EXPECT_EQ(fake.errors.shown[0], expected);
    QTest::mouseClick(createEmptyClipButton(*form), Qt::LeftButton);  // Create Empty Clip
    settle();
    ASSERT_EQ(fake.errors.shown.size(), 2u);
    EXPECT_EQ(fake.errors.shown[1], expected);

    EXPECT_EQ(count(), 2);
    // The largest ID plus one would wrap to the smallest negative number, so a negative ID is the
    // trace of an overflow.
    EXPECT_EQ(count("ID < 0"), 0);
    EXPECT_EQ(form->session().clips().count(), 2);
    EXPECT_EQ(form->session().history().lastClipId(), max);
    EXPECT_EQ(panel(1), "Clips: 2");
    // The stored clips still come back.
    clickRow(1);
    EXPECT_EQ(fake.clipboard.content().text.value_or("<none>"), "older");
}

TEST_F(Damaged, RowsOfAnUnknownKindAreBlankAndDoNothing) {
    dir.writeOptions(kCaptureOff);
    dir.addText(1, "text clip", "text clip");
    // Kinds no version writes: 7, 0, -1, a NULL and a word.
    for (const char* kind : {"7", "0", "-1", "NULL", "'picture'"})
        dir.exec(
            std::string("insert into ClipsData (ID, Title, Creator, TimeStamp, DataFormat, Size, Content) "
                        "select max(ID) + 1, 'should not show', '', '5 Mar 2024', ") +
            kind + ", 4, 'data' from ClipsData");
    start();
    fake.clipboard.otherAppWritesText("keep me");
    settle();
    ASSERT_EQ(rows(), 6);
    const QString out = outDir();
    // Rows 0 to 4 are the unknown kinds; the text clip, with the smallest ID, is row 5.
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(row(r), "") << "row " << r;
        clickRow(r);
        EXPECT_FALSE(saveClipTo(out + "/x.txt")) << "row " << r;
    }
    EXPECT_EQ(fake.clipboard.writes(), 0);
    EXPECT_EQ(fake.clipboard.content().text.value_or("<none>"), "keep me");
    EXPECT_FALSE(form->session().watch().ownChangePending());
    EXPECT_TRUE(fake.errors.shown.empty());
    EXPECT_EQ(filesIn(out), QStringList());
    EXPECT_EQ(row(5), "text clip");
}

// --- database files that are not whole ----------------------------------------------------

TEST_F(Damaged, ADatabaseCutShortShowsTheErrorAndTheProgramRunsOn) {
    for (int i = 1; i <= 300; ++i)
        dir.addText(i, "clip " + std::to_string(i), std::string(2000, 'a' + i % 26));
    QFile file(QString::fromStdString(dir.dbPath()));
    const qint64 whole = file.size();
    ASSERT_GT(whole, 16 * 4096);
    // The first half keeps the database header, so SQLite still recognises the file and meets the
    // damage as missing pages: error 11, a malformed database.
    ASSERT_TRUE(file.resize(whole / 2));
    start();
    ASSERT_EQ(fake.errors.shown.size(), 1u);
    // rfind with position 0 tests for a prefix; the rest of the message is not fixed here.
    EXPECT_EQ(fake.errors.shown[0].rfind("SQLite Error 11 - ", 0), 0u) << fake.errors.shown[0];
    EXPECT_TRUE(form->isVisible());
    EXPECT_LT(form->session().clips().count(), 300);
    // Each later command meets the damage again with an error of its own.
    QTest::mouseClick(createEmptyClipButton(*form), Qt::LeftButton);  // Create Empty Clip
    settle();
    ASSERT_EQ(fake.errors.shown.size(), 2u);
    EXPECT_EQ(fake.errors.shown[1].rfind("SQLite Error 11 - ", 0), 0u) << fake.errors.shown[1];
}

TEST_F(Damaged, AFileThatIsNoDatabaseShowsTheErrorAndTheProgramRunsOn) {
    QFile file(QString::fromStdString(dir.dbPath()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The bytes lack the header string that every SQLite file starts with, which gives error 26,
    // not a database, instead of 11.
    file.write(QByteArray(8192, '\x5a'));
    file.close();
    start();
    ASSERT_EQ(fake.errors.shown.size(), 1u);
    EXPECT_EQ(fake.errors.shown[0].rfind("SQLite Error 26 - ", 0), 0u) << fake.errors.shown[0];
    EXPECT_EQ(panel(1), "Clips: 0");
    QTest::mouseClick(createEmptyClipButton(*form), Qt::LeftButton);  // Create Empty Clip
    settle();
    ASSERT_EQ(fake.errors.shown.size(), 2u);
    EXPECT_EQ(fake.errors.shown[1].rfind("SQLite Error 26 - ", 0), 0u) << fake.errors.shown[1];
    // The file is left as it was: the program never rewrites what it cannot read.
    EXPECT_EQ(file.size(), 8192);
}

}  // namespace
}  // namespace norvessa::testing
