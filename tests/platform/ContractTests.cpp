#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>

#include "core/Bmp.h"
#include "core/Error.h"
#include "tests/platform/Contract.h"

namespace norvessa::test {

void ClipboardDriver::watch(Clipboard& cb) {
    cb.setChangeHandler([this, &cb] {
        pendingAtNotification.push_back(cb.changePending());
        // Read at the notification, as the capture does; a failed read is recorded.
        if (!readOnNotify) {
            seen.push_back("<not read>");
            return;
        }
        try {
            seen.push_back(cb.hasText() ? cb.getText() : std::string("<no text>"));
        } catch (const AppError& e) {
            seen.push_back(std::string("<error: ") + e.what() + ">");
        }
    });
}

QImage testPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x * y) % 256));
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(width - 1, 0, qRgb(0, 255, 0));
    image.setPixel(0, height - 1, qRgb(0, 0, 255));
    image.setPixel(width - 1, height - 1, qRgb(255, 255, 255));
    return image;
}

std::string pixelDifference(const QImage& expected, const QImage& actual) {
    if (actual.isNull()) return "no image";
    if (expected.size() != actual.size())
        return "size " + std::to_string(actual.width()) + "x" + std::to_string(actual.height());
    const QImage a = expected.convertToFormat(QImage::Format_ARGB32);
    const QImage b = actual.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " +
                       QColor::fromRgba(b.pixel(x, y)).name(QColor::HexArgb).toStdString();
    return std::string();
}

namespace {

struct TextCase {
    const char* name;
    std::string text;
    std::string expected;  // what a read gives back
};

const std::vector<TextCase>& textCases() {
    static const std::vector<TextCase> cases = {
        {"ascii", "plain ASCII text 123", "plain ASCII text 123"},
        {"utf8", "Grüße, 你好, emoji \xF0\x9F\x98\x80, Ελληνικά",
         "Grüße, 你好, emoji \xF0\x9F\x98\x80, Ελληνικά"},
        {"empty", "", ""},
        {"crlf", "line one\r\nline two\r\n\r\nline four", "line one\r\nline two\r\n\r\nline four"},
        {"controls", "tab\there\x01\x7F end", "tab\there\x01\x7F end"},
    };
    return cases;
}

// 20 MB of varied UTF-8 lines: far beyond one X request, so it travels in
// increments; positions are numbered so a lost or repeated chunk shows.
std::string largeText() {
    std::string text;
    text.reserve(20u << 20);
    for (int line = 0; text.size() < (20u << 20); ++line)
        text += "line " + std::to_string(line) + " äöü €  -- the quick brown fox\n";
    return text;
}

}  // namespace

// What other programs may offer beyond clean text: plain text ends at its first
// zero byte, and invalid UTF-8 is replaced, never passed on.
const std::vector<TextCase>& foreignTextCases() {
    static const std::vector<TextCase> cases = [] {
        std::vector<TextCase> all = textCases();
        all.push_back({"zero byte", std::string("before\0after", 12), "before"});
        all.push_back({"only a zero byte", std::string("\0", 1), ""});
        all.push_back({"invalid utf8", "ok \xFF\xC3 end", "ok \xEF\xBF\xBD\xEF\xBF\xBD end"});
        // One replacement a byte, also for a sequence that is cut off.
        all.push_back({"cut-off sequence", "x \xE2\x82 y", "x \xEF\xBF\xBD\xEF\xBF\xBD y"});
        all.push_back(
            {"invalid before a zero byte", std::string("\xC0\xAF\0\xFF", 4), "\xEF\xBF\xBD\xEF\xBF\xBD"});
        return all;
    }();
    return cases;
}

TEST_P(ClipboardContract, TextFromAnotherApplicationReadsBackExactly) {
    for (const TextCase& c : foreignTextCases()) {
        SCOPED_TRACE(c.name);
        driver->otherAppWritesText(c.text);
        Clipboard& cb = driver->clipboard();
        EXPECT_TRUE(cb.hasText());
        EXPECT_FALSE(cb.hasBitmap());
        EXPECT_EQ(cb.getText(), c.expected);
        EXPECT_FALSE(cb.isSecret());
    }
}

TEST_P(ClipboardContract, TextWrittenIsReadExactlyByAnotherApplication) {
    for (const TextCase& c : textCases()) {
        SCOPED_TRACE(c.name);
        driver->clipboard().setText(c.text);
        EXPECT_EQ(driver->otherAppReadsText(), c.text);
        // The program's own content reads back the same way.
        EXPECT_TRUE(driver->clipboard().hasText());
        EXPECT_EQ(driver->clipboard().getText(), c.text);
    }
}

TEST_P(ClipboardContract, LargeTextTravelsBothWaysUnchanged) {
    const std::string text = largeText();
    driver->otherAppWritesText(text);
    const std::string read = driver->clipboard().getText();
    EXPECT_EQ(read.size(), text.size());
    EXPECT_TRUE(read == text);

    const std::string mine = text + "mine";
    driver->clipboard().setText(mine);
    const std::string theirs = driver->otherAppReadsText();
    EXPECT_EQ(theirs.size(), mine.size());
    EXPECT_TRUE(theirs == mine);
}

TEST_P(ClipboardContract, PictureFromAnotherApplicationIsABitmap) {
    const QImage picture = testPicture();
    driver->otherAppWritesPng(picture);
    Clipboard& cb = driver->clipboard();
    EXPECT_TRUE(cb.hasBitmap());
    EXPECT_FALSE(cb.hasText());
    const QImage read = cb.getBitmap();
    EXPECT_EQ(pixelDifference(picture, read), "");

    const QByteArray bmp = bitmapToBmp(read);
    // The file a capture stores, made without the picture in between, is the same.
    EXPECT_TRUE(cb.getBitmapAsBmp() == bmp);
    ASSERT_GE(bmp.size(), 2);
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    EXPECT_EQ(pixelDifference(picture, bmpToBitmap(bmp.constData(), static_cast<std::size_t>(bmp.size()))),
              "");
}

TEST_P(ClipboardContract, ScreenshotOfAn8KScreenIsReadWhole) {
    // 16 bits per channel: 265 MB once decoded, beyond the toolkit's default
    // image allocation limit.
    QImage shot(7680, 4320, QImage::Format_RGBA64);
    shot.fill(QColor(20, 120, 200));
    shot.setPixelColor(0, 0, Qt::red);
    shot.setPixelColor(7679, 4319, Qt::yellow);
    driver->otherAppWritesPng(shot);
    const QImage read = driver->clipboard().getBitmap();
    ASSERT_EQ(read.size(), shot.size());
    EXPECT_EQ(read.pixelColor(0, 0).rgb(), QColor(Qt::red).rgb());
    EXPECT_EQ(read.pixelColor(3000, 2000).rgb(), QColor(20, 120, 200).rgb());
    EXPECT_EQ(read.pixelColor(7679, 4319).rgb(), QColor(Qt::yellow).rgb());
}

TEST_P(ClipboardContract, BitmapWrittenIsReadByAnotherApplication) {
    const QImage picture = testPicture(13, 9);
    driver->clipboard().setBitmap(picture);
    EXPECT_EQ(pixelDifference(picture, driver->otherAppReadsPng()), "");
    EXPECT_TRUE(driver->clipboard().hasBitmap());
    EXPECT_FALSE(driver->clipboard().hasText());
    EXPECT_EQ(pixelDifference(picture, driver->clipboard().getBitmap()), "");
    EXPECT_TRUE(driver->clipboard().getBitmapAsBmp() == bitmapToBmp(picture));
}

TEST_P(ClipboardContract, OwnerPathNamesTheWritingProgram) {
    driver->otherAppWritesText("owned");
    EXPECT_EQ(driver->clipboard().ownerPath(), driver->otherAppExecutable());

    // After our own write the owner is this very program.
    driver->clipboard().setText("ours");
    std::error_code ec;
    EXPECT_EQ(driver->clipboard().ownerPath(), std::filesystem::read_symlink("/proc/self/exe", ec).string());

    driver->otherAppWritesText("owned again");
    driver->otherAppExits();
    EXPECT_EQ(driver->clipboard().ownerPath(), "");
}

// Where the path of the owner's executable is longer than 255 bytes, it is cut
// there, never inside a character.
TEST_P(ClipboardContract, OwnerPathIsCutTo255BytesOnACharacterBoundary) {
    std::string u;
    for (int i = 0; i < 60; ++i) u += "\xC3\xBC";  // "ü", two bytes
    // The padding that puts the 256th byte inside a "ü", so a plain cut would split it.
    std::string exe;
    for (int pad : {10, 11}) {
        exe = driver->scratchDir() + "/" + std::string(pad, 'a') + "/" + u + "/" + u + "/writer";
        if ((static_cast<unsigned char>(exe[255]) & 0xC0) == 0x80) break;
    }
    ASSERT_EQ(static_cast<unsigned char>(exe[255]) & 0xC0, 0x80);
    // Whole characters while they fit in 255 bytes.
    QString fitting;
    for (const QChar c : QString::fromStdString(exe)) {
        if ((fitting + c).toUtf8().size() > 255) break;
        fitting += c;
    }
    driver->otherAppWritesTextFrom(exe, "from far away");
    EXPECT_EQ(driver->clipboard().getText(), "from far away");
    EXPECT_EQ(driver->clipboard().ownerPath(), fitting.toStdString());
}

// A change is pending from the moment another owner has the clipboard until its
// notification has been delivered; the handler of the newest change sees none.
TEST_P(ClipboardContract, AChangeNotYetNotifiedIsPending) {
    Clipboard& cb = driver->clipboard();
    driver->otherAppWritesText("first");
    EXPECT_FALSE(cb.changePending());
    driver->otherAppTakesClipboardUnnotified("second");
    EXPECT_TRUE(cb.changePending());
    const int before = driver->notifications();
    driver->waitForNotifications(before + 1);
    ASSERT_EQ(driver->notifications(), before + 1);
    EXPECT_EQ(driver->seen.back(), "second");
    EXPECT_FALSE(driver->pendingAtNotification.back());
    EXPECT_FALSE(cb.changePending());
}

TEST_P(ClipboardContract, EachWriteNotifiesOnce) {
    driver->otherAppWritesText("first");
    driver->otherAppWritesText("second");
    driver->clipboard().setText("own");
    // Another write after the own one: any late, duplicate notification of the
    // writes before it would arrive ahead of this one.
    driver->otherAppWritesText("third");
    driver->waitForNotifications(4);
    EXPECT_EQ(driver->seen, (std::vector<std::string>{"first", "second", "own", "third"}));
}

TEST_P(ClipboardContract, AskingForFormatsFetchesNoData) {
    driver->otherAppOffersCountingRequests("counted");
    Clipboard& cb = driver->clipboard();
    const int before = driver->dataRequestsSeenByOwner();
    EXPECT_TRUE(cb.hasText());
    EXPECT_FALSE(cb.hasBitmap());
    EXPECT_EQ(driver->dataRequestsSeenByOwner(), before);
    EXPECT_EQ(cb.getText(), "counted");
    EXPECT_GT(driver->dataRequestsSeenByOwner(), before);
}

TEST_P(ClipboardContract, SecretHintIsSeen) {
    driver->otherAppWritesSecretText("hunter2");
    EXPECT_TRUE(driver->clipboard().hasText());
    EXPECT_TRUE(driver->clipboard().isSecret());

    driver->otherAppWritesText("not a secret");
    EXPECT_FALSE(driver->clipboard().isSecret());
    driver->clipboard().setText("ours");
    EXPECT_FALSE(driver->clipboard().isSecret());
}

TEST_P(ClipboardContract, OwnerThatNeverAnswersCannotBeOpened) {
    struct Case {
        const char* name;
        bool listsFormats;
    };
    for (const Case c : {Case{"lists its formats only", true}, Case{"answers nothing", false}}) {
        SCOPED_TRACE(c.name);
        driver->otherAppStopsAnswering(c.listsFormats);
        Clipboard& cb = driver->clipboard();
        try {
            // Announced text must not pass for empty text.
            if (cb.hasText()) {
                const std::string text = cb.getText();
                ADD_FAILURE() << "read as \"" << text << "\"";
            } else {
                ADD_FAILURE() << "read as an empty clipboard";
            }
        } catch (const AppError& e) {
            EXPECT_STREQ(e.what(), "Cannot open clipboard");
        }
        // The next owner is read normally again.
        driver->otherAppWritesText("answering");
        EXPECT_EQ(cb.getText(), "answering");
    }
}

TEST_P(ClipboardContract, ClipboardIsEmptyAfterTheOwnerLeaves) {
    driver->otherAppWritesText("short-lived");
    driver->otherAppExits();
    Clipboard& cb = driver->clipboard();
    EXPECT_FALSE(cb.hasText());
    EXPECT_FALSE(cb.hasBitmap());
    EXPECT_EQ(cb.getText(), "");
    EXPECT_TRUE(cb.getBitmap().isNull());
}

TEST_P(LockContract, OneHolderPerNameUntilItsProcessEnds) {
    const std::string name = "Norvessa V4.0";
    auto mine = driver->makeLock();
    EXPECT_EQ(driver->otherProcessTries(name), LockResult::Acquired);
    EXPECT_EQ(mine->acquire(name), LockResult::AlreadyHeld);
    // Another name is another guard.
    auto other = driver->makeLock();
    EXPECT_EQ(other->acquire(name + " other"), LockResult::Acquired);

    // Killed without any chance to clean up: the guard goes with it.
    driver->otherProcessKilled();
    EXPECT_EQ(mine->acquire(name), LockResult::Acquired);
    EXPECT_EQ(driver->otherProcessTries(name), LockResult::AlreadyHeld);
    driver->otherProcessKilled();
}

TEST_P(LockContract, ReleaseLetsTheNextCopyIn) {
    const std::string name = "Norvessa V4.0";
    auto first = driver->makeLock();
    ASSERT_EQ(first->acquire(name), LockResult::Acquired);
    auto second = driver->makeLock();
    EXPECT_EQ(second->acquire(name), LockResult::AlreadyHeld);
    first->release();
    EXPECT_EQ(second->acquire(name), LockResult::Acquired);
    // Releasing twice, or a lock never held, changes nothing.
    first->release();
    EXPECT_EQ(driver->otherProcessTries(name), LockResult::AlreadyHeld);
    driver->otherProcessKilled();
    // Ending a lock object (the process) drops what it held.
    second.reset();
    EXPECT_EQ(driver->otherProcessTries(name), LockResult::Acquired);
    driver->otherProcessKilled();
}

// How the clipboard came to be empty: an owner that went away leaves content
// users expect to keep, one that empties it on purpose does not.
TEST_P(ClipboardContract, AnOwnerThatGoesAwayIsToldFromOneThatEmptiesTheClipboard) {
    Clipboard& cb = driver->clipboard();
    driver->otherAppWritesText("leaving");
    const std::uint64_t leaving = cb.owner();
    EXPECT_NE(leaving, 0u);
    EXPECT_EQ(cb.vanishedOwner(), 0u);
    driver->otherAppExits();
    EXPECT_EQ(cb.owner(), 0u);
    EXPECT_EQ(cb.vanishedOwner(), leaving);

    driver->otherAppWritesThenEmpties("emptied on purpose");
    EXPECT_FALSE(cb.hasText());
    EXPECT_EQ(cb.owner(), 0u);
    EXPECT_EQ(cb.vanishedOwner(), 0u);

    // Owners at the same time have tokens of their own; ours too. (The X server
    // may give a token out again once its owner is gone.)
    driver->otherAppWritesText("one");
    const std::uint64_t first = cb.owner();
    cb.setText("ours");
    const std::uint64_t ours = cb.owner();
    driver->otherAppWritesText("two");
    EXPECT_NE(ours, 0u);
    EXPECT_NE(ours, first);
    EXPECT_NE(cb.owner(), ours);
}

TEST_P(ClipboardContract, AnOwnerAboutToExitIsAnsweredWhetherItsContentIsKept) {
    Clipboard& cb = driver->clipboard();
    driver->otherAppWritesKeepable("keep me");
    EXPECT_FALSE(driver->otherAppHandsOver()) << "nobody decided to keep it";

    std::vector<std::uint64_t> asked;
    bool keep = true;
    cb.setHandoverHandler([&](std::uint64_t owner) {
        asked.push_back(owner);
        return keep;
    });
    EXPECT_TRUE(driver->otherAppHandsOver());
    keep = false;
    EXPECT_FALSE(driver->otherAppHandsOver());
    EXPECT_EQ(asked, (std::vector<std::uint64_t>{cb.owner(), cb.owner()}));
    cb.setHandoverHandler({});
}

}  // namespace norvessa::test

namespace norvessa::test {

namespace {

// One read for a capture, waited for with the event loop running (the real
// backend hands its result over through it).
ClipboardContent readForCapture(Clipboard& cb, ClipboardRequest request = {}) {
    std::optional<ClipboardContent> result;
    cb.read(request, [&](ClipboardContent content) { result = std::move(content); });
    QElapsedTimer timer;
    timer.start();
    while (!result && timer.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!result) {
        ADD_FAILURE() << "the read never ended";
        return ClipboardContent();
    }
    return std::move(*result);
}

}  // namespace

// The read a capture makes finds what the single operations find: the text
// (or nothing of it when not asked for), the picture as its BMP file, the secret
// hint, the owner's executable, an empty clipboard.
TEST_P(ClipboardContract, ReadForACaptureFindsWhatTheOperationsFind) {
    for (const TextCase& c : foreignTextCases()) {
        SCOPED_TRACE(c.name);
        driver->otherAppWritesText(c.text);
        const ClipboardContent read = readForCapture(driver->clipboard());
        EXPECT_EQ(read.error, "");
        EXPECT_TRUE(read.hasText);
        EXPECT_FALSE(read.hasBitmap || read.secret || read.ownerLeft);
        EXPECT_EQ(read.text, c.expected);
        EXPECT_EQ(read.creator, driver->otherAppExecutable());
    }
    ClipboardRequest noText;
    noText.text = false;
    const ClipboardContent unread = readForCapture(driver->clipboard(), noText);
    EXPECT_TRUE(unread.hasText);
    EXPECT_EQ(unread.text, "");

    const QImage picture = testPicture();
    driver->otherAppWritesPng(picture);
    const ClipboardContent shot = readForCapture(driver->clipboard());
    EXPECT_EQ(shot.error, "");
    EXPECT_TRUE(shot.hasBitmap);
    EXPECT_FALSE(shot.hasText);
    EXPECT_TRUE(shot.bmp == driver->clipboard().getBitmapAsBmp());
    EXPECT_EQ(pixelDifference(picture,
                              bmpToBitmap(shot.bmp.constData(), static_cast<std::size_t>(shot.bmp.size()))),
              "");

    driver->otherAppWritesSecretText("hunter2");
    const ClipboardContent secret = readForCapture(driver->clipboard());
    EXPECT_TRUE(secret.secret);
    EXPECT_EQ(secret.text, "");

    driver->otherAppWritesText("short-lived");
    driver->otherAppExits();
    const ClipboardContent empty = readForCapture(driver->clipboard());
    EXPECT_FALSE(empty.hasText || empty.hasBitmap || empty.secret || empty.ownerLeft);
    EXPECT_EQ(empty.error, "");

    // The program's own content is read too.
    driver->clipboard().setText("ours");
    EXPECT_EQ(readForCapture(driver->clipboard()).text, "ours");
}

// What failed is named: an owner that never answers, a picture that is none, a
// text larger than the request takes. An owner that went away before its
// content came is no failure: there is nothing to capture.
TEST_P(ClipboardContract, ReadForACaptureNamesWhatFailed) {
    driver->otherAppStopsAnswering(true);
    EXPECT_EQ(readForCapture(driver->clipboard()).error, "Cannot open clipboard");

    driver->otherAppWritesDamagedPng();
    const ClipboardContent damaged = readForCapture(driver->clipboard());
    EXPECT_TRUE(damaged.hasBitmap);
    EXPECT_EQ(damaged.error, "The picture on the clipboard cannot be decoded");
    EXPECT_TRUE(damaged.bmp.isEmpty());

    driver->otherAppWritesText(std::string(3000, 'x'));
    ClipboardRequest small;
    small.maxBytes = 2999;
    const ClipboardContent large = readForCapture(driver->clipboard(), small);
    EXPECT_EQ(
        large.error,
        "The text on the clipboard has 3000 bytes, more than 2999 bytes, the largest clip the database can "
        "hold: it is not stored");
    EXPECT_EQ(large.text, "");

    driver->otherAppLeavesAtDataRequest("never handed over");
    const ClipboardContent left = readForCapture(driver->clipboard());
    EXPECT_TRUE(left.ownerLeft);
    EXPECT_EQ(left.error, "");
    EXPECT_EQ(left.text, "");

    // The next owner is read normally.
    driver->otherAppWritesText("answering");
    EXPECT_EQ(readForCapture(driver->clipboard()).text, "answering");
}

}  // namespace norvessa::test

namespace norvessa::test {

// What its owner took with it goes back only onto a clipboard that is still
// empty, and any copy made after it wins; the put-back itself is no change.
TEST_P(ClipboardContract, APutBackTakesOnlyAnEmptyClipboardAndTheNextCopyWins) {
    Clipboard& cb = driver->clipboard();
    // Large enough to go in parts where requests have a size limit.
    const std::string large(3 << 20, 'k');
    for (const std::string& text : {std::string("kept after its owner"), large}) {
        driver->otherAppWritesText("leaving");
        driver->otherAppExits();
        const int before = driver->notifications();
        ASSERT_TRUE(cb.putBackText(text));
        EXPECT_TRUE(driver->otherAppReadsText() == text);
        const ClipboardContent read = readForCapture(cb);
        EXPECT_TRUE(read.hasText);
        EXPECT_TRUE(read.text == text);
        EXPECT_TRUE(cb.hasText());
        EXPECT_TRUE(cb.getText() == text);
        EXPECT_EQ(driver->notifications(), before);
    }

    // The next copy replaces it, and a put-back comes too late for it.
    driver->otherAppWritesText("newer");
    EXPECT_FALSE(cb.putBackText("too late"));
    EXPECT_EQ(driver->otherAppReadsText(), "newer");

    const QImage picture = testPicture(13, 9);
    driver->otherAppExits();
    ASSERT_TRUE(cb.putBackBitmapFile(bitmapToBmp(picture)));
    EXPECT_EQ(pixelDifference(picture, driver->otherAppReadsPng()), "");
    const ClipboardContent shot = readForCapture(cb);
    EXPECT_TRUE(shot.hasBitmap);
    EXPECT_TRUE(shot.bmp == bitmapToBmp(picture));
    EXPECT_TRUE(cb.hasBitmap());
    EXPECT_EQ(pixelDifference(picture, cb.getBitmap()), "");
    cb.setText("our own write");  // also replaces it
    EXPECT_EQ(driver->otherAppReadsText(), "our own write");
}

}  // namespace norvessa::test
