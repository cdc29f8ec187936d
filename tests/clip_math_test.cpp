// The CPU's path of a point through the pipeline: matrix products, clipping in homogeneous
// coordinates before the divide, the divide and the viewport, against the tests' own
// arithmetic and against hand-worked segments.
#include <gtest/gtest.h>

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
