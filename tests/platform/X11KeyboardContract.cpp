// The keyboard contract against X11 under a window manager (openbox): key grabs
// of this process's own connections, presses typed by xdotool through XTEST,
// and other programs' text fields in helper processes.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <map>

#include "platform/x11/X11Keyboard.h"
#include "tests/platform/KeyboardContract.h"

namespace norvessa::test {

namespace {

// Asks done() before looking at the clock, so a condition that already holds returns true without
// running the event loop. A condition that is always false makes this a plain wait during which
// events are still handled.
bool runUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// "Ctrl+Alt+V" in xdotool's words: "ctrl+alt+v".
QString xdotoolKeys(const std::string& keys) {
    // The keys are split at '+' and put together again in the same order: "Ctrl+Shift+F5" gives
    // "ctrl+shift+F5". A single letter becomes lower case, because an upper-case one would make
    // xdotool press Shift as well. Longer names pass unchanged, since X key names are
    // case-sensitive.
    QStringList out;
    for (const QString& part : QString::fromStdString(keys).split('+')) {
        if (part == "Ctrl")
            out << "ctrl";
        else if (part == "Alt")
            out << "alt";
        else if (part == "Shift")
            out << "shift";
        else if (part == "Meta")
            out << "super";
        else if (part.size() == 1)
            out << part.toLower();
        else
            out << part;
    }
    return out.join('+');
}

void xdotool(const QStringList& args) {
    QProcess p;
    p.start("xdotool", args);
    // The event loop runs meanwhile, so this process can react to the keys while xdotool is at
    // work. waitForFinished() gives false for a process that has already ended or did not start;
    // the state check ends the wait then.
    runUntil([&] { return p.waitForFinished(5) || p.state() == QProcess::NotRunning; }, 10000);
}

class X11ShortcutDriver : public ShortcutDriver {
  public:
    std::unique_ptr<GlobalShortcut> makeShortcut() override { return std::make_unique<X11GlobalShortcut>(); }
    void userPresses(const std::string& keys, bool locksOn) override {
        // X key grabs match the modifier state exactly, and both locks are part of that state. The
        // same two keys pressed again afterwards switch the locks back, which relies on both being
        // off at the start.
        if (locksOn) xdotool({"key", "Caps_Lock", "Num_Lock"});
        xdotool({"key", xdotoolKeys(keys)});
        if (locksOn) xdotool({"key", "Caps_Lock", "Num_Lock"});
    }
    void userHolds(const std::string& keys) override {
        xdotool({"keydown", xdotoolKeys(keys)});
        // The keys stay down for a whole second while events are handled, so whatever the hold
        // causes reaches this process before the release.
        runUntil([] { return false; }, 1000);
        xdotool({"keyup", xdotoolKeys(keys)});
    }
    bool waitUntil(const std::function<bool()>& done) override { return runUntil(done, 5000); }
    void settle() override {
        // Gives a late or unwanted event 300 ms to arrive before a case looks at what happened.
        runUntil([] { return false; }, 300);
    }
};

class X11FocusDriver : public FocusDriver {
  public:
    ~X11FocusDriver() override {
        for (auto& [window, field] : fields_) {
            field.process->kill();
            field.process->waitForFinished(5000);
        }
    }

    KeyboardFocus& focus() override { return focus_; }

    std::uint64_t openTextField() override {
        auto process = std::make_unique<QProcess>();
        process->start(PASTE_TARGET_HELPER, QStringList());
        EXPECT_TRUE(process->waitForStarted(10000));
        QByteArray out;
        runUntil(
            [&] {
                // The line may come in pieces, so the output is gathered until it has a line end.
                // "window 4194310" yields the window number 4194310, read as decimal.
                out += process->readAllStandardOutput();
                return out.contains('\n');
            },
            10000);
        const QList<QByteArray> words = out.trimmed().split(' ');
        // A time-out leaves no output, which splits into one empty word and ends here too. The
        // helper is not in fields_ yet, so its process object kills it on return.
        if (words.size() != 2 || words[0] != "window") {
            ADD_FAILURE() << "the text field did not say it has the focus: " << out.toStdString();
            return 0;
        }
        const std::uint64_t window = words[1].toULongLong();
        // The window manager's record of the focus follows the X focus a little later.
        runUntil([&] { return focus_.activeWindow() == window; }, 5000);
        fields_[window] = Field{std::move(process), QByteArray()};
        return window;
    }

    void closeTextField(std::uint64_t window) override {
        auto it = fields_.find(window);
        // A window that is unknown or already closed is passed over.
        if (it == fields_.end()) return;
        it->second.process->kill();
        it->second.process->waitForFinished(5000);
        fields_.erase(it);
        // The window manager lets go of the window it managed.
        runUntil([] { return false; }, 100);
    }

    std::string fieldText(std::uint64_t window, const std::string& expected) override {
        auto it = fields_.find(window);
        if (it == fields_.end()) return "<no such field>";
        Field& f = it->second;
        std::string text;
        auto read = [&] {
            f.log += f.process->readAllStandardOutput();
            text.clear();
            // The whole log is read anew each time, and the last "text " line counts. The text is
            // in hexadecimal, so line ends inside it cannot break the log's lines: "text 6162" is
            // "ab".
            for (const QByteArray& line : f.log.split('\n'))
                if (line.startsWith("text ")) text = QByteArray::fromHex(line.mid(5)).toStdString();
            return text == expected;
        };
        // An empty expectation is what must stay: give a paste time to arrive.
        if (expected.empty())
            runUntil([] { return false; }, 300);
        else
            runUntil(read, 10000);
        // Needed after the plain wait above, which reads nothing; after the other one it takes in
        // what came last.
        read();
        return text;
    }

    void ownClipboardText(const std::string& utf8) override {
        QGuiApplication::clipboard()->setText(QString::fromStdString(utf8));
        // Under X11 the owner hands its text over when another program asks. A later paste
        // therefore completes only while this process runs its event loop, as fieldText() does.
        runUntil([] { return QGuiApplication::clipboard()->ownsClipboard(); }, 5000);
    }

  private:
    struct Field {
        std::unique_ptr<QProcess> process;
        QByteArray log;
    };
    X11KeyboardFocus focus_;
    std::map<std::uint64_t, Field> fields_;
};

}  // namespace

// The backend carries a function that makes the driver, not a driver, so registering the cases
// touches neither Qt nor the X server.
INSTANTIATE_TEST_SUITE_P(X11, ShortcutContract,
                         testing::Values(ShortcutBackend{
                             "x11", [] { return std::make_unique<X11ShortcutDriver>(); }}),
                         shortcutBackendName);
INSTANTIATE_TEST_SUITE_P(X11, FocusContract,
                         testing::Values(FocusBackend{"x11",
                                                      [] { return std::make_unique<X11FocusDriver>(); }}),
                         focusBackendName);

}  // namespace norvessa::test

int main(int argc, char** argv) {
    // Must exist before a driver is made, since the drivers need its event loop and clipboard. It
    // also takes Qt's own options out of argv before the test library reads the rest.
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
