#include <gtest/gtest.h>

#include "properties/ReduceFactor.h"

namespace norvessa {
namespace {

TEST(RoundHalfEvenDiv, RoundsToNearestAndHalvesToEven) {
    struct Case {
        long long n, d, expected;
    };
    for (const Case& c : {Case{0, 7, 0}, Case{5, 2, 2}, Case{7, 2, 4}, Case{9, 2, 4}, Case{11, 2, 6},
                          Case{849, 425, 2}, Case{1062, 425, 2}, Case{1063, 425, 3}, Case{212, 425, 0},
                          Case{213, 425, 1}, Case{144, 289, 0}, Case{145, 289, 1}}) {
        EXPECT_EQ(roundHalfEvenDiv(c.n, c.d), c.expected) << c.n << " / " << c.d;
    }
}

TEST(ReducedSize, ShrinksByTheWholeNumberFactor) {
    struct Case {
        QSize full;
        int factor;
        QSize reduced;
    };
    const Case cases[] = {
        {{1000, 600}, 2, {500, 300}},
        {{2000, 100}, 5, {400, 20}},
        {{300, 200}, 1, {300, 200}},
        {{5000, 5000}, 17, {294, 294}},
        // Halves go to the even neighbour: 425.5 -> 426 and 426.5 -> 426.
        {{851, 578}, 2, {426, 289}},
        {{853, 578}, 2, {426, 289}},
        // A thin strip keeps at least one pixel instead of vanishing.
        {{2000, 1}, 5, {400, 1}},
        // At most 212 x 144 both ratios round to 0: the full size stays, nothing
        // is divided by zero.
        {{200, 100}, 0, {200, 100}},
        {{212, 144}, 0, {212, 144}},
        {{1, 1}, 0, {1, 1}},
        {{213, 1}, 1, {213, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reduceFactor(c.full.width(), c.full.height()), c.factor)
            << c.full.width() << "x" << c.full.height();
        EXPECT_EQ(reducedSize(c.full), c.reduced) << c.full.width() << "x" << c.full.height();
        EXPECT_LE(reducedSize(c.full).width(), c.full.width());
        EXPECT_LE(reducedSize(c.full).height(), c.full.height());
    }
}

}  // namespace
}  // namespace norvessa
