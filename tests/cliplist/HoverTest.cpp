#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

#include "cliplist/ClipGrid.h"
#include "cliplist/Hover.h"

namespace norvessa::testing {
namespace {

constexpr int kRowHeight = 28;

// What the pointer does next: moves into a cell (at an offset from its centre),
// leaves the grid, waits for the next rest, or a clip comes in meanwhile.
struct Step {
    enum Kind { Move, Leave, Rest, Append } kind;
    int row = 0;
    int column = 0;
    int dx = 0;
};
Step move(int row, int column, int dx = 0) {
    return {Step::Move, row, column, dx};
}
constexpr Step kLeave{Step::Leave};
constexpr Step kRest{Step::Rest};
constexpr Step kAppend{Step::Append};

// A shown grid of five clips; the pointer's moves go to its viewport as the
// window system sends them. Records each wait begun and each rest, with how
// long after the wait's beginning the rest came.
struct Rig {
    explicit Rig(bool empty) {
        if (!empty)
            for (const char* t : {"a", "b", "c", "d", "e"}) list.append(list.count() + 1, t, ClipKind::Text);
        page.setGeometry(200, 100, 229, 653);
        grid.placeWithScrollBar(2, 22, 184, 465);
        page.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
        QObject::connect(&grid.hover(), &HoverController::hoverStarted, [this](int row) {
            started.push_back(row);
            startedAt = clock.elapsed();
        });
        QObject::connect(&grid.hover(), &HoverController::hoverRested, [this](int row, QPoint anchor) {
            rested.push_back(row);
            anchors.push_back(anchor);
            waited.push_back(clock.elapsed() - startedAt);
        });
        clock.start();
    }

    void run(const Step& step) {
        switch (step.kind) {
            case Step::Move: {
                const QPoint at =
                    grid.visualRect(grid.model()->index(step.row, step.column)).center() + QPoint(step.dx, 0);
                QMouseEvent event(QEvent::MouseMove, at, grid.viewport()->mapToGlobal(at), Qt::NoButton,
                                  Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(grid.viewport(), &event);
                break;
            }
            case Step::Leave: {
                QEvent event(QEvent::Leave);
                QCoreApplication::sendEvent(grid.viewport(), &event);
                break;
            }
            case Step::Rest: {
                const std::size_t before = rested.size();
                EXPECT_TRUE(QTest::qWaitFor([&] { return rested.size() > before; }, 5000));
                break;
            }
            case Step::Append:
                list.append(list.count() + 1, "newer", ClipKind::Text);
                break;
        }
    }

    ClipList list;
    ClipListModel model{list, false};
    QWidget page;
    ClipGrid grid{model, &page};
    QElapsedTimer clock;
    qint64 startedAt = 0;
    std::vector<int> started, rested;
    std::vector<QPoint> anchors;
    std::vector<qint64> waited;
};

TEST(Hover, RestsOnTheIconCellTheWaitBeganOnOnceItsDelayIsOver) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<int> started, rested;
        bool empty = false;
    };
    const Case cases[] = {
        {"the title column never rests", {move(1, 1), move(2, 1), move(0, 1)}, {}, {}},
        {"moving about inside one icon cell", {move(1, 0), move(1, 0, -6), move(1, 0, 5)}, {1}, {1}},
        {"a sweep down the icons rests on the last row",
         {move(0, 0), move(1, 0), move(2, 0)},
         {0, 1, 2},
         {2}},
        {"onto the title and back begins again", {move(0, 0), kRest, move(0, 1), move(0, 0)}, {0, 0}, {0, 0}},
        {"off the icons during the wait cancels nothing", {move(3, 0), move(3, 1), kLeave}, {3}, {3}},
        {"the row entered, also when a clip comes in", {move(1, 0), kAppend}, {1}, {1}},
        {"an empty list", {move(0, 0)}, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.empty);
        for (const Step& step : c.steps) rig.run(step);
        if (!c.rested.empty()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return rig.rested.size() >= c.rested.size(); }, 5000));
        }
        QTest::qWait(kHoverDelay + 100);  // room for a rest too many
        EXPECT_EQ(rig.started, c.started);
        EXPECT_EQ(rig.rested, c.rested);
        for (std::size_t i = 0; i < rig.rested.size(); ++i) {
            EXPECT_GE(rig.waited[i], kHoverDelay);
            // The top-left corner of the row's icon cell, on the screen.
            EXPECT_EQ(rig.anchors[i],
                      rig.grid.viewport()->mapToGlobal(QPoint(0, kRowHeight * rig.rested[i])));
        }
    }
}

// What the properties window's close check reads: whether the pointer is on
// the icon column, and on which row.
TEST(Hover, IsActiveWhileThePointerIsOnTheIconColumn) {
    Rig rig(false);
    HoverController& hover = rig.grid.hover();
    EXPECT_FALSE(hover.active());
    rig.run(move(2, 0));
    EXPECT_TRUE(hover.active());
    EXPECT_EQ(hover.row(), 2);
    EXPECT_EQ(hover.anchor(), rig.grid.viewport()->mapToGlobal(QPoint(0, 2 * kRowHeight)));
    rig.run(move(2, 1));
    EXPECT_FALSE(hover.active());
    EXPECT_EQ(hover.row(), -1);
    rig.run(move(4, 0));
    EXPECT_TRUE(hover.active());
    rig.run(kLeave);
    EXPECT_FALSE(hover.active());
    EXPECT_EQ(hover.row(), -1);
}

}  // namespace
}  // namespace norvessa::testing
