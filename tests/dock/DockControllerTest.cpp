// The docking controller on a plain window, run by its own timer and the fake
// desktop's pointer watch, on the second of two monitors: the slide away, the
// rest with the pointer watched on the strip, and the way back.
#include "dock/DockController.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <QWidget>

#include "fake/FakePlatform.h"
#include "settings/Settings.h"

namespace norvessa::testing {
namespace {

constexpr int W = 229, H = 653;
constexpr int OuterRight = 2 * 1366;  // the desktop's right edge

class DockControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        desktop.setMonitors({{0, 0, 1366, 768}, {1366, 0, 1366, 768}});
        desktop.setPointer(700, 400);  // on the primary, away from the window
        window.resize(W, H);
        window.move(OuterRight - W, 100);
        window.show();
    }
    QTimer* timer() { return docking.findChild<QTimer*>(); }
    // The docking ran until it rests: no tick until something wakes it.
    bool rests() {
        return QTest::qWaitFor([this] { return !timer()->isActive(); });
    }
    const std::vector<ScreenRect>& watched() const { return desktop.watchedRegions(); }

    FakeDesktop desktop;
    Settings settings;  // the right edge hides
    QWidget window;
    DockController docking{window, desktop, settings};
};

TEST_F(DockControllerTest, SlidesAwayRestsWatchingTheStripAndComesBackWhenThePointerTouchesIt) {
    ASSERT_TRUE(QTest::qWaitFor([this] { return window.x() == OuterRight - 3; }));
    ASSERT_TRUE(rests());
    EXPECT_EQ(window.pos(), QPoint(OuterRight - 3, 100));
    // Two of the strip's three columns, in desktop coordinates.
    EXPECT_EQ(watched(), (std::vector<ScreenRect>{{OuterRight - 2, 100, W - 1, H + 1}}));

    desktop.setPointer(OuterRight - 1, 300);
    ASSERT_TRUE(QTest::qWaitFor([this] { return window.x() == OuterRight - W + 1; }));
    EXPECT_EQ(window.pos(), QPoint(OuterRight - W + 1, 100));
}

// A watched region lies above every window and takes the clicks made in it:
// one must not stay on the screen's edge while there is no window to bring.
TEST_F(DockControllerTest, HiddenItWatchesNothingAndShownAgainItWatchesTheStrip) {
    ASSERT_TRUE(QTest::qWaitFor([this] { return window.x() == OuterRight - 3 && !timer()->isActive(); }));
    ASSERT_FALSE(watched().empty());
    window.hide();
    ASSERT_TRUE(rests());
    EXPECT_TRUE(watched().empty());
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !watched().empty(); }));
    EXPECT_EQ(window.pos(), QPoint(OuterRight - 3, 100));
}

TEST_F(DockControllerTest, HeldInViewItStaysUntilReleased) {
    docking.holdInView();
    ASSERT_TRUE(rests());
    QTest::qWait(100);
    EXPECT_EQ(window.pos(), QPoint(OuterRight - W, 100));
    EXPECT_TRUE(watched().empty());
    docking.releaseHold();
    EXPECT_TRUE(QTest::qWaitFor([this] { return window.x() == OuterRight - 3; }));
}

}  // namespace
}  // namespace norvessa::testing
