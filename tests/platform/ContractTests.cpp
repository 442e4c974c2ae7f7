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
        bool delivered = false;
        cb.read(ClipboardRequest{}, [this, &delivered](ClipboardContent content) {
            delivered = true;
            if (!content.error.empty())
                seen.push_back("<error: " + content.error + ">");
            else
                seen.push_back(content.hasText ? content.text : std::string("<no text>"));
        });
        if (!delivered) cb.finishRead(30000);
        if (!delivered) seen.push_back("<read never ended>");
    });
}

// One read for a capture, waited for with the event loop running (the real
// backend hands its result over through it).
ClipboardContent readForCapture(Clipboard& cb, ClipboardRequest request) {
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

QImage bmpImage(const QByteArray& bmp) {
    try {
        return bmpToBitmap(bmp.constData(), static_cast<std::size_t>(bmp.size()));
    } catch (const AppError&) {
        return QImage();
    }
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

TEST_P(ClipboardContract, TextWrittenIsReadExactlyByAnotherApplication) {
    for (const TextCase& c : textCases()) {
        SCOPED_TRACE(c.name);
        driver->clipboard().setText(c.text);
        EXPECT_EQ(driver->otherAppReadsText(), c.text);
        // The program's own content reads back the same way, told apart as its own.
        const ClipboardContent own = readForCapture(driver->clipboard());
        EXPECT_TRUE(own.hasText);
        EXPECT_TRUE(own.own);
        EXPECT_EQ(own.text, c.text);
        EXPECT_TRUE(driver->clipboard().holdsOwnContent());
    }
}

TEST_P(ClipboardContract, LargeTextTravelsBothWaysUnchanged) {
    const std::string text = largeText();
    driver->otherAppWritesText(text);
    const std::string read = readForCapture(driver->clipboard()).text;
    EXPECT_EQ(read.size(), text.size());
    EXPECT_TRUE(read == text);

    const std::string mine = text + "mine";
    driver->clipboard().setText(mine);
    const std::string theirs = driver->otherAppReadsText();
    EXPECT_EQ(theirs.size(), mine.size());
    EXPECT_TRUE(theirs == mine);
}

TEST_P(ClipboardContract, ScreenshotOfAn8KScreenIsReadWhole) {
    // 16 bits per channel: 265 MB once decoded, beyond the toolkit's default
    // image allocation limit.
    QImage shot(7680, 4320, QImage::Format_RGBA64);
    shot.fill(QColor(20, 120, 200));
    shot.setPixelColor(0, 0, Qt::red);
    shot.setPixelColor(7679, 4319, Qt::yellow);
    driver->otherAppWritesPng(shot);
    const ClipboardContent content = readForCapture(driver->clipboard());
    EXPECT_EQ(content.error, "");
    const QImage read = bmpImage(content.bmp);
    ASSERT_EQ(read.size(), shot.size());
    EXPECT_EQ(read.pixelColor(0, 0).rgb(), QColor(Qt::red).rgb());
    EXPECT_EQ(read.pixelColor(3000, 2000).rgb(), QColor(20, 120, 200).rgb());
    EXPECT_EQ(read.pixelColor(7679, 4319).rgb(), QColor(Qt::yellow).rgb());
}

TEST_P(ClipboardContract, BitmapWrittenIsReadByAnotherApplication) {
    const QImage picture = testPicture(13, 9);
    driver->clipboard().setBitmap(picture);
    EXPECT_EQ(pixelDifference(picture, driver->otherAppReadsPng()), "");
    const ClipboardContent own = readForCapture(driver->clipboard());
    EXPECT_TRUE(own.hasBitmap);
    EXPECT_FALSE(own.hasText);
    EXPECT_TRUE(own.own);
    EXPECT_EQ(pixelDifference(picture, bmpImage(own.bmp)), "");
}

// A write of several formats offers each with its bytes as given, to another
// program and to the program's own read, which takes the plain text among them.
TEST_P(ClipboardContract, FormatsWrittenAreReadEachAsGiven) {
    const QByteArray html(
        "<meta charset=\"utf-8\"><p>Gr\xC3\xBC\xC3\x9F"
        "e, <b>bold</b>\r\n</p>\n");
    const QByteArray plain(
        "Gr\xC3\xBC\xC3\x9F"
        "e, bold\r\n");
    driver->clipboard().setFormats({{"text/html", html}, {"text/plain;charset=utf-8", plain}});
    EXPECT_EQ(driver->otherAppReadsFormat("text/html"), html);
    EXPECT_EQ(driver->otherAppReadsFormat("text/plain;charset=utf-8"), plain);

    const ClipboardContent own = readForCapture(driver->clipboard());
    EXPECT_TRUE(own.offers("text/html"));
    EXPECT_TRUE(own.offers("text/plain;charset=utf-8"));
    EXPECT_TRUE(own.own);
    EXPECT_TRUE(own.hasText);
    EXPECT_EQ(own.text, plain.toStdString());
    EXPECT_TRUE(driver->clipboard().holdsOwnContent());
}

// The creator is the program behind the source: another one, or this very
// program after its own write; nothing where nothing was read.
TEST_P(ClipboardContract, TheCreatorNamesTheWritingProgram) {
    driver->otherAppWritesText("owned");
    EXPECT_EQ(readForCapture(driver->clipboard()).creator, driver->otherAppExecutable());

    driver->clipboard().setText("ours");
    std::error_code ec;
    EXPECT_EQ(readForCapture(driver->clipboard()).creator,
              std::filesystem::read_symlink("/proc/self/exe", ec).string());

    driver->otherAppWritesText("owned again");
    driver->otherAppExits();
    EXPECT_EQ(readForCapture(driver->clipboard()).creator, "");

    // A read that takes no content asks for no creator.
    driver->otherAppWritesText("not asked for");
    ClipboardRequest nothing;
    nothing.text = nothing.image = false;
    EXPECT_EQ(readForCapture(driver->clipboard(), nothing).creator, "");
}

// Where the path of the owner's executable is longer than 255 bytes, it is cut
// there, never inside a character.
TEST_P(ClipboardContract, TheCreatorIsCutTo255BytesOnACharacterBoundary) {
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
    const ClipboardContent read = readForCapture(driver->clipboard());
    EXPECT_EQ(read.text, "from far away");
    EXPECT_EQ(read.creator, fitting.toStdString());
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

// A read that does not take the text learns it is offered from the formats
// alone, and asks the owner for no data.
TEST_P(ClipboardContract, AReadThatTakesNoTextFetchesNoData) {
    driver->otherAppOffersCountingRequests("counted");
    Clipboard& cb = driver->clipboard();
    const int before = driver->dataRequestsSeenByOwner();
    ClipboardRequest noText;
    noText.text = false;
    const ClipboardContent offered = readForCapture(cb, noText);
    EXPECT_TRUE(offered.hasText);
    EXPECT_FALSE(offered.hasBitmap);
    EXPECT_TRUE(offered.offers("text/plain;charset=utf-8") || offered.offers("UTF8_STRING"));
    EXPECT_EQ(offered.text, "");
    EXPECT_EQ(driver->dataRequestsSeenByOwner(), before);
    EXPECT_EQ(readForCapture(cb).text, "counted");
    EXPECT_GT(driver->dataRequestsSeenByOwner(), before);
}

// A password manager's secret is seen from its hint, and nothing else of it is
// read; other content, ours too, is no secret.
TEST_P(ClipboardContract, TheSecretHintIsSeenAndTheSecretNotRead) {
    driver->otherAppWritesSecretText("hunter2");
    const ClipboardContent secret = readForCapture(driver->clipboard());
    EXPECT_TRUE(secret.secret);
    EXPECT_TRUE(secret.offers(kSecretHintFormat));
    EXPECT_EQ(secret.text, "");
    EXPECT_EQ(secret.creator, "");

    driver->otherAppWritesText("not a secret");
    EXPECT_FALSE(readForCapture(driver->clipboard()).secret);
    driver->clipboard().setText("ours");
    EXPECT_FALSE(readForCapture(driver->clipboard()).secret);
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
        // Announced text must not pass for empty text, nor the clipboard for an empty one.
        const ClipboardContent read = readForCapture(cb);
        EXPECT_EQ(read.error, "Cannot open clipboard");
        EXPECT_EQ(read.text, "");
        // The next owner is read normally again.
        driver->otherAppWritesText("answering");
        EXPECT_EQ(readForCapture(cb).text, "answering");
    }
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
    const std::uint64_t leaving = cb.source();
    EXPECT_NE(leaving, 0u);
    EXPECT_EQ(readForCapture(cb).source, leaving);
    EXPECT_EQ(cb.vanishedSource(), 0u);
    driver->otherAppExits();
    EXPECT_EQ(cb.source(), 0u);
    EXPECT_EQ(cb.vanishedSource(), leaving);
    const ClipboardContent left = readForCapture(cb);
    EXPECT_EQ(left.source, 0u);
    EXPECT_FALSE(left.hasText || left.hasBitmap || left.sourceLeft);

    driver->otherAppWritesThenEmpties("emptied on purpose");
    EXPECT_FALSE(readForCapture(cb).hasText);
    EXPECT_EQ(cb.source(), 0u);
    EXPECT_EQ(cb.vanishedSource(), 0u);

    // Owners at the same time have tokens of their own; ours too. (The X server
    // may give a token out again once its owner is gone.)
    driver->otherAppWritesText("one");
    const std::uint64_t first = cb.source();
    cb.setText("ours");
    const std::uint64_t ours = cb.source();
    driver->otherAppWritesText("two");
    EXPECT_NE(ours, 0u);
    EXPECT_NE(ours, first);
    EXPECT_NE(cb.source(), ours);
    EXPECT_FALSE(cb.holdsOwnContent());
    EXPECT_FALSE(readForCapture(cb).own);
}

TEST_P(ClipboardContract, AnOwnerAboutToExitIsAnsweredWhetherItsContentIsKept) {
    Clipboard& cb = driver->clipboard();
    ASSERT_TRUE(cb.hearsHandovers());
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
    EXPECT_EQ(asked, (std::vector<std::uint64_t>{cb.source(), cb.source()}));
    cb.setHandoverHandler({});
}

}  // namespace norvessa::test

namespace norvessa::test {

// The read a capture makes finds the text as the plain-text rule makes it (or
// nothing of it when not asked for), the picture as its BMP file, the secret
// hint, the owner's executable, an empty clipboard.
TEST_P(ClipboardContract, ReadForACaptureFindsTheTextOrThePicture) {
    for (const TextCase& c : foreignTextCases()) {
        SCOPED_TRACE(c.name);
        driver->otherAppWritesText(c.text);
        const ClipboardContent read = readForCapture(driver->clipboard());
        EXPECT_EQ(read.error, "");
        EXPECT_TRUE(read.hasText);
        EXPECT_FALSE(read.hasBitmap || read.secret || read.sourceLeft || read.own);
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
    EXPECT_TRUE(shot.offers("image/png"));
    ASSERT_GE(shot.bmp.size(), 2);
    EXPECT_EQ(shot.bmp.left(2), QByteArray("BM"));
    EXPECT_EQ(pixelDifference(picture, bmpImage(shot.bmp)), "");
    EXPECT_EQ(shot.creator, driver->otherAppExecutable());

    driver->otherAppWritesSecretText("hunter2");
    const ClipboardContent secret = readForCapture(driver->clipboard());
    EXPECT_TRUE(secret.secret);
    EXPECT_EQ(secret.text, "");

    driver->otherAppWritesText("short-lived");
    driver->otherAppExits();
    const ClipboardContent empty = readForCapture(driver->clipboard());
    EXPECT_FALSE(empty.hasText || empty.hasBitmap || empty.secret || empty.sourceLeft);
    EXPECT_TRUE(empty.formats.empty());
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
    EXPECT_TRUE(left.sourceLeft);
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
        EXPECT_TRUE(read.own);
        EXPECT_TRUE(cb.holdsOwnContent());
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
    cb.setText("our own write");  // also replaces it
    EXPECT_EQ(driver->otherAppReadsText(), "our own write");
}

}  // namespace norvessa::test
