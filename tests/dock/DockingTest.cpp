#include "dock/Docking.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "settings/Settings.h"

namespace norvessa {
namespace {

constexpr std::int32_t SW = 1366, SH = 768, W = 229, H = 653;

Settings autoHide(bool top, bool left, bool right, bool bottom) {
    Settings s;
    s.AutoHideTop = top;
    s.AutoHideLeft = left;
    s.AutoHideRight = right;
    s.AutoHideBottom = bottom;
    return s;
}

// A window on the 1366 x 768 screen, ticked with a pointer and a button state.
struct Window {
    std::int32_t L, T;
    Settings settings = Settings{};  // auto-hide top, left, right on; bottom off
    std::uint8_t DockEdge = 0;

    void tick(std::int32_t X, std::int32_t Y, bool button = false) {
        const DockTickResult r = dockTick(dockInput(L, T, W, H, SW, SH, X, Y, button, settings), DockEdge);
        L = r.L;
        T = r.T;
    }
};

struct Sequence {
    const char* name;
    std::int32_t L, T;
    bool bottomOn;
    std::int32_t X, Y;                    // the pointer, the same for every tick
    bool horizontal;                      // which edge of the window the sequence lists
    std::vector<std::int32_t> positions;  // before the first tick, then after each
};

// The slides step by step, each ending where one more tick changes nothing.
TEST(DockTick, SlidesInFiftyPixelStepsToTheStripAndBack) {
    const Sequence sequences[] = {
        {"left out", 0, 50, false, 700, 300, true, {0, -50, -100, -150, -200, -226}},
        {"left in", -226, 50, false, 1, 300, true, {-226, -176, -126, -76, -26, -1}},
        {"right out", 1138, 50, false, 100, 300, true, {1138, 1188, 1238, 1288, 1338, 1363}},
        {"right in", 1363, 50, false, SW - 1, 300, true, {1363, 1313, 1263, 1213, 1163, 1138}},
        {"top out",
         500,
         0,
         false,
         100,
         700,
         false,
         {0, -50, -100, -150, -200, -250, -300, -350, -400, -450, -500, -550, -600, -650}},
        {"top in",
         500,
         -650,
         false,
         600,
         0,
         false,
         {-650, -600, -550, -500, -450, -400, -350, -300, -250, -200, -150, -100, -50, -1}},
        // The last full step down leaves 2 rows for one tick; the next puts it at the strip.
        {"bottom out",
         500,
         116,
         true,
         100,
         50,
         false,
         {116, 166, 216, 266, 316, 366, 416, 466, 516, 566, 616, 666, 716, 766, 765}},
        {"bottom in",
         500,
         765,
         true,
         600,
         SH - 1,
         false,
         {765, 715, 665, 615, 565, 515, 465, 415, 365, 315, 265, 215, 165, 116}},
    };
    for (const Sequence& s : sequences) {
        Window w{s.L, s.T};
        w.settings.AutoHideBottom = s.bottomOn;
        std::vector<std::int32_t> seen{s.horizontal ? w.L : w.T};
        for (std::size_t i = 1; i < s.positions.size() + 2; ++i) {  // two ticks more: it must stay
            w.tick(s.X, s.Y);
            seen.push_back(s.horizontal ? w.L : w.T);
        }
        std::vector<std::int32_t> expected = s.positions;
        expected.push_back(expected.back());
        expected.push_back(expected.back());
        EXPECT_EQ(seen, expected) << s.name;
        EXPECT_EQ(s.horizontal ? w.T : w.L, s.horizontal ? s.T : s.L) << s.name << ": the other axis moved";
    }
}

struct Step {
    const char* name;
    std::uint8_t edge;
    bool in;
    std::int32_t from, to;  // L for left and right, T for top and bottom
};

// Each step at its threshold and one pixel to either side.
TEST(SlideSteps, GoExactlyToTheEndPositionAtTheirThresholds) {
    const Step steps[] = {
        {"in top", kDockTop, true, -52, -2},          {"in top", kDockTop, true, -51, -1},
        {"in top", kDockTop, true, -1, -1},           {"in left", kDockLeft, true, -52, -2},
        {"in left", kDockLeft, true, -51, -1},        {"in right", kDockRight, true, 1189, 1139},
        {"in right", kDockRight, true, 1188, 1138},   {"in bottom", kDockBottom, true, 167, 117},
        {"in bottom", kDockBottom, true, 166, 116},   {"out top", kDockTop, false, -601, -651},
        {"out top", kDockTop, false, -602, -650},     {"out top", kDockTop, false, -600, -650},
        {"out top", kDockTop, false, -599, -649},     {"out left", kDockLeft, false, -177, -227},
        {"out left", kDockLeft, false, -178, -226},   {"out right", kDockRight, false, 1316, 1366},
        {"out right", kDockRight, false, 1317, 1363}, {"out bottom", kDockBottom, false, 718, 768},
        {"out bottom", kDockBottom, false, 719, 765},
    };
    for (const Step& s : steps) {
        const bool horizontal = s.edge == kDockLeft || s.edge == kDockRight;
        std::int32_t L = horizontal ? s.from : 500, T = horizontal ? 50 : s.from;
        if (s.in)
            SlideInStep(s.edge, L, T, W, H, SW, SH);
        else
            SlideOutStep(s.edge, false, L, T, W, H, SW, SH);
        EXPECT_EQ(horizontal ? L : T, s.to) << s.name << " from " << s.from;
        EXPECT_EQ(horizontal ? T : L, horizontal ? 50 : 500) << s.name << ": the other edge moved";
    }
}

TEST(DockTick, CornerSlidesBothAxesInOneTickAndLeavesThreeByThree) {
    Window w{0, 0};
    w.tick(700, 700);
    EXPECT_EQ(w.L, -50);
    EXPECT_EQ(w.T, -50);
    EXPECT_EQ(w.DockEdge, kDockTop);  // left handled first, then top
    for (int i = 0; i < 20; ++i) w.tick(700, 700);
    EXPECT_EQ(w.L, 3 - W);
    EXPECT_EQ(w.T, 3 - H);
    EXPECT_EQ(w.L + W, 3);
    EXPECT_EQ(w.T + H, 3);
    for (int i = 0; i < 20; ++i) w.tick(1, 1);
    EXPECT_EQ(w.L, -1);
    EXPECT_EQ(w.T, -1);
}

TEST(DockTick, HeldLeftButtonKeepsTheWindowUntilReleasedButNeverStopsASlideIn) {
    Window w{-1, 50};
    for (int i = 0; i < 10; ++i) w.tick(700, 300, true);
    EXPECT_EQ(w.L, -1);
    w.tick(700, 300, false);
    EXPECT_EQ(w.L, -51);

    Window out{3 - W, 50};
    out.tick(1, 300, true);
    EXPECT_EQ(out.L, 3 - W + SlideStep);
}

TEST(DockTick, BottomEdgeMovesOnlyWithItsAutoHideOnButIsStillTheEdgeHandled) {
    Window off{500, SH - H + 1};
    for (int i = 0; i < 20; ++i) off.tick(100, 50);
    EXPECT_EQ(off.T, SH - H + 1);
    EXPECT_EQ(off.DockEdge, kDockBottom);
    for (int i = 0; i < 20; ++i) off.tick(600, 700);
    EXPECT_EQ(off.T, SH - H + 1);

    Window on{500, SH - H + 1};
    on.settings.AutoHideBottom = true;
    for (int i = 0; i < 20; ++i) on.tick(100, 50);
    EXPECT_EQ(on.T, SH - 3);
    for (int i = 0; i < 20; ++i) on.tick(600, SH - 1);
    EXPECT_EQ(on.T, SH - H + 1);
}

TEST(DockTick, TouchingMeansTopOneOrRightEdgeAtTheScreenEdge) {
    Window top1{500, 1};
    top1.tick(100, 700);
    EXPECT_EQ(top1.T, -49);
    Window top2{500, 2};
    top2.tick(100, 700);
    EXPECT_EQ(top2.T, 2);

    Window right{SW - W, 50};  // L + W = SW exactly
    right.tick(1200, 300);     // over the window: nothing moves
    EXPECT_EQ(right.L, SW - W);
    right.tick(100, 300);
    EXPECT_EQ(right.L, SW - W + SlideStep);
    Window rightMinus1{SW - W - 2, 50};
    rightMinus1.tick(100, 300);
    EXPECT_EQ(rightMinus1.L, SW - W - 2);
}

TEST(DockTick, DraggedPastTheLeftEdgeWithThePointerOnIt) {
    Window near{-30, 50};
    near.tick(10, 300);
    EXPECT_EQ(near.L, -1);
    Window far{-100, 50};
    far.tick(10, 300);
    EXPECT_EQ(far.L, -50);
}

struct Touch {
    const char* name;
    std::int32_t L, T;
    std::int32_t X, Y;
    bool bringsBack;
};

// A slid-out window comes back only for the pointer on its visible strip, within
// its extent along the edge.
TEST(DockTick, PointerPositionsThatBringASlidOutWindowBack) {
    const std::int32_t top = 3 - H, left = 3 - W, right = SW - 3, bottom = SH - 3;
    const Touch touches[] = {
        {"left col 0", left, 50, 0, 300, true},
        {"left col 1", left, 50, 1, 300, true},
        {"left col 2", left, 50, 2, 300, true},
        {"left col 3", left, 50, 3, 300, false},
        {"left first row", left, 50, 1, 50, true},
        {"left last row", left, 50, 1, 50 + H, true},
        {"left above", left, 50, 1, 49, false},
        {"left below", left, 50, 1, 51 + H, false},
        {"right col SW-3", right, 50, SW - 3, 300, false},
        {"right col SW-2", right, 50, SW - 2, 300, true},
        {"right col SW-1", right, 50, SW - 1, 300, true},
        {"top row 0", 500, top, 600, 0, true},
        {"top row 3", 500, top, 600, 3, true},
        {"top row 4", 500, top, 600, 4, false},
        {"top left column", 500, top, 500, 0, false},
        {"top first column", 500, top, 501, 0, true},
        {"top last column", 500, top, 500 + W - 1, 0, true},
        {"top past column", 500, top, 500 + W, 0, false},
        {"bottom row SH-4", 500, bottom, 600, SH - 4, false},
        {"bottom row SH-3", 500, bottom, 600, SH - 3, true},
        {"bottom row SH-1", 500, bottom, 600, SH - 1, true},
    };
    for (const Touch& t : touches) {
        Window w{t.L, t.T};
        w.settings.AutoHideBottom = true;
        w.tick(t.X, t.Y);
        const bool moved = w.L != t.L || w.T != t.T;
        EXPECT_EQ(moved, t.bringsBack) << t.name;
    }
}

// Skipping the tick whenever the predicate is false never changes where the
// window goes, for any pointer and either button state; and where it is true
// some pointer does move the window, so no tick is skipped needlessly.
TEST(DockTickNeedsPointer, AgreesWithTheFullTickForEveryPointer) {
    std::set<std::int32_t> ls{3 - W - 1, 3 - W, 4 - W, -52, -51, -50, -1, 0, 1, 2, 3, 500};
    for (std::int32_t d = -3; d <= 3; ++d) ls.insert(SW - W + d);
    for (std::int32_t d = -4; d <= 0; ++d) ls.insert(SW + d);
    std::set<std::int32_t> ts{3 - H - 1, 3 - H, 4 - H, -52, -51, -50, -1, 0, 1, 2, 3, 50};
    for (std::int32_t d = -3; d <= 3; ++d) ts.insert(SH - H + d);
    for (std::int32_t d = -4; d <= 0; ++d) ts.insert(SH + d);

    int skipped = 0, needed = 0;
    for (int flags = 0; flags < 16; ++flags) {
        const Settings s = autoHide(flags & 1, flags & 2, flags & 4, flags & 8);
        for (std::int32_t L : ls) {
            for (std::int32_t T : ts) {
                // Every column and row where the over-window test or an edge test
                // changes its answer, plus a coarse grid in between.
                std::set<std::int32_t> xs{0, 1, 2, 3, SW - 3, SW - 2, SW - 1};
                for (std::int32_t x : {L - 1, L, L + 1, L + W - 1, L + W, L + W + 1}) xs.insert(x);
                for (std::int32_t x = 0; x < SW; x += 61) xs.insert(x);
                std::set<std::int32_t> ys{0, 1, 2, 3, 4, SH - 4, SH - 3, SH - 2, SH - 1};
                for (std::int32_t y : {T - 1, T, T + 1, T + H - 1, T + H, T + H + 1}) ys.insert(y);
                for (std::int32_t y = 0; y < SH; y += 47) ys.insert(y);

                bool someMove = false;
                for (std::int32_t x : xs) {
                    for (std::int32_t y : ys) {
                        for (bool button : {false, true}) {
                            std::uint8_t edge = 0;
                            const DockTickResult r =
                                dockTick(dockInput(L, T, W, H, SW, SH, x, y, button, s), edge);
                            someMove = someMove || r.L != L || r.T != T;
                        }
                    }
                }
                const bool predicate = dockTickNeedsPointer(L, T, W, H, SW, SH, s);
                ASSERT_EQ(predicate, someMove) << "L=" << L << " T=" << T << " flags=" << flags;
                ++(predicate ? needed : skipped);
            }
        }
    }
    EXPECT_GT(skipped, 0);
    EXPECT_GT(needed, 0);
}

bool inside(const MonitorRect& r, std::int32_t x, std::int32_t y) {
    return r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height;
}

// Waiting instead of ticking never loses a move: wherever the window rests, every
// pointer position and button state that would make a tick move it is one the
// wait hears of (inside its enter region, outside the window while the window has
// the pointer, or a button pressed), unless the wait keeps ticking.
TEST(DockWait, HearsOfEveryPointerThatWouldMoveTheRestingWindow) {
    std::set<std::int32_t> ls{3 - W, 4 - W, -51, -1, 0, 1, 2, 500, SW - W - 1, SW - W + 1, SW - 3, SW - 2};
    std::set<std::int32_t> ts{3 - H, 4 - H, -1, 0, 1, 2, 50, SH - H + 1, SH - 3, SH - 2};
    int waited = 0, ticked = 0;
    for (const Settings& s : {Settings{}, autoHide(true, true, true, true)}) {
        for (std::int32_t L : ls) {
            for (std::int32_t T : ts) {
                if (!dockTickNeedsPointer(L, T, W, H, SW, SH, s)) continue;
                std::set<std::int32_t> xs{0, 1, 2, 3, SW - 3, SW - 2, SW - 1};
                for (std::int32_t x : {L - 1, L, L + 1, L + W - 1, L + W, L + W + 1}) xs.insert(x);
                for (std::int32_t x = 0; x < SW; x += 151) xs.insert(x);
                std::set<std::int32_t> ys{0, 1, 2, 3, SH - 3, SH - 2, SH - 1};
                for (std::int32_t y : {T - 1, T, T + 1, T + H - 1, T + H, T + H + 1}) ys.insert(y);
                for (std::int32_t y = 0; y < SH; y += 113) ys.insert(y);
                struct Pointer {
                    std::int32_t x, y;
                    bool button;
                };
                std::vector<Pointer> moving, resting;
                for (std::int32_t x : xs) {
                    for (std::int32_t y : ys) {
                        for (bool button : {false, true}) {
                            std::uint8_t edge = 0;
                            const DockTickResult r =
                                dockTick(dockInput(L, T, W, H, SW, SH, x, y, button, s), edge);
                            (r.L != L || r.T != T ? moving : resting).push_back({x, y, button});
                        }
                    }
                }
                const MonitorRect window{L, T, W, H};
                for (const Pointer& p : resting) {
                    for (bool inWindow : {false, true}) {
                        if (inWindow && !inside(window, p.x, p.y)) continue;
                        const DockInput in = dockInput(L, T, W, H, SW, SH, p.x, p.y, p.button, s);
                        const DockWait w = dockWait(in, DockTickResult{L, T}, inWindow, p.button);
                        ++(w.tick ? ticked : waited);
                        if (w.tick) continue;
                        ASSERT_TRUE(w.enter);
                        EXPECT_FALSE(inside(*w.enter, p.x, p.y)) << "the pointer is already in the region";
                        for (const Pointer& q : moving) {
                            const bool heard = q.button || inside(*w.enter, q.x, q.y) ||
                                               (inWindow && !inside(window, q.x, q.y));
                            ASSERT_TRUE(heard)
                                << "L=" << L << " T=" << T << " resting at " << p.x << "," << p.y
                                << " button " << p.button << " in window " << inWindow << ": a move at "
                                << q.x << "," << q.y << " button " << q.button << " goes unheard";
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(waited, 0);
    EXPECT_GT(ticked, 0);
}

// The states that wait, and what for.
TEST(DockWait, SlidAwayWaitsForTheStripInViewForTheLeaveAndSlidingTicks) {
    const Settings s;  // top, left, right hide
    const auto wait = [&](std::int32_t L, std::int32_t T, std::int32_t X, std::int32_t Y, bool button,
                          bool inWindow) {
        const DockInput in = dockInput(L, T, W, H, SW, SH, X, Y, button, s);
        std::uint8_t edge = 0;
        return dockWait(in, dockTick(in, edge), inWindow, button);
    };
    // Slid away at the left: the three columns on the screen (and the row below).
    DockWait w = wait(3 - W, 50, 700, 300, false, false);
    ASSERT_FALSE(w.tick);
    ASSERT_TRUE(w.enter);
    EXPECT_EQ(std::vector<std::int32_t>({w.enter->x, w.enter->y, w.enter->width, w.enter->height}),
              std::vector<std::int32_t>({4 - W, 50, W - 1, H + 1}));
    // Slid away at the right: two of its three columns count.
    w = wait(SW - 3, 50, 700, 300, false, false);
    ASSERT_TRUE(w.enter);
    EXPECT_EQ(w.enter->x + w.enter->width, SW + W - 3);
    EXPECT_EQ(w.enter->x, SW - 2);
    // In view at the left with the pointer in it: its first column, besides the leave.
    w = wait(-1, 50, 100, 300, false, true);
    ASSERT_FALSE(w.tick);
    ASSERT_TRUE(w.enter);
    EXPECT_EQ(std::vector<std::int32_t>({w.enter->x, w.enter->y, w.enter->width, w.enter->height}),
              std::vector<std::int32_t>({-1, 50, 1, H}));
    // Over it without being in it (the row below it, a menu, another window): ticks.
    EXPECT_TRUE(wait(-1, 50, 100, 50 + H, false, false).tick);
    EXPECT_TRUE(wait(-1, 50, 100, 300, false, false).tick);
    // Sliding: ticks.
    EXPECT_TRUE(wait(0, 50, 700, 300, false, false).tick);
    // A button held: ticks until it is let go (a grab may hide the pointer's moves).
    EXPECT_TRUE(wait(-1, 50, 700, 300, true, false).tick);
    EXPECT_TRUE(wait(3 - W, 50, 700, 300, true, false).tick);
}

TEST(DockTickNeedsPointer, IdleWindowAwayFromEveryEdgeNeedsNoPointer) {
    const Settings all = autoHide(true, true, true, true);
    EXPECT_FALSE(dockTickNeedsPointer(500, 50, W, H, SW, SH, all));
    EXPECT_FALSE(dockTickNeedsPointer(2, 2, W, H, SW, SH, all));
    EXPECT_TRUE(dockTickNeedsPointer(2, 1, W, H, SW, SH, all));
    // At the bottom with its auto-hide off (the default) the window never moves.
    EXPECT_FALSE(dockTickNeedsPointer(500, SH - H + 1, W, H, SW, SH, Settings{}));
}

struct Clamp {
    std::int32_t x, y, w, h;
    std::int32_t ex, ey;
};

TEST(PositionClamp, AppliesTheFourRulesInOrder) {
    const Clamp cases[] = {
        {-5, 9999, W, H, 2, 111},
        {1, 1, W, H, 2, 1},  // a top of 1 stays, a left of 1 does not
        {0, 0, W, H, 2, 2},
        {5000, -3, W, H, 1135, 2},
        {1135, 111, W, H, 1135, 111},
        {500, 50, W, 800, 500, -36},  // taller than the screen: the bottom rule wins
        {500, 50, 1400, H, -36, 50},  // wider than the screen: the right rule wins
        {INT32_MIN, INT32_MAX, W, H, 2, 111},
    };
    for (const Clamp& c : cases) {
        std::int32_t x = c.x, y = c.y;
        positionClamp(x, y, c.w, c.h, SW, SH);
        EXPECT_EQ(x, c.ex) << c.x << "," << c.y;
        EXPECT_EQ(y, c.ey) << c.x << "," << c.y;
    }
}

TEST(CentredPosition, RoundsAnExactHalfToTheEvenNeighbour) {
    const ScreenPoint p = centredPosition(SW, SH, W, H);
    EXPECT_EQ(p.x, 568);                                     // 568.5
    EXPECT_EQ(p.y, 58);                                      // 57.5
    EXPECT_EQ(centredPosition(1367, 768, 228, 652).x, 570);  // 569.5
    EXPECT_EQ(centredPosition(1366, 768, 228, 652).x, 569);
    EXPECT_EQ(centredPosition(1366, 768, 228, 652).y, 58);
    EXPECT_EQ(centredPosition(100, 100, 229, 100).x, -64);  // -64.5
    EXPECT_EQ(centredPosition(100, 100, 231, 100).x, -66);  // -65.5
}

struct Pull {
    const char* name;
    Settings settings;
    std::int32_t left, top, height;
    std::int32_t x, y;
    bool horizontally, vertically;
};

TEST(PullOffEdges, MovesOnlyOffEdgesWhoseAutoHideIsOff) {
    Settings remembered = Settings{};
    remembered.PositionX = 700;
    remembered.PositionY = 40;
    auto with = [&](bool top, bool left, bool right, bool bottom) {
        Settings s = autoHide(top, left, right, bottom);
        s.PositionX = remembered.PositionX;
        s.PositionY = remembered.PositionY;
        return s;
    };
    const Pull cases[] = {
        {"top off, slid away at the top", with(false, true, true, false), 500, 3 - H, H, 700, 2, false, true},
        {"top on, slid away at the top", with(true, true, true, false), 500, 3 - H, H, 700, 40, false, false},
        {"bottom off, below the line", with(true, true, true, false), 500, 112, H, 700, 111, false, true},
        {"bottom off, on the line", with(true, true, true, false), 500, 111, H, 700, 40, false, false},
        {"left off, slid away", with(true, false, true, false), 3 - W, 50, H, 2, 40, true, false},
        {"left off, at 1", with(true, false, true, false), 1, 50, H, 2, 40, true, false},
        {"left off, at 2", with(true, false, true, false), 2, 50, H, 700, 40, false, false},
        {"right off, slid away", with(true, true, false, false), SW - 3, 50, H, 1135, 40, true, false},
        {"top and bottom off, taller than the screen", with(false, true, true, false), 500, 0, 800, 700, -36,
         false, true},
        {"corner, top and left off", with(false, false, true, false), -226, -650, H, 2, 2, true, true},
    };
    for (const Pull& c : cases) {
        const PullOff r = pullOffEdges(c.settings, c.left, c.top, W, c.height, SW, SH);
        EXPECT_EQ(r.PositionX, c.x) << c.name;
        EXPECT_EQ(r.PositionY, c.y) << c.name;
        EXPECT_EQ(r.moveHorizontally, c.horizontally) << c.name;
        EXPECT_EQ(r.moveVertically, c.vertically) << c.name;
    }
}

TEST(FormCanResize, RefusesOnlyWhenNeitherSideExceedsItsBound) {
    EXPECT_FALSE(FormCanResize(200, 600, W, H).allowed);
    EXPECT_FALSE(FormCanResize(210, 653, W, H).allowed);

    const ResizeDecision taller = FormCanResize(200, 700, W, 680);
    EXPECT_TRUE(taller.allowed);
    EXPECT_FALSE(taller.gridWidth.has_value());
    EXPECT_EQ(taller.gridHeight, 680 - 653 + 463);  // from the height before the change

    const ResizeDecision wider = FormCanResize(211, 653, 250, H);
    EXPECT_TRUE(wider.allowed);
    EXPECT_EQ(wider.gridWidth, 250 - 210 + 196);
    EXPECT_FALSE(wider.gridHeight.has_value());

    const ResizeDecision both = FormCanResize(300, 700, W, H);
    EXPECT_EQ(both.gridWidth, 215);
    EXPECT_EQ(both.gridHeight, 463);
}

// Where the shortcut shows a slid-away window: in view at its edge, where a slide
// in ends; a window in view, or at an edge that does not hide, stays put.
TEST(InViewPosition, BringsASlidAwayWindowInViewAtItsEdge) {
    struct Case {
        const char* name;
        std::int32_t L, T;
        bool hides;
        std::optional<ScreenPoint> expected;
    };
    const std::int32_t W = 229, H = 653, SW = 1366, SH = 768;
    const Case cases[] = {
        {"left strip", 3 - W, 40, true, ScreenPoint{-1, 40}},
        {"top strip", 300, 3 - H, true, ScreenPoint{300, -1}},
        {"right strip", SW - 3, 40, true, ScreenPoint{SW - W + 1, 40}},
        {"half slid left", -100, 40, true, ScreenPoint{-1, 40}},
        {"in view at the left", -1, 40, true, std::nullopt},
        {"in the middle", 500, 60, true, std::nullopt},
        {"off an edge that does not hide", 3 - W, 40, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.AutoHideLeft = s.AutoHideTop = s.AutoHideRight = c.hides;
        const auto got = inViewPosition(c.L, c.T, W, H, SW, SH, s);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(got->x, c.expected->x);
            EXPECT_EQ(got->y, c.expected->y);
        }
    }
}

// Two monitors side by side (and one below the second): which monitor a window
// is on, and which of its edges are the desktop's outer edges.
TEST(DockArea, OnlyEdgesWithoutAMonitorBeyondThemHide) {
    const std::vector<MonitorRect> monitors = {
        {0, 0, 1366, 768}, {1366, 0, 1366, 768}, {1366, 768, 1366, 768}};
    struct Case {
        const char* name;
        std::int32_t L, T;
        std::size_t on;
        bool top, left, bottom, right;
    };
    const Case cases[] = {
        {"on the primary", 500, 50, 0, true, true, true, false},
        {"at the primary's right edge", 1366 - W, 50, 0, true, true, true, false},
        {"on the second, above the third", 2000, 50, 1, true, false, false, true},
        {"slid out at the second's right edge", 2732 - 3, 50, 1, true, false, false, true},
        {"slid out at the second's top", 2000, 3 - H, 1, true, false, false, true},
        {"mostly on the primary, across the line", 1366 - 200, 50, 0, true, true, true, false},
        {"on the third", 2000, 800, 2, false, true, true, true},
        {"off every monitor", -5000, -5000, 0, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DockArea a = dockArea(monitors, c.L, c.T, W, H);
        EXPECT_EQ(a.monitor.x, monitors[c.on].x);
        EXPECT_EQ(a.monitor.y, monitors[c.on].y);
        EXPECT_EQ(std::vector<bool>({a.top, a.left, a.bottom, a.right}),
                  std::vector<bool>({c.top, c.left, c.bottom, c.right}));
    }
    // One monitor: every edge is an outer edge, as on a single screen.
    const DockArea single = dockArea({{0, 0, SW, SH}}, 0, 0, W, H);
    EXPECT_TRUE(single.top && single.left && single.bottom && single.right);
    const Settings edges =
        autoHideIn(dockArea(monitors, 1366 - W, 50, W, H), autoHide(true, true, true, true));
    EXPECT_EQ(
        std::vector<bool>({edges.AutoHideTop, edges.AutoHideLeft, edges.AutoHideRight, edges.AutoHideBottom}),
        std::vector<bool>({true, true, false, true}));
}

}  // namespace
}  // namespace norvessa
