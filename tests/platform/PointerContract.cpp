// The pointer watch, the same for the X11 desktop and the fake one: what the
// docking of the main window relies on instead of asking for the pointer.
#include "tests/platform/PointerContract.h"

namespace norvessa::test {

namespace {

struct Count {
    int entered = 0;
    std::function<void()> handler() {
        return [this] { ++entered; };
    }
};

}  // namespace

TEST_P(PointerContract, HearsThePointerComeIntoAWatchedRegionAndNothingElse) {
    Desktop& desktop = driver->desktop();
    Count count;
    driver->userMovesPointer(600, 400);
    desktop.watchPointer({ScreenRect{0, 100, 3, 200}, ScreenRect{1000, 0, 50, 2}}, count.handler());
    driver->userMovesPointer(3, 150);  // just beside the strip
    driver->userMovesPointer(300, 300);
    driver->settle();
    EXPECT_EQ(count.entered, 0);

    driver->userMovesPointer(2, 299);
    EXPECT_TRUE(driver->waitUntil([&] { return count.entered == 1; })) << count.entered;
    driver->userMovesPointer(500, 500);
    driver->userMovesPointer(1049, 1);
    EXPECT_TRUE(driver->waitUntil([&] { return count.entered == 2; })) << count.entered;
    // The watch takes nothing from the pointer query.
    const PointerState p = desktop.pointer();
    EXPECT_EQ(p.x, 1049);
    EXPECT_EQ(p.y, 1);
}

TEST_P(PointerContract, ARegionPlacedUnderThePointerIsEnteredTheSameOneAgainIsNot) {
    Desktop& desktop = driver->desktop();
    Count count;
    driver->userMovesPointer(10, 10);
    desktop.watchPointer({ScreenRect{0, 0, 50, 50}}, count.handler());
    EXPECT_TRUE(driver->waitUntil([&] { return count.entered == 1; })) << count.entered;
    desktop.watchPointer({ScreenRect{0, 0, 50, 50}}, count.handler());
    driver->settle();
    EXPECT_EQ(count.entered, 1);
}

TEST_P(PointerContract, AReplacedOrEndedWatchHearsNothingOfItsOldRegions) {
    Desktop& desktop = driver->desktop();
    Count first, second;
    driver->userMovesPointer(600, 400);
    desktop.watchPointer({ScreenRect{0, 100, 3, 200}}, first.handler());
    desktop.watchPointer({ScreenRect{1363, 100, 3, 200}}, second.handler());
    driver->userMovesPointer(1, 150);
    driver->settle();
    EXPECT_EQ(first.entered + second.entered, 0);
    driver->userMovesPointer(1364, 150);
    EXPECT_TRUE(driver->waitUntil([&] { return second.entered == 1; })) << second.entered;

    desktop.watchPointer({}, second.handler());
    driver->userMovesPointer(600, 400);
    driver->userMovesPointer(1364, 160);
    driver->settle();
    EXPECT_EQ(second.entered, 1);
    EXPECT_EQ(first.entered, 0);
}

// A press may start a grab that keeps the pointer's moves from the watch, so
// the watch hears the press itself, wherever it is; without regions, nothing.
TEST_P(PointerContract, HearsAButtonPressedAnywhereWhileItWatches) {
    Desktop& desktop = driver->desktop();
    Count count;
    driver->userMovesPointer(600, 400);
    desktop.watchPointer({ScreenRect{0, 100, 3, 200}}, count.handler());
    driver->settle();
    ASSERT_EQ(count.entered, 0);
    driver->userClicks();
    EXPECT_TRUE(driver->waitUntil([&] { return count.entered >= 1; }));

    desktop.watchPointer({}, count.handler());
    driver->settle();
    const int before = count.entered;
    driver->userClicks();
    driver->settle();
    EXPECT_EQ(count.entered, before);
}

}  // namespace norvessa::test
