// The CPU's path of a point through the pipeline: matrix products, clipping in homogeneous
// coordinates before the divide, the divide and the viewport, against the tests' own
// arithmetic and against hand-worked segments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "clipmath/clip_math.h"
#include "support/camera_math.h"

using namespace testsupport;

namespace {

std::string describe(const Homogeneous& p) {
    char text[128];
    std::snprintf(text, sizeof text, "(%g, %g, %g, %g)", p.x, p.y, p.z, p.w);
    return text;
}

// The viewer's model-view matrix for an eye distance and the start-up turns.
Matrix startUpModelview(double eyeDistance) {
    return multiply(multiply(translationMatrix(0, 0, -eyeDistance), rotationMatrix(20.0, 0)),
                    rotationMatrix(-35.0, 1));
}

}  // namespace

TEST(ClipMath, EveryStageOfEveryCubeCornerFollowsTheTextbookFormulas) {
    const struct {
        const char* name;
        Matrix projection;
        double eyeDistance;
    } cases[] = {
        {"glOrtho set-up 0", orthographicMatrix(-1.2, 1.2, -1.2, 1.2, -5, 5), 0.0},
        {"glFrustum set-up 1", frustumMatrix(-0.65, 0.65, -0.65, 0.65, 5, 15), 10.0},
        {"gluPerspective set-up 4", perspectiveMatrix(31, 1, 2, 10), 5.0},
        {"asymmetric frustum", frustumMatrix(-0.2, 0.5, -0.1, 0.4, 1, 20), 4.0},
    };
    const ViewportRect viewport{0, 0, 400, 150};
    for (const auto& c : cases) {
        const Matrix modelview = startUpModelview(c.eyeDistance);
        for (int corner = 0; corner < 8; ++corner) {
            const double x = (corner & 1) ? 0.65 : -0.65;
            const double y = (corner & 2) ? 0.65 : -0.65;
            const double z = (corner & 4) ? 0.65 : -0.65;
            SCOPED_TRACE(std::string(c.name) + ", corner " + std::to_string(corner));
            const auto eye = transform(modelview, {x, y, z, 1});
            const auto clip = transform(c.projection, eye);
            const WindowPoint expected =
                projectToWindow(c.projection, modelview, {0, 0, 400, 150}, {x, y, z});
            const PointStages got =
                pointStages(modelview.data(), c.projection.data(), viewport, {x, y, z, 1});
            EXPECT_NEAR(got.eye.x, eye[0], 1e-12);
            EXPECT_NEAR(got.eye.z, eye[2], 1e-12);
            EXPECT_NEAR(got.clip.x, clip[0], 1e-12);
            EXPECT_NEAR(got.clip.y, clip[1], 1e-12);
            EXPECT_NEAR(got.clip.z, clip[2], 1e-12);
            EXPECT_NEAR(got.clip.w, clip[3], 1e-12);
            EXPECT_NEAR(got.device[0], clip[0] / clip[3], 1e-12);
            EXPECT_NEAR(got.device[2], clip[2] / clip[3], 1e-12);
            EXPECT_NEAR(got.window[0], expected.x, 1e-9);
            EXPECT_NEAR(got.window[1], expected.y, 1e-9);
            EXPECT_NEAR(got.window[2], expected.depth, 1e-12);
            EXPECT_FALSE(got.behindEye);
            EXPECT_EQ(got.outsideVolume, !expected.insideClipVolume);
        }
    }
}

TEST(ClipMath, APointBehindTheEyeIsNeverDividedAndOneBesideTheBoxIsOutside) {
    const Matrix projection = frustumMatrix(-1, 1, -1, 1, 1, 10);
    const Matrix identity = identityMatrix();
    const ViewportRect viewport{0, 0, 200, 200};
    // Behind the eye: eye z = +2, so w = -z = -2. Its x / w would lie inside the box.
    const PointStages behind =
        pointStages(identity.data(), projection.data(), viewport, {1.0, 0.0, 2.0, 1.0});
    EXPECT_DOUBLE_EQ(behind.clip.w, -2.0) << describe(behind.clip);
    EXPECT_TRUE(behind.behindEye);
    EXPECT_TRUE(behind.outsideVolume);
    EXPECT_EQ(behind.window[0], 0.0) << "no window point without a divide";
    // At the eye itself w is 0.
    EXPECT_TRUE(
        pointStages(identity.data(), projection.data(), viewport, {0.0, 0.0, 0.0, 1.0}).behindEye);
    // In front, at z = -2, but beside the volume: x = 3 against w = 2.
    const PointStages beside =
        pointStages(identity.data(), projection.data(), viewport, {3.0, 0.0, -2.0, 1.0});
    EXPECT_FALSE(beside.behindEye);
    EXPECT_TRUE(beside.outsideVolume);
    EXPECT_DOUBLE_EQ(beside.device[0], 1.5);
    EXPECT_DOUBLE_EQ(beside.window[0], (1.5 + 1) * 200 / 2);
    // In front and inside, just within the near plane's corner.
    const PointStages inside =
        pointStages(identity.data(), projection.data(), viewport, {0.99, 0.99, -1.0, 1.0});
    EXPECT_FALSE(inside.outsideVolume);
    EXPECT_NEAR(inside.window[2], 0.0, 1e-12) << "the near plane is depth 0";
}

TEST(ClipMath, SegmentsAreCutAtTheFacesOfTheClipVolumeAndBeforeWReachesZero) {
    constexpr double NEVER = -1.0;  // no part inside
    const struct {
        const char* name;
        Homogeneous a;
        Homogeneous b;
        double from;
        double to;
    } cases[] = {
        {"wholly inside", {0, 0, 0, 1}, {0.5, 0.5, -0.5, 1}, 0.0, 1.0},
        {"leaves through x = w half way", {0, 0, 0, 1}, {2, 0, 0, 1}, 0.0, 0.5},
        {"enters through y = -w at a quarter", {0, -2, 0, 1}, {0, 2, 0, 1}, 0.25, 0.75},
        // w = 1 + 2t and z = 6t meet at t = 1/4.
        {"leaves through z = w, w growing", {0, 0, 0, 1}, {0, 0, 6, 3}, 0.0, 0.25},
        {"wholly beside the box", {2, 0, 0, 1}, {3, 0, 0, 1}, NEVER, NEVER},
        {"wholly behind the eye", {0, 0, 0, -1}, {0.1, 0, 0, -2}, NEVER, NEVER},
        // Its far end divided would land inside the box, at (0.5, 0.5, 0.5), but it is behind
        // the eye: w = 1 - 2t and x = -t / 2 give w + x = 0 at t = 0.4, before w reaches 0.
        {"through the eye to a point behind it", {0, 0, 0, 1}, {-0.5, -0.5, -0.5, -1}, 0.0, 0.4},
        // Along the axis the faces never cut it: only w >= W_MIN does, just before half way.
        {"along the axis through the eye", {0, 0, 0, 1}, {0, 0, 0, -1}, 0.0, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double from = -9;
        double to = -9;
        const bool some = insideClipVolume(c.a, c.b, from, to);
        if (c.from == NEVER) {
            EXPECT_FALSE(some) << from << " to " << to;
            continue;
        }
        ASSERT_TRUE(some);
        EXPECT_NEAR(from, c.from, 1e-8);
        EXPECT_NEAR(to, c.to, 1e-8);
        // Both ends of the part kept are in front of the eye and inside the faces.
        for (const double t : {from, to}) {
            const Homogeneous p = pointBetween(c.a, c.b, t);
            EXPECT_GT(p.w, 0.0) << describe(p);
            EXPECT_LE(std::abs(p.x), p.w * (1 + 1e-9)) << describe(p);
            EXPECT_LE(std::abs(p.y), p.w * (1 + 1e-9)) << describe(p);
            EXPECT_LE(std::abs(p.z), p.w * (1 + 1e-9)) << describe(p);
        }
    }
}

TEST(ClipMath, OnlyThePartInFrontOfTheEyeMayBeDivided) {
    double from = 0;
    double to = 0;
    ASSERT_TRUE(inFrontOfEye({5, 0, 0, 2}, {5, 0, 0, -2}, from, to));
    EXPECT_DOUBLE_EQ(from, 0.0);
    EXPECT_NEAR(to, 0.5, 1e-8);
    EXPECT_GT(pointBetween({5, 0, 0, 2}, {5, 0, 0, -2}, to).w, 0.0);
    ASSERT_TRUE(inFrontOfEye({0, 0, 0, -1}, {0, 0, 0, 3}, from, to));
    EXPECT_NEAR(from, 0.25, 1e-8);
    EXPECT_DOUBLE_EQ(to, 1.0);
    EXPECT_FALSE(inFrontOfEye({0, 0, 0, -1}, {0, 0, 0, 0}, from, to));
}

TEST(ClipMath, WindowDepthReachesHalfAtTwoFarNearOverFarPlusNearOrLinearlyWithoutPerspective) {
    const struct {
        double zNear;
        double zFar;
    } volumes[] = {{5, 15}, {2, 10}, {0.5, 10}, {0.01, 10000}};
    for (const auto& v : volumes) {
        SCOPED_TRACE("near " + std::to_string(v.zNear) + ", far " + std::to_string(v.zFar));
        const double n = v.zNear;
        const double f = v.zFar;
        const Matrix frustum = frustumMatrix(-0.3, 0.7, -0.5, 0.5, n, f);
        EXPECT_NEAR(windowDepthAt(frustum.data(), n), 0.0, 1e-9);
        EXPECT_NEAR(windowDepthAt(frustum.data(), f), 1.0, 1e-9);
        EXPECT_NEAR(windowDepthAt(frustum.data(), 2 * f * n / (f + n)), 0.5, 1e-9);
        // Window depth = (f / (f - n)) (1 - n / d) for a distance d.
        for (const double d : {n * 1.5, (n + f) / 2, f * 0.9}) {
            EXPECT_NEAR(windowDepthAt(frustum.data(), d), f / (f - n) * (1 - n / d), 1e-9) << d;
        }
        const Matrix ortho = orthographicMatrix(-1, 1, -1, 1, n, f);
        EXPECT_NEAR(windowDepthAt(ortho.data(), (n + f) / 2), 0.5, 1e-9);
        EXPECT_NEAR(windowDepthAt(ortho.data(), n + (f - n) / 4), 0.25, 1e-9);
        EXPECT_EQ(windowDepthAt(frustum.data(), -1.0), -1.0) << "behind the eye: no depth";
    }
}

// The clip-space window's plots of a clip coordinate against w: every cube corner lands on the
// side of the wedge -w to w that the tests' own arithmetic puts it, on its own w's row, within
// the plot; the wedge's tip (w = 0) is the plot's middle.
TEST(ClipMath, EachCornerLandsInsideTheWedgeOfItsAxisExactlyWhenItsCoordinateLiesWithinW) {
    const struct {
        const char* name;
        Matrix projection;
        double eyeDistance;
    } cases[] = {
        {"glOrtho set-up 0", orthographicMatrix(-1.2, 1.2, -1.2, 1.2, -5, 5), 0.0},
        {"gluPerspective set-up 2", perspectiveMatrix(14.7, 1, 5, 15), 10.0},
        {"gluPerspective set-up 4", perspectiveMatrix(31, 1, 2, 10), 5.0},
        {"glOrtho narrower than the cube", orthographicMatrix(-0.5, 0.5, -0.7, 0.7, -0.6, 5), 0.0},
        {"glFrustum with the eye at 1.2", frustumMatrix(-0.3, 0.2, -0.2, 0.3, 0.5, 10), 1.2},
    };
    constexpr double LEFT = 30.0;
    constexpr double RIGHT = 290.0;
    constexpr double BOTTOM = 20.0;
    constexpr double TOP = 250.0;
    int insideCount = 0;
    int outsideCount = 0;
    for (const auto& c : cases) {
        const Matrix modelview = startUpModelview(c.eyeDistance);
        Homogeneous corners[8];
        for (int corner = 0; corner < 8; ++corner) {
            const auto clip = transform(multiply(c.projection, modelview),
                                        {(corner & 1) ? 0.65 : -0.65, (corner & 2) ? 0.65 : -0.65,
                                         (corner & 4) ? 0.65 : -0.65, 1.0});
            corners[corner] = {clip[0], clip[1], clip[2], clip[3]};
        }
        for (int axis = 0; axis < 3; ++axis) {
            double across[8];
            double w[8];
            for (int corner = 0; corner < 8; ++corner) {
                const double coordinate[3] = {corners[corner].x, corners[corner].y,
                                              corners[corner].z};
                across[corner] = coordinate[axis];
                w[corner] = corners[corner].w;
            }
            WedgePlot plot = frameWedgePlot(across, w, 8);
            plot.left = LEFT;
            plot.right = RIGHT;
            plot.bottom = BOTTOM;
            plot.top = TOP;
            double tip[2];
            wedgePlotPixel(plot, 0.0, 0.0, tip);
            EXPECT_NEAR(tip[0], (LEFT + RIGHT) / 2, 1e-9) << c.name << ", axis " << axis;
            for (int corner = 0; corner < 8; ++corner) {
                SCOPED_TRACE(std::string(c.name) + ", axis " + std::to_string(axis) + ", corner " +
                             std::to_string(corner) + " " + describe(corners[corner]));
                const bool inside = -w[corner] <= across[corner] && across[corner] <= w[corner];
                inside ? ++insideCount : ++outsideCount;
                EXPECT_EQ(insideWedge(corners[corner], axis), inside);
                EXPECT_EQ(clipCoordinate(corners[corner], axis), across[corner]);
                double at[2];
                double low[2];
                double high[2];
                wedgePlotPixel(plot, across[corner], w[corner], at);
                wedgePlotPixel(plot, -w[corner], w[corner], low);
                wedgePlotPixel(plot, w[corner], w[corner], high);
                EXPECT_EQ(at[1], low[1]);
                EXPECT_EQ(at[1], high[1]);
                EXPECT_EQ(low[0] <= at[0] && at[0] <= high[0], inside)
                    << "wedge from " << low[0] << " to " << high[0] << ", corner at " << at[0];
                EXPECT_TRUE(LEFT <= at[0] && at[0] <= RIGHT && BOTTOM <= at[1] && at[1] <= TOP)
                    << "at (" << at[0] << ", " << at[1] << ")";
            }
        }
    }
    // The cases hold corners on both sides.
    EXPECT_GT(insideCount, 0);
    EXPECT_GT(outsideCount, 0);
}

// The marks of a plot's axes: round values (1, 2 or 5 times a power of ten), no more than
// asked for and no fewer than the next finer round step would give, within the range.
TEST(ClipMath, AxisMarksTakeTheFinestRoundStepThatGivesFewEnough) {
    const struct {
        double low;
        double high;
        int most;
        double step;
        double first;
        int count;
    } cases[] = {
        {-1.0, 1.0, 5, 0.5, -1.0, 5},   {-1.2, 1.2, 7, 0.5, -1.0, 5},
        {0.0, 6.677, 9, 1.0, 0.0, 7},   {0.0, 1.1, 10, 0.2, 0.0, 6},
        {-7.3, 7.3, 6, 5.0, -5.0, 3},   {9.2, 11.4, 4, 0.5, 9.5, 4},
        {0.0, 220.0, 3, 100.0, 0.0, 3}, {-0.03, 0.0, 4, 0.01, -0.03, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.low) + " to " + std::to_string(c.high) +
                     ", at most " + std::to_string(c.most));
        const AxisTicks ticks = axisTicks(c.low, c.high, c.most);
        EXPECT_NEAR(ticks.step, c.step, c.step * 1e-12);
        EXPECT_EQ(ticks.count, c.count);
        EXPECT_NEAR(tickValue(ticks, 0), c.first, c.step * 1e-9);
        for (int i = 0; i < ticks.count; ++i) {
            const double value = tickValue(ticks, i);
            EXPECT_GE(value, c.low - c.step * 1e-9) << "mark " << i;
            EXPECT_LE(value, c.high + c.step * 1e-9) << "mark " << i;
            EXPECT_NEAR(value, c.first + i * c.step, c.step * 1e-9) << "mark " << i;
        }
    }
    // No negative zero, and nothing for an empty range.
    EXPECT_FALSE(std::signbit(tickValue(axisTicks(-1.0, 1.0, 3), 1)));
    EXPECT_EQ(axisTicks(2.0, 2.0, 5).count, 0);
    EXPECT_EQ(axisTicks(0.0, 1.0, 0).count, 0);
}

// gluLookAt's matrix is the one rigid motion that takes the eye to the origin, the line of
// sight to -z and the part of up across it to +y: each checked here by the test's own
// arithmetic on the three points, and the matrix turning without stretching.
TEST(ClipMath, TheLookAtMatrixTakesEyeCentreAndUpWhereGluLookAtPutsThem) {
    const struct {
        const char* name;
        double eye[3];
        double centre[3];
        double up[3];
    } cases[] = {
        {"the translate's form", {0, 0, 10}, {0, 0, 0}, {0, 1, 0}},
        {"above, a little in front", {0, 5, 0.001}, {0, 0, 0}, {0, 1, 0}},
        {"above, up along -z", {0, 5, 0}, {0, 0, 0}, {0, 0, -1}},
        {"anywhere, up slanted and long", {3, -2, 7}, {1, 4, -2}, {0.3, 1, 0.2}},
        {"at the bounds", {-9000, 10000, 2500}, {10000, -10000, 0}, {0, 0, 2}},
        {"centre one gap away", {1, 1, 1}, {1, 1, 0.99}, {1, 0, 0}},
        {"below, looking up", {0, -4, 0}, {0, 0, 0}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double m[16];
        lookAtMatrix(c.eye, c.centre, c.up, m);
        double sight[3];
        double scale = 1.0;
        for (int axis = 0; axis < 3; ++axis) {
            sight[axis] = c.centre[axis] - c.eye[axis];
            scale = std::max({scale, std::abs(c.eye[axis]), std::abs(c.centre[axis])});
        }
        const double distance =
            std::sqrt(sight[0] * sight[0] + sight[1] * sight[1] + sight[2] * sight[2]);
        const double along =
            (c.up[0] * sight[0] + c.up[1] * sight[1] + c.up[2] * sight[2]) / distance;
        const double upLength =
            std::sqrt(c.up[0] * c.up[0] + c.up[1] * c.up[1] + c.up[2] * c.up[2]);
        const double across = std::sqrt(upLength * upLength - along * along);
        const double tolerance = 1e-12 * scale;

        const Homogeneous eye = transformPoint(m, {c.eye[0], c.eye[1], c.eye[2], 1});
        EXPECT_NEAR(eye.x, 0, tolerance);
        EXPECT_NEAR(eye.y, 0, tolerance);
        EXPECT_NEAR(eye.z, 0, tolerance);
        const Homogeneous centre = transformPoint(m, {c.centre[0], c.centre[1], c.centre[2], 1});
        EXPECT_NEAR(centre.x, 0, tolerance);
        EXPECT_NEAR(centre.y, 0, tolerance);
        EXPECT_NEAR(centre.z, -distance, tolerance);
        const Homogeneous up =
            transformPoint(m, {c.eye[0] + c.up[0], c.eye[1] + c.up[1], c.eye[2] + c.up[2], 1});
        EXPECT_NEAR(up.x, 0, tolerance);
        EXPECT_NEAR(up.y, across, tolerance);
        EXPECT_NEAR(up.z, -along, tolerance);
        EXPECT_EQ(up.w, 1.0);
        // Columns of unit length at right angles, turning the right way round: a rotation.
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) {
                const double product =
                    m[4 * a] * m[4 * b] + m[4 * a + 1] * m[4 * b + 1] + m[4 * a + 2] * m[4 * b + 2];
                EXPECT_NEAR(product, a == b ? 1.0 : 0.0, 1e-12) << "columns " << a << ", " << b;
            }
            EXPECT_EQ(m[4 * a + 3], 0.0);
        }
        const double determinant = m[0] * (m[5] * m[10] - m[9] * m[6]) -
                                   m[4] * (m[1] * m[10] - m[9] * m[2]) +
                                   m[8] * (m[1] * m[6] - m[5] * m[2]);
        EXPECT_NEAR(determinant, 1.0, 1e-12);
    }
}

TEST(ClipMath, ALookAtAlongMinusZIsTheTranslateAndOneFromAboveIsAQuarterTurnAboutX) {
    for (const double d : {0.5, 2.5, 10.0, 10000.0}) {
        const double eye[3] = {0, 0, d};
        const double centre[3] = {0, 0, 0};
        const double up[3] = {0, 1, 0};
        double m[16];
        lookAtMatrix(eye, centre, up, m);
        double translate[16];
        eyeTranslationMatrix(d, translate);
        const Matrix expected = translationMatrix(0, 0, -d);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(m[i], expected[i]) << "d " << d << ", element " << i;
            EXPECT_EQ(translate[i], expected[i]) << "d " << d << ", element " << i;
        }
    }
    // From (0, 10, 0) down onto the origin, up along -z: the model turned 90 degrees about x
    // (its +y toward the eye), then pushed 10 away.
    const double eye[3] = {0, 10, 0};
    const double centre[3] = {0, 0, 0};
    const double up[3] = {0, 0, -1};
    double m[16];
    lookAtMatrix(eye, centre, up, m);
    const Matrix expected = multiply(translationMatrix(0, 0, -10), rotationMatrix(90.0, 0));
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(m[i], expected[i], 1e-15) << "element " << i;
    }
}
