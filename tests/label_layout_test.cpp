// Placing labels beside points of a picture: window arithmetic alone, no window. Each label
// must stand beside its point or be joined to it by a leader line, inside the window, clear of
// the others and of obstacles; the less important go first when they cannot all stay, and the
// kept one (the probed corner's) always stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>

#include "explain/explain.h"

namespace {

LabelRequest labelAt(double x, double y, double width, double height, int priority,
                     bool kept = false) {
    LabelRequest label;
    label.anchors[0][0] = x;
    label.anchors[0][1] = y;
    label.anchorCount = 1;
    label.width = width;
    label.height = height;
    label.priority = priority;
    label.kept = kept;
    return label;
}

// The distance from a point to the nearest point of a rectangle (0 inside it).
double distanceTo(const double at[2], const LabelRect& box) {
    const double dx = std::max({box.left - at[0], 0.0, at[0] - box.right});
    const double dy = std::max({box.bottom - at[1], 0.0, at[1] - box.top});
    return std::hypot(dx, dy);
}

std::string describe(const LabelRect& box) {
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g) to (%g, %g)", box.left, box.bottom, box.right,
                  box.top);
    return text;
}

bool overlapOrTouch(const LabelRect& a, const LabelRect& b, double separation) {
    return a.left < b.right + separation && b.left < a.right + separation &&
           a.bottom < b.top + separation && b.bottom < a.top + separation;
}

// What every layout must give: shown boxes inside the window by the margin, apart by the
// separation, off every hard obstacle, beside their point (within the gap, rounded to whole
// pixels) unless joined to it by a leader line from the point to the box's edge.
void expectSound(const LabelScene& scene, const PlacedLabel placed[]) {
    for (int i = 0; i < scene.labelCount; ++i) {
        const PlacedLabel& p = placed[i];
        if (!p.shown) {
            continue;
        }
        SCOPED_TRACE("label " + std::to_string(i) + " at " + describe(p.box));
        EXPECT_GE(p.box.left, LABEL_EDGE_MARGIN);
        EXPECT_GE(p.box.bottom, LABEL_EDGE_MARGIN);
        EXPECT_LE(p.box.right, scene.width - LABEL_EDGE_MARGIN);
        EXPECT_LE(p.box.top, scene.height - LABEL_EDGE_MARGIN);
        EXPECT_DOUBLE_EQ(p.box.right - p.box.left, scene.labels[i].width);
        EXPECT_DOUBLE_EQ(p.box.top - p.box.bottom, scene.labels[i].height);
        for (int j = 0; j < i; ++j) {
            if (placed[j].shown) {
                EXPECT_FALSE(overlapOrTouch(p.box, placed[j].box, LABEL_SEPARATION))
                    << "meets label " << j << " at " << describe(placed[j].box);
            }
        }
        for (int k = 0; k < scene.obstacleCount; ++k) {
            if (!scene.obstacles[k].soft) {
                EXPECT_FALSE(overlapOrTouch(p.box, scene.obstacles[k].box, 0.0))
                    << "covers obstacle " << describe(scene.obstacles[k].box);
            }
        }
        const double* at = scene.labels[i].anchors[p.anchor];
        const double away = distanceTo(at, p.box);
        if (!p.leader) {
            // Beside it: the gap, and at most a pixel of rounding per axis.
            EXPECT_GE(away, LABEL_GAP * std::numbers::sqrt2 / 2.0 - 1e-9);
            EXPECT_LE(away, LABEL_GAP + 1.5);
        } else {
            EXPECT_DOUBLE_EQ(p.leaderFrom[0], at[0]);
            EXPECT_DOUBLE_EQ(p.leaderFrom[1], at[1]);
            // The line ends on the box's edge, at its point nearest the anchor.
            const double end[2] = {p.leaderTo[0], p.leaderTo[1]};
            EXPECT_DOUBLE_EQ(distanceTo(end, p.box), 0.0);
            EXPECT_NEAR(std::hypot(end[0] - at[0], end[1] - at[1]), away, 1e-9);
        }
    }
}

}  // namespace

TEST(LabelLayout, ALabelWithRoomStandsRightBesideItsPointWithoutALine) {
    const struct {
        const char* name;
        double x, y;
        double left, bottom;  // expected: right of the point, else left, above, below
    } cases[] = {
        // Right: left edge the gap past the point, rounded up; centred on the point's height.
        {"room on the right", 100.3, 50.6, std::ceil(100.3 + LABEL_GAP), std::round(50.6 - 8.5)},
        // 40 wide: no room right of x 170 in a window 200 wide; left of it, rounded down.
        {"at the right edge", 170.0, 50.0, std::floor(170.0 - LABEL_GAP - 40.0),
         std::round(50.0 - 8.5)},
        // Near the left and right edges at once (window 60 wide): above, centred.
        {"narrow window", 30.0, 20.0, std::round(30.0 - 20.0), std::ceil(20.0 + LABEL_GAP)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LabelScene scene;
        scene.width = std::string(c.name) == "narrow window" ? 60 : 200;
        scene.height = 100;
        scene.labels[0] = labelAt(c.x, c.y, 40.0, 17.0, 0);
        scene.labelCount = 1;
        PlacedLabel placed[LABEL_COUNT_MAX];
        layOutLabels(scene, placed);
        ASSERT_TRUE(placed[0].shown);
        EXPECT_DOUBLE_EQ(placed[0].box.left, c.left);
        EXPECT_DOUBLE_EQ(placed[0].box.bottom, c.bottom);
        EXPECT_FALSE(placed[0].leader);
        expectSound(scene, placed);
    }
}

TEST(LabelLayout, CollidingLabelsMoveApartAndTheLeastImportantGoFirst) {
    // Four labels 60 by 17 on one point; the listed order is not the order of importance, and
    // the kept label has the largest priority number.
    const struct {
        const char* name;
        int width;
        int height;
        bool shown[4];  // for the labels of priorities 3 (kept), 1, 0, 2
    } cases[] = {
        {"room for all four", 400, 200, {true, true, true, true}},
        // 140 by 44: right and left of the point only, nothing fits above or below.
        {"room for two", 140, 44, {true, false, true, false}},
        // 75 by 44, the kept label (50 wide) at x 10, the others' point in the middle: their
        // places left and right leave the window, those above and below meet the kept one.
        {"room for one", 75, 44, {true, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LabelScene scene;
        scene.width = c.width;
        scene.height = c.height;
        const double x = c.width / 2.0;
        const double y = c.height / 2.0;
        const int priorities[4] = {3, 1, 0, 2};
        for (int i = 0; i < 4; ++i) {
            scene.labels[i] =
                labelAt(i == 0 && c.width == 75 ? 10.0 : x, y,
                        i == 0 && c.width == 75 ? 50.0 : 60.0, 17.0, priorities[i], i == 0);
        }
        scene.labelCount = 4;
        PlacedLabel placed[LABEL_COUNT_MAX];
        layOutLabels(scene, placed);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(placed[i].shown, c.shown[i])
                << "label of priority " << priorities[i] << (i == 0 ? " (kept)" : "");
        }
        expectSound(scene, placed);
    }
}

TEST(LabelLayout, TheKeptLabelStaysEvenWhereNothingIsFree) {
    // A heading covers the whole window: no label fits anywhere, but the kept one is still
    // put inside the window, joined to its point by a line.
    LabelScene scene;
    scene.width = 120;
    scene.height = 80;
    scene.obstacles[0] = {{0.0, 0.0, 120.0, 80.0}, false};
    scene.obstacleCount = 1;
    scene.labels[0] = labelAt(60.0, 40.0, 50.0, 17.0, 1);
    scene.labels[1] = labelAt(60.0, 40.0, 50.0, 17.0, 0, true);
    scene.labelCount = 2;
    PlacedLabel placed[LABEL_COUNT_MAX];
    layOutLabels(scene, placed);
    EXPECT_FALSE(placed[0].shown);
    ASSERT_TRUE(placed[1].shown);
    EXPECT_TRUE(placed[1].leader);
    EXPECT_GE(placed[1].box.left, LABEL_EDGE_MARGIN);
    EXPECT_LE(placed[1].box.right, scene.width - LABEL_EDGE_MARGIN);
    EXPECT_GE(placed[1].box.bottom, LABEL_EDGE_MARGIN);
    EXPECT_LE(placed[1].box.top, scene.height - LABEL_EDGE_MARGIN);
}

TEST(LabelLayout, ALabelThatHadToMoveAwayIsJoinedToItsPointByALine) {
    // Obstacles around the point: every place right beside it is taken, so the label goes out
    // to a ring; hard ones it never covers, soft ones it leaves while it can.
    const struct {
        const char* name;
        bool soft;
        LabelRect box;
        bool leader;
    } cases[] = {
        {"a heading around the point", false, {70.0, 70.0, 130.0, 130.0}, true},
        {"the model's picture around it", true, {70.0, 70.0, 130.0, 130.0}, true},
        // A soft obstacle over the whole window: covered, right beside the point.
        {"the model's picture everywhere", true, {0.0, 0.0, 200.0, 200.0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LabelScene scene;
        scene.width = 200;
        scene.height = 200;
        scene.obstacles[0] = {c.box, c.soft};
        scene.obstacleCount = 1;
        scene.labels[0] = labelAt(100.0, 100.0, 30.0, 17.0, 0);
        scene.labelCount = 1;
        PlacedLabel placed[LABEL_COUNT_MAX];
        layOutLabels(scene, placed);
        ASSERT_TRUE(placed[0].shown);
        EXPECT_EQ(placed[0].leader, c.leader) << describe(placed[0].box);
        if (c.leader) {
            EXPECT_FALSE(overlapOrTouch(placed[0].box, c.box, 0.0)) << describe(placed[0].box);
            const double at[2] = {100.0, 100.0};
            // The obstacle reaches 30 from the point: the label lies beyond it.
            EXPECT_GE(distanceTo(at, placed[0].box), 30.0);
        }
        expectSound(scene, placed);
    }
}

TEST(LabelLayout, ALabelWithSeveralPointsTakesTheFirstThatHasRoomBesideIt) {
    // The first point sits in a heading's corner, the second is free: beside the second, with
    // no line, before any ring around the first.
    LabelScene scene;
    scene.width = 300;
    scene.height = 200;
    scene.obstacles[0] = {{0.0, 0.0, 120.0, 200.0}, false};
    scene.obstacleCount = 1;
    LabelRequest label = labelAt(60.0, 100.0, 40.0, 17.0, 0);
    label.anchors[1][0] = 200.0;
    label.anchors[1][1] = 50.0;
    label.anchorCount = 2;
    scene.labels[0] = label;
    scene.labelCount = 1;
    PlacedLabel placed[LABEL_COUNT_MAX];
    layOutLabels(scene, placed);
    ASSERT_TRUE(placed[0].shown);
    EXPECT_EQ(placed[0].anchor, 1);
    EXPECT_FALSE(placed[0].leader);
    EXPECT_DOUBLE_EQ(placed[0].box.left, std::ceil(200.0 + LABEL_GAP));
    expectSound(scene, placed);
}

TEST(LabelLayout, CrowdedScenesAtRandomKeepEveryRule) {
    std::mt19937 random(20261216);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int shown = 0;
    int dropped = 0;
    int leaders = 0;
    for (int round = 0; round < 500; ++round) {
        LabelScene scene;
        scene.width = 160 + static_cast<int>(unit(random) * 400);
        scene.height = 100 + static_cast<int>(unit(random) * 400);
        scene.labelCount = 1 + static_cast<int>(unit(random) * LABEL_COUNT_MAX);
        for (int i = 0; i < scene.labelCount; ++i) {
            scene.labels[i] = labelAt(unit(random) * scene.width, unit(random) * scene.height,
                                      20.0 + 10.0 * static_cast<int>(unit(random) * 8), 17.0,
                                      static_cast<int>(unit(random) * 4), i == 0);
        }
        scene.obstacleCount = static_cast<int>(unit(random) * 3);
        for (int k = 0; k < scene.obstacleCount; ++k) {
            const double x = unit(random) * scene.width;
            const double y = unit(random) * scene.height;
            scene.obstacles[k] = {{x, y, x + unit(random) * 60, y + unit(random) * 20},
                                  unit(random) < 0.5};
        }
        PlacedLabel placed[LABEL_COUNT_MAX];
        layOutLabels(scene, placed);
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_TRUE(placed[0].shown) << "the kept label";
        for (int i = 0; i < scene.labelCount; ++i) {
            shown += placed[i].shown ? 1 : 0;
            leaders += placed[i].shown && placed[i].leader ? 1 : 0;
            if (!placed[i].shown) {
                ++dropped;
            }
        }
        if (::testing::Test::HasFailure()) {
            break;
        }
        expectSound(scene, placed);
    }
    std::printf("500 scenes: %d labels shown, %d with a leader line, %d dropped\n", shown, leaders,
                dropped);
    // The scenes are crowded enough that each way out happens.
    EXPECT_GT(leaders, 0);
    EXPECT_GT(dropped, 0);
}
