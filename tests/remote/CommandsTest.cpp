// The commands on a real clip database, with and without a running copy (a
// server on this thread's event loop).
#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include <future>
#include <sstream>

#include <gtest/gtest.h>

#include "core/Bmp.h"
#include "remote/Commands.h"
#include "remote/Protocol.h"
#include "remote/Server.h"
#include "store/ClipQueries.h"
#include "support/TestDatabase.h"

namespace norvessa::remote {

namespace {

// Each of the fifteen pixels has a colour of its own, from black at the origin to (200, 200, 56)
// at x 4, y 2, so swapped axes, flipped rows or mixed channels fail the comparison.
QImage picture() {
    QImage image(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) image.setPixel(x, y, qRgb(x * 50, y * 100, 7 * x * y));
    return image;
}

// Tests store clips through app_, call run with the words of a command line, and compare the
// Result and the database. Without startRunningCopy nothing listens on the socket, so a command
// has to manage alone or fail.
class CommandsTest : public ::testing::Test {
  protected:
    // The -1 is no status the commands are expected to give, so a Result that was never filled in
    // cannot pass for a success.
    struct Result {
        int status = -1;
        std::string out;
        std::string err;
    };

    // Runs one command on a thread of its own with a fresh environment, so nothing carries over
    // between two calls but the database, the server and the recorded lists. `input` stands in for
    // standard input.
    Result run(std::vector<std::string> args, std::string input = std::string()) {
        std::ostringstream out;
        std::ostringstream err;
        CommandEnvironment env;
        env.socketPath = socketPathIn(runtime_.path().toStdString());
        env.databasePath = app_.dbPath();
        env.executablePath = "/usr/bin/norvessa";
        env.readInput = [input] { return input; };
        // Stands in for offering the clip on the real clipboard: the clip is only recorded, and
        // the 0 returned is the status CopyWithoutARunningCopyHoldsTheClipItself expects from the
        // command.
        env.holdClipboard = [this](const StoredClip& clip, std::ostream&) {
            held_.push_back(clip);
            return 0;
        };
        env.out = &out;
        env.err = &err;
        // The command blocks while it talks to the running copy, which answers
        // from this thread's event loop.
        auto done = std::async(std::launch::async, [&] { return runCommand(args, env); });
        // A plain get() here would block this thread, and the server on it could never answer.
        // Each round waits up to 1 ms for the command, then gives pending events up to 5 ms.
        while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        Result r;
        // get() comes before the streams are read: it ends the wait for the worker, which writes
        // to them, and passes on an exception the command threw.
        r.status = done.get();
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    // A running copy that records what it is told.
    void startRunningCopy() {
        // Every request is recorded before it is answered, the refused one too, so requests_ also
        // counts the copy of clip 99.
        server_ = std::make_unique<Server>([this](const Request& r) {
            requests_.push_back(r);
            return r.argument == "99" ? Reply{false, "no clip has the ID 99"} : Reply{};
        });
        ASSERT_TRUE(server_->listen(socketPathIn(runtime_.path().toStdString())));
    }

    // Counts newline characters, so output whose last line is not ended would count one line less.
    static int lines(const std::string& text) {
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }

    testing::TestAppDir app_;
    QTemporaryDir runtime_;
    // Null until startRunningCopy. Being declared after runtime_, it is destroyed before the
    // folder that holds its socket is removed.
    std::unique_ptr<Server> server_;
    std::vector<Request> requests_;
    std::vector<StoredClip> held_;
};

}  // namespace

TEST_F(CommandsTest, ListShowsTheNewestClipsFirstOneLineEach) {
    app_.addText(1, "first", "first");
    app_.addBitmap(2, "Graphic: 2024-03-05 14:07:09", bitmapToBmp(picture()));
    app_.addText(3, "two\nlines\tand a tab\r", "two\nlines\tand a tab\r");
    Result r = run({"list"});
    EXPECT_EQ(r.status, 0);
    // The three fields are separated by tabs, so a tab or line break within a title would break
    // the format. In clip 3 each becomes one space, including the final carriage return, which
    // leaves a space before the line end.
    EXPECT_EQ(r.out,
              "3\ttext\ttwo lines and a tab \n2\tpicture\tGraphic: 2024-03-05 14:07:09\n1\ttext\tfirst\n");
    EXPECT_EQ(r.err, "");
    r = run({"list", "2"});
    // The limit cuts off the oldest clips: of 3, 2 and 1 the first two stay.
    EXPECT_EQ(lines(r.out), 2);
    EXPECT_EQ(r.out.substr(0, 2), "3\t");
}

// A title holds whatever another program put on the clipboard; the terminal or
// the menu program reading list gets no control characters from it (a zero
// byte ends a line for many readers, an escape starts a terminal command).
TEST_F(CommandsTest, ListShowsATitlesControlCharactersAsSpaces) {
    // The length is given because the zero byte would otherwise end the string after "zero". The
    // 28 bytes include an escape, a bell and a delete, each replaced by one space, while the two
    // bytes of the accented letter must come through unchanged.
    const std::string title("zero\0byte \x1b[2Jgone \x07\x7f end \xc3\xa9", 28);
    app_.addText(1, title, title);
    EXPECT_EQ(run({"list"}).out, "1\ttext\tzero byte  [2Jgone    end \xc3\xa9\n");
}

TEST_F(CommandsTest, ListTakesTwentyUnlessTold) {
    // Five clips more than the default limit, so 20 lines show the limit at work, and a limit of
    // 100 gives all 25 without an error.
    for (int i = 1; i <= 25; ++i) app_.addText(i, "clip " + std::to_string(i), "clip " + std::to_string(i));
    EXPECT_EQ(lines(run({"list"}).out), 20);
    EXPECT_EQ(lines(run({"list", "100"}).out), 25);
}

TEST_F(CommandsTest, GetWritesATextByteForByteAndAPictureAsPng) {
    const std::string text = "Grüße\r\nline two\n\ttabbed \xF0\x9F\x98\x80\n";
    app_.addText(7, "Grüße", text);
    app_.addBitmap(8, "Graphic", bitmapToBmp(picture()));
    Result r = run({"get", "7"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, text);

    r = run({"get", "8"});
    EXPECT_EQ(r.status, 0);
    // A PNG file starts with the byte 0x89, so the letters stand at positions 1 to 3.
    ASSERT_EQ(r.out.substr(1, 3), "PNG");
    const QImage decoded = QImage::fromData(QByteArray::fromStdString(r.out), "PNG");
    ASSERT_EQ(decoded.size(), picture().size());
    // PNG is lossless, so the colours must match exactly. The mask drops the top byte, the alpha
    // value, which is no part of the picture's colours.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(decoded.pixel(x, y) & 0xffffff, picture().pixel(x, y) & 0xffffff) << x << "," << y;
}

TEST_F(CommandsTest, WrongUseIsStatusTwoAndAFailureOneWithOneLineOnStandardError) {
    app_.addText(1, "one", "one");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Status 2 goes with a command line that is wrong in itself, status 1 with a correct one that
    // cannot be carried out. Only clip 1 is stored and no server runs, so ID 5 and the three
    // window commands fail with 1.
    const Case cases[] = {
        {{"list", "0"}, 2, "norvessa: '0' is not a number of clips\n"},
        {{"list", "x"}, 2, "norvessa: 'x' is not a number of clips\n"},
        {{"list", "1", "2"}, 2, "norvessa: usage: norvessa list [N]\n"},
        {{"get"}, 2, "norvessa: usage: norvessa get ID\n"},
        {{"get", "1x"}, 2, "norvessa: '1x' is not a clip ID\n"},
        {{"copy", "-"}, 2, "norvessa: '-' is not a clip ID\n"},
        {{"show", "now"}, 2, "norvessa: usage: norvessa show (it takes no arguments)\n"},
        {{"frobnicate"}, 2, "norvessa: unknown command 'frobnicate' (try norvessa --help)\n"},
        {{"get", "5"}, 1, "norvessa: no clip has the ID 5\n"},
        {{"copy", "5"}, 1, "norvessa: no clip has the ID 5\n"},
        {{"show"}, 1, "norvessa: Norvessa is not running\n"},
        {{"toggle"}, 1, "norvessa: Norvessa is not running\n"},
        {{"quit"}, 1, "norvessa: Norvessa is not running\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const Result r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // Copying the missing clip 5 has to fail before anything is offered on the clipboard.
    EXPECT_TRUE(held_.empty());

    // SQLite by default creates a missing file when it opens one. With the file gone, each command
    // must report that instead of leaving an empty database behind.
    QFile::remove(QString::fromStdString(app_.dbPath()));
    for (const char* command : {"list", "get", "add"}) {
        SCOPED_TRACE(command);
        // The comparison goes through std::string because two char pointers would be compared by
        // address. "get" needs an ID, or it would stop at the usage message with status 2.
        const Result r = run(command == std::string("get") ? std::vector<std::string>{command, "1"}
                                                           : std::vector<std::string>{command});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "norvessa: Cannot open file " + app_.dbPath() + "\n");
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(app_.dbPath()))) << "the database is never made";
}

TEST_F(CommandsTest, AddWithoutARunningCopyStoresAsACaptureWould) {
    EXPECT_EQ(run({"add"}, "the very first clip, longer than forty characters\n").status, 0);
    EXPECT_EQ(app_.query("select count(*) from ClipsData"), "1");
    // The text has 49 characters and a line break, so Size is 50, while the title stops after 40
    // characters. Creator is the executablePath that run sets.
    EXPECT_EQ(app_.query("select ID || '|' || Title || '|' || Creator || '|' || DataFormat || '|' || Size "
                         "from ClipsData"),
              "1|the very first clip, longer than forty c|/usr/bin/norvessa|1|50");
    EXPECT_NE(app_.query("select TimeStamp from ClipsData"), "");

    // The next ID goes past the largest one, wherever that row stands.
    app_.addText(41, "newer", "newer");
    // The rows now stand in the order 1, 41, 7. Counting on from the last row would give 8; the
    // largest ID gives 42.
    app_.addText(7, "newest row, smaller ID", "newest row, smaller ID");
    EXPECT_EQ(run({"add"}, "next").status, 0);
    EXPECT_EQ(app_.query("select max(ID) from ClipsData"), "42");
    // The newest clip's own text again is a duplicate: nothing new.
    EXPECT_EQ(run({"add"}, "next").status, 0);
    // The four rows are 1, 41, 7 and 42; the repeated "next" added none.
    EXPECT_EQ(app_.query("select count(*) from ClipsData"), "4");
    // Bytes that are no UTF-8 are replaced, as in a clipboard text, and get
    // gives the text as stored.
    EXPECT_EQ(run({"add"}, "bad \xff byte").status, 0);
    // The single byte ff becomes EFBFBD, the UTF-8 form of the replacement character U+FFFD,
    // between "bad " and " byte".
    EXPECT_EQ(app_.query("select hex(Content) from ClipsData where ID = 43"), "62616420EFBFBD2062797465");
    EXPECT_EQ(run({"get", "43"}).out, "bad \xEF\xBF\xBD byte");
}

TEST_F(CommandsTest, WithARunningCopyTheCommandsGoThroughIt) {
    app_.addText(1, "one", "one");
    startRunningCopy();
    for (const char* command : {"show", "toggle", "quit"}) EXPECT_EQ(run({command}).status, 0) << command;
    EXPECT_EQ(run({"copy", "1"}).status, 0);
    Result r = run({"copy", "99"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "norvessa: no clip has the ID 99\n");
    const std::string text(1 << 20, 'z');
    EXPECT_EQ(run({"add"}, text).status, 0);

    // Three from the loop, two copies and one add. The assertion stops the test here if any is
    // absent, since the lines below index up to 5; index 4 is the refused copy.
    ASSERT_EQ(requests_.size(), 6u);
    EXPECT_EQ(requests_[0].command, "show");
    EXPECT_EQ(requests_[2].command, "quit");
    EXPECT_EQ(requests_[3].command, "copy");
    EXPECT_EQ(requests_[3].argument, "1");
    EXPECT_EQ(requests_[5].command, "add");
    EXPECT_EQ(requests_[5].payload, text);
    // The running copy stores it; the command did not.
    EXPECT_EQ(app_.query("select count(*) from ClipsData"), "1");
    // With a running copy to do the work, the command must not offer the clip itself as well.
    EXPECT_TRUE(held_.empty());
}

TEST_F(CommandsTest, CopyWithoutARunningCopyHoldsTheClipItself) {
    app_.addText(4, "four", "four\n");
    EXPECT_EQ(run({"copy", "4"}).status, 0);
    ASSERT_EQ(held_.size(), 1u);
    // The whole stored text is handed over, its final line break included, not the title.
    EXPECT_EQ(held_[0].text, "four\n");
}

}  // namespace norvessa::remote
