// Window roles and the pointer on a real X server with a real window manager
// (Xvfb + openbox), checked from outside with xprop and xdotool.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "platform/WindowRole.h"
#include "platform/x11/X11Desktop.h"
#include "tests/platform/PointerContract.h"

namespace norvessa::test {

namespace {

// Blocks up to 10 s without running this process's event loop, so our own windows handle nothing
// until the caller processes events again. A program that cannot start or overruns gives empty or
// partial output instead of an error; the caller's expectation then fails on the text.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Qt's decimal window id is accepted by xprop as it is. winId() also creates the native window if
// the widget has none yet.
QString xprop(const QWidget& w, const char* property) {
    return run("xprop", {"-id", QString::number(w.winId()), property});
}

// "Position: -226,10 (screen: 0)" and "Geometry: 229x653" of the outer window.
std::string geometry(const QWidget& w) {
    // Both labels with their blank are 10 characters long, hence mid(10); section() then cuts off
    // the "(screen: 0)" part. The two lines above become "-226,10 229x653". Without usable output
    // the result is a single blank, which equals no expected geometry.
    const QString out = run("xdotool", {"getwindowgeometry", QString::number(w.winId())});
    QString position;
    QString size;
    for (const QString& line : out.split('\n')) {
        const QString t = line.trimmed();
        if (t.startsWith("Position:")) position = t.mid(10).section(' ', 0, 0);
        if (t.startsWith("Geometry:")) size = t.mid(10);
    }
    return (position + " " + size).toStdString();
}

// Lets the window manager handle what is pending, until `done` holds or a
// generous limit has passed (the expectations after it then report).
template <typename F>
void settle(F done) {
    // The condition is checked before any events are processed, so one that already holds returns
    // at once. Many conditions start xprop or xdotool in each round, and the limit is looked at
    // only between rounds.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

TEST(DockWindow, StaysExactlyWhereItIsPutAndAbove) {
    QWidget dock;
    dock.resize(229, 653);
    // The role is set before show(), since a window manager reads the window type when the window
    // is mapped.
    makeDockWindow(&dock);
    // With a width of 229, x = -226 leaves a strip of 3 pixels on the screen. A window manager
    // that pushes windows back into view would break the exact position.
    dock.move(-226, 10);
    dock.show();
    settle([&] { return geometry(dock) == "-226,10 229x653"; });
    EXPECT_EQ(geometry(dock), "-226,10 229x653");
    EXPECT_TRUE(xprop(dock, "_NET_WM_WINDOW_TYPE").contains("_NET_WM_WINDOW_TYPE_DOCK"))
        << xprop(dock, "_NET_WM_WINDOW_TYPE").toStdString();
    EXPECT_TRUE(xprop(dock, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"))
        << xprop(dock, "_NET_WM_STATE").toStdString();

    // Moves after it is shown land exactly too, also partly off the right edge.
    for (const QPoint to : {QPoint(-1, 10), QPoint(1363, 40), QPoint(1138, -650)}) {
        dock.move(to);
        const std::string want = QString("%1,%2 229x653").arg(to.x()).arg(to.y()).toStdString();
        settle([&] { return geometry(dock) == want; });
        EXPECT_EQ(geometry(dock), want);
    }

    // Hidden to the tray and shown again: still a dock, still above.
    dock.hide();
    // Waits for the hide to take effect, so that the next show() is a mapping of its own.
    settle([&] { return !dock.windowHandle()->isExposed(); });
    dock.show();
    settle([&] { return xprop(dock, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"); });
    EXPECT_TRUE(xprop(dock, "_NET_WM_WINDOW_TYPE").contains("_NET_WM_WINDOW_TYPE_DOCK"));
    EXPECT_TRUE(xprop(dock, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"));
}

// Bottom to top, as the window manager stacks its clients.
QStringList stacking() {
    // xprop prints the ids after a '#', separated by commas. Without a '#' the list is empty.
    // Entries keep their blanks and the final newline, which stackIndex() trims.
    const QString out = run("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    return out.section('#', 1).split(',', Qt::SkipEmptyParts);
}

// A higher index is nearer the top. -1 means the window manager does not list the window, so
// callers wait for both indices before comparing: 0 > -1 would otherwise pass for a window that is
// merely missing.
int stackIndex(const QWidget& w) {
    const QStringList list = stacking();
    for (int i = 0; i < list.size(); ++i)
        if (list[i].trimmed().toULongLong(nullptr, 16) == w.winId()) return i;
    return -1;
}

TEST(DockWindow, TakesTheKeyboardFocusWhenClickedAndStaysAboveTheActiveWindow) {
    QWidget dock;
    auto* edit = new QLineEdit(&dock);
    (new QVBoxLayout(&dock))->addWidget(edit);
    dock.resize(229, 300);
    makeDockWindow(&dock);
    dock.move(100, 100);
    dock.show();

    // A normal window over the dock's place, active and raised.
    QWidget other;
    other.resize(300, 200);
    other.move(150, 150);
    other.show();
    other.activateWindow();
    other.raise();
    settle([&] { return QApplication::activeWindow() == &other; });
    // Asserted, because a dock that was active already would make the focus change after the click
    // prove nothing.
    ASSERT_EQ(QApplication::activeWindow(), &other);
    settle([&] { return stackIndex(other) >= 0 && stackIndex(dock) >= 0; });
    EXPECT_GT(stackIndex(dock), stackIndex(other)) << stacking().join(' ').toStdString();

    // The edit is a direct child, so its geometry is in the dock's coordinates. Its centre, about
    // (214, 250), also lies within the other window's place, so the click reaches the dock only if
    // that is really on top.
    const QPoint inside = dock.mapToGlobal(edit->geometry().center());
    run("xdotool", {"mousemove", QString::number(inside.x()), QString::number(inside.y()), "click", "1"});
    settle([&] { return QApplication::activeWindow() == &dock; });
    EXPECT_EQ(QApplication::activeWindow(), &dock);
    // The keys go to whichever window has the focus, so typing has to wait until the dock is
    // active.
    run("xdotool", {"type", "abc"});
    settle([&] { return edit->text() == "abc"; });
    EXPECT_EQ(edit->text(), "abc");
}

TEST(ToolWindow, IsOwnedAboveAndOutOfTaskbarAndPager) {
    QWidget owner;
    owner.resize(229, 653);
    makeDockWindow(&owner);
    owner.show();
    QWidget dialog;
    dialog.resize(300, 100);
    makeToolWindow(&dialog, &owner);
    dialog.show();
    // windowHandle() is null until the native window exists, hence the check before isExposed().
    settle([&] { return dialog.windowHandle() != nullptr && dialog.windowHandle()->isExposed(); });
    // The window manager writes the state anew when it takes the window on,
    // a moment after it is shown on a busy machine.
    settle([&] {
        const QString now = xprop(dialog, "_NET_WM_STATE");
        return now.contains("_NET_WM_STATE_SKIP_TASKBAR") && now.contains("_NET_WM_STATE_SKIP_PAGER") &&
               now.contains("_NET_WM_STATE_ABOVE");
    });
    const QString state = xprop(dialog, "_NET_WM_STATE");
    EXPECT_TRUE(state.contains("_NET_WM_STATE_SKIP_TASKBAR")) << state.toStdString();
    EXPECT_TRUE(state.contains("_NET_WM_STATE_SKIP_PAGER")) << state.toStdString();
    EXPECT_TRUE(state.contains("_NET_WM_STATE_ABOVE")) << state.toStdString();
    // xprop shows the owner's id in hexadecimal, so the id is converted to base 16 and looked for
    // without the "0x".
    EXPECT_TRUE(xprop(dialog, "WM_TRANSIENT_FOR").contains(QString::number(owner.winId(), 16)))
        << xprop(dialog, "WM_TRANSIENT_FOR").toStdString();
    EXPECT_EQ(dialog.windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);

    // Shown a second time (dialogs are reused), the hints are there again.
    dialog.hide();
    settle([&] { return !dialog.windowHandle()->isExposed(); });
    dialog.show();
    settle([&] { return xprop(dialog, "_NET_WM_STATE").contains("_NET_WM_STATE_SKIP_PAGER"); });
    EXPECT_TRUE(xprop(dialog, "_NET_WM_STATE").contains("_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(xprop(dialog, "_NET_WM_STATE").contains("_NET_WM_STATE_SKIP_PAGER"));
}

// Needs a server with a 1366x768 screen; the valid coordinates end at 1365 and 767. No events are
// processed between xdotool and pointer(), so the answer must be current without the event loop.
TEST(X11Desktop, ReadsThePointerAndButtonAnywhereOnTheScreen) {
    X11Desktop desktop;
    EXPECT_EQ(desktop.screenSize().width, 1366);
    EXPECT_EQ(desktop.screenSize().height, 768);

    run("xdotool", {"mousemove", "0", "767"});
    PointerState p = desktop.pointer();
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 767);
    EXPECT_FALSE(p.leftButton);

    run("xdotool", {"mousemove", "1365", "3", "mousedown", "1"});
    p = desktop.pointer();
    EXPECT_EQ(p.x, 1365);
    EXPECT_EQ(p.y, 3);
    EXPECT_TRUE(p.leftButton);
    // Releases the button also for the cases that follow, as its state belongs to the server and
    // outlives this test.
    run("xdotool", {"mouseup", "1"});
    EXPECT_FALSE(desktop.pointer().leftButton);
}

namespace {

// Moves and clicks return when xdotool has ended, before the watch's handler has had an event loop
// to run in; waitUntil() and settle() supply it.
class X11PointerDriver : public PointerDriver {
  public:
    Desktop& desktop() override { return desktop_; }
    void userMovesPointer(int x, int y) override {
        run("xdotool", {"mousemove", QString::number(x), QString::number(y)});
    }
    void userClicks() override { run("xdotool", {"click", "1"}); }
    bool waitUntil(const std::function<bool()>& done) override {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            // The limit is checked after the condition, so a condition met in the last round still
            // counts.
            if (timer.elapsed() > 5000) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    // Runs for the full 300 ms with no early way out, since a case that expects no call has
    // nothing to wait for.
    void settle() override {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

  private:
    X11Desktop desktop_;
};

}  // namespace

// The factory runs in the fixture's SetUp(), so each case gets a fresh X11Desktop, created after
// main() has set up QApplication.
INSTANTIATE_TEST_SUITE_P(X11, PointerContract,
                         testing::Values(PointerBackend{"x11",
                                                        [] { return std::make_unique<X11PointerDriver>(); }}),
                         pointerBackendName);

}  // namespace norvessa::test

int main(int argc, char** argv) {
    // Widgets need the application object first. Qt takes its own options out of argv before
    // GoogleTest reads the rest.
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
