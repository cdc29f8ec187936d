// The explaining views, drawn in real windows of this process beside the viewer's own: the
// numbers they print against the camera table and against the matrices OpenGL holds for the
// main window's frame, and where the outside view puts the viewing volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "explain/explain.h"
#include "support/camera_math.h"
#include "support/gl_test_support.h"
#include "support/viewer_fixture.h"

using namespace testsupport;

namespace {

class ExplainTest : public ViewerTest {
protected:
    static void SetUpTestSuite() {
        ViewerTest::SetUpTestSuite();
        static bool opened = false;
        if (!opened) {
            opened = true;
            startExplainViews();
            pumpUntil([] {
                glutSetWindow(explainState.numbersWindow);
                const bool numbers = glutGet(GLUT_WINDOW_WIDTH) == explainState.numbersWidth;
                glutSetWindow(explainState.outsideWindow);
                const bool outside = glutGet(GLUT_WINDOW_WIDTH) == explainState.outsideWidth;
                glutSetWindow(explainState.mainWindow);
                return numbers && outside;
            });
            pumpEvents(50);
        }
    }

    void SetUp() override {
        ViewerTest::SetUp();
        explainState.orbit = OutsideOrbit{};
    }

    void TearDown() override {
        glutSetWindow(explainState.mainWindow);
        ViewerTest::TearDown();
    }

    // What the numbers window prints for the current view state.
    static NumbersText numbers() {
        glutSetWindow(explainState.numbersWindow);
        NumbersText text;
        describeMainFrame(text);
        EXPECT_NO_GL_ERROR();
        glutSetWindow(explainState.mainWindow);
        return text;
    }
};

// The four numbers of a printed matrix row.
std::vector<double> rowNumbers(const char* line) {
    std::vector<double> numbers(4);
    const int read =
        std::sscanf(line, "%lf %lf %lf %lf", &numbers[0], &numbers[1], &numbers[2], &numbers[3]);
    numbers.resize(static_cast<size_t>(std::max(read, 0)));
    return numbers;
}

int lineStarting(const NumbersText& text, const std::string& start) {
    for (int i = 0; i < text.count; ++i) {
        if (std::string(text.lines[i].text).rfind(start, 0) == 0) {
            return i;
        }
    }
    return -1;
}

}  // namespace

TEST_F(ExplainTest, EachSetupPrintsItsProjectionCallAsTheFrameIssuesIt) {
    const struct {
        const char* call;
        const char* kind;
        double fieldOfView;  // 0 for the parallel projection
    } expected[CAMERA_SETUP_COUNT] = {
        {"glOrtho(-1.2, 1.2, -1.2, 1.2, -5, 5)", "orthographic", 0.0},
        {"glFrustum(-0.65, 0.65, -0.65, 0.65, 5, 15)", "frustum", 14.81},
        {"gluPerspective(14.7, 1, 5, 15)", "perspective", 14.70},
        {"glFrustum(-0.555, 0.555, -0.555, 0.555, 2, 10)", "frustum", 31.02},
        {"gluPerspective(31, 1, 2, 10)", "perspective", 31.00},
        {"glFrustum(-0.325, 0.325, -0.325, 0.325, 0.5, 10)", "frustum", 66.05},
        {"gluPerspective(66, 1, 0.5, 10)", "perspective", 66.00},
    };
    for (int mode = 0; mode < CAMERA_SETUP_COUNT; ++mode) {
        SCOPED_TRACE("set-up " + std::to_string(mode));
        viewState.cameraMode = mode;
        const NumbersText text = numbers();
        ASSERT_GE(text.count, 3);
        EXPECT_EQ(std::string(text.lines[1].text), expected[mode].call);
        EXPECT_NE(std::string(text.lines[0].text).find(expected[mode].kind), std::string::npos)
            << text.lines[0].text;

        // The printed numbers are the table's, the one the frame reads.
        const CameraSetup& setup = cameraSetups[mode];
        double values[6] = {};
        const char* arguments = std::strchr(text.lines[1].text, '(');
        ASSERT_NE(arguments, nullptr);
        if (setup.projection == Projection::Perspective) {
            ASSERT_EQ(std::sscanf(arguments, "(%lf, %lf, %lf, %lf)", &values[0], &values[1],
                                  &values[2], &values[3]),
                      4);
            EXPECT_EQ(values[0], setup.fieldOfView);
            EXPECT_EQ(values[1], 1.0);
            EXPECT_EQ(values[2], setup.zNear);
            EXPECT_EQ(values[3], setup.zFar);
            EXPECT_EQ(text.lines[2].greekSymbol, 'q') << "theta drawn from FONT_GREEK";
        } else {
            ASSERT_EQ(std::sscanf(arguments, "(%lf, %lf, %lf, %lf, %lf, %lf)", &values[0],
                                  &values[1], &values[2], &values[3], &values[4], &values[5]),
                      6);
            EXPECT_EQ(values[0], -setup.halfSize);
            EXPECT_EQ(values[1], setup.halfSize);
            EXPECT_EQ(values[2], -setup.halfSize);
            EXPECT_EQ(values[3], setup.halfSize);
            EXPECT_EQ(values[4], setup.zNear);
            EXPECT_EQ(values[5], setup.zFar);
        }
        if (expected[mode].fieldOfView > 0.0) {
            double printed = 0.0;
            ASSERT_EQ(std::sscanf(text.lines[2].text, " = %lf degrees", &printed), 1)
                << text.lines[2].text;
            EXPECT_NEAR(printed, expected[mode].fieldOfView, 0.006) << text.lines[2].text;
        }
    }
}

TEST_F(ExplainTest, TheWindowLineSaysHowTheSizeStretchesThePicture) {
    const struct {
        int width;
        int height;
        const char* expected;
    } cases[] = {
        {200, 200, "window 200 x 200: not stretched"},
        {400, 150, "window 400 x 150: stretched 2.67 : 1 wide"},
        {100, 300, "window 100 x 300: stretched 3.00 : 1 tall"},
    };
    for (const auto& c : cases) {
        windowSize.width = c.width;
        windowSize.height = c.height;
        const NumbersText text = numbers();
        const int line = lineStarting(text, "window ");
        ASSERT_GE(line, 0);
        EXPECT_EQ(std::string(text.lines[line].text), c.expected);
    }
    windowSize = WindowSize{};
}

TEST_F(ExplainTest, PrintedMatricesAreThoseOpenGLHoldsForTheMainFrame) {
    const ViewState moved = [] {
        ViewState v;
        v.translation = {0.3f, -0.2f, 0.4f};
        v.angleX = 47.0f;
        v.angleY = -112.0f;
        v.scale = 1.7f;
        return v;
    }();
    for (const ViewState& base : {ViewState{}, moved}) {
        for (int mode = 0; mode < CAMERA_SETUP_COUNT; ++mode) {
            SCOPED_TRACE("set-up " + std::to_string(mode) +
                         (base.scale == 1.0f ? ", first model" : ", moved, turned, scaled"));
            viewState = base;
            viewState.cameraMode = mode;

            // The main window's frame, then its matrices as OpenGL holds them for the model.
            glutSetWindow(explainState.mainWindow);
            drawFrame();
            double projection[16];
            double modelview[16];
            glGetDoublev(GL_PROJECTION_MATRIX, projection);
            glPushMatrix();
            applyModelTransform();
            glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
            glPopMatrix();

            const NumbersText text = numbers();
            const struct {
                const char* heading;
                const double* matrix;
            } matrices[] = {{"projection matrix", projection}, {"model-view matrix", modelview}};
            for (const auto& m : matrices) {
                const int heading = lineStarting(text, m.heading);
                ASSERT_GE(heading, 0) << m.heading;
                for (int row = 0; row < 4; ++row) {
                    const std::vector<double> printed =
                        rowNumbers(text.lines[heading + 1 + row].text);
                    ASSERT_EQ(printed.size(), 4u) << text.lines[heading + 1 + row].text;
                    for (int column = 0; column < 4; ++column) {
                        EXPECT_NEAR(printed[column], m.matrix[column * 4 + row], 0.00005)
                            << m.heading << " row " << row << " column " << column << ": printed "
                            << text.lines[heading + 1 + row].text;
                    }
                }
            }
        }
    }
}

TEST_F(ExplainTest, NearAndFarCornersLandWhereTheOutsideCameraPutsThem) {
    const Rgb nearColour = rgbOf(colorNearPlane);
    const Rgb farColour = rgbOf(colorFarPlane);
    for (const int mode : {0, 3, 4}) {
        SCOPED_TRACE("set-up " + std::to_string(mode));
        viewState.cameraMode = mode;
        const CameraSetup& setup = cameraSetups[mode];
        glutSetWindow(explainState.outsideWindow);
        drawOutsideView();
        EXPECT_NO_GL_ERROR();

        // The corners from the set-up's own numbers: the half size at each plane.
        const double tangent = setup.projection == Projection::Perspective
                                   ? std::tan(setup.fieldOfView * std::acos(-1.0) / 360.0)
                                   : setup.halfSize / setup.zNear;
        auto halfAt = [&](double depth) {
            return setup.projection == Projection::Orthographic ? setup.halfSize : depth * tangent;
        };
        const OutsideCamera camera = outsideCamera(setup, explainState.orbit);
        const int width = explainState.outsideWidth;
        const int height = explainState.outsideHeight;
        const Matrix projection = perspectiveMatrix(
            camera.fieldOfView, static_cast<double>(width) / height, camera.zNear, camera.zFar);
        const Matrix view = lookAtMatrix({camera.eye[0], camera.eye[1], camera.eye[2]},
                                         {camera.target[0], camera.target[1], camera.target[2]},
                                         {camera.up[0], camera.up[1], camera.up[2]});
        auto pixelAt = [](int x, int y) { return readBackPixel(x, y); };
        for (const double depth : {setup.zNear, setup.zFar}) {
            const Rgb& expected = depth == setup.zNear ? nearColour : farColour;
            const double half = halfAt(depth);
            for (const auto& [sx, sy] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
                const WindowPoint p = projectToWindow(projection, view, {0, 0, width, height},
                                                      {sx * half, sy * half, -depth});
                bool found = false;
                for (int dy = -1; dy <= 1 && !found; ++dy) {
                    for (int dx = -1; dx <= 1 && !found; ++dx) {
                        found = pixelAt(static_cast<int>(p.x) + dx, static_cast<int>(p.y) + dy) ==
                                expected;
                    }
                }
                EXPECT_TRUE(found)
                    << (depth == setup.zNear ? "near" : "far") << " corner (" << sx * half << ", "
                    << sy * half << ", " << -depth << ") expected at pixel (" << p.x << ", " << p.y
                    << ") in " << toString(expected) << ", observed "
                    << toString(pixelAt(static_cast<int>(p.x), static_cast<int>(p.y)));
            }
        }
    }
    glutSetWindow(explainState.mainWindow);
}

TEST_F(ExplainTest, DrawingTheExplainingViewsChangesNoViewerState) {
    viewState.cameraMode = 5;
    viewState.angleY = 12.0f;
    const ViewState before = viewState;
    const WindowSize sizeBefore = windowSize;
    glutSetWindow(explainState.outsideWindow);
    drawOutsideView();
    glutSetWindow(explainState.numbersWindow);
    drawNumbersView();
    EXPECT_NO_GL_ERROR();
    glutSetWindow(explainState.mainWindow);
    EXPECT_EQ(std::memcmp(&before, &viewState, sizeof before), 0);
    EXPECT_EQ(sizeBefore.width, windowSize.width);
    EXPECT_EQ(sizeBefore.height, windowSize.height);
}

TEST(ExplainPlacement, WindowsOpenRightOfOrBelowTheMainWindowAtItsLargestAndOnTheScreen) {
    // The explaining windows' sizes and the presets' largest extent, as the program has them.
    const int outsideWidth = 400, outsideHeight = 400, numbersWidth = 520, numbersHeight = 300;
    const int presetWidth = 400, presetHeight = 300, gap = 50;
    const struct {
        const char* name;
        WindowPlacement main;
        WindowSize screen;
        bool right;  // expected in a column to the right rather than a row below
    } cases[] = {
        {"default", {50, 50, 200, 200}, {1280, 1024}, true},
        {"600x600+50+50", {50, 50, 600, 600}, {1280, 1024}, true},
        {"+900+100", {900, 100, 200, 200}, {1280, 1024}, false},
        {"300x200+0+824", {0, 824, 300, 200}, {1280, 1024}, true},
        {"small screen", {50, 50, 200, 200}, {800, 600}, false},
    };
    for (const auto& c : cases) {
        const ExplainPlacement p = placeExplainWindows(c.main, largestPresetSize(), c.screen);
        const int right = c.main.x + std::max(c.main.width, presetWidth);
        const int bottom = c.main.y + std::max(c.main.height, presetHeight);
        if (c.right) {
            EXPECT_EQ(p.outsideX, right + gap) << c.name;
            EXPECT_EQ(p.numbersX, right + gap) << c.name;
            EXPECT_EQ(p.numbersY, p.outsideY + outsideHeight + gap) << c.name;
        } else {
            EXPECT_GE(p.outsideY, std::min(bottom + gap, c.screen.height - outsideHeight))
                << c.name;
        }
        const struct {
            int x, y, width, height;
        } windows[] = {{p.outsideX, p.outsideY, outsideWidth, outsideHeight},
                       {p.numbersX, p.numbersY, numbersWidth, numbersHeight}};
        for (const auto& w : windows) {
            EXPECT_GE(w.x, 0) << c.name;
            EXPECT_GE(w.y, 0) << c.name;
            EXPECT_LE(w.x + w.width, c.screen.width) << c.name << ": x " << w.x;
            EXPECT_LE(w.y + w.height, c.screen.height) << c.name << ": y " << w.y;
        }
    }
    EXPECT_EQ(placeExplainWindows({50, 50, 200, 200}, largestPresetSize(), {1280, 1024}).outsideX,
              500)
        << "the default places the outside view at (500, 50) as before";
}
