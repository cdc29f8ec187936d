// The explaining views, drawn in real windows of this process beside the viewer's own: the
// numbers they print against the camera table and against the matrices OpenGL holds for the
// main window's frame, and where the outside view puts the viewing volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <tuple>
#include <utility>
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
                glutSetWindow(toravel.explain->state.numbersWindow);
                const bool numbers =
                    glutGet(GLUT_WINDOW_WIDTH) == toravel.explain->state.numbersWidth;
                glutSetWindow(toravel.explain->state.outsideWindow);
                const bool outside =
                    glutGet(GLUT_WINDOW_WIDTH) == toravel.explain->state.outsideWidth;
                glutSetWindow(toravel.explain->state.mainWindow);
                return numbers && outside;
            });
            pumpEvents(50);
        }
    }

    void SetUp() override {
        ViewerTest::SetUp();
        toravel.explain->state.orbit = OutsideOrbit{};
        toravel.explain->state.framing = OutsideFraming::EyeNearAndModel;
        toravel.explain->state.editing = CameraEditing{};
        toravel.explain->state.clipOrbit = OutsideOrbit{};
        toravel.explain->state.clipStage = ClipStage::ClipSpaceX;
        toravel.explain->state.probe = -1;
        toravel.explain->state.probeSpot = ProbeSpot::Corner;
        toravel.explain->state.textStep = 0;
    }

    void TearDown() override {
        glutSetWindow(toravel.explain->state.mainWindow);
        ViewerTest::TearDown();
    }

    // What the numbers window prints for the current view state.
    static NumbersText numbers() {
        glutSetWindow(toravel.explain->state.numbersWindow);
        NumbersText text;
        describeMainFrame(toravel, text, frameSetup(currentWindowRenderer(), toravel));
        EXPECT_NO_GL_ERROR();
        glutSetWindow(toravel.explain->state.mainWindow);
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
        const char* eyePlacement;
        const char* kind;
        double fieldOfView;  // 0 for the parallel projection
    } expected[CAMERA_SETUP_COUNT] = {
        {"glOrtho(-1.2, 1.2, -1.2, 1.2, -5, 5)", "glTranslatef(0, 0, 0): not issued at 0",
         "orthographic", 0.0},
        {"glFrustum(-0.65, 0.65, -0.65, 0.65, 5, 15)", "glTranslatef(0, 0, -10)", "frustum", 14.81},
        {"gluPerspective(14.7, 1, 5, 15)", "glTranslatef(0, 0, -10)", "perspective", 14.70},
        {"glFrustum(-0.555, 0.555, -0.555, 0.555, 2, 10)", "glTranslatef(0, 0, -5)", "frustum",
         31.02},
        {"gluPerspective(31, 1, 2, 10)", "glTranslatef(0, 0, -5)", "perspective", 31.00},
        {"glFrustum(-0.325, 0.325, -0.325, 0.325, 0.5, 10)", "glTranslatef(0, 0, -2.5)", "frustum",
         66.05},
        {"gluPerspective(66, 1, 0.5, 10)", "glTranslatef(0, 0, -2.5)", "perspective", 66.00},
    };
    for (int mode = 0; mode < CAMERA_SETUP_COUNT; ++mode) {
        SCOPED_TRACE("set-up " + std::to_string(mode));
        loadCameraSetup(toravel, mode);
        const NumbersText text = numbers();
        ASSERT_GE(text.count, 4);
        EXPECT_EQ(std::string(text.lines[1].text), expected[mode].call);
        EXPECT_EQ(std::string(text.lines[2].text), expected[mode].eyePlacement);
        EXPECT_NE(std::string(text.lines[0].text).find(expected[mode].kind), std::string::npos)
            << text.lines[0].text;
        EXPECT_EQ(std::string(text.lines[0].text).find("edited"), std::string::npos);
        if (expected[mode].fieldOfView > 0.0) {
            EXPECT_EQ(text.lines[3].greekSymbol, 'q') << "theta drawn from FONT_GREEK";
            double printed = 0.0;
            ASSERT_EQ(std::sscanf(text.lines[3].text, " = %lf degrees", &printed), 1)
                << text.lines[3].text;
            EXPECT_NEAR(printed, expected[mode].fieldOfView, 0.006) << text.lines[3].text;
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
        toravel.window.width = c.width;
        toravel.window.height = c.height;
        const NumbersText text = numbers();
        const int line = lineStarting(text, "window ");
        ASSERT_GE(line, 0);
        EXPECT_EQ(std::string(text.lines[line].text), c.expected);
    }
    toravel.window = WindowSize{};
}

TEST_F(ExplainTest, PrintedMatricesAgreeWithTheTestsOwnArithmetic) {
    const double wide = 400.0 / 150.0;
    const struct {
        const char* name;
        int mode;
        int width;
        int height;
        int stretchFixed;
        Matrix projection;
        double eyeDistance;
    } cases[] = {
        {"set-up 0", 0, 200, 200, 0, orthographicMatrix(-1.2, 1.2, -1.2, 1.2, -5, 5), 0},
        {"set-up 1", 1, 200, 200, 0, frustumMatrix(-0.65, 0.65, -0.65, 0.65, 5, 15), 10},
        {"set-up 2", 2, 200, 200, 0, perspectiveMatrix(14.7, 1, 5, 15), 10},
        {"set-up 3", 3, 200, 200, 0, frustumMatrix(-0.555, 0.555, -0.555, 0.555, 2, 10), 5},
        {"set-up 4", 4, 200, 200, 0, perspectiveMatrix(31, 1, 2, 10), 5},
        {"set-up 5", 5, 200, 200, 0, frustumMatrix(-0.325, 0.325, -0.325, 0.325, 0.5, 10), 2.5},
        {"set-up 6", 6, 200, 200, 0, perspectiveMatrix(66, 1, 0.5, 10), 2.5},
        {"set-up 0, 400 by 150, stretch fixed", 0, 400, 150, 1,
         orthographicMatrix(-1.2 * wide, 1.2 * wide, -1.2, 1.2, -5, 5), 0},
        {"set-up 4, 400 by 150, stretch fixed", 4, 400, 150, 1, perspectiveMatrix(31, wide, 2, 10),
         5},
        {"set-up 3, 100 by 300, stretch fixed", 3, 100, 300, 1,
         frustumMatrix(-0.555, 0.555, -0.555 * 3, 0.555 * 3, 2, 10), 5},
        {"set-up 3, 400 by 150, stretch not fixed", 3, 400, 150, 0,
         frustumMatrix(-0.555, 0.555, -0.555, 0.555, 2, 10), 5},
    };
    ViewState moved;
    moved.translation = {0.3f, -0.2f, 0.4f};
    moved.angleX = 47.0f;
    moved.angleY = -112.0f;
    moved.scale = 1.7f;
    for (const ViewState& base : {ViewState{}, moved}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (base.scale == 1.0f ? ", first model" : ", moved, turned, scaled"));
            toravel.view = base;
            loadCameraSetup(toravel, c.mode);
            toravel.view.stretchFixed = c.stretchFixed;
            toravel.window = {c.width, c.height};
            Matrix modelview = translationMatrix(0, 0, -c.eyeDistance);
            modelview = multiply(
                modelview,
                translationMatrix(base.translation.x, base.translation.y, base.translation.z));
            modelview = multiply(modelview, rotationMatrix(base.angleX, 0));
            modelview = multiply(modelview, rotationMatrix(base.angleY, 1));
            modelview = multiply(modelview, scaleMatrix(base.scale));

            const NumbersText text = numbers();
            const struct {
                const char* heading;
                const Matrix& matrix;
            } matrices[] = {{"projection matrix", c.projection}, {"model-view matrix", modelview}};
            for (const auto& m : matrices) {
                const int heading = lineStarting(text, m.heading);
                ASSERT_GE(heading, 0) << m.heading;
                for (int row = 0; row < 4; ++row) {
                    const char* line = text.lines[heading + 1 + row].text;
                    const std::vector<double> printed = rowNumbers(line);
                    ASSERT_EQ(printed.size(), 4u) << line;
                    for (int column = 0; column < 4; ++column) {
                        const double value = m.matrix[column * 4 + row];
                        EXPECT_NEAR(printed[column], value, 0.00005 + 1e-6 * std::abs(value))
                            << m.heading << " row " << row << " column " << column << ": printed "
                            << line;
                    }
                }
            }
        }
    }
    toravel.window = WindowSize{};
}

TEST_F(ExplainTest, MatrixEntriesNeverRunTogether) {
    // Near 10000 and far next to it make entries of -2 000 000 and more.
    loadCameraSetup(toravel, 3);
    toravel.view.camera.zFar = 10000.0;
    toravel.view.camera.zNear = 9999.0;
    toravel.view.camera.left = -0.005;
    toravel.view.camera.right = 0.005;
    const NumbersText text = numbers();
    const int heading = lineStarting(text, "projection matrix");
    ASSERT_GE(heading, 0);
    const double expected = 2 * 9999.0 / 0.01;  // 2 near / (right - left)
    const std::vector<double> first = rowNumbers(text.lines[heading + 1].text);
    ASSERT_EQ(first.size(), 4u) << text.lines[heading + 1].text;
    EXPECT_NEAR(first[0], expected, 0.001) << text.lines[heading + 1].text;
    const std::vector<double> third = rowNumbers(text.lines[heading + 3].text);
    ASSERT_EQ(third.size(), 4u) << text.lines[heading + 3].text;
    EXPECT_NEAR(third[3], -2 * 10000.0 * 9999.0 / 1.0, 0.01) << text.lines[heading + 3].text;
}

namespace {

// Presses a key of the explaining views `count` times with the main window current.
void typeKey(unsigned char key, int count = 1) {
    for (int i = 0; i < count; ++i) {
        onExplainKeyboard(key, 0, 0);
    }
}

std::string callLine() {
    glutSetWindow(toravel.explain->state.numbersWindow);
    NumbersText text;
    describeMainFrame(toravel, text, frameSetup(currentWindowRenderer(), toravel));
    glutSetWindow(toravel.explain->state.mainWindow);
    return text.lines[1].text;
}

// A value as the numbers window writes it: four significant digits.
std::string fourDigits(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

constexpr double DEGREES = 180.0 / std::numbers::pi;

}  // namespace

TEST_F(ExplainTest, TabSelectsAndPlusAndMinusStepTheFieldUpToItsBound) {
    const struct {
        const char* name;
        int mode;
        int tabs;
        unsigned char key;
        int presses;
        const char* call;
    } cases[] = {
        // Near and far of a frustum or a perspective step by a factor of 1.25: 2 * 1.25 = 2.5;
        // 2.5 * 1.25 = 3.125, * 1.25 = 3.90625, 3.906 to four digits; 15 / 1.25 = 12;
        // 0.5 / 1.25 / 1.25 = 0.32.
        {"near of set-up 3 up", 3, 5, '+', 1, "glFrustum(-0.555, 0.555, -0.555, 0.555, 2.5, 10)"},
        {"near of set-up 3 up with =", 3, 5, '=', 3,
         "glFrustum(-0.555, 0.555, -0.555, 0.555, 3.906, 10)"},
        {"far of set-up 1 down", 1, 6, '-', 1, "glFrustum(-0.65, 0.65, -0.65, 0.65, 5, 12)"},
        {"near of set-up 6 down twice", 6, 3, '-', 2, "gluPerspective(66, 1, 0.32, 10)"},
        // glOrtho's near and far, which may be 0 or negative, and every other field: one step
        // is a tenth of the value's power of ten.
        {"near of set-up 0 up", 0, 5, '+', 3, "glOrtho(-1.2, 1.2, -1.2, 1.2, -4.7, 5)"},
        {"field of view of set-up 6 down", 6, 1, '-', 3, "gluPerspective(63, 1, 0.5, 10)"},
        {"first Tab selects the first argument", 1, 1, '-', 1,
         "glFrustum(-0.66, 0.65, -0.65, 0.65, 5, 15)"},
        {"no Tab: + steps the first argument", 0, 0, '+', 2, "glOrtho(-1, 1.2, -1.2, 1.2, -5, 5)"},
        {"Tab wraps after the eye distance", 3, 8, '-', 1,
         "glFrustum(-0.565, 0.555, -0.555, 0.555, 2, 10)"},
        // Bounds: near stays in front of the eye, each pair keeps its gap, fovy and aspect
        // stay valid.
        {"near of set-up 5 down to 0.01", 5, 5, '-', 1000,
         "glFrustum(-0.325, 0.325, -0.325, 0.325, 0.01, 10)"},
        {"far of set-up 5 down to near + 0.01", 5, 6, '-', 2000,
         "glFrustum(-0.325, 0.325, -0.325, 0.325, 0.5, 0.51)"},
        {"near of set-up 0 up to far - 0.01", 0, 5, '+', 2000,
         "glOrtho(-1.2, 1.2, -1.2, 1.2, 4.99, 5)"},
        {"left of set-up 1 up to right - 0.01", 1, 1, '+', 1000,
         "glFrustum(0.64, 0.65, -0.65, 0.65, 5, 15)"},
        {"top of set-up 3 down to bottom + 0.01", 3, 4, '-', 1000,
         "glFrustum(-0.555, 0.555, -0.555, -0.545, 2, 10)"},
        {"field of view of set-up 2 up to 179", 2, 1, '+', 500, "gluPerspective(179, 1, 5, 15)"},
        {"field of view of set-up 2 down to 1", 2, 1, '-', 500, "gluPerspective(1, 1, 5, 15)"},
        {"aspect of set-up 4 down to 0.01", 4, 2, '-', 500, "gluPerspective(31, 0.01, 2, 10)"},
        {"far of set-up 4 up to 10000", 4, 4, '+', 2000, "gluPerspective(31, 1, 2, 1e+04)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toravel.view = ViewState{};
        toravel.explain->state.editing = CameraEditing{};
        loadCameraSetup(toravel, c.mode);
        typeKey('\t', c.tabs);
        StdoutCapture output;
        typeKey(c.key, c.presses);
        EXPECT_EQ(callLine(), c.call);
        // The frame issues the call without an error.
        glutSetWindow(toravel.explain->state.mainWindow);
        onDisplay();
        EXPECT_EQ(output.finish(), "");
        EXPECT_NO_GL_ERROR();
    }
}

TEST_F(ExplainTest, TheEyeDistanceIsTheLastFieldAndStopsAtZero) {
    loadCameraSetup(toravel, 5);
    typeKey('\t', 7);
    typeKey('+', 2);
    EXPECT_EQ(numbers().lines[2].text, std::string("glTranslatef(0, 0, -2.7)"));
    EXPECT_EQ(toravel.view.camera.eyeDistance, 2.7f);
    typeKey('-', 500);
    EXPECT_EQ(numbers().lines[2].text, std::string("glTranslatef(0, 0, 0): not issued at 0"));
    glutSetWindow(toravel.explain->state.mainWindow);
    onDisplay();
    float modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    EXPECT_EQ(modelview[14], 0.0f) << "no eye translation at distance 0";
}

TEST_F(ExplainTest, TheKindSwitchKeepsTheVolumeAndAFullRoundGivesTheSameCall) {
    // Set-up 3: the frustum's cross-section at the eye distance 5 is 5 / 2 times its near one.
    loadCameraSetup(toravel, 3);
    const std::string frustum = callLine();
    const Matrix frustumProjection = frustumMatrix(-0.555, 0.555, -0.555, 0.555, 2, 10);
    typeKey('p');
    const double fovy = 2 * std::atan(0.555 / 2) * DEGREES;
    EXPECT_EQ(callLine(), "gluPerspective(" + fourDigits(fovy) + ", 1, 2, 10)");
    const Matrix perspectiveProjection = perspectiveMatrix(std::stod(fourDigits(fovy)), 1, 2, 10);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(perspectiveProjection[i], frustumProjection[i], 0.001) << "element " << i;
    }
    typeKey('p');
    const double half = 5 * std::tan(std::stod(fourDigits(fovy)) / 2 / DEGREES);
    EXPECT_EQ(callLine(), "glOrtho(" + fourDigits(-half) + ", " + fourDigits(half) + ", " +
                              fourDigits(-half) + ", " + fourDigits(half) + ", 2, 10)");
    typeKey('p');
    EXPECT_EQ(callLine(), frustum) << "a full round";

    // Set-up 6, perspective: the orthographic volume is its cross-section at 2.5.
    loadCameraSetup(toravel, 6);
    toravel.explain->state.editing = CameraEditing{};
    typeKey('p');
    const double half6 = 2.5 * std::tan(33 / DEGREES);
    EXPECT_EQ(callLine(), "glOrtho(" + fourDigits(-half6) + ", " + fourDigits(half6) + ", " +
                              fourDigits(-half6) + ", " + fourDigits(half6) + ", 0.5, 10)");
    typeKey('p', 2);
    EXPECT_EQ(callLine(), "gluPerspective(66, 1, 0.5, 10)");

    // Set-up 0 with the model moved 3 units away, so that the eye is not inside it: the eye at
    // 0 keeps the orthographic size at a near plane of far / 10.
    loadCameraSetup(toravel, 0);
    toravel.explain->state.editing = CameraEditing{};
    toravel.view.translation.z = -3.0f;
    typeKey('p');
    EXPECT_EQ(callLine(), "glFrustum(-1.2, 1.2, -1.2, 1.2, 0.5, 5)");
    EXPECT_STREQ(toravel.explain->state.editing.message, "");
    typeKey('p', 2);
    EXPECT_EQ(callLine(), "glOrtho(-1.2, 1.2, -1.2, 1.2, -5, 5)");

    // An orthographic near plane closer than 0.01 becomes 0.01, and stays there.
    loadCameraSetup(toravel, 0);
    toravel.explain->state.editing = CameraEditing{};
    toravel.view.translation.z = -3.0f;
    toravel.view.camera.zNear = 0.005;
    toravel.view.camera.zFar = 0.03;
    typeKey('p');
    EXPECT_EQ(callLine(), "glFrustum(-1.2, 1.2, -1.2, 1.2, 0.01, 0.03)");
    typeKey('\t', 5);
    typeKey('-', 3);
    EXPECT_EQ(callLine(), "glFrustum(-1.2, 1.2, -1.2, 1.2, 0.01, 0.03)");

    // A volume behind the eye has no frustum form.
    loadCameraSetup(toravel, 0);
    toravel.explain->state.editing = CameraEditing{};
    toravel.view.translation.z = -3.0f;
    toravel.view.camera.zNear = -5.0;
    toravel.view.camera.zFar = -1.0;
    typeKey('p');
    EXPECT_EQ(callLine(), "glOrtho(-1.2, 1.2, -1.2, 1.2, -5, -1)");
    EXPECT_STREQ(toravel.explain->state.editing.message,
                 "volume behind the eye: no frustum form, p did nothing");
}

// p from a parallel camera whose eye lies inside the model (the cube reaches sqrt(3) * 0.65 =
// 1.126 from its origin) first moves the eye back to where a 30-degree frustum is as high as
// the volume there, near and far moving back with it; an eye outside the model stays.
TEST_F(ExplainTest, PFromAnEyeInsideTheModelMovesItBackForA30DegreeFrustumAndSaysSo) {
    const double reach = std::sqrt(3.0) * 0.65;
    const struct {
        const char* name;
        CameraSetup from;
    } cases[] = {
        {"set-up 0, the eye at the model's origin", cameraSetups[0]},
        {"the eye 1 unit away, inside the cube's corners",
         {Projection::Orthographic, -1.2, 1.2, -1.2, 1.2, 0, 0, -5, 5, 1.0f}},
        {"an asymmetric volume beyond a near plane at 0.5",
         {Projection::Orthographic, -2, 1, -0.5, 1.5, 0, 0, 0.5, 20, 0.0f}},
        {"the eye 1.2 units away, outside the cube",
         {Projection::Orthographic, -1.2, 1.2, -1.2, 1.2, 0, 0, -5, 5, 1.2f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loadCameraSetup(toravel, 0);
        toravel.explain->state.editing = CameraEditing{};
        toravel.view.camera = c.from;
        const bool inside = c.from.eyeDistance < reach;
        const bool symmetric = c.from.bottom == -c.from.top && c.from.left == -c.from.right;
        typeKey('p');
        // A centred rectangle of height h spans 30 degrees at h / 2 / tan 15; another one at
        // whatever distance the frustum's angle below says.
        const double height = c.from.top - c.from.bottom;
        const double eye = !inside     ? c.from.eyeDistance
                           : symmetric ? std::stod(fourDigits(height / 2 / std::tan(15 / DEGREES)))
                                       : static_cast<double>(toravel.view.camera.eyeDistance);
        const double back = eye - c.from.eyeDistance;
        const double farPlane = c.from.zFar + back;
        const double movedNear = c.from.zNear + back;
        const double nearPlane =
            movedNear > 0 ? std::max(0.01, movedNear) : std::stod(fourDigits(farPlane / 10));
        const double k = nearPlane / eye;
        const std::string expected =
            "glFrustum(" + fourDigits(c.from.left * k) + ", " + fourDigits(c.from.right * k) +
            ", " + fourDigits(c.from.bottom * k) + ", " + fourDigits(c.from.top * k) + ", " +
            fourDigits(nearPlane) + ", " + fourDigits(farPlane) + ")";
        std::printf("%s: expected %s, eye %s; observed %s, eye %g\n", c.name, expected.c_str(),
                    fourDigits(eye).c_str(), callLine().c_str(), toravel.view.camera.eyeDistance);
        EXPECT_EQ(callLine(), expected);
        EXPECT_FLOAT_EQ(toravel.view.camera.eyeDistance, static_cast<float>(eye));
        if (inside) {
            EXPECT_EQ(
                std::string(toravel.explain->state.editing.message),
                "eye was in the model: moved back to " + fourDigits(eye) + ", 30 degrees high");
            // The frustum's vertical angle is 30 degrees, to the rounding of its arguments.
            const CameraSetup& to = toravel.view.camera;
            const double angle =
                (std::atan(to.top / to.zNear) - std::atan(to.bottom / to.zNear)) * DEGREES;
            EXPECT_NEAR(angle, 30.0, 0.05);
        } else {
            EXPECT_STREQ(toravel.explain->state.editing.message, "");
        }
        // The round closes on the camera it started from, eye and all.
        if (symmetric) {
            typeKey('p', 2);
            EXPECT_EQ(toravel.view.camera, c.from);
        }
    }
}

// An asymmetric frustum's numbers give each side's angle from the line of sight; a symmetric
// one keeps its one line of angles.
TEST_F(ExplainTest, AnAsymmetricFrustumShowsItsFourSideAngles) {
    const struct {
        const char* name;
        CameraSetup camera;
    } cases[] = {
        {"the README's lab-sheet frustum",
         {Projection::Frustum, -0.125, 0.425, -0.225, 0.325, 0, 0, 0.5, 10, 2.5f}},
        {"a volume wholly right of and above the line of sight",
         {Projection::Frustum, 0.1, 0.5, 0.2, 0.6, 0, 0, 1, 10, 5.0f}},
        {"symmetric", cameraSetups[3]},
    };
    auto angle = [](double offset, double zNear) {
        return formatNumber("%.2f", std::atan(offset / zNear) * DEGREES);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loadCameraSetup(toravel, 0);
        toravel.view.camera = c.camera;
        const NumbersText text = numbers();
        const NumbersLine& line = text.lines[3];
        const CameraSetup& k = c.camera;
        const std::string expected =
            k.left == -k.right
                ? std::string(" = ") +
                      formatNumber("%.2f", 2 * std::atan(k.top / k.zNear) * DEGREES).text +
                      " degrees high, "
                : std::string(": left ") + angle(-k.left, k.zNear).text + ", right " +
                      angle(k.right, k.zNear).text + ", below " + angle(-k.bottom, k.zNear).text +
                      ", above " + angle(k.top, k.zNear).text + " degrees";
        std::printf("%s: expected '%s', observed '%s'\n", c.name, expected.c_str(), line.text);
        EXPECT_EQ(line.greekSymbol, 'q');
        EXPECT_EQ(std::string(line.text).substr(0, expected.size()), expected);
    }
}

TEST_F(ExplainTest, AnAsymmetricFrustumHasNoPerspectiveFormAndPSaysSo) {
    loadCameraSetup(toravel, 5);
    typeKey('\t');
    typeKey('-');
    const std::string asymmetric = "glFrustum(-0.335, 0.325, -0.325, 0.325, 0.5, 10)";
    ASSERT_EQ(callLine(), asymmetric);
    StdoutCapture output;
    typeKey('p');
    EXPECT_EQ(callLine(), asymmetric);
    const NumbersText text = numbers();
    bool said = false;
    for (int i = 0; i < text.count; ++i) {
        said = said || (text.lines[i].warning &&
                        std::strstr(text.lines[i].text, "no perspective form") != nullptr);
    }
    EXPECT_TRUE(said) << "no message in the numbers window";
    EXPECT_EQ(output.finish(), "");
    // The next edit clears the message.
    typeKey('+');
    const NumbersText after = numbers();
    for (int i = 0; i < after.count; ++i) {
        EXPECT_FALSE(after.lines[i].warning) << after.lines[i].text;
    }
}

TEST_F(ExplainTest, FFixesTheStretchAndHomeRestoresThePreset) {
    const struct {
        int mode;
        int width;
        int height;
        const char* call;
        double horizontal;  // degrees, 0 for a parallel projection
    } cases[] = {
        {0, 400, 150, "glOrtho(-3.2, 3.2, -1.2, 1.2, -5, 5)", 0.0},
        {4, 400, 150, "gluPerspective(31, 2.667, 2, 10)",
         2 * std::atan(400.0 / 150.0 * std::tan(15.5 / DEGREES)) * DEGREES},
        {3, 100, 300, "glFrustum(-0.555, 0.555, -1.665, 1.665, 2, 10)",
         2 * std::atan(0.555 / 2) * DEGREES},
        {5, 200, 200, "glFrustum(-0.325, 0.325, -0.325, 0.325, 0.5, 10)",
         2 * std::atan(0.325 / 0.5) * DEGREES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("set-up " + std::to_string(c.mode) + " at " + std::to_string(c.width) +
                     " by " + std::to_string(c.height));
        loadCameraSetup(toravel, c.mode);
        toravel.window = {c.width, c.height};
        const std::string preset = callLine();
        typeKey('f');
        EXPECT_EQ(callLine(), c.call);
        const NumbersText text = numbers();
        if (c.horizontal > 0.0) {
            double vertical = 0.0;
            double horizontal = 0.0;
            ASSERT_EQ(std::sscanf(text.lines[3].text, " = %lf degrees high, %lf wide", &vertical,
                                  &horizontal),
                      2)
                << text.lines[3].text;
            EXPECT_NEAR(horizontal, c.horizontal, 0.006) << text.lines[3].text;
        }
        onExplainSpecialKey(GLUT_KEY_HOME, 0, 0);
        EXPECT_EQ(callLine(), preset);
        EXPECT_EQ(toravel.view.stretchFixed, 0);
    }
    toravel.window = WindowSize{};
}

TEST_F(ExplainTest, SpaceForgetsTheEditsAndTheNewKeysNeedTheExplainingViews) {
    loadCameraSetup(toravel, 3);
    typeKey('\t', 5);
    typeKey('+', 4);
    typeKey('f');
    typeKey(' ');
    EXPECT_EQ(toravel.view.cameraMode, 4);
    EXPECT_EQ(callLine(), "gluPerspective(31, 1, 2, 10)");
    EXPECT_EQ(toravel.view.stretchFixed, 0);

    // The viewer's own keyboard does nothing with them.
    const ViewState before = toravel.view;
    for (const unsigned char key : {'\t', '+', '=', '-', 'p', 'f', 'v'}) {
        onKeyboard(key, 0, 0);
    }
    onSpecialKey(GLUT_KEY_HOME, 0, 0);
    EXPECT_TRUE(toravel.view.camera == before.camera);
    EXPECT_EQ(toravel.view.stretchFixed, before.stretchFixed);
}

namespace {

// freeglut's warnings during the edits: a press that comes from no X event makes it say that
// it knows no modifiers (so a drag here is never a fine one); any other is kept.
int modifierWarnings = 0;
std::string otherWarnings;

void noteWarning(const char* format, va_list arguments) {
    char text[200];
    std::vsnprintf(text, sizeof text, format, arguments);
    if (std::strstr(text, "glutGetModifiers") != nullptr) {
        ++modifierWarnings;
    } else {
        otherWarnings += std::string(text) + "\n";
    }
}

// Where the numbers window writes a field of the current camera, its layout made afresh as
// its frame makes it: a point on the field's first character, in window coordinates.
std::pair<int, int> fieldPoint(int field) {
    // The window lays out its text as its frame does before a user can press (drawing it would
    // make the ten thousand sequences slow): its pointer finds the fields where that layout puts
    // them, at its natural size one character every 10 pixels.
    glutSetWindow(toravel.explain->state.numbersWindow);
    describeMainFrame(toravel, toravel.explain->numbersShown,
                      frameSetup(currentWindowRenderer(), toravel));
    toravel.explain->numbersLaidOut =
        layOutNumbers(toravel.explain->numbersShown, toravel.explain->state.numbersWidth,
                      toravel.explain->state.numbersHeight);
    glutSetWindow(toravel.explain->state.mainWindow);
    const NumbersFieldPlace& place = toravel.explain->numbersShown.fields[field];
    return {NUMBERS_MARGIN + NUMBERS_CHARACTER_WIDTH * place.column + 1,
            NUMBERS_MARGIN + NUMBERS_LINE_HEIGHT * place.line + 1};
}

std::uint64_t environmentNumber(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

// Every value of a camera, exactly, for failure messages.
std::string describeCamera(const CameraSetup& c) {
    char text[480];
    std::snprintf(text, sizeof text,
                  "kind %d, left %.17g, right %.17g, bottom %.17g, top %.17g, fovy %.17g, "
                  "aspect %.17g, near %.17g, far %.17g, eye distance %.9g, look-at %d (%.9g, "
                  "%.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g)",
                  static_cast<int>(c.projection), c.left, c.right, c.bottom, c.top, c.fieldOfView,
                  c.aspect, c.zNear, c.zFar, static_cast<double>(c.eyeDistance), c.lookAt ? 1 : 0,
                  c.eye[0], c.eye[1], c.eye[2], c.centre[0], c.centre[1], c.centre[2], c.up[0],
                  c.up[1], c.up[2]);
    return text;
}

// What takes a field of the camera past the bounds the README gives, "" when none does: every
// value within 10000 of 0, the eye distance at least 0, the field of view from 1 to 179
// degrees, the aspect ratio from 0.01 to 100, each pair at least 0.01 apart (less the rounding
// of a sum of doubles), near at least 0.01 for a frustum and a perspective.
std::string outOfBounds(const CameraSetup& c) {
    constexpr double ROUNDING = 1e-9;
    std::string fault;
    const auto within = [&](const char* name, double value, double low, double high) {
        if (!(value >= low && value <= high)) {
            char text[120];
            std::snprintf(text, sizeof text, "%s %.17g not within %g to %g; ", name, value, low,
                          high);
            fault += text;
        }
    };
    const auto apart = [&](const char* name, double low, double high) {
        if (!(high - low >= 0.01 - ROUNDING)) {
            char text[120];
            std::snprintf(text, sizeof text, "%s %.17g apart; ", name, high - low);
            fault += text;
        }
    };
    if (c.projection == Projection::Perspective) {
        within("fovy", c.fieldOfView, 1.0, 179.0);
        within("aspect", c.aspect, 0.01, 100.0);
    } else {
        within("left", c.left, -10000.0, 10000.0);
        within("right", c.right, -10000.0, 10000.0);
        within("bottom", c.bottom, -10000.0, 10000.0);
        within("top", c.top, -10000.0, 10000.0);
        apart("left and right", c.left, c.right);
        apart("bottom and top", c.bottom, c.top);
    }
    within("near", c.zNear, c.projection == Projection::Orthographic ? -10000.0 : 0.01, 10000.0);
    within("far", c.zFar, -10000.0, 10000.0);
    apart("near and far", c.zNear, c.zFar);
    within("eye distance", c.eyeDistance, 0.0, 10000.0);
    for (int axis = 0; axis < 3; ++axis) {
        within("eye", c.eye[axis], -10000.0, 10000.0);
        within("centre", c.centre[axis], -10000.0, 10000.0);
        within("up", c.up[axis], -10000.0, 10000.0);
    }
    return fault;
}

// Issues the projection call as the main window's frame does, with its routine, for the
// current camera and window size; returns what is wrong with the call or the camera, "" for
// nothing: an OpenGL error, a matrix entry that is not finite, a field past its bound.
std::string issueAndCheck() {
    const CameraSetup issued = issuedCamera(toravel.view.camera, toravel.view.stretchFixed,
                                            toravel.window.width, toravel.window.height);
    applyCameraSetup(currentWindowRenderer(), issued);
    std::string fault;
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        fault += "OpenGL error " + glErrorName(error) + "; ";
    }
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    if (!std::all_of(projection, projection + 16, [](float v) { return std::isfinite(v); })) {
        fault += "a projection matrix entry is not finite; ";
    }
    // The eye placement turns without stretching: gluLookAt had a matrix.
    double modelview[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            const double product = modelview[4 * a] * modelview[4 * b] +
                                   modelview[4 * a + 1] * modelview[4 * b + 1] +
                                   modelview[4 * a + 2] * modelview[4 * b + 2];
            if (!(std::abs(product - (a == b ? 1.0 : 0.0)) < 1e-4)) {
                fault += "the eye placement's columns " + std::to_string(a) + " and " +
                         std::to_string(b) + " are no rotation's; ";
            }
        }
    }
    fault += outOfBounds(toravel.view.camera);
    if (!fault.empty()) {
        char call[160];
        formatProjectionCall(issued, call, sizeof call);
        fault += std::string("call ") + call + "; camera " + describeCamera(toravel.view.camera);
    }
    return fault;
}

// A window size for the stretch: most of the time an ordinary one, otherwise one as thin or as
// large as the renderer allows.
WindowSize randomWindowSize(std::mt19937_64& random) {
    const auto side = [&] {
        static const int extremes[] = {1, 2, 3, 16384};
        return random() % 3 == 0 ? extremes[random() % 4]
                                 : std::uniform_int_distribution<int>(1, 16384)(random);
    };
    if (random() % 4 != 0) {
        return {std::uniform_int_distribution<int>(50, 800)(random),
                std::uniform_int_distribution<int>(50, 800)(random)};
    }
    return {side(), side()};
}

// How many times a key is pressed: mostly a few, sometimes enough to cross decades.
int randomPresses(std::mt19937_64& random) {
    return random() % 4 == 0 ? std::uniform_int_distribution<int>(20, 400)(random)
                             : std::uniform_int_distribution<int>(1, 5)(random);
}

// A pixel distance of a drag: mostly a few hundred, sometimes far past every bound.
int randomDragDistance(std::mt19937_64& random) {
    const int distance = random() % 2 == 0 ? std::uniform_int_distribution<int>(0, 200000)(random)
                                           : std::uniform_int_distribution<int>(0, 600)(random);
    return random() % 2 == 0 ? distance : -distance;
}

struct EditCounts {
    long calls = 0;
    long drags = 0;
    long kindSwitches = 0;
    long lookAtCalls = 0;  // of the calls, those issued with the eye placed by gluLookAt
};

// One random edit through the explaining views' own callbacks, the call issued and checked
// after it (and after every motion of a drag); returns the first fault, "" for none, and adds
// what it did to `history`.
std::string randomEdit(std::mt19937_64& random, std::string& history, EditCounts& counts) {
    const auto checked = [&] {
        ++counts.calls;
        counts.lookAtCalls += toravel.view.camera.lookAt ? 1 : 0;
        return issueAndCheck();
    };
    char text[80];
    switch (random() % 13) {
        case 0:
        case 1: {
            const int tabs = std::uniform_int_distribution<int>(1, 7)(random);
            std::snprintf(text, sizeof text, "Tab x%d, ", tabs);
            typeKey('\t', tabs);
            break;
        }
        case 2:
        case 3:
        case 4: {
            const unsigned char key = random() % 2 == 0 ? '+' : '-';
            const int presses = randomPresses(random);
            std::snprintf(text, sizeof text, "%c x%d, ", key, presses);
            typeKey(key, presses);
            break;
        }
        case 5:
        case 6: {
            CameraField fields[CAMERA_FIELD_MAX];
            const int field =
                static_cast<int>(random() % cameraFields(toravel.view.camera, fields));
            const auto [x, y] = fieldPoint(field);
            onNumbersMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y);
            if (!toravel.explain->state.editing.drag.active ||
                toravel.explain->state.editing.dragged != field) {
                return "the press on field " + std::to_string(field) + " started no drag";
            }
            ++counts.drags;
            history += "drag field " + std::to_string(field) + " by";
            const int motions = std::uniform_int_distribution<int>(1, 3)(random);
            for (int i = 0; i < motions; ++i) {
                const int distance = randomDragDistance(random);
                history += " " + std::to_string(distance);
                onNumbersMotion(x + distance, y);
                if (std::string fault = checked(); !fault.empty()) {
                    return fault;
                }
                if (random() % 8 == 0) {  // a key while the button is held
                    const unsigned char key = "pf"[random() % 2];
                    history += std::string(" (") + static_cast<char>(key) + ")";
                    typeKey(key);
                    if (std::string fault = checked(); !fault.empty()) {
                        return fault;
                    }
                }
            }
            onNumbersMouse(GLUT_LEFT_BUTTON, GLUT_UP, x, y);
            if (toravel.explain->state.editing.entry.field >= 0) {
                // A click: the field is open for typing. A number, maybe far past the bounds.
                std::snprintf(text, sizeof text, "%d", randomDragDistance(random));
                history += std::string(" typed ") + text;
                for (const char* c = text; *c != '\0'; ++c) {
                    typeKey(static_cast<unsigned char>(*c));
                }
                typeKey('\r');
            }
            std::snprintf(text, sizeof text, ", ");
            break;
        }
        case 7:
        case 8:
            ++counts.kindSwitches;
            std::snprintf(text, sizeof text, "p, ");
            typeKey('p');
            break;
        case 9:
            std::snprintf(text, sizeof text, "f, ");
            typeKey('f');
            break;
        case 10:
            std::snprintf(text, sizeof text, "Home, ");
            onExplainSpecialKey(GLUT_KEY_HOME, 0, 0);
            break;
        case 11:
            std::snprintf(text, sizeof text, "l, ");
            typeKey('l');
            break;
        default:
            std::snprintf(text, sizeof text, "space, ");
            typeKey(' ');
            break;
    }
    history += text;
    return checked();
}

}  // namespace

TEST_F(ExplainTest, PStopsItsCallAtTheBoundsOrSaysItIsTooNarrow) {
    // Past 10000 a value stops there; a pair that the bound closes keeps its second value 0.01
    // above its first.
    const double half = 30 * std::tan(179 / 2.0 / DEGREES);  // set-up 6 at fovy 179, eye 30
    const struct {
        const char* name;
        CameraSetup from;
        CameraSetup expected;  // the camera from before when p does nothing
        const char* message;
    } cases[] = {
        {"a wide perspective, at 100 times the height",
         {Projection::Perspective, 0, 0, 0, 0, 179, 100, 0.5, 10, 30.0f},
         {Projection::Orthographic, -10000, 10000, std::stod(fourDigits(-half)),
          std::stod(fourDigits(half)), 179, 100, 0.5, 10, 30.0f},
         ""},
        {"a rectangle above the eye, the eye 1000 times nearer than the near plane",
         {Projection::Orthographic, -30, 40, 20, 25, 0, 0, 1, 10, 0.001f},
         {Projection::Frustum, -10000, 10000, 10000 - 0.01, 10000, 0, 0, 1, 10, 0.001f},
         ""},
        {"a rectangle below and left of the eye, the eye as near",
         {Projection::Orthographic, -40, -30, -25, -20, 0, 0, 1, 10, 0.001f},
         {Projection::Frustum, -10000, -10000 + 0.01, -10000, -10000 + 0.01, 0, 0, 1, 10, 0.001f},
         ""},
        {"a perspective narrower than 0.01 at its eye distance",
         {Projection::Perspective, 0, 0, 0, 0, 1, 0.01, 0.5, 10, 0.001f},
         {Projection::Perspective, 0, 0, 0, 0, 1, 0.01, 0.5, 10, 0.001f},
         "too narrow at the eye distance: p did nothing"},
    };
    // The model moved aside, so that the eyes near its origin are not inside it.
    toravel.view.translation = {30.0f, 0.0f, 0.0f};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toravel.explain->state.editing = CameraEditing{};
        toravel.view.camera = c.from;
        typeKey('p');
        const CameraSetup& to = toravel.view.camera;
        EXPECT_EQ(to.projection, c.expected.projection);
        for (const auto& [name, observed, expected] :
             {std::tuple{"left", to.left, c.expected.left},
              {"right", to.right, c.expected.right},
              {"bottom", to.bottom, c.expected.bottom},
              {"top", to.top, c.expected.top},
              {"fovy", to.fieldOfView, c.expected.fieldOfView},
              {"aspect", to.aspect, c.expected.aspect},
              {"near", to.zNear, c.expected.zNear},
              {"far", to.zFar, c.expected.zFar}}) {
            EXPECT_DOUBLE_EQ(observed, expected) << name;
        }
        EXPECT_STREQ(toravel.explain->state.editing.message, c.message);
        EXPECT_EQ(outOfBounds(to), "");
        StdoutCapture output;
        onDisplay();
        EXPECT_EQ(output.finish(), "") << "the frame's error line";
        EXPECT_NO_GL_ERROR();
    }
}

TEST_F(ExplainTest, TheReportedEditsKeepEveryCallValid) {
    // Set-up 6, fovy up to 179, aspect up to 100, eye distance up to 30, then p.
    loadCameraSetup(toravel, 6);
    typeKey('\t');
    typeKey('+', 113);
    typeKey('\t');
    typeKey('+', 180);
    typeKey('\t', 3);
    typeKey('+', 95);
    ASSERT_EQ(callLine(), "gluPerspective(179, 100, 0.5, 10)");
    ASSERT_EQ(toravel.view.camera.eyeDistance, 30.0f);
    typeKey('p');
    const double half = 30 * std::tan(179 / 2.0 / DEGREES);
    EXPECT_EQ(callLine(), "glOrtho(-1e+04, 1e+04, " + fourDigits(-half) + ", " + fourDigits(half) +
                              ", 0.5, 10)");

    // The right field dragged 200 pixels left, 100 steps of 1000: it stops 0.01 right of left,
    // apart in single precision too.
    modifierWarnings = 0;
    otherWarnings.clear();
    glutInitWarningFunc(noteWarning);
    const auto [x, y] = fieldPoint(1);
    onNumbersMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y);
    onNumbersMotion(x - 200, y);
    onNumbersMouse(GLUT_LEFT_BUTTON, GLUT_UP, x - 200, y);
    glutInitWarningFunc(nullptr);
    EXPECT_EQ(otherWarnings, "");
    const CameraSetup& camera = toravel.view.camera;
    EXPECT_EQ(camera.left, -10000.0);
    EXPECT_DOUBLE_EQ(camera.right, -10000 + 0.01);
    EXPECT_LT(static_cast<float>(camera.left), static_cast<float>(camera.right));
    StdoutCapture output;
    onDisplay();
    EXPECT_EQ(output.finish(), "") << "the frame's error line";
    EXPECT_NO_GL_ERROR();

    // Top pushed down onto bottom in a frustum whose rectangle p stopped at the bound.
    toravel.explain->state.editing = CameraEditing{};
    toravel.view.camera = {Projection::Orthographic, -30, 40, 20, 25, 0, 0, 1, 10, 0.001f};
    typeKey('p');
    typeKey('\t', 4);
    typeKey('-', 50);
    EXPECT_EQ(outOfBounds(camera), "");
    EXPECT_DOUBLE_EQ(camera.top, camera.bottom + 0.01);
    onDisplay();
    EXPECT_NO_GL_ERROR();
}

TEST_F(ExplainTest, NoOrderOfEditsPFAndHomeMakesACallInvalidOrTakesAFieldPastItsBound) {
    const std::uint64_t seed = environmentNumber("TORAVEL_EDIT_SEED", 2026122801);
    const std::uint64_t sequences = environmentNumber("TORAVEL_EDIT_SEQUENCES", 10000);
    SCOPED_TRACE("edit seed " + std::to_string(seed) +
                 " (TORAVEL_EDIT_SEED=" + std::to_string(seed) + " repeats it)");
    std::mt19937_64 random(seed);
    modifierWarnings = 0;
    otherWarnings.clear();
    glutInitWarningFunc(noteWarning);
    StdoutCapture output;

    EditCounts counts;
    std::string fault;
    std::string history;
    std::uint64_t sequence = 0;
    for (; sequence < sequences && fault.empty(); ++sequence) {
        toravel.view = ViewState{};
        toravel.explain->state.editing = CameraEditing{};
        toravel.window = randomWindowSize(random);
        const int setup = static_cast<int>(random() % CAMERA_SETUP_COUNT);
        typeKey(' ', setup);
        history = "set-up " + std::to_string(setup) + " in a window of " +
                  std::to_string(toravel.window.width) + " x " +
                  std::to_string(toravel.window.height) + ": ";
        const int edits = std::uniform_int_distribution<int>(1, 32)(random);
        for (int i = 0; i < edits && fault.empty(); ++i) {
            fault = randomEdit(random, history, counts);
        }
    }
    const std::string printed = output.finish();
    glutInitWarningFunc(nullptr);
    toravel.window = WindowSize{};

    EXPECT_EQ(fault, "") << "sequence " << sequence << ", " << history;
    EXPECT_EQ(printed, "") << "the edits printed on standard output";
    EXPECT_EQ(otherWarnings, "");
    EXPECT_EQ(modifierWarnings, counts.drags) << "one warning per press, no more";
    std::printf(
        "edits: seed %llu, %llu sequences, %ld calls issued and checked, %ld drags, %ld "
        "presses of p, %ld calls with gluLookAt\n",
        static_cast<unsigned long long>(seed), static_cast<unsigned long long>(sequence),
        counts.calls, counts.drags, counts.kindSwitches, counts.lookAtCalls);
}

namespace {

// The outside camera's matrices, from the tests' own formulas.
struct OutsideMatrices {
    Matrix projection;
    Matrix view;
};

OutsideMatrices outsideMatrices(const OutsideCamera& camera, int width, int height) {
    return {perspectiveMatrix(camera.fieldOfView, static_cast<double>(width) / height, camera.zNear,
                              camera.zFar),
            lookAtMatrix({camera.eye[0], camera.eye[1], camera.eye[2]},
                         {camera.target[0], camera.target[1], camera.target[2]},
                         {camera.up[0], camera.up[1], camera.up[2]})};
}

// The corners of the viewing volume of a symmetric set-up from its own numbers: half the
// size at each plane.
std::vector<Point3> volumeCorners(double halfAtNear, double halfAtFar, double zNear, double zFar) {
    std::vector<Point3> corners;
    for (const auto& [half, depth] : {std::pair{halfAtNear, zNear}, {halfAtFar, zFar}}) {
        for (const auto& [sx, sy] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
            corners.push_back({sx * half, sy * half, -depth});
        }
    }
    return corners;
}

}  // namespace

TEST_F(ExplainTest, NearAndFarCornersLandWhereTheOutsideCameraPutsThem) {
    const Rgb nearColour = rgbOf(colorNearPlane);
    const Rgb farColour = rgbOf(colorFarPlane);
    toravel.explain->state.framing = OutsideFraming::WholeVolume;
    const struct {
        int mode;
        double halfAtNear;
        double halfAtFar;
        double zNear;
        double zFar;
    } cases[] = {
        {0, 1.2, 1.2, -5, 5},
        {3, 0.555, 0.555 * 5, 2, 10},
        {4, 2 * std::tan(15.5 * std::numbers::pi / 180),
         10 * std::tan(15.5 * std::numbers::pi / 180), 2, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("set-up " + std::to_string(c.mode));
        loadCameraSetup(toravel, c.mode);
        glutSetWindow(toravel.explain->state.outsideWindow);
        drawOutsideView(toravel.explain->renderers.outside, toravel,
                        frameSetup(toravel.explain->renderers.outside, toravel));
        EXPECT_NO_GL_ERROR();

        const int width = toravel.explain->state.outsideWidth;
        const int height = toravel.explain->state.outsideHeight;
        const OutsideCamera camera =
            outsideCamera(toravel, toravel.view.camera, toravel.explain->state.orbit,
                          toravel.explain->state.framing, static_cast<double>(width) / height);
        const OutsideMatrices m = outsideMatrices(camera, width, height);
        const std::vector<Point3> corners =
            volumeCorners(c.halfAtNear, c.halfAtFar, c.zNear, c.zFar);
        for (size_t i = 0; i < corners.size(); ++i) {
            const Rgb& expected = i < 4 ? nearColour : farColour;
            const WindowPoint p =
                projectToWindow(m.projection, m.view, {0, 0, width, height}, corners[i]);
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy) {
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    found = readBackPixel(static_cast<int>(p.x) + dx, static_cast<int>(p.y) + dy) ==
                            expected;
                }
            }
            EXPECT_TRUE(found) << (i < 4 ? "near" : "far") << " corner (" << corners[i].x << ", "
                               << corners[i].y << ", " << corners[i].z << ") expected at pixel ("
                               << p.x << ", " << p.y << ") in " << toString(expected)
                               << ", observed "
                               << toString(
                                      readBackPixel(static_cast<int>(p.x), static_cast<int>(p.y)));
        }
    }
    glutSetWindow(toravel.explain->state.mainWindow);
}

TEST_F(ExplainTest, TheOutsideCameraHoldsTheWholeModelTheEyeAndTheNearPlane) {
    const struct {
        const char* name;
        int mode;
        float scale;
        float z;
        OutsideFraming framing;
        double halfAtNear;
        double halfAtFar;
        double zNear;
        double zFar;
        double eyeDistance;
    } cases[] = {
        {"set-up 0, scale 100", 0, 100.0f, 0.0f, OutsideFraming::EyeNearAndModel, 1.2, 1.2, -5, 5,
         0},
        {"set-up 0, scale 0.001", 0, 0.001f, 0.0f, OutsideFraming::EyeNearAndModel, 1.2, 1.2, -5, 5,
         0},
        {"set-up 1, moved 16 away", 1, 1.0f, -16.0f, OutsideFraming::EyeNearAndModel, 0.65,
         0.65 * 3, 5, 15, 10},
        {"set-up 5", 5, 1.0f, 0.0f, OutsideFraming::EyeNearAndModel, 0.325, 0.325 * 20, 0.5, 10,
         2.5},
        {"set-up 5, whole volume", 5, 1.0f, 0.0f, OutsideFraming::WholeVolume, 0.325, 0.325 * 20,
         0.5, 10, 2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toravel.view = ViewState{};
        loadCameraSetup(toravel, c.mode);
        toravel.view.scale = c.scale;
        toravel.view.translation.z = c.z;
        toravel.explain->state.framing = c.framing;
        const int width = toravel.explain->state.outsideWidth;
        const int height = toravel.explain->state.outsideHeight;
        const OutsideCamera camera =
            outsideCamera(toravel, toravel.view.camera, toravel.explain->state.orbit, c.framing,
                          static_cast<double>(width) / height);
        const OutsideMatrices m = outsideMatrices(camera, width, height);
        // The model's points: the cube's corners and the axes' label anchors, in the main
        // eye's coordinates.
        Matrix model = translationMatrix(0, 0, c.z - c.eyeDistance);
        model = multiply(model, rotationMatrix(20, 0));
        model = multiply(model, rotationMatrix(-35, 1));
        model = multiply(model, scaleMatrix(c.scale));
        std::vector<Point3> framed;
        for (int i = 0; i < 8; ++i) {
            framed.push_back({i & 1 ? 0.65 : -0.65, i & 2 ? 0.65 : -0.65, i & 4 ? 0.65 : -0.65});
        }
        framed.push_back({1.05, 0.05, 0.05});
        framed.push_back({0.05, 1.05, 0.05});
        framed.push_back({0.05, 0.05, 1.05});
        for (Point3& p : framed) {
            const auto e = transform(model, {p.x, p.y, p.z, 1});
            p = {e[0], e[1], e[2]};
        }
        framed.push_back({0, 0, 0});  // the eye
        const std::vector<Point3> corners =
            volumeCorners(c.halfAtNear, c.halfAtFar, c.zNear, c.zFar);
        const size_t framedCorners = c.framing == OutsideFraming::WholeVolume ? 8 : 4;
        for (size_t i = 0; i < corners.size(); ++i) {
            if (i < framedCorners) {
                framed.push_back(corners[i]);
            }
            // Every corner lies between the outside camera's near and far planes.
            const WindowPoint p =
                projectToWindow(m.projection, m.view, {0, 0, width, height}, corners[i]);
            EXPECT_TRUE(p.depth > 0 && p.depth < 1)
                << "corner " << i << " at depth " << p.depth << ", camera near " << camera.zNear
                << " far " << camera.zFar;
        }
        for (const Point3& point : framed) {
            const WindowPoint p =
                projectToWindow(m.projection, m.view, {0, 0, width, height}, point);
            EXPECT_TRUE(p.insideClipVolume)
                << "(" << point.x << ", " << point.y << ", " << point.z << ") at window (" << p.x
                << ", " << p.y << "), depth " << p.depth;
        }
    }
}

TEST_F(ExplainTest, NoLabelOfTheOutsideViewFallsOnTheModel) {
    const int width = toravel.explain->state.outsideWidth;
    const int height = toravel.explain->state.outsideHeight;
    const float* labelColours[] = {colorEye, colorNearPlane, colorFarPlane};
    const double eyeDistances[CAMERA_SETUP_COUNT] = {0, 10, 10, 5, 5, 2.5, 2.5};
    for (int mode = 0; mode < CAMERA_SETUP_COUNT; ++mode) {
        SCOPED_TRACE("set-up " + std::to_string(mode));
        loadCameraSetup(toravel, mode);
        glutSetWindow(toravel.explain->state.outsideWindow);
        const std::vector<FeedbackRecord> glyphs = bitmapsOf(captureFeedback([] {
            drawOutsideView(toravel.explain->renderers.outside, toravel,
                            frameSetup(toravel.explain->renderers.outside, toravel));
        }));
        EXPECT_NO_GL_ERROR();
        const OutsideCamera camera =
            outsideCamera(toravel, toravel.view.camera, toravel.explain->state.orbit,
                          toravel.explain->state.framing, static_cast<double>(width) / height);
        const OutsideMatrices m = outsideMatrices(camera, width, height);

        // The box around the model's picture: its cube corners and its axes' label anchors.
        Matrix model = translationMatrix(0, 0, -eyeDistances[mode]);
        model = multiply(model, rotationMatrix(20, 0));
        model = multiply(model, rotationMatrix(-35, 1));
        double box[4] = {1e9, 1e9, -1e9, -1e9};
        std::vector<Point3> points;
        for (int i = 0; i < 8; ++i) {
            points.push_back({i & 1 ? 0.65 : -0.65, i & 2 ? 0.65 : -0.65, i & 4 ? 0.65 : -0.65});
        }
        points.push_back({1.05, 0.05, 0.05});
        points.push_back({0.05, 1.05, 0.05});
        points.push_back({0.05, 0.05, 1.05});
        for (const Point3& p : points) {
            const auto e = transform(model, {p.x, p.y, p.z, 1});
            const WindowPoint w =
                projectToWindow(m.projection, m.view, {0, 0, width, height}, {e[0], e[1], e[2]});
            box[0] = std::min(box[0], w.x);
            box[1] = std::min(box[1], w.y);
            box[2] = std::max(box[2], w.x);
            box[3] = std::max(box[3], w.y);
        }

        int labelGlyphs = 0;
        for (const FeedbackRecord& glyph : glyphs) {
            const FeedbackVertex& v = glyph.vertices.at(0);
            bool isLabel = false;
            for (const float* colour : labelColours) {
                isLabel = isLabel || (std::abs(v.rgba[0] - colour[0]) < 0.01f &&
                                      std::abs(v.rgba[1] - colour[1]) < 0.01f &&
                                      std::abs(v.rgba[2] - colour[2]) < 0.01f);
            }
            if (!isLabel) {
                continue;
            }
            ++labelGlyphs;
            // A glyph covers 8 pixels from its raster position, 2 below it to 11 above.
            const bool overModel =
                v.x < box[2] && v.x + 8 > box[0] && v.y - 2 < box[3] && v.y + 11 > box[1];
            EXPECT_FALSE(overModel) << "a label's glyph at (" << v.x << ", " << v.y
                                    << ") over the model's picture from (" << box[0] << ", "
                                    << box[1] << ") to (" << box[2] << ", " << box[3] << ")";
        }
        // "eye", "near 0.5", "far 10" and the like: at least 3 + 6 + 5 glyphs.
        EXPECT_GE(labelGlyphs, 14);
    }
    glutSetWindow(toravel.explain->state.mainWindow);
}

TEST_F(ExplainTest, TheEyesArrowEndsBetweenTheEyeAndTheNearPlane) {
    const int width = toravel.explain->state.outsideWidth;
    const int height = toravel.explain->state.outsideHeight;
    const double nearDistances[CAMERA_SETUP_COUNT] = {-5, 5, 5, 2, 2, 0.5, 0.5};
    for (const int mode : {1, 3, 5, 6}) {
        SCOPED_TRACE("set-up " + std::to_string(mode));
        loadCameraSetup(toravel, mode);
        glutSetWindow(toravel.explain->state.outsideWindow);
        const std::vector<FeedbackRecord> lines = linesOf(captureFeedback([] {
            drawOutsideView(toravel.explain->renderers.outside, toravel,
                            frameSetup(toravel.explain->renderers.outside, toravel));
        }));
        EXPECT_NO_GL_ERROR();
        const OutsideCamera camera =
            outsideCamera(toravel, toravel.view.camera, toravel.explain->state.orbit,
                          toravel.explain->state.framing, static_cast<double>(width) / height);
        const OutsideMatrices m = outsideMatrices(camera, width, height);
        // How far down the viewing direction, as a fraction of the near distance, a window
        // point lies: the point of the line from the eye to twice the near distance that
        // projects nearest to it.
        const double n = nearDistances[mode];
        auto alongViewingDirection = [&](double x, double y) {
            double best = 0.0;
            double bestDistance = 1e30;
            for (int i = 0; i <= 20000; ++i) {
                const double t = i / 10000.0;
                const WindowPoint p =
                    projectToWindow(m.projection, m.view, {0, 0, width, height}, {0, 0, -t * n});
                const double d = std::hypot(p.x - x, p.y - y);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = t;
                }
            }
            return bestDistance < 0.5 ? best : -1.0;
        };
        // The white vertex farthest down the viewing direction is the arrow's tip.
        double tip = -1.0;
        for (const FeedbackRecord& line : lines) {
            for (const FeedbackVertex& v : line.vertices) {
                if (v.rgba[0] > 0.99f && v.rgba[1] > 0.99f && v.rgba[2] > 0.99f) {
                    tip = std::max(tip, alongViewingDirection(v.x, v.y));
                }
            }
        }
        EXPECT_GE(tip, 0.5) << "the arrow reaches at least half way to the near plane";
        EXPECT_LT(tip, 1.0) << "the arrow ends before the near plane, " << n << " away";
    }
    glutSetWindow(toravel.explain->state.mainWindow);
}

TEST_F(ExplainTest, TheWheelZoomsTowardThePointerAndBackToExactlyTheFramingDistance) {
    loadCameraSetup(toravel, 3);
    const int width = toravel.explain->state.outsideWidth;
    const int height = toravel.explain->state.outsideHeight;
    const double aspect = static_cast<double>(width) / height;
    const OutsideCamera start =
        outsideCamera(toravel, toravel.view.camera, toravel.explain->state.orbit,
                      toravel.explain->state.framing, aspect);
    auto distance = [](const OutsideCamera& camera) {
        return std::hypot(camera.eye[0] - camera.target[0], camera.eye[1] - camera.target[1],
                          camera.eye[2] - camera.target[2]);
    };
    // The point under window pixel (300, 120) (from the top) at the depth of the point looked
    // at: along the camera's own right and up axes, rows 0 and 1 of its view matrix.
    const int pointerX = 300;
    const int pointerY = 120;
    const Matrix view = outsideMatrices(start, width, height).view;
    const double halfHeight = distance(start) * std::tan(start.fieldOfView / 2 / DEGREES);
    const double right = (2.0 * pointerX / width - 1) * halfHeight * aspect;
    const double up = (1 - 2.0 * pointerY / height) * halfHeight;
    const Point3 under{start.target[0] + right * view[0] + up * view[1],
                       start.target[1] + right * view[4] + up * view[5],
                       start.target[2] + right * view[8] + up * view[9]};

    glutSetWindow(toravel.explain->state.outsideWindow);
    for (int i = 0; i < 5; ++i) {
        onOutsideWheel(0, 1, pointerX, pointerY);  // away from the user: nearer
    }
    const OutsideCamera near =
        outsideCamera(toravel, toravel.view.camera, toravel.explain->state.orbit,
                      toravel.explain->state.framing, aspect);
    EXPECT_NEAR(distance(near), distance(start) / std::pow(1.1, 5), 1e-9 * distance(start));
    const OutsideMatrices m = outsideMatrices(near, width, height);
    const WindowPoint p = projectToWindow(m.projection, m.view, {0, 0, width, height}, under);
    EXPECT_NEAR(p.x, pointerX, 0.01);
    EXPECT_NEAR(p.y, height - pointerY, 0.01);

    // Past the nearest, then back out the same number of steps as went in.
    for (int i = 0; i < 40; ++i) {
        onOutsideWheel(0, 1, pointerX, pointerY);
    }
    for (int i = 0; i < -ZOOM_STEPS_IN; ++i) {
        onOutsideWheel(0, -1, pointerX, pointerY);
    }
    EXPECT_EQ(toravel.explain->state.orbit.zoomSteps, 0);
    const OutsideCamera back =
        outsideCamera(toravel, toravel.view.camera, toravel.explain->state.orbit,
                      toravel.explain->state.framing, aspect);
    EXPECT_NEAR(distance(back), distance(start), 1e-12 * distance(start));

    // Home puts the orbit back as it started.
    onExplainSpecialKey(GLUT_KEY_HOME, 0, 0);
    const OutsideCamera home =
        outsideCamera(toravel, toravel.view.camera, toravel.explain->state.orbit,
                      toravel.explain->state.framing, aspect);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(home.eye[axis], start.eye[axis]);
        EXPECT_EQ(home.target[axis], start.target[axis]);
    }
    glutSetWindow(toravel.explain->state.mainWindow);
}

TEST_F(ExplainTest, ARightDragPansTheOutsideViewWithThePointer) {
    loadCameraSetup(toravel, 5);
    const int width = toravel.explain->state.outsideWidth;
    const int height = toravel.explain->state.outsideHeight;
    const double aspect = static_cast<double>(width) / height;
    const OutsideCamera start =
        outsideCamera(toravel, toravel.view.camera, toravel.explain->state.orbit,
                      toravel.explain->state.framing, aspect);
    const Point3 looked{start.target[0], start.target[1], start.target[2]};

    glutSetWindow(toravel.explain->state.outsideWindow);
    onOutsideMouse(GLUT_RIGHT_BUTTON, GLUT_DOWN, 200, 200);
    onOutsideMotion(230, 180);  // 30 pixels right, 20 up
    onOutsideMotion(250, 170);  // 20 right, 10 up more
    onOutsideMouse(GLUT_RIGHT_BUTTON, GLUT_UP, 250, 170);
    onOutsideMotion(400, 400);  // the drag is over: nothing moves
    const OutsideCamera panned =
        outsideCamera(toravel, toravel.view.camera, toravel.explain->state.orbit,
                      toravel.explain->state.framing, aspect);
    const OutsideMatrices m = outsideMatrices(panned, width, height);
    // The point looked at before follows the pointer: 50 pixels right and 30 up of the centre.
    const WindowPoint p = projectToWindow(m.projection, m.view, {0, 0, width, height}, looked);
    EXPECT_NEAR(p.x, width / 2.0 + 50, 0.01);
    EXPECT_NEAR(p.y, height / 2.0 + 30, 0.01);
    EXPECT_EQ(toravel.explain->state.orbit.yaw, OutsideOrbit{}.yaw)
        << "a right drag does not orbit";
    glutSetWindow(toravel.explain->state.mainWindow);
}

namespace {

// Relative luminance of an sRGB colour, and the contrast ratio of two.
double luminance(const Rgb& c) {
    auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double contrast(const Rgb& a, const Rgb& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

TEST_F(ExplainTest, TheOutsideModelStandsOutLitOrNotAndItsClippedPartIsFaint) {
    const int width = toravel.explain->state.outsideWidth;
    const int height = toravel.explain->state.outsideHeight;
    const Rgb background = rgbOf(outsideBackground);
    auto draw = [&](int lightingOn) {
        toravel.view.lightingOn = lightingOn;
        glutSetWindow(toravel.explain->state.outsideWindow);
        drawOutsideView(toravel.explain->renderers.outside, toravel,
                        frameSetup(toravel.explain->renderers.outside, toravel));
        EXPECT_NO_GL_ERROR();
        return readBackBuffer(width, height);
    };
    // Set-up 3 holds the whole cube: the pixels lighting changes are the cube's.
    loadCameraSetup(toravel, 3);
    const std::vector<Rgb> lit = draw(1);
    const std::vector<Rgb> unlit = draw(0);
    int cubePixels = 0;
    double lowest[2] = {100.0, 100.0};
    for (size_t i = 0; i < lit.size(); ++i) {
        if (lit[i] == unlit[i]) {
            continue;
        }
        ++cubePixels;
        const Rgb pixels[2] = {lit[i], unlit[i]};
        for (int k = 0; k < 2; ++k) {
            if (!(pixels[k] == background)) {
                lowest[k] = std::min(lowest[k], contrast(pixels[k], background));
            }
        }
    }
    EXPECT_GT(cubePixels, 200);
    EXPECT_GE(lowest[0], 3.0) << "lit";
    EXPECT_GE(lowest[1], 3.0) << "unlit";

    // Moved behind the far plane (and framed small, 21 units from the eye), the unlit cube
    // shows a third of its magenta over the ground.
    toravel.view.translation.z = -16.0f;
    const std::vector<Rgb> clipped = draw(0);
    const Rgb faint{channel(0.35f + 0.65f * 0.2f), channel(0.65f * 0.2f),
                    channel(0.35f + 0.65f * 0.2f)};
    int faintPixels = 0;
    int fullPixels = 0;
    for (const Rgb& pixel : clipped) {
        faintPixels += nearColour(pixel, faint, 2) ? 1 : 0;
        fullPixels += pixel == Rgb{255, 0, 255} ? 1 : 0;
    }
    EXPECT_GT(faintPixels, 10) << "the faint magenta " << toString(faint);
    EXPECT_EQ(fullPixels, 0) << "a part outside the volume drawn in full";
    glutSetWindow(toravel.explain->state.mainWindow);
}

TEST_F(ExplainTest, DrawingTheExplainingViewsChangesNoViewerState) {
    loadCameraSetup(toravel, 5);
    toravel.view.angleY = 12.0f;
    const ViewState before = toravel.view;
    const WindowSize sizeBefore = toravel.window;
    glutSetWindow(toravel.explain->state.outsideWindow);
    drawOutsideView(toravel.explain->renderers.outside, toravel,
                    frameSetup(toravel.explain->renderers.outside, toravel));
    glutSetWindow(toravel.explain->state.numbersWindow);
    drawNumbersView(toravel.explain->renderers.numbers, toravel,
                    frameSetup(toravel.explain->renderers.numbers, toravel));
    EXPECT_NO_GL_ERROR();
    glutSetWindow(toravel.explain->state.mainWindow);
    EXPECT_EQ(std::memcmp(&before, &toravel.view, sizeof before), 0);
    EXPECT_EQ(sizeBefore.width, toravel.window.width);
    EXPECT_EQ(sizeBefore.height, toravel.window.height);
}

namespace {

// The cube's corner that the probe numbers `index`: bit 0 +x, bit 1 +y, bit 2 +z.
Point3 cubeCorner(int index) {
    return {(index & 1) ? 0.65 : -0.65, (index & 2) ? 0.65 : -0.65, (index & 4) ? 0.65 : -0.65};
}

// The projection of a camera row, from the textbook formulas.
Matrix projectionOf(const CameraSetup& camera) {
    switch (camera.projection) {
        case Projection::Orthographic:
            return orthographicMatrix(camera.left, camera.right, camera.bottom, camera.top,
                                      camera.zNear, camera.zFar);
        case Projection::Frustum:
            return frustumMatrix(camera.left, camera.right, camera.bottom, camera.top, camera.zNear,
                                 camera.zFar);
        case Projection::Perspective:
            return perspectiveMatrix(camera.fieldOfView, camera.aspect, camera.zNear, camera.zFar);
    }
    return {};
}

// The model-view matrix of the frame: the eye placement, then the model's move, turns and scale.
Matrix modelviewOf(const ViewState& view) {
    const Matrix placed = multiply(
        translationMatrix(view.translation.x, view.translation.y,
                          view.translation.z - static_cast<double>(view.camera.eyeDistance)),
        rotationMatrix(view.angleX, 0));
    return multiply(multiply(placed, rotationMatrix(view.angleY, 1)), scaleMatrix(view.scale));
}

// The line of the numbers window that starts with `start`, or "".
std::string numbersLine(const NumbersText& text, const std::string& start) {
    const int line = lineStarting(text, start);
    return line < 0 ? std::string() : std::string(text.lines[line].text);
}

}  // namespace

TEST_F(ExplainTest, TheProbeGivesEveryCornerAtEveryStageAsTheTestsArithmeticDoes) {
    std::vector<std::pair<std::string, CameraSetup>> cameras;
    for (int mode = 0; mode < CAMERA_SETUP_COUNT; ++mode) {
        cameras.emplace_back("set-up " + std::to_string(mode), cameraSetups[mode]);
    }
    cameras.emplace_back(
        "edited asymmetric frustum",
        CameraSetup{Projection::Frustum, -0.2, 0.5, -0.1, 0.4, 0.0, 0.0, 1.0, 20.0, 4.0f});
    for (const auto& [name, camera] : cameras) {
        toravel.view.camera = camera;
        const Matrix projection = projectionOf(camera);
        const Matrix modelview = modelviewOf(toravel.view);
        for (int corner = 0; corner < PROBE_CORNER_COUNT; ++corner) {
            SCOPED_TRACE(name + ", corner " + std::to_string(corner));
            toravel.explain->state.probe = corner;
            const Point3 p = cubeCorner(corner);
            const auto eye = transform(modelview, {p.x, p.y, p.z, 1.0});
            const auto clip = transform(projection, eye);
            const WindowPoint window = projectToWindow(projection, modelview, {0, 0, 200, 200}, p);
            PointStages stages;
            ASSERT_TRUE(
                probedStages(toravel, stages, frameSetup(currentWindowRenderer(), toravel)));
            // OpenGL keeps its matrices in single precision.
            EXPECT_NEAR(stages.object.x, p.x, 1e-12);
            EXPECT_NEAR(stages.eye.x, eye[0], 1e-5);
            EXPECT_NEAR(stages.eye.y, eye[1], 1e-5);
            EXPECT_NEAR(stages.eye.z, eye[2], 1e-5);
            EXPECT_NEAR(stages.clip.x, clip[0], 1e-5);
            EXPECT_NEAR(stages.clip.y, clip[1], 1e-5);
            EXPECT_NEAR(stages.clip.z, clip[2], 1e-5);
            EXPECT_NEAR(stages.clip.w, clip[3], 1e-5);
            EXPECT_NEAR(stages.device[0], clip[0] / clip[3], 1e-5);
            EXPECT_NEAR(stages.device[1], clip[1] / clip[3], 1e-5);
            EXPECT_NEAR(stages.device[2], clip[2] / clip[3], 1e-5);
            EXPECT_NEAR(stages.window[0], window.x, 1e-3);
            EXPECT_NEAR(stages.window[1], window.y, 1e-3);
            EXPECT_NEAR(stages.window[2], window.depth, 1e-5);
            EXPECT_EQ(stages.outsideVolume, !window.insideClipVolume);
            EXPECT_FALSE(stages.behindEye);
            // The numbers window prints the same window position, to the last of its four
            // decimals but for OpenGL's single precision.
            const std::string line = numbersLine(numbers(), "window x");
            double printedX = 0.0;
            double printedY = 0.0;
            ASSERT_EQ(std::sscanf(line.c_str(), "window x %lf px, y %lf px", &printedX, &printedY),
                      2)
                << line;
            EXPECT_NEAR(printedX, window.x, 1e-3) << line;
            EXPECT_NEAR(printedY, window.y, 1e-3) << line;
        }
    }
    toravel.explain->state.probe = -1;
}

namespace {

// The point of the segment from `a` to `b` (model coordinates) nearest the window point (x, y)
// among those inside the volume, found by walking the segment in small steps: how far along,
// its distance in pixels; a negative distance when no step is inside.
std::pair<double, double> nearestByWalking(const Matrix& projection, const Matrix& modelview,
                                           const Point3& a, const Point3& b, double x, double y) {
    constexpr int STEPS = 100000;
    double bestAlong = 0.0;
    double bestDistance = -1.0;
    for (int i = 0; i <= STEPS; ++i) {
        const double t = static_cast<double>(i) / STEPS;
        const Point3 p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
        const WindowPoint w = projectToWindow(projection, modelview, {0, 0, 200, 200}, p);
        const double distance = std::hypot(w.x - x, w.y - y);
        if (w.insideClipVolume && (bestDistance < 0.0 || distance < bestDistance)) {
            bestAlong = t;
            bestDistance = distance;
        }
    }
    return {bestAlong, bestDistance};
}

}  // namespace

TEST_F(ExplainTest, AClickFindsTheNearestPointOfAnEdgeInTheWindowWhereverItIsDrawn) {
    const Matrix ortho = orthographicMatrix(-1, 1, -1, 1, -1, 1);
    const Matrix frustum = frustumMatrix(-0.5, 0.5, -0.5, 0.5, 1, 20);
    const Matrix pushed = translationMatrix(0, 0, -3);
    const struct {
        const char* name;
        Matrix projection;
        Matrix modelview;
        Point3 from;
        Point3 to;
        double x;
        double y;
        bool drawn;
    } cases[] = {
        {"flat, beside the middle",
         ortho,
         identityMatrix(),
         {-0.5, -0.5, 0},
         {0.5, -0.5, 0},
         80,
         57,
         true},
        {"flat, past its end",
         ortho,
         identityMatrix(),
         {-0.5, -0.5, 0},
         {0.5, -0.5, 0},
         170,
         50,
         true},
        {"receding in depth", frustum, pushed, {-0.6, -0.4, 1.5}, {0.4, 0.3, -12}, 60, 70, true},
        {"running behind the eye",
         frustum,
         identityMatrix(),
         {0.1, 0.1, 2},
         {0.3, -0.2, -15},
         60,
         60,
         true},
        {"wholly outside", frustum, pushed, {5, 5, 0}, {6, 5, 0}, 100, 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EdgePick pick;
        const bool drawn = nearestOnEdge(c.modelview.data(), c.projection.data(), {0, 0, 200, 200},
                                         {c.from.x, c.from.y, c.from.z, 1.0},
                                         {c.to.x, c.to.y, c.to.z, 1.0}, c.x, c.y, pick);
        ASSERT_EQ(drawn, c.drawn);
        if (!drawn) {
            continue;
        }
        const auto [along, distance] =
            nearestByWalking(c.projection, c.modelview, c.from, c.to, c.x, c.y);
        ASSERT_GE(distance, 0.0) << "the case must draw part of its edge";
        EXPECT_NEAR(pick.along, along, 1e-4);
        EXPECT_NEAR(pick.distance, distance, 1e-3);
        // The window point given is that of the point found along the edge.
        const Point3 at{c.from.x + (c.to.x - c.from.x) * pick.along,
                        c.from.y + (c.to.y - c.from.y) * pick.along,
                        c.from.z + (c.to.z - c.from.z) * pick.along};
        const WindowPoint w = projectToWindow(c.projection, c.modelview, {0, 0, 200, 200}, at);
        EXPECT_NEAR(pick.window[0], w.x, 1e-6);
        EXPECT_NEAR(pick.window[1], w.y, 1e-6);
    }
    // The flat case by hand: x runs from 50 to 150 pixels along y = 50.
    EdgePick pick;
    const Matrix identity = identityMatrix();
    ASSERT_TRUE(nearestOnEdge(identity.data(), ortho.data(), {0, 0, 200, 200},
                              {-0.5, -0.5, 0.0, 1.0}, {0.5, -0.5, 0.0, 1.0}, 80, 57, pick));
    EXPECT_NEAR(pick.along, 0.3, 1e-12);
    EXPECT_NEAR(pick.distance, 7.0, 1e-12);
}

TEST_F(ExplainTest, AClickNearACubeEdgeProbesThePointOfItUnderThePointerAndNamesTheEdge) {
    const struct {
        int mode;
        int from;  // the edge's corners, bit 0 +x, bit 1 +y, bit 2 +z
        int to;
        double along;
        const char* heading;
    } cases[] = {
        {0, 1, 3, 0.5, "probe: point on edge 2-4, k for the next"},
        {3, 2, 3, 0.3, "probe: point on edge 3-4, k for the next"},
        {6, 4, 6, 0.6, "probe: point on edge 5-7, k for the next"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("set-up " + std::to_string(c.mode) + ", edge " + std::to_string(c.from) + "-" +
                     std::to_string(c.to));
        loadCameraSetup(toravel, c.mode);
        const Matrix projection = projectionOf(toravel.view.camera);
        const Matrix modelview = modelviewOf(toravel.view);
        const Point3 a = cubeCorner(c.from);
        const Point3 b = cubeCorner(c.to);
        // The pointer 3 pixels right of the edge's point at `along`, found on the model so
        // that the perspective's foreshortening is the test's own.
        const Point3 on{a.x + (b.x - a.x) * c.along, a.y + (b.y - a.y) * c.along,
                        a.z + (b.z - a.z) * c.along};
        const WindowPoint w = projectToWindow(projection, modelview, {0, 0, 200, 200}, on);
        const int x = static_cast<int>(w.x) + 3;
        const int y = 200 - 1 - static_cast<int>(w.y);
        onMainMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y);
        onMainMouse(GLUT_LEFT_BUTTON, GLUT_UP, x, y);
        ASSERT_EQ(toravel.explain->state.probeSpot, ProbeSpot::OnEdge);
        PointStages stages;
        ASSERT_TRUE(probedStages(toravel, stages, frameSetup(currentWindowRenderer(), toravel)));
        // On the edge's line in the model, and its window point within reach of the pointer.
        const double t = (b.x != a.x)   ? (stages.object.x - a.x) / (b.x - a.x)
                         : (b.y != a.y) ? (stages.object.y - a.y) / (b.y - a.y)
                                        : (stages.object.z - a.z) / (b.z - a.z);
        EXPECT_NEAR(stages.object.x, a.x + (b.x - a.x) * t, 1e-9);
        EXPECT_NEAR(stages.object.y, a.y + (b.y - a.y) * t, 1e-9);
        EXPECT_NEAR(stages.object.z, a.z + (b.z - a.z) * t, 1e-9);
        EXPECT_GT(t, 0.0);
        EXPECT_LT(t, 1.0);
        EXPECT_LE(std::hypot(stages.window[0] - (x + 0.5), stages.window[1] - (199.5 - y)), 4.5);
        EXPECT_GE(lineStarting(numbers(), c.heading), 0) << c.heading;
        EXPECT_EQ(toravel.view.angleX, 20.0f) << "a click without a move turns nothing";
    }
    toravel.explain->state.probe = -1;
}

TEST_F(ExplainTest, KStepsThroughTheGridCrossingsInViewNearestTheEyeFirst) {
    const struct {
        const char* name;
        int mode;
        Vector3 move;
    } cases[] = {
        {"set-up 0", 0, {}},
        {"set-up 3", 3, {}},
        {"set-up 6, moved aside", 6, {0.7f, -0.4f, 0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toravel.view = ViewState{};
        toravel.view.model = ModelKind::Grid;
        toravel.view.gridOn = 1;
        loadCameraSetup(toravel, c.mode);
        toravel.view.translation = c.move;
        const Matrix projection = projectionOf(toravel.view.camera);
        const Matrix modelview = modelviewOf(toravel.view);
        // Every crossing of the 200 by 200 lines one unit apart, ranked as the student sees
        // them: inside the volume before outside, then by the distance from the eye.
        std::vector<std::tuple<bool, double>> ranked;
        for (int y = -100; y < 100; ++y) {
            for (int x = -100; x < 100; ++x) {
                const auto eye = transform(modelview, {double(x), double(y), 0.0, 1.0});
                const WindowPoint w = projectToWindow(projection, modelview, {0, 0, 200, 200},
                                                      {double(x), double(y), 0});
                ranked.emplace_back(!w.insideClipVolume, std::hypot(eye[0], eye[1], eye[2]));
            }
        }
        std::sort(ranked.begin(), ranked.end());
        ASSERT_FALSE(std::get<0>(ranked[0])) << "the case must show some of the grid";
        for (int step = 0; step < PROBE_STEP_COUNT; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            onExplainKeyboard('k', 0, 0);
            ASSERT_EQ(toravel.explain->state.probe, step);
            PointStages stages;
            ASSERT_TRUE(
                probedStages(toravel, stages, frameSetup(currentWindowRenderer(), toravel)));
            EXPECT_EQ(stages.object.x, std::round(stages.object.x)) << "a crossing's x";
            EXPECT_EQ(stages.object.y, std::round(stages.object.y)) << "a crossing's y";
            EXPECT_EQ(stages.object.z, 0.0);
            EXPECT_EQ(stages.outsideVolume, std::get<0>(ranked[step]));
            // OpenGL keeps its matrices in single precision.
            EXPECT_NEAR(std::hypot(stages.eye.x, stages.eye.y, stages.eye.z),
                        std::get<1>(ranked[step]), 1e-4);
            char expected[48];
            std::snprintf(expected, sizeof expected, "probe: crossing (%d, %d)",
                          static_cast<int>(stages.object.x), static_cast<int>(stages.object.y));
            EXPECT_GE(lineStarting(numbers(), expected), 0) << expected;
        }
        onExplainKeyboard('k', 0, 0);
        EXPECT_EQ(toravel.explain->state.probe, -1) << "off after the last step";
    }
    toravel.view = ViewState{};
}

TEST_F(ExplainTest, TheOutsideViewFramesTheEyeTheVolumeAndTheGridInItNotAll400Units) {
    const struct {
        int mode;
        OutsideFraming framing;
        double halfAtNear;
        double halfAtFar;
        double zNear;
        double zFar;
    } cases[] = {
        {0, OutsideFraming::EyeNearAndModel, 1.2, 1.2, -5, 5},
        {3, OutsideFraming::EyeNearAndModel, 0.555, 0.555 * 5, 2, 10},
        {5, OutsideFraming::WholeVolume, 0.325, 0.325 * 20, 0.5, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("set-up " + std::to_string(c.mode));
        toravel.view = ViewState{};
        toravel.view.model = ModelKind::Grid;
        toravel.view.gridOn = 1;
        loadCameraSetup(toravel, c.mode);
        double low[3];
        double high[3];
        outsideFramedBox(toravel, toravel.view.camera, c.framing, low, high);
        const auto holds = [&](const Point3& p) {
            const double at[3] = {p.x, p.y, p.z};
            bool inside = true;
            for (int axis = 0; axis < 3; ++axis) {
                inside = inside && at[axis] >= low[axis] - 1e-4 && at[axis] <= high[axis] + 1e-4;
            }
            return inside;
        };
        const std::vector<Point3> corners =
            volumeCorners(c.halfAtNear, c.halfAtFar, c.zNear, c.zFar);
        EXPECT_TRUE(holds({0, 0, 0})) << "the eye";
        const size_t framedCorners = c.framing == OutsideFraming::WholeVolume ? 8 : 4;
        for (size_t i = 0; i < framedCorners; ++i) {
            EXPECT_TRUE(holds(corners[i])) << "volume corner " << i;
        }
        // Every crossing the main window shows, in the main eye's coordinates.
        const Matrix projection = projectionOf(toravel.view.camera);
        const Matrix modelview = modelviewOf(toravel.view);
        int shown = 0;
        for (int y = -100; y < 100; ++y) {
            for (int x = -100; x < 100; ++x) {
                const Point3 p{double(x), double(y), 0};
                if (projectToWindow(projection, modelview, {0, 0, 200, 200}, p).insideClipVolume) {
                    const auto e = transform(modelview, {p.x, p.y, p.z, 1});
                    EXPECT_TRUE(holds({e[0], e[1], e[2]})) << "crossing (" << x << ", " << y << ")";
                    ++shown;
                }
            }
        }
        EXPECT_GT(shown, 0) << "the case must show some of the grid";
        // No larger than the box of the eye, the whole volume and the axes (1.2 around the
        // model's origin): the grid's far reaches stay out.
        double most[3] = {0, 0, 0};
        double least[3] = {0, 0, 0};
        std::vector<Point3> bounds = corners;
        const auto origin = transform(modelview, {0, 0, 0, 1});
        bounds.push_back({origin[0] - 1.2, origin[1] - 1.2, origin[2] - 1.2});
        bounds.push_back({origin[0] + 1.2, origin[1] + 1.2, origin[2] + 1.2});
        for (const Point3& p : bounds) {
            const double at[3] = {p.x, p.y, p.z};
            for (int axis = 0; axis < 3; ++axis) {
                least[axis] = std::min(least[axis], at[axis]);
                most[axis] = std::max(most[axis], at[axis]);
            }
        }
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_GE(low[axis], least[axis] - 1e-4) << "axis " << axis;
            EXPECT_LE(high[axis], most[axis] + 1e-4) << "axis " << axis;
        }
    }
    toravel.view = ViewState{};
}

TEST_F(ExplainTest, TheProbeSaysWhenACornerIsBehindTheEyeOrOutsideTheVolume) {
    const struct {
        const char* name;
        int mode;
        Vector3 move;
        bool behind;  // which state the test looks for; its arithmetic says which corners
        const char* label;
    } cases[] = {
        {"set-up 5, the model moved 2.2 toward the eye",
         5,
         {0.0f, 0.0f, 2.2f},
         true,
         "behind the eye"},
        {"set-up 0, the model moved 1 to the right",
         0,
         {1.0f, 0.0f, 0.0f},
         false,
         "outside the volume"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loadCameraSetup(toravel, c.mode);
        toravel.view.translation = c.move;
        const Matrix projection = projectionOf(toravel.view.camera);
        const Matrix modelview = modelviewOf(toravel.view);
        int found = 0;
        for (int corner = 0; corner < PROBE_CORNER_COUNT; ++corner) {
            const Point3 p = cubeCorner(corner);
            const auto clip = transform(projection, transform(modelview, {p.x, p.y, p.z, 1.0}));
            const bool behind = clip[3] <= 0.0;
            const bool outside = behind || std::abs(clip[0]) > clip[3] ||
                                 std::abs(clip[1]) > clip[3] || std::abs(clip[2]) > clip[3];
            toravel.explain->state.probe = corner;
            PointStages stages;
            ASSERT_TRUE(
                probedStages(toravel, stages, frameSetup(currentWindowRenderer(), toravel)));
            EXPECT_EQ(stages.behindEye, behind) << "corner " << corner << ", w " << clip[3];
            EXPECT_EQ(stages.outsideVolume, outside) << "corner " << corner;
            const NumbersText text = numbers();
            bool labelled = false;
            for (int i = 0; i < text.count; ++i) {
                labelled = labelled || std::strstr(text.lines[i].text, c.label) != nullptr;
            }
            const bool wanted = c.behind ? behind : outside;
            EXPECT_EQ(labelled, wanted) << "corner " << corner;
            found += wanted ? 1 : 0;
        }
        EXPECT_GT(found, 0) << "the case must put a corner there";
        EXPECT_LT(found, PROBE_CORNER_COUNT) << "and keep another out of it";
    }
    toravel.explain->state.probe = -1;
}

TEST_F(ExplainTest, TheProbesMarkIsDrawnWithinAPixelOfItsWindowCoordinates) {
    const Rgb mark{255, 115, 0};
    for (const int mode : {0, 3, 6}) {
        for (const int corner : {0, 3, 5, 6}) {
            SCOPED_TRACE("set-up " + std::to_string(mode) + ", corner " + std::to_string(corner));
            loadCameraSetup(toravel, mode);
            toravel.explain->state.probe = corner;
            drawFrame(toravel.frameRenderer, toravel, frameSetup(toravel.frameRenderer, toravel));
            drawMainOverlay(toravel.frameRenderer, toravel,
                            frameSetup(toravel.frameRenderer, toravel));
            const std::vector<Rgb> pixels = readBackBuffer(200, 200);
            double sumX = 0.0;
            double sumY = 0.0;
            int count = 0;
            for (int y = 0; y < 200; ++y) {
                for (int x = 0; x < 200; ++x) {
                    if (nearColour(pixels[static_cast<size_t>(y) * 200 + x], mark, 2)) {
                        sumX += x + 0.5;
                        sumY += y + 0.5;
                        ++count;
                    }
                }
            }
            PointStages stages;
            ASSERT_TRUE(
                probedStages(toravel, stages, frameSetup(currentWindowRenderer(), toravel)));
            ASSERT_GT(count, 0) << "no mark drawn";
            EXPECT_NEAR(sumX / count, stages.window[0], 1.0);
            EXPECT_NEAR(sumY / count, stages.window[1], 1.0);
        }
    }
    toravel.explain->state.probe = -1;
}

TEST_F(ExplainTest, TheDepthPlotStartsAtDepthZeroAtNearPassesHalfAtTwoFarNearOverFarPlusNear) {
    struct Case {
        const char* name;
        int mode;
        double zNear;  // 0 keeps the set-up's own
    };
    const Case cases[] = {{"set-up 1", 1, 0.0},
                          {"set-up 3", 3, 0.0},
                          {"set-up 5", 5, 0.0},
                          {"set-up 6, near 0.5 and far 10", 6, 0.0},
                          {"set-up 5, near edited to 0.05", 5, 0.05},
                          {"set-up 0, orthographic", 0, 0.0}};
    const Rgb curve{115, 217, 255};  // (0.45, 0.85, 1)
    glutSetWindow(toravel.explain->state.numbersWindow);
    const int width = toravel.explain->state.numbersWidth;
    const int height = toravel.explain->state.numbersHeight;
    // The plot's area: right of the text from 580 px, below the first five lines.
    const double x0 = 580 + 40;
    const double x1 = width - 10 - 6;
    // Under it the zoom: a line of text, 50 pixels of plot, its title.
    const double y0 = 10 + 15 + 4 + 50 + 15 + 4 + 3 * 15;
    const double y1 = height - 10 - 5 * 15 - 4 - 15 - 4;
    auto isCurve = [&](const std::vector<Rgb>& pixels, int px, int py) {
        return nearColour(pixels[static_cast<size_t>(py) * width + px], curve, 2);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadCameraSetup(toravel, c.mode);
        if (c.zNear > 0.0) {
            toravel.view.camera.zNear = c.zNear;
        }
        const double n = toravel.view.camera.zNear;
        const double f = toravel.view.camera.zFar;
        // Depth 0.5 half way for a parallel projection, at 2 f n / (f + n) for a perspective.
        const double half = c.mode == 0 ? (n + f) / 2 : 2 * f * n / (f + n);
        drawNumbersView(toravel.explain->renderers.numbers, toravel,
                        frameSetup(toravel.explain->renderers.numbers, toravel));
        const std::vector<Rgb> pixels = readBackBuffer(width, height);
        const double x = x0 + (half - n) / (f - n) * (x1 - x0);
        const double y = y0 + 0.5 * (y1 - y0);
        bool found = false;
        for (int dy = -2; dy <= 2 && !found; ++dy) {
            for (int dx = -2; dx <= 2 && !found; ++dx) {
                found = isCurve(pixels, static_cast<int>(x) + dx, static_cast<int>(y) + dy);
            }
        }
        EXPECT_TRUE(found) << "no curve within 2 px of (" << x << ", " << y << "), distance "
                           << half;
        // At the near plane the depth is 0: the curve's lowest pixel in the near plane's
        // columns lies on the plot's floor.
        int lowest = height;
        for (int px = static_cast<int>(x0) - 1; px <= static_cast<int>(x0) + 1; ++px) {
            // From above the zoom and its text, which draw in the curve's colour too.
            for (int py = static_cast<int>(y0) - 20; py < height; ++py) {
                if (isCurve(pixels, px, py)) {
                    lowest = std::min(lowest, py);
                }
            }
        }
        EXPECT_NEAR(lowest, y0, 2.0) << "the curve's lowest row at the near plane, column " << x0
                                     << "; depth 0 is row " << y0;
        EXPECT_NO_GL_ERROR();
    }
    glutSetWindow(toravel.explain->state.mainWindow);
}

// With the squares, the numbers say what sets the depth step and whether it passes their gap.
// The test's arithmetic: window depth d(s) = f (s - n) / ((f - n) s) at distance s, slope
// f n / ((f - n) s^2); the step is the buffer's 2^-bits or two spacings of floats at d,
// whichever is larger, over the slope in eye units. Past a float step the squares may fight
// (round-off swaps some depths), past a buffer step they do. The squares, turned 20 degrees about x
// and -35 about y, lie at cos 20 cos 35 to the line of sight: their gap there is 0.00015 over that.
TEST_F(ExplainTest, WithTheSquaresTheNumbersWeighTheDepthStepAgainstTheirGap) {
    const struct {
        int bits;
        double zNear;
        bool fight;  // as the main window shows it (see the end-to-end tests)
    } cases[] = {{16, 2.0, false}, {16, 1.28, true}, {16, 0.01, true}, {24, 2.0, false},
                 {24, 0.01, true}, {32, 2.0, false}, {32, 0.01, true}, {32, 0.5, false}};
    const int bitsBefore = toravel.depthBuffer.bits;
    const double s = 5.0;
    const double f = 10.0;
    const double gap = 0.00015 / (std::cos(20 / DEGREES) * std::cos(35 / DEGREES));
    for (const auto& c : cases) {
        SCOPED_TRACE("bits " + std::to_string(c.bits) + ", near " + std::to_string(c.zNear));
        loadCameraSetup(toravel, 4);
        toravel.view.model = ModelKind::NearlyCoplanarSquares;
        toravel.view.camera.zNear = c.zNear;
        toravel.depthBuffer.bits = c.bits;
        const NumbersText text = numbers();
        const double n = c.zNear;
        const float depth = static_cast<float>(f * (s - n) / ((f - n) * s));
        const double floats = 2.0 * (std::nextafter(depth, 2.0f) - static_cast<double>(depth));
        const double buffer = std::pow(2.0, -c.bits);
        const double step = std::max(floats, buffer) / (f * n / ((f - n) * s * s));
        const bool fight = step >= gap;
        char words[2][96];
        std::snprintf(words[0], sizeof words[0], "depth buffer %d bits: %s", c.bits,
                      floats > buffer ? "float precision sets the step" : "it sets the step");
        std::snprintf(words[1], sizeof words[1], "step at 5: %.2g %s gap %.2g: they %s", step,
                      fight ? ">" : "<", gap,
                      !fight            ? "do not fight"
                      : floats > buffer ? "may fight"
                                        : "fight");
        const int first = lineStarting(text, "depth buffer ");
        ASSERT_GE(first, 0);
        ASSERT_LT(first + 1, text.count);
        std::printf("%2d bits, near %-5g expected '%s' / '%s'\n%20s observed '%s' / '%s'\n", c.bits,
                    n, words[0], words[1], "", text.lines[first].text, text.lines[first + 1].text);
        EXPECT_STREQ(text.lines[first].text, words[0]);
        EXPECT_STREQ(text.lines[first + 1].text, words[1]);
        EXPECT_EQ(fight, c.fight) << "the squares' gap no longer parts these cases";
        EXPECT_LE(std::strlen(words[1]), static_cast<size_t>(NUMBERS_TEXT_COLUMNS));
    }
    // Squares outside the volume, and the cube: no weighing.
    toravel.view.camera.zNear = 6.0;
    EXPECT_GE(lineStarting(numbers(), "squares at 5: outside near to far"), 0);
    toravel.view.model = ModelKind::CubeAndAxes;
    EXPECT_LT(lineStarting(numbers(), "depth buffer "), 0);
    toravel.depthBuffer.bits = bitsBefore;
}

// At near 0.01 the plot's curve leaves the floor in its first column; the zoom under it draws
// the curve between the squares' nearest and farthest distances from its lower left corner to
// its upper right one, through the depth of their middle distance where the arithmetic puts it.
TEST_F(ExplainTest, TheDepthPlotsZoomKeepsTheCurveReadableAtNearPointZeroOne) {
    const Rgb curve{115, 217, 255};
    glutSetWindow(toravel.explain->state.numbersWindow);
    loadCameraSetup(toravel, 4);
    toravel.view.model = ModelKind::NearlyCoplanarSquares;
    toravel.view.camera.zNear = 0.01;
    const double n = 0.01;
    const double f = 10.0;
    // The squares' box corners, turned -35 degrees about y, then 20 about x, 5 in front.
    double nearest = 1e9;
    double farthest = 0.0;
    for (const double x : {-0.65, 0.95}) {
        for (const double y : {-0.65, 0.95}) {
            for (const double z : {-0.00015, 0.0}) {
                const double a = -35 / DEGREES;
                const double b = 20 / DEGREES;
                const double z1 = -x * std::sin(a) + z * std::cos(a);
                const double distance = 5.0 - (y * std::sin(b) + z1 * std::cos(b));
                nearest = std::min(nearest, distance);
                farthest = std::max(farthest, distance);
            }
        }
    }
    auto depth = [&](double s) { return f * (s - n) / ((f - n) * s); };
    const int width = toravel.explain->state.numbersWidth;
    const int height = toravel.explain->state.numbersHeight;
    drawNumbersView(toravel.explain->renderers.numbers, toravel,
                    frameSetup(toravel.explain->renderers.numbers, toravel));
    const std::vector<Rgb> pixels = readBackBuffer(width, height);
    glutSetWindow(toravel.explain->state.mainWindow);
    const double x0 = 580 + 40;
    const double x1 = width - 10 - 6;
    const double y0 = 10 + 15 + 4;
    const double y1 = y0 + 50;
    const double middle = (nearest + farthest) / 2;
    const double along = (depth(middle) - depth(nearest)) / (depth(farthest) - depth(nearest));
    const struct {
        const char* name;
        double x;
        double y;
    } points[] = {{"nearest", x0, y0},
                  {"farthest", x1, y1},
                  {"middle", (x0 + x1) / 2, y0 + along * (y1 - y0)}};
    for (const auto& point : points) {
        bool found = false;
        for (int dy = -2; dy <= 2 && !found; ++dy) {
            for (int dx = -2; dx <= 2 && !found; ++dx) {
                const int px = static_cast<int>(point.x) + dx;
                const int py = static_cast<int>(point.y) + dy;
                found = px >= 0 && py >= 0 && px < width && py < height &&
                        nearColour(pixels[static_cast<size_t>(py) * width + px], curve, 2);
            }
        }
        std::printf("zoom %.4f to %.4f: %s at (%.1f, %.1f): %s\n", nearest, farthest, point.name,
                    point.x, point.y, found ? "curve" : "none");
        EXPECT_TRUE(found) << point.name;
    }
    EXPECT_NO_GL_ERROR();
}

TEST_F(ExplainTest, ANarrowNumbersWindowWritesEveryLineWholeInTheCompactFont) {
    // A window 43 compact characters wide (6 pixels each, 6-pixel margins), as the placement
    // gives where a matrix row is all the width there is; the probe's lines shown.
    toravel.explain->state.probe = 7;
    loadCameraSetup(toravel, 5);
    constexpr int columns = 43;
    const int width = 2 * 6 + 6 * columns;
    // Rows: a line of up to 43 characters (the theta line's symbol counted) takes one, a longer
    // one two, continued 2 characters in, broken after a space.
    const NumbersText text = numbers();
    int rows = 0;
    int callRow = -1;
    for (int i = 0; i < text.count; ++i) {
        const int length = static_cast<int>(std::strlen(text.lines[i].text)) +
                           (text.lines[i].greekSymbol != 0 ? 1 : 0);
        ASSERT_LE(length, 2 * columns - 2 - 12) << text.lines[i].text;
        callRow = i == 1 ? rows : callRow;
        rows += length <= columns ? 1 : 2;
    }
    const int height = 2 * 6 + 11 * rows;
    glutSetWindow(toravel.explain->state.numbersWindow);
    ASSERT_TRUE(resizeCurrentWindow(width, height));
    drawNumbersView(toravel.explain->renderers.numbers, toravel,
                    frameSetup(toravel.explain->renderers.numbers, toravel));
    const std::vector<Rgb> pixels = readBackBuffer(width, height);
    const Rgb ground{31, 31, 38};  // (0.12, 0.12, 0.15)
    // Which 11-pixel rows below the top margin hold ink, and any ink in the margins.
    std::vector<bool> inked(static_cast<size_t>(rows) + 1);
    int inMargins = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (pixels[static_cast<size_t>(height - 1 - y) * width + x] == ground) {
                continue;
            }
            const bool margin = x < 6 || x >= width - 6 || y < 6 || y >= height - 6;
            inMargins += margin ? 1 : 0;
            if (!margin) {
                inked[static_cast<size_t>(std::min((y - 6) / 11, rows))] = true;
            }
        }
    }
    EXPECT_EQ(inMargins, 0) << "text reaches the window's edge";
    int inkedRows = 0;
    for (int r = 0; r < rows; ++r) {
        EXPECT_TRUE(inked[static_cast<size_t>(r)]) << "row " << r << " of " << rows << " is empty";
        inkedRows += inked[static_cast<size_t>(r)] ? 1 : 0;
    }
    EXPECT_EQ(inkedRows, rows) << "rows written, of the " << text.count << " lines";
    EXPECT_FALSE(inked[static_cast<size_t>(rows)]) << "a row below the last one";
    // The call's first field, glFrustum's left, is where its row puts it: the pointer over it
    // highlights it.
    const int left = static_cast<int>(std::strlen("glFrustum("));
    onNumbersPassiveMotion(6 + 6 * left + 3, 6 + 11 * callRow + 5);
    EXPECT_EQ(toravel.explain->state.editing.hovered, 0)
        << "over the call's first field, row " << callRow;
    onNumbersPassiveMotion(6 + 6 * left + 3, 6 + 11 * callRow + 5 + 11);
    EXPECT_NE(toravel.explain->state.editing.hovered, 0) << "a row below it";
    EXPECT_NO_GL_ERROR();
    ASSERT_TRUE(resizeCurrentWindow(NUMBERS_NATURAL_WIDTH, NUMBERS_BASE_HEIGHT));
    glutSetWindow(toravel.explain->state.mainWindow);
    toravel.explain->state.probe = -1;
    loadCameraSetup(toravel, 0);
}

namespace {

// What a program of its own draws with the frame's printed calls: its matrices, viewport and
// lighting, read with glGetDoublev after the calls ran in a window of the same size. Empty when
// the code does not compile or the program fails.
std::vector<double> runPrintedCode(const std::string& code, int width, int height,
                                   const std::string& name) {
    const std::string dir = TORAVEL_TEST_SCRATCH_DIR;
    const std::string source = dir + "/" + name + ".c";
    const std::string program = dir + "/" + name;
    FILE* file = std::fopen(source.c_str(), "w");
    if (file == nullptr) {
        return {};
    }
    std::fprintf(file,
                 "#include <GL/glut.h>\n#include <stdio.h>\n"
                 "static void frame(void) {\n%s}\n"
                 "int main(int argc, char** argv) {\n"
                 "    glutInit(&argc, argv);\n"
                 "    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);\n"
                 "    glutInitWindowSize(%d, %d);\n"
                 "    glutCreateWindow(\"printed frame\");\n"
                 "    frame();\n"
                 "    double m[16];\n    int v[4];\n    int i;\n"
                 "    glGetDoublev(GL_PROJECTION_MATRIX, m);\n"
                 "    for (i = 0; i < 16; ++i) printf(\"%%.17g\\n\", m[i]);\n"
                 "    glGetDoublev(GL_MODELVIEW_MATRIX, m);\n"
                 "    for (i = 0; i < 16; ++i) printf(\"%%.17g\\n\", m[i]);\n"
                 "    glGetIntegerv(GL_VIEWPORT, v);\n"
                 "    for (i = 0; i < 4; ++i) printf(\"%%d\\n\", v[i]);\n"
                 "    printf(\"%%d\\n\", glIsEnabled(GL_LIGHTING) ? 1 : 0);\n"
                 "    return glGetError() == GL_NO_ERROR ? 0 : 3;\n}\n",
                 code.c_str(), width, height);
    std::fclose(file);
    // The compiler and the program run without the sanitizer runtime a sanitized test run
    // preloads: they are not the code under test.
    const std::string plain = "env -u LD_PRELOAD ";
    const std::string compile = plain + TORAVEL_TEST_C_COMPILER + " -std=c99 -Wall -Werror " +
                                source + " -o " + program + " -lglut -lGLU -lGL";
    if (std::system(compile.c_str()) != 0) {
        ADD_FAILURE() << "the printed code does not compile:\n" << code;
        return {};
    }
    FILE* run = popen((plain + program).c_str(), "r");
    if (run == nullptr) {
        return {};
    }
    std::vector<double> values;
    double value = 0.0;
    while (std::fscanf(run, "%lf", &value) == 1) {
        values.push_back(value);
    }
    if (pclose(run) != 0) {
        ADD_FAILURE() << "the program with the printed code failed";
        return {};
    }
    return values;
}

}  // namespace

TEST_F(ExplainTest, ThePrintedCallsCompileAndGiveTheFramesMatricesInAProgramOfTheirOwn) {
    struct Case {
        const char* name;
        int mode;
        int width;
        int height;
        bool fixStretch;
        bool edited;
        bool lookAt = false;  // looked at from above: gluLookAt(0, 5, 0.001, 0, 0, 0, 0, 1, 0)
    };
    const Case cases[] = {
        {"set-up 0", 0, 200, 200, false, false},
        {"set-up 6", 6, 200, 200, false, false},
        {"set-up 4 at 400 by 150, stretch fixed, moved, turned, scaled, unlit", 4, 400, 150, true,
         false},
        {"an edited asymmetric frustum at 100 by 300, stretch fixed", 3, 100, 300, true, true},
        {"set-up 3 looked at from above, moved, at 200 by 200", 3, 200, 200, false, false, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadCameraSetup(toravel, c.mode);
        ASSERT_TRUE(resizeCurrentWindow(c.width, c.height));
        pumpUntil(
            [&] { return toravel.window.width == c.width && toravel.window.height == c.height; });
        toravel.view.stretchFixed = c.fixStretch ? 1 : 0;
        if (c.mode == 4) {
            toravel.view.translation = {0.3f, -0.2f, 0.7f};
            toravel.view.angleX = 47.0f;
            toravel.view.angleY = -123.5f;
            toravel.view.scale = 1.0f / 1.01f / 1.01f / 1.01f;
            toravel.view.lightingOn = 0;
        }
        if (c.edited) {
            toravel.view.camera.left = -0.1234;
            toravel.view.camera.right = 0.777;
            toravel.view.camera.bottom = -0.05;
            toravel.view.camera.zNear = 1.5;
            toravel.view.camera.eyeDistance = 3.75f;
        }
        if (c.lookAt) {
            typeKey('l');
            setFieldValue(toravel.view.camera, CameraField::EyeY, 5.0);
            setFieldValue(toravel.view.camera, CameraField::EyeZ, 0.001);
            toravel.view.translation = {0.25f, 0.5f, -0.75f};
            ASSERT_EQ(numbers().lines[2].text,
                      std::string("gluLookAt(0, 5, 0.001, 0, 0, 0, 0, 1, 0)"));
        }
        char code[1024];
        ASSERT_GT(formatFrameCode(toravel, frameSetup(currentWindowRenderer(), toravel), code,
                                  sizeof code),
                  0);
        for (const char* comma = std::strchr(code, ','); comma != nullptr;
             comma = std::strchr(comma + 1, ',')) {
            EXPECT_EQ(comma[1], ' ') << "a decimal comma:\n" << code;
        }
        const std::vector<double> values =
            runPrintedCode(code, c.width, c.height, "printed_frame_" + std::to_string(index++));
        ASSERT_EQ(values.size(), 37u) << code;
        double projection[16];
        double modelview[16];
        frameMatrices(currentWindowRenderer(), toravel,
                      issuedCamera(toravel.view.camera, toravel.view.stretchFixed,
                                   toravel.window.width, toravel.window.height),
                      projection, modelview);
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(values[i], projection[i], 1e-6 * std::max(1.0, std::abs(projection[i])))
                << "projection entry " << i << "\n"
                << code;
            EXPECT_NEAR(values[16 + i], modelview[i], 1e-6 * std::max(1.0, std::abs(modelview[i])))
                << "model-view entry " << i << "\n"
                << code;
        }
        EXPECT_EQ(values[32], 0.0);
        EXPECT_EQ(values[33], 0.0);
        EXPECT_EQ(values[34], c.width);
        EXPECT_EQ(values[35], c.height);
        EXPECT_EQ(values[36], toravel.view.lightingOn != 0 ? 1.0 : 0.0);
    }
}

TEST_F(ExplainTest, MCyclesFiveModelsWhoseProbedCornersAreTheCornersOfWhatIsDrawn) {
    ASSERT_EQ(toravel.view.model, ModelKind::CubeAndAxes);
    std::vector<std::vector<Rgb>> pictures;
    for (int press = 0; press < MODEL_KIND_COUNT; ++press) {
        const ModelKind model = toravel.view.model;
        SCOPED_TRACE("model " + std::to_string(static_cast<int>(model)));
        EXPECT_EQ(toravel.view.gridOn, model == ModelKind::Grid ? 1 : 0);
        loadCameraSetup(toravel, 0);
        toravel.view.lightingOn = 1;
        drawFrame(toravel.frameRenderer, toravel, frameSetup(toravel.frameRenderer, toravel));
        const std::vector<Rgb> first = readBackBuffer(200, 200);
        for (const auto& earlier : pictures) {
            EXPECT_NE(earlier, first) << "two models draw the same picture";
        }
        pictures.push_back(first);
        // Seen along z, x and y, so that the box's rectangle in the window is one of its faces.
        const float turns[3][2] = {{0.0f, 0.0f}, {0.0f, 90.0f}, {90.0f, 0.0f}};
        for (const auto& turn : turns) {
            toravel.view.angleX = turn[0];
            toravel.view.angleY = turn[1];
            drawFrame(toravel.frameRenderer, toravel, frameSetup(toravel.frameRenderer, toravel));
            const std::vector<Rgb> pixels = readBackBuffer(200, 200);
            // Every lit pixel of the shape (the axes are flat colours) falls inside the rectangle
            // the probe's eight corners span in the window.
            double low[2] = {1e9, 1e9};
            double high[2] = {-1e9, -1e9};
            for (int corner = 0; corner < PROBE_CORNER_COUNT; ++corner) {
                toravel.explain->state.probe = corner;
                toravel.explain->state.probeSpot =
                    ProbeSpot::Corner;  // not m's crossing, for the grid
                PointStages stages;
                ASSERT_TRUE(
                    probedStages(toravel, stages, frameSetup(currentWindowRenderer(), toravel)));
                for (int axis = 0; axis < 2; ++axis) {
                    low[axis] = std::min(low[axis], stages.window[axis]);
                    high[axis] = std::max(high[axis], stages.window[axis]);
                }
            }
            int lit = 0;
            int outside = 0;
            for (int y = 0; y < 200; ++y) {
                for (int x = 0; x < 200; ++x) {
                    if (!isLitPurple(pixels[static_cast<size_t>(y) * 200 + x]) ||
                        pixels[static_cast<size_t>(y) * 200 + x] == Rgb{153, 153, 153}) {
                        continue;
                    }
                    ++lit;
                    if (x + 0.5 < low[0] - 1.0 || x + 0.5 > high[0] + 1.0 ||
                        y + 0.5 < low[1] - 1.0 || y + 0.5 > high[1] + 1.0) {
                        ++outside;
                    }
                }
            }
            if (model != ModelKind::Grid && model != ModelKind::NearlyCoplanarSquares) {
                EXPECT_GT(lit, 50) << "the lit shape was not found";
            }
            EXPECT_EQ(outside, 0) << "turned " << turn[0] << " about x and " << turn[1]
                                  << " about y: of " << lit << " lit pixels, box from (" << low[0]
                                  << ", " << low[1] << ") to (" << high[0] << ", " << high[1]
                                  << ")";
        }
        EXPECT_NO_GL_ERROR();
        onExplainKeyboard('m', 0, 0);
    }
    EXPECT_EQ(toravel.view.model, ModelKind::CubeAndAxes) << "five presses come back to the cube";
    EXPECT_EQ(toravel.view.gridOn, 0);
    toravel.explain->state.probe = -1;
}

namespace {

// A rectangle on the screen, and whether two keep at least `gap` pixels apart.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

bool apartBy(const Rect& a, const Rect& b, int gap) {
    return a.x + a.width + gap <= b.x || b.x + b.width + gap <= a.x ||
           a.y + a.height + gap <= b.y || b.y + b.height + gap <= a.y;
}

std::string describeRect(const Rect& r) {
    char text[64];
    std::snprintf(text, sizeof text, "%dx%d+%d+%d", r.width, r.height, r.x, r.y);
    return text;
}

// A window with the frame the window manager puts around it, where the placement puts it.
Rect framed(const WindowPlacement& w, const WindowFrame& frame) {
    return {w.x, w.y, w.width + frame.left + frame.right, w.height + frame.top + frame.bottom};
}

// The longest text the numbers window is made for: the call 69 characters long, every other line
// 57 and the matrix rows 43 (with their headings), with numbers as long as the window writes them
// and a space after each, with the probe's lines or without.
NumbersText longestNumbersText(bool probe, bool depthLines) {
    NumbersText text;
    const auto line = [&](int length) {
        char words[NUMBERS_LINE_SIZE] = {};
        for (int i = 0; i < length; ++i) {
            words[i] = "-0.001234, "[i % 11];
        }
        addNumbersLine(text, false, "%s", words);
    };
    line(NUMBERS_CALL_COLUMNS);
    for (int i = 0; i < 10; ++i) {
        line(NUMBERS_MATRIX_COLUMNS);
    }
    const int more = (probe ? PROBE_LINE_COUNT : 0) + (depthLines ? NUMBERS_DEPTH_LINE_COUNT : 0);
    for (int i = 0; i < 10 + more; ++i) {
        line(NUMBERS_TEXT_COLUMNS);
    }
    return text;
}

}  // namespace

TEST(ExplainPlacement, WhereTheyFitTheWindowsOpenAtTheirNaturalSizesBesideTheMainWindow) {
    // The outside view 400 by 400, the numbers 780 by 330, the clip-space view 300 by 300. The
    // main window at its largest is its first size or the 400 by 300 preset.
    const struct {
        const char* name;
        WindowPlacement main;
        Rect outside, numbers, clip;
    } cases[] = {
        // Right of x 450, 50 apart: the outside view, the numbers under it (500 + 780 = 1280);
        // the clip-space view below the main window (y 350 + 50).
        {"default",
         {50, 50, 200, 200},
         {500, 50, 400, 400},
         {500, 500, 780, 330},
         {50, 400, 300, 300}},
        // A 600 by 600 main window: the outside view right of x 650, the others in a row below
        // y 650, 30 apart (680 + 330 = 1010 on a 1024 screen; 50 + 780 + 30 = 860).
        {"600x600+50+50",
         {50, 50, 600, 600},
         {680, 50, 400, 400},
         {50, 680, 780, 330},
         {860, 680, 300, 300}},
        // At the bottom: the column of 400 + 50 + 330 moved up to end at 1024; the clip-space
        // view above the main window (824 - 50 - 300).
        {"300x200+0-0",
         {0, 824, 300, 200},
         {450, 244, 400, 400},
         {450, 694, 780, 330},
         {0, 474, 300, 300}},
    };
    for (const auto& c : cases) {
        PlacementRequest request;
        request.main = c.main;
        request.largestPreset = largestPresetSize();
        request.screen = {1280, 1024};
        const ExplainPlacement placed = placeExplainWindows(request);
        const Rect expected[] = {c.outside, c.numbers, c.clip};
        EXPECT_TRUE(placed.clear) << c.name;
        for (int i = 0; i < EXPLAIN_WINDOW_COUNT; ++i) {
            const Rect observed = framed(placed.windows[i], {});
            EXPECT_EQ(describeRect(observed), describeRect(expected[i]))
                << c.name << ", window " << i;
        }
    }
}

TEST(ExplainPlacement, OnEveryScreenEachWindowIsWhollyOnItApartAndClearOfTheMainWindow) {
    const WindowSize screens[] = {{800, 600}, {1024, 768}, {1280, 1024}, {1366, 768}};
    // Without a window manager, and with one that frames each window as openbox does: a pixel
    // left and right, a 20-pixel title bar, 5 pixels below.
    const WindowFrame frames[] = {{}, {1, 1, 20, 5}};
    for (const WindowSize& screen : screens) {
        // The program's own place, and -geometry 200x200 at each corner (+0+0, -0+0, +0-0, -0-0).
        const WindowPlacement mains[] = {{50, 50, 200, 200},
                                         {0, 0, 200, 200},
                                         {screen.width - 200, 0, 200, 200},
                                         {0, screen.height - 200, 200, 200},
                                         {screen.width - 200, screen.height - 200, 200, 200}};
        for (const WindowPlacement& main : mains) {
            for (const WindowFrame& frame : frames) {
                for (const int lines : {0, 1, 2, 3}) {
                    // Without the probe's lines and the depth step's, with either, with both.
                    const bool probe = (lines & 1) != 0;
                    const bool depthLines = (lines & 2) != 0;
                    PlacementRequest request;
                    request.main = main;
                    request.largestPreset = largestPresetSize();
                    request.screen = screen;
                    request.frame = frame;
                    request.probe = probe;
                    request.depthLines = depthLines;
                    const ExplainPlacement placed = placeExplainWindows(request);
                    // The main window at its largest, 400 by 300 at its place, with its frame.
                    const Rect largest{main.x, main.y, 400 + frame.left + frame.right,
                                       300 + frame.top + frame.bottom};
                    Rect windows[EXPLAIN_WINDOW_COUNT];
                    for (int i = 0; i < EXPLAIN_WINDOW_COUNT; ++i) {
                        windows[i] = framed(placed.windows[i], frame);
                    }
                    char where[200];
                    std::snprintf(
                        where, sizeof where, "%dx%d, main at %d,%d%s%s%s: %s %s %s", screen.width,
                        screen.height, main.x, main.y, frame.top > 0 ? ", framed" : "",
                        probe ? ", probe" : "", depthLines ? ", depth step" : "",
                        describeRect(windows[0]).c_str(), describeRect(windows[1]).c_str(),
                        describeRect(windows[2]).c_str());
                    EXPECT_TRUE(placed.clear) << where;
                    for (int i = 0; i < EXPLAIN_WINDOW_COUNT; ++i) {
                        const Rect& w = windows[i];
                        EXPECT_TRUE(w.x >= 0 && w.y >= 0 && w.x + w.width <= screen.width &&
                                    w.y + w.height <= screen.height)
                            << where << ": window " << i << " leaves the screen";
                        EXPECT_TRUE(apartBy(w, largest, 1))
                            << where << ": window " << i << " covers the main window "
                            << describeRect(largest);
                        for (int j = 0; j < i; ++j) {
                            EXPECT_TRUE(apartBy(w, windows[j], EXPLAIN_LEAST_GAP))
                                << where << ": windows " << j << " and " << i << " meet";
                        }
                    }
                    // The two views square, shrunk by one scale (to a pixel), never grown.
                    const WindowPlacement& outside = placed.windows[0];
                    const WindowPlacement& clip = placed.windows[2];
                    EXPECT_EQ(outside.width, outside.height) << where;
                    EXPECT_EQ(clip.width, clip.height) << where;
                    EXPECT_LE(outside.width, 400) << where;
                    EXPECT_NEAR(outside.width / 400.0, clip.width / 300.0, 1.0 / 300.0) << where;
                    EXPECT_GE(outside.width, 80) << where;
                    // The numbers window holds its longest text whole at the size it is given.
                    const WindowPlacement& numbers = placed.windows[1];
                    const NumbersText text = longestNumbersText(probe, depthLines);
                    const NumbersLayout layout = layOutNumbers(text, numbers.width, numbers.height);
                    EXPECT_EQ(layout.rowsShown, layout.rowCount)
                        << where << ": rows of the longest text shown";
                    for (int r = 0; r < layout.rowCount; ++r) {
                        const NumbersRow& row = layout.rows[r];
                        EXPECT_LE(
                            2 * layout.margin + layout.characterWidth * (row.indent + row.length),
                            numbers.width)
                            << where << ": row " << r << " runs past the edge";
                    }
                }
            }
        }
    }
}

// The text sizes `]` and `[` step through: 1, 1.5, 2, 2.5 and 3 times the normal font.
constexpr double TEXT_FACTORS[] = {1.0, 1.5, 2.0, 2.5, 3.0};

int roundedPixels(double pixels) {
    return static_cast<int>(std::lround(pixels));
}

TEST(ExplainTextSize, EachStepScalesTheMeasuresAndItsFontKeepsEveryColumnInPlace) {
    ASSERT_EQ(TEXT_SIZE_STEP_COUNT, 5);
    // A line with every kind of character the numbers window writes: each of its columns must
    // start where the layout counts it, one advance a character.
    const char* line = "glFrustum(-0.125, 0.425, -0.225, 0.325, 0.5, 10) W_m|i";
    const int length = static_cast<int>(std::strlen(line));
    for (int step = 0; step < 5; ++step) {
        const double factor = TEXT_FACTORS[step];
        const ExplainText text = explainTextAt(step);
        std::printf(
            "step %d: expected factor %.1f, observed %.1f; font %d, loaded %d, advance %d,"
            " line %d, margin %d, ascent %d, descent %d\n",
            step, factor, text.factor, text.font, text.loaded ? 1 : 0, text.characterWidth,
            text.lineHeight, text.margin, text.ascent, text.descent);
        EXPECT_EQ(text.step, step);
        EXPECT_DOUBLE_EQ(text.factor, factor);
        if (step == 0) {
            // The normal font as the windows were made for.
            EXPECT_EQ(text.font, TEXTOVERLAY_FONT_NORMAL);
            EXPECT_EQ(text.scale, 1);
            EXPECT_EQ(text.characterWidth, 10);
            EXPECT_EQ(text.lineHeight, 15);
            EXPECT_EQ(text.margin, 10);
            continue;
        }
        EXPECT_EQ(text.margin, roundedPixels(10 * factor)) << "step " << step;
        EXPECT_GE(text.lineHeight, roundedPixels(15 * factor)) << "step " << step;
        const int saved = textoverlayTextScale();
        textoverlaySetTextScale(text.scale);
        EXPECT_EQ(textoverlayTextWidth(text.font, "%s", line), length * text.characterWidth)
            << "step " << step;
        textoverlaySetTextScale(saved);
        if (text.loaded) {
            // A character a little more than half as wide as the text is tall, as in a
            // monospace font.
            EXPECT_NEAR(text.characterWidth, 0.62 * 13 * factor, 0.1 * 13 * factor)
                << "step " << step;
        } else {
            // The normal font's bits enlarged by the nearest whole scale.
            EXPECT_EQ(text.scale, static_cast<int>(std::lround(factor))) << "step " << step;
            EXPECT_EQ(text.characterWidth, 10 * text.scale) << "step " << step;
        }
        EXPECT_GT(text.characterWidth, explainTextAt(step - 1).characterWidth) << "step " << step;
    }
    // Kept within the steps.
    EXPECT_EQ(explainTextAt(-1).step, 0);
    EXPECT_EQ(explainTextAt(9).step, 4);
}

TEST(ExplainTextSize, TheNumbersWindowAsksForSizesThatHoldItsTextAtEachStep) {
    for (const auto& [probe, depthLines] :
         {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
        const int lines = (probe ? 28 : 21) + (depthLines ? 2 : 0);
        const int baseHeight = (probe ? 435 : 330) + (depthLines ? 30 : 0);
        for (int step = 0; step < 5; ++step) {
            const double factor = TEXT_FACTORS[step];
            const ExplainText text = explainTextAt(step);
            NumbersSizeChoice choices[NUMBERS_SIZE_CHOICE_MAX];
            const int count = numbersSizeChoices(probe, depthLines, step, choices);
            // Six sizes at this step, then six at each smaller one, worth less and less.
            EXPECT_EQ(count, 6 * (step + 1));
            for (int i = 1; i < count; ++i) {
                EXPECT_LE(choices[i].quality, choices[i - 1].quality)
                    << "step " << step << ", choice " << i;
            }
            // The natural size: the lines one row each and a line's height more, as wide as
            // the factor asks and at least the lines with the depth plot's panel beside them.
            const int width =
                std::max(roundedPixels(780 * factor),
                         text.margin + 57 * text.characterWidth + roundedPixels(200 * factor));
            const int height = lines * text.lineHeight + roundedPixels(15 * factor);
            std::printf("step %d%s%s: expected natural %dx%d, observed %dx%d\n", step,
                        probe ? ", probe" : "", depthLines ? ", depth lines" : "", width, height,
                        choices[0].size.width, choices[0].size.height);
            EXPECT_EQ(choices[0].size.width, width) << "step " << step;
            EXPECT_EQ(choices[0].size.height, height) << "step " << step;
            EXPECT_EQ(choices[0].quality, 1.0);
            if (step == 0) {
                EXPECT_EQ(choices[0].size.width, 780);
                EXPECT_EQ(choices[0].size.height, baseHeight);
                EXPECT_EQ(choices[1].size.width, 750);
                EXPECT_EQ(choices[2].size.width, 710);
            }
            // The height grows with the factor.
            EXPECT_NEAR(static_cast<double>(height) / baseHeight, factor, 0.05 * factor)
                << "step " << step;
            // At each of the step's own sizes the longest text shows whole, inside the margins.
            const NumbersText longest = longestNumbersText(probe, depthLines);
            for (int i = 0; i < NUMBERS_SIZE_CHOICE_COUNT; ++i) {
                const WindowSize& size = choices[i].size;
                const NumbersLayout layout = layOutNumbers(longest, size.width, size.height, text);
                EXPECT_EQ(layout.rowsShown, layout.rowCount) << "step " << step << ", choice " << i;
                EXPECT_EQ(layout.compact, step == 0 && i >= 3) << "step " << step << ", " << i;
                EXPECT_EQ(layout.characterWidth,
                          layout.compact ? COMPACT_CHARACTER_WIDTH : text.characterWidth);
                for (int r = 0; r < layout.rowCount; ++r) {
                    const NumbersRow& row = layout.rows[r];
                    EXPECT_LE(layout.margin + layout.characterWidth * (row.indent + row.length),
                              size.width - layout.margin)
                        << "step " << step << ", choice " << i << ": row " << r << " too long";
                }
            }
            // The smaller steps' sizes follow, the text keeping this step's size in them: never
            // a row past the edge, only rows left out at the bottom.
            for (int i = NUMBERS_SIZE_CHOICE_COUNT; i < count; ++i) {
                const WindowSize& size = choices[i].size;
                const NumbersLayout layout = layOutNumbers(longest, size.width, size.height, text);
                EXPECT_EQ(layout.compact, false) << "step " << step << ", choice " << i;
                EXPECT_EQ(layout.characterWidth, text.characterWidth);
                for (int r = 0; r < layout.rowsShown; ++r) {
                    const NumbersRow& row = layout.rows[r];
                    EXPECT_LE(
                        layout.characterWidth * (row.indent + row.length),
                        std::max(size.width - 2 * layout.margin,
                                 (WRAP_WORD_ROOM + COMPACT_INDENT + 1) * layout.characterWidth))
                        << "step " << step << ", choice " << i << ": row " << r;
                    // Its lowest ink, `descent` under its baseline, inside the window.
                    EXPECT_LE(layout.margin + layout.lineHeight * (r + 1) - layout.baseline +
                                  text.descent,
                              size.height)
                        << "step " << step << ", choice " << i << ": row " << r;
                }
            }
        }
    }
}

TEST(ExplainTextSize, AtEachStepThePlacementKeepsTheRulesAndGrowsWhereTheScreenHasRoom) {
    const WindowSize screens[] = {{1024, 768}, {1280, 1024}, {1920, 1080}, {6000, 4000}};
    for (const WindowSize& screen : screens) {
        for (int step = 0; step < 5; ++step) {
            const double factor = TEXT_FACTORS[step];
            PlacementRequest request;
            request.main = {50, 50, 200, 200};
            request.largestPreset = largestPresetSize();
            request.screen = screen;
            request.textStep = step;
            const ExplainPlacement placed = placeExplainWindows(request);
            const Rect largest{50, 50, 400, 300};
            Rect windows[EXPLAIN_WINDOW_COUNT];
            for (int i = 0; i < EXPLAIN_WINDOW_COUNT; ++i) {
                windows[i] = framed(placed.windows[i], {});
            }
            char where[160];
            std::snprintf(where, sizeof where, "%dx%d, step %d: %s %s %s", screen.width,
                          screen.height, step, describeRect(windows[0]).c_str(),
                          describeRect(windows[1]).c_str(), describeRect(windows[2]).c_str());
            std::printf("%s\n", where);
            EXPECT_TRUE(placed.clear) << where;
            for (int i = 0; i < EXPLAIN_WINDOW_COUNT; ++i) {
                const Rect& w = windows[i];
                EXPECT_TRUE(w.x >= 0 && w.y >= 0 && w.x + w.width <= screen.width &&
                            w.y + w.height <= screen.height)
                    << where << ": window " << i << " leaves the screen";
                EXPECT_TRUE(apartBy(w, largest, 1)) << where << ": window " << i;
                for (int j = 0; j < i; ++j) {
                    EXPECT_TRUE(apartBy(w, windows[j], EXPLAIN_LEAST_GAP))
                        << where << ": windows " << j << " and " << i << " meet";
                }
            }
            // Never smaller than at size 1 on the same screen.
            if (step > 0) {
                request.textStep = 0;
                const ExplainPlacement first = placeExplainWindows(request);
                EXPECT_GE(placed.windows[0].width, first.windows[0].width * 0.99) << where;
            }
            if (screen.width == 6000) {
                // Room for everything: each window at its natural size times the factor.
                EXPECT_EQ(placed.windows[0].width, roundedPixels(std::floor(400 * factor)))
                    << where;
                EXPECT_EQ(placed.windows[2].width, roundedPixels(std::floor(300 * factor)))
                    << where;
                EXPECT_NEAR(placed.windows[1].width / 780.0, factor, 0.01 * factor) << where;
                EXPECT_NEAR(placed.windows[1].height / 330.0, factor, 0.05 * factor) << where;
            }
        }
    }
}

TEST(ExplainEditing, AnEntryTakesDigitsOneLeadingSignOnePointAndBackspace) {
    const struct {
        const char* keys;  // '\b' is Backspace, '\x7f' Delete
        const char* text;
        bool number;
        double value;
    } cases[] = {
        {"12.5", "12.5", true, 12.5},
        {"-3", "-3", true, -3.0},
        {"1-2", "12", true, 12.0},    // a sign after the first character is dropped
        {"1..5", "1.5", true, 1.5},   // so is a second point
        {"12\b3", "13", true, 13.0},  // Backspace takes the last character off
        {"7\x7f\x7f", "", false, 0},  // Delete too, and never past the start
        {".5", ".5", true, 0.5},
        {"-", "-", false, 0},
        {".", ".", false, 0},
        {"", "", false, 0},
        {"1234567890123", "123456789012", true, 123456789012.0},  // FIELD_ENTRY_SIZE at most
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("keys \"") + c.keys + "\"");
        FieldEntry entry;
        entry.field = 0;
        for (const char* k = c.keys; *k != '\0'; ++k) {
            EXPECT_TRUE(editEntry(entry, static_cast<unsigned char>(*k)));
        }
        EXPECT_STREQ(entry.text, c.text);
        EXPECT_EQ(entry.length, static_cast<int>(std::strlen(c.text)));
        double value = -99.0;
        EXPECT_EQ(entryNumber(entry, value), c.number);
        if (c.number) {
            EXPECT_EQ(value, c.value);
        }
    }
    // Other keys are not the entry's: they change nothing.
    FieldEntry entry;
    editEntry(entry, '4');
    for (const unsigned char key : {'p', ' ', '\t', '+', 'e', 'x'}) {
        EXPECT_FALSE(editEntry(entry, key)) << "key " << static_cast<int>(key);
    }
    EXPECT_STREQ(entry.text, "4");
}

TEST(ExplainEditing, AnAppliedEntryIsKeptWithinTheFieldsRangeToFourDigits) {
    const struct {
        int mode;
        CameraField field;
        const char* typed;
        double expected;  // the bounds' own arithmetic
        bool atBound;
    } cases[] = {
        {3, CameraField::Near, "50", 10.0 - 0.01, true},  // far 10 less the gap
        {3, CameraField::Near, "-1", 0.01, true},         // in front of the eye
        {3, CameraField::Near, "3.14159", 3.142, false},  // four digits
        {3, CameraField::Far, "1", 2.0 + 0.01, true},     // near 2 and the gap
        {3, CameraField::Left, "0.6", 0.555 - 0.01, true},
        {3, CameraField::Top, "-7", -0.555 + 0.01, true},
        {4, CameraField::FieldOfView, "200", 179.0, true},
        {4, CameraField::FieldOfView, "0", 1.0, true},
        {4, CameraField::Aspect, "0", 0.01, true},
        {4, CameraField::Aspect, "1000", 100.0, true},
        {0, CameraField::Near, "-20000", -10000.0, true},  // glOrtho's near may be negative
        {0, CameraField::Near, "-2", -2.0, false},
        {5, CameraField::EyeDistance, "-5", 0.0, true},
        {5, CameraField::EyeDistance, "99999", 10000.0, true},
    };
    for (const auto& c : cases) {
        CameraSetup camera = cameraSetups[c.mode];
        SCOPED_TRACE("set-up " + std::to_string(c.mode) + ", field " +
                     std::to_string(static_cast<int>(c.field)) + ", typed " + c.typed);
        FieldEntry entry;
        for (const char* k = c.typed; *k != '\0'; ++k) {
            editEntry(entry, static_cast<unsigned char>(*k));
        }
        ASSERT_TRUE(applyEntry(camera, c.field, entry));
        EXPECT_NEAR(fieldValue(camera, c.field), c.expected, 1e-9);
        EXPECT_EQ(fieldAtBound(camera, c.field), c.atBound);
    }
    // An entry with no number changes nothing.
    CameraSetup camera = cameraSetups[3];
    FieldEntry empty;
    editEntry(empty, '-');
    EXPECT_FALSE(applyEntry(camera, CameraField::Near, empty));
    EXPECT_TRUE(camera == cameraSetups[3]);
}

TEST(ExplainEditing, NearAndFarStepByAFactorOtherFieldsByATenthOfTheirPowerOfTen) {
    const struct {
        int mode;
        CameraField field;
        double value;
        double steps;
        double expected;
    } cases[] = {
        {3, CameraField::Near, 2.0, 1, 2.0 * 1.25},
        {3, CameraField::Near, 2.0, -1, 2.0 / 1.25},
        {3, CameraField::Far, 10.0, 3, 10.0 * 1.25 * 1.25 * 1.25},
        {6, CameraField::Near, 0.5, -2, 0.5 / 1.25 / 1.25},
        {6, CameraField::Far, 5000.0, 1, 6250.0},
        {3, CameraField::Near, 2.0, 0.1, 2.0 * std::pow(1.25, 0.1)},  // a tenth with Shift
        {0, CameraField::Near, -5.0, 1, -4.9},  // glOrtho: a tenth of the power of ten
        {0, CameraField::Far, 5.0, -2, 4.8},
        {3, CameraField::Left, -0.555, 1, -0.555 + 0.01},
        {6, CameraField::FieldOfView, 66.0, -1, 65.0},
        {6, CameraField::EyeDistance, 2.5, 1, 2.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("set-up " + std::to_string(c.mode) + ", field " +
                     std::to_string(static_cast<int>(c.field)) + ", " + std::to_string(c.steps) +
                     " steps from " + std::to_string(c.value));
        EXPECT_NEAR(steppedFieldValue(cameraSetups[c.mode], c.field, c.value, c.steps), c.expected,
                    1e-12);
    }
}

TEST(ExplainEditing, NoNumberIsWrittenAsANegativeZero) {
    const struct {
        const char* format;
        double value;
        const char* expected;
    } cases[] = {
        {"%.4g", -0.0, "0"},
        {"%.4g", 0.0, "0"},
        {"%.2f", -0.001, "0.00"},
        {"%.1f", -0.04, "0.0"},
        {"%10.4f", -0.00001, "    0.0000"},  // the width stays
        {"%10.4f", -0.5, "   -0.5000"},
        {"%.4g", -2.5, "-2.5"},
        {"%.4g", -1e-20, "-1e-20"},  // not a zero
        {"%.4g", -INFINITY, "-inf"},
        {"%.4f", -0.0948, "-0.0948"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(formatNumber(c.format, c.value).text, c.expected)
            << c.format << " of " << c.value;
    }
}

TEST(ExplainEditing, EveryCoordinateHasFourDecimalsOrFourDigitsWithAnExponent) {
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {0.1, "0.1000"},         {0.0948, "0.0948"},     {-0.00001, "0.0000"},
        {-0.0, "0.0000"},        {100.0, "100.0000"},    {-99999.5, "-99999.5000"},
        {123456.0, "1.235e+05"}, {-2.5e7, "-2.500e+07"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(formatCoordinate(c.value).text, c.expected) << c.value;
    }
}

TEST(ExplainEditing, ZeroPutsBackTheStartsMoveTurnsAndScaleOnly) {
    ViewState view;
    view.translation = {0.3f, -0.2f, -1.5f};
    view.angleX = 71.0f;
    view.angleY = -3.0f;
    view.scale = 2.5f;
    view.cameraMode = 4;
    view.lightingOn = 0;
    resetModelPose(view);
    // At start: no move, 20 degrees about x, -35 about y, scale 1.
    EXPECT_EQ(view.translation.x, 0.0f);
    EXPECT_EQ(view.translation.y, 0.0f);
    EXPECT_EQ(view.translation.z, 0.0f);
    EXPECT_EQ(view.angleX, 20.0f);
    EXPECT_EQ(view.angleY, -35.0f);
    EXPECT_EQ(view.scale, 1.0f);
    EXPECT_EQ(view.cameraMode, 4) << "the set-up is not the model's pose";
    EXPECT_EQ(view.lightingOn, 0);
}

TEST_F(ExplainTest, EveryCoordinateLineWritesItsNumbersAlike) {
    // The probe's stages and the model's move, in set-ups whose numbers run from hundredths to
    // hundreds: every number of those lines has four decimals.
    const char* const coordinateLines[] = {"object", "eye", "clip", "device", "window x", "move"};
    for (const int mode : {0, 3, 6}) {
        loadCameraSetup(toravel, mode);
        toravel.view.translation = {0.1f, -0.04f, 0.0f};
        toravel.explain->state.probe = 6;
        const NumbersText text = numbers();
        for (const char* start : coordinateLines) {
            const std::string line = numbersLine(text, start);
            SCOPED_TRACE("set-up " + std::to_string(mode) + ": " + line);
            ASSERT_FALSE(line.empty()) << "no line " << start;
            int numbersSeen = 0;
            for (size_t i = 0; i < line.size(); ++i) {
                const auto digit = [&](size_t k) {
                    return std::isdigit(static_cast<unsigned char>(line[k])) != 0;
                };
                if (!digit(i) || (i > 0 && (digit(i - 1) || line[i - 1] == '.'))) {
                    continue;
                }
                size_t end = i;
                while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) {
                    ++end;
                }
                size_t decimals = 0;
                if (end < line.size() && line[end] == '.') {
                    while (end + 1 + decimals < line.size() &&
                           std::isdigit(static_cast<unsigned char>(line[end + 1 + decimals]))) {
                        ++decimals;
                    }
                }
                EXPECT_EQ(decimals, 4u) << "the number at column " << i;
                ++numbersSeen;
                i = end + decimals;
            }
            EXPECT_GE(numbersSeen, 3);
        }
        EXPECT_EQ(numbersLine(text, "move"), "move (0.1000, -0.0400, 0.0000)");
    }
    toravel.explain->state.probe = -1;
}

TEST_F(ExplainTest, TheFramesCodeAndTheNumbersNeverWriteANegativeZero) {
    // Negative zeros as arithmetic leaves them: a move that came back to 0 from below, a turn.
    toravel.view.translation = {-0.0f, -0.0f, -0.0f};
    toravel.view.angleY = -0.0f;
    char code[1024];
    formatFrameCode(toravel, frameSetup(currentWindowRenderer(), toravel), code, sizeof code);
    SCOPED_TRACE(code);
    EXPECT_NE(std::strstr(code, "glTranslatef(0, 0, 0);"), nullptr);
    EXPECT_NE(std::strstr(code, "glRotatef(0, 0, 1, 0);"), nullptr);
    EXPECT_EQ(std::strstr(code, "-0,"), nullptr);
    EXPECT_EQ(std::strstr(code, "-0)"), nullptr);
    const NumbersText text = numbers();
    EXPECT_EQ(numbersLine(text, "move"), "move (0.0000, 0.0000, 0.0000)");
    EXPECT_EQ(numbersLine(text, "turns"), "turns 20.0 about x, 0.0 about y");
    for (int i = 0; i < text.count; ++i) {
        EXPECT_EQ(std::strstr(text.lines[i].text, "-0 "), nullptr) << text.lines[i].text;
        EXPECT_EQ(std::strstr(text.lines[i].text, "-0.0000"), nullptr) << text.lines[i].text;
    }
}

TEST_F(ExplainTest, AFieldsWholeHighlightedBoxIsItsTarget) {
    loadCameraSetup(toravel, 0);
    glutSetWindow(toravel.explain->state.numbersWindow);
    NumbersText text;
    describeMainFrame(toravel, text, frameSetup(currentWindowRenderer(), toravel));
    glutSetWindow(toravel.explain->state.mainWindow);
    const NumbersLayout layout = layOutNumbers(text, NUMBERS_NATURAL_WIDTH, NUMBERS_BASE_HEIGHT);
    // "glOrtho(-1.2, 1.2, ...": right is 3 characters from column 14 of line 1, so its
    // characters cover x from 10 + 140 to 179 and its row y from 10 + 15 to 39; the highlight
    // one pixel more either side.
    const int left = NUMBERS_MARGIN + NUMBERS_CHARACTER_WIDTH * 14;
    const int right = left + NUMBERS_CHARACTER_WIDTH * 3;
    const int top = NUMBERS_MARGIN + NUMBERS_LINE_HEIGHT;
    const struct {
        int x;
        int y;
        int field;
    } cases[] = {
        {left + 15, top + 7, 1},    // the middle
        {left - 1, top, 1},         // the highlight's left column, the row's top
        {right, top + 14, 1},       // its right column, the row's bottom
        {left + 1, top + 1, 1},     // a corner, clear of every glyph
        {left - 2, top + 7, -1},    // the ", " between two fields
        {right + 1, top + 7, -1},   // and after
        {left + 15, top - 1, -1},   // the line above
        {left + 15, top + 15, -1},  // the line below
        {NUMBERS_MARGIN + NUMBERS_CHARACTER_WIDTH * 8, top + 7, 0},  // left, "-1.2", its '-'
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fieldAtPoint(text, layout, c.x, c.y), c.field)
            << "at (" << c.x << ", " << c.y << ")";
    }
}

TEST_F(ExplainTest, AClickOpensAFieldTheKeysTypeIntoItAndEnterOrEscEndIt) {
    loadCameraSetup(toravel, 3);
    const auto [x, y] = fieldPoint(4);  // near, 2
    onNumbersMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y);
    onNumbersMouse(GLUT_LEFT_BUTTON, GLUT_UP, x, y);
    ASSERT_EQ(toravel.explain->state.editing.entry.field, 4) << "a click did not open the field";
    // While it is open, p, space, Tab, Home and the digits are the entry's, not commands.
    typeKey('p');
    typeKey(' ');
    typeKey('\t');
    typeKey('0');
    onExplainSpecialKey(GLUT_KEY_HOME, 0, 0);
    onExplainSpecialKey(GLUT_KEY_PAGE_UP, 0, 0);
    for (const char key : std::string("3.25")) {
        typeKey(static_cast<unsigned char>(key));
    }
    EXPECT_STREQ(toravel.explain->state.editing.entry.text, "03.25");
    EXPECT_EQ(callLine(), "glFrustum(-0.555, 0.555, -0.555, 0.555, 03.25_, 10)");
    EXPECT_EQ(toravel.view.cameraMode, 3);
    EXPECT_EQ(toravel.view.scale, 1.0f);
    typeKey('\r');
    EXPECT_EQ(toravel.explain->state.editing.entry.field, -1);
    EXPECT_EQ(callLine(), "glFrustum(-0.555, 0.555, -0.555, 0.555, 3.25, 10)");

    // Past the far plane: near stops at far - 0.01, at its bound.
    onNumbersMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y);
    onNumbersMouse(GLUT_LEFT_BUTTON, GLUT_UP, x + 1, y);
    typeKey('4');
    typeKey('0');
    typeKey('\r');
    EXPECT_EQ(callLine(), "glFrustum(-0.555, 0.555, -0.555, 0.555, 9.99, 10)");
    EXPECT_TRUE(fieldAtBound(toravel.view.camera, CameraField::Near));

    // Esc cancels the entry (and does not end this process, as Esc otherwise would).
    onNumbersMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y);
    onNumbersMouse(GLUT_LEFT_BUTTON, GLUT_UP, x, y);
    typeKey('1');
    typeKey(27);
    EXPECT_EQ(toravel.explain->state.editing.entry.field, -1);
    EXPECT_EQ(callLine(), "glFrustum(-0.555, 0.555, -0.555, 0.555, 9.99, 10)");

    // A press that moves is a drag, not a click: the field is not opened.
    onNumbersMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y);
    onNumbersMotion(x - 4, y);
    onNumbersMouse(GLUT_LEFT_BUTTON, GLUT_UP, x, y);
    EXPECT_EQ(toravel.explain->state.editing.entry.field, -1);
    // Two steps down from 9.99 by the factor: 9.99 / 1.25 / 1.25 = 6.3936, 6.394 to four digits.
    EXPECT_EQ(callLine(), "glFrustum(-0.555, 0.555, -0.555, 0.555, 6.394, 10)");
}

TEST_F(ExplainTest, ADragInTheNumbersWindowThatStartsOnNoFieldTurnsNothing) {
    loadCameraSetup(toravel, 3);
    const ViewState before = toravel.view;
    fieldPoint(0);  // lays the text out
    // Left of the call, and in the matrices' lines.
    for (const auto& [x, y] : {std::pair{3, 30}, std::pair{200, 150}}) {
        ASSERT_EQ(
            fieldAtPoint(toravel.explain->numbersShown, toravel.explain->numbersLaidOut, x, y), -1);
        onNumbersMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y);
        onNumbersMotion(x + 300, y + 40);
        onNumbersMouse(GLUT_LEFT_BUTTON, GLUT_UP, x + 300, y + 40);
        EXPECT_EQ(toravel.view.angleX, before.angleX);
        EXPECT_EQ(toravel.view.angleY, before.angleY);
        EXPECT_TRUE(toravel.view.camera == before.camera);
        EXPECT_EQ(toravel.explain->state.editing.entry.field, -1);
    }
}

// Labels of the clip-space window: the first candidate that keeps within the room and clear of
// every label placed before wins; none, and the label is left out. Boxes that only touch do
// not overlap.
TEST(ClipLabels, ALabelTakesTheFirstPlaceWithinTheRoomAndClearOfThoseBefore) {
    const LabelBox room{1, 1, 299, 250};
    const LabelBox placed[] = {{100, 100, 136, 111}, {200, 240, 230, 251}};
    const struct {
        const char* name;
        LabelBox candidates[3];
        int count;
        int expected;
    } cases[] = {
        {"clear at once", {{10, 10, 46, 21}, {50, 50, 86, 61}}, 2, 0},
        {"the first overlaps a label", {{120, 105, 156, 116}, {137, 100, 173, 111}}, 2, 1},
        {"the first reaches the heading", {{10, 245, 46, 256}, {10, 230, 46, 241}}, 2, 1},
        {"the first runs past the right edge",
         {{280, 10, 316, 21}, {0, 10, 36, 21}, {2, 10, 38, 21}},
         3,
         2},
        {"touching the label above is clear", {{100, 111, 136, 122}}, 1, 0},
        {"every place taken", {{90, 95, 110, 106}, {130, 105, 140, 116}}, 2, -1},
        {"the bottom edge pixel is not room", {{10, 0, 46, 11}}, 1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clearPlace(c.candidates, c.count, room, placed, 2), c.expected) << c.name;
    }
    // Placed in order, a crowd of labels at one point keeps only those that do not meet.
    LabelBox kept[8];
    int keptCount = 0;
    for (int i = 0; i < 8; ++i) {
        const LabelBox at[2] = {{100 + 4 * i, 50, 136 + 4 * i, 61},
                                {100 + 4 * i, 65, 136 + 4 * i, 76}};
        const int chosen = clearPlace(at, 2, room, kept, keptCount);
        if (chosen >= 0) {
            kept[keptCount++] = at[chosen];
        }
    }
    EXPECT_EQ(keptCount, 2) << "the first two rows taken, the rest left out";
}

namespace {

// A look-at camera: set-up `mode` with its eye placed by gluLookAt at these values.
CameraSetup lookingFrom(int mode, const Point3& eye, const Point3& centre, const Point3& up) {
    CameraSetup camera = cameraSetups[mode];
    camera.lookAt = true;
    const Point3 points[3] = {eye, centre, up};
    double* slots[3] = {camera.eye, camera.centre, camera.up};
    for (int i = 0; i < 3; ++i) {
        slots[i][0] = points[i].x;
        slots[i][1] = points[i].y;
        slots[i][2] = points[i].z;
    }
    return camera;
}

// The model-view line as the numbers window should write gluLookAt's nine values.
std::string lookAtLine(const double values[9]) {
    std::string line = "gluLookAt(";
    for (int i = 0; i < 9; ++i) {
        line += (i > 0 ? ", " : "") + fourDigits(values[i]);
    }
    return line + ")";
}

// The model-view matrix the numbers window prints, its four rows as text.
std::vector<std::string> printedModelview(const NumbersText& text) {
    const int heading = lineStarting(text, "model-view matrix");
    std::vector<std::string> rows;
    for (int row = 1; heading >= 0 && row <= 4; ++row) {
        rows.emplace_back(text.lines[heading + row].text);
    }
    return rows;
}

}  // namespace

TEST_F(ExplainTest, LTurnsEachSetupsTranslateIntoTheSameLookAtAndBack) {
    const double distances[CAMERA_SETUP_COUNT] = {0, 10, 10, 5, 5, 2.5, 2.5};
    for (int mode = 0; mode < CAMERA_SETUP_COUNT; ++mode) {
        SCOPED_TRACE("set-up " + std::to_string(mode));
        loadCameraSetup(toravel, mode);
        toravel.explain->state.editing = CameraEditing{};
        const std::vector<std::string> before = printedModelview(numbers());
        ASSERT_EQ(before.size(), 4u);
        typeKey('l');
        // At distance 0 the eye looks from the origin down -z: the identity, as no translate.
        const double d = distances[mode];
        const double expected[9] = {0, 0, d, 0, 0, d > 0 ? 0.0 : -1.0, 0, 1, 0};
        const NumbersText text = numbers();
        EXPECT_EQ(text.lines[2].text, lookAtLine(expected));
        EXPECT_EQ(printedModelview(text), before);
        double placement[16];
        eyePlacementMatrix(toravel.view.camera, placement);
        const Matrix translate = translationMatrix(0, 0, -d);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(placement[i], translate[i]) << "element " << i;
        }
        // The call's fields, then gluLookAt's nine in its order, where the eye distance was.
        CameraField fields[CAMERA_FIELD_MAX];
        const int count = cameraFields(toravel.view.camera, fields);
        const int callFields = cameraSetups[mode].projection == Projection::Perspective ? 4 : 6;
        ASSERT_EQ(count, callFields + 9);
        EXPECT_EQ(text.fieldCount, count);
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(fieldValue(toravel.view.camera, fields[callFields + i]), expected[i])
                << "look-at field " << i;
        }
        typeKey('l');
        EXPECT_TRUE(toravel.view.camera == cameraSetups[mode])
            << describeCamera(toravel.view.camera);
        EXPECT_STREQ(toravel.explain->state.editing.message, "");
        EXPECT_EQ(numbers().lines[2].text,
                  std::string(d > 0 ? "glTranslatef(0, 0, -" + fourDigits(d) + ")"
                                    : "glTranslatef(0, 0, 0): not "
                                      "issued at 0"));
    }
}

TEST_F(ExplainTest, LBackFromAnotherLookAtTakesItsEyeToCentreDistanceAndSaysSo) {
    const struct {
        const char* name;
        CameraSetup lookAt;
        double distance;  // the test's own: from eye to centre
        bool said;
    } cases[] = {
        {"eye moved aside", lookingFrom(1, {3, 4, 10}, {0, 0, 0}, {0, 1, 0}),
         std::sqrt(9.0 + 16.0 + 100.0), true},
        {"above the model", lookingFrom(3, {0, 5, 0.001}, {0, 0, 0}, {0, 1, 0}),
         std::sqrt(25.0 + 0.001 * 0.001), true},
        {"up turned", lookingFrom(4, {0, 0, 5}, {0, 0, 0}, {1, 1, 0}), 5.0, true},
        {"eye behind the origin", lookingFrom(5, {0, 0, -4}, {0, 0, -10}, {0, 1, 0}), 6.0, true},
        {"far past the bound",
         lookingFrom(1, {-10000, -10000, 10000}, {10000, 10000, -10000}, {0, 1, 0}), 10000.0, true},
        // Eye and centre on z, the eye in front, up along +y of any length: the translate's own
        // matrix, whatever the centre's distance, and nothing to say.
        {"the translate's form, a longer up", lookingFrom(1, {0, 0, 7}, {0, 0, -3}, {0, 2.5, 0}),
         7.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toravel.view.camera = c.lookAt;
        toravel.explain->state.editing = CameraEditing{};
        typeKey('l');
        EXPECT_FALSE(toravel.view.camera.lookAt);
        const double rounded = std::stod(fourDigits(std::min(c.distance, 10000.0)));
        EXPECT_EQ(toravel.view.camera.eyeDistance, static_cast<float>(rounded));
        const std::string message = toravel.explain->state.editing.message;
        if (c.said) {
            EXPECT_NE(message.find("d = " + fourDigits(rounded)), std::string::npos) << message;
            EXPECT_EQ(numbers().lines[lineStarting(numbers(), "l: ")].text, message);
        } else {
            EXPECT_EQ(message, "");
        }
        // Home: the set-up's own camera, the translate.
        onExplainSpecialKey(GLUT_KEY_HOME, 0, 0);
        EXPECT_TRUE(toravel.view.camera == cameraSetups[toravel.view.cameraMode]);
    }
}

// p with a look-at keeps the volume's cross-section at the depth of the model's origin along
// the look-at's line of sight, never at the translate's distance the camera still holds; an
// eye inside the model goes back along that line first, its centre staying ahead of it.
TEST_F(ExplainTest, PWithALookAtKeepsTheCrossSectionWhereItsEyeSeesTheOriginAndMovesItBack) {
    const struct {
        const char* name;
        CameraSetup from;
        Point3 movedEye;  // where the eye goes before the switch (the test's own arithmetic)
    } cases[] = {
        {"an eye aside, set-up 4's perspective",
         lookingFrom(4, {0, 0, 8}, {3, 0, 0}, {0, 1, 0}),
         {0, 0, 8}},
        {"an eye off the axes, set-up 2",
         lookingFrom(2, {2, -3, 6}, {1, 0, -1}, {0, 1, 0}),
         {2, -3, 6}},
        {"set-up 0's look-at, the eye at the origin",
         lookingFrom(0, {0, 0, 0}, {0, 0, -1}, {0, 1, 0}),
         {0, 0, 4.478}},
        {"set-up 0, the eye 0.5 in front looking down",
         lookingFrom(0, {0, 0, 0.5}, {0, -1, 0.5}, {0, 0, -1}),
         {0, 4.478, 0.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toravel.view.camera = c.from;
        toravel.explain->state.editing = CameraEditing{};
        const double eye[3] = {c.movedEye.x, c.movedEye.y, c.movedEye.z};
        const double sight[3] = {c.from.centre[0] - c.from.eye[0], c.from.centre[1] - c.from.eye[1],
                                 c.from.centre[2] - c.from.eye[2]};
        const double depth =
            -(eye[0] * sight[0] + eye[1] * sight[1] + eye[2] * sight[2]) /
            std::sqrt(sight[0] * sight[0] + sight[1] * sight[1] + sight[2] * sight[2]);
        const double back =
            depth -
            -(c.from.eye[0] * sight[0] + c.from.eye[1] * sight[1] + c.from.eye[2] * sight[2]) /
                std::sqrt(sight[0] * sight[0] + sight[1] * sight[1] + sight[2] * sight[2]);
        std::string expected;
        if (c.from.projection == Projection::Perspective) {
            const std::string side =
                fourDigits(depth * std::tan(c.from.fieldOfView / 2 / DEGREES) * c.from.aspect);
            expected = "glOrtho(-" + side + ", " + side + ", -" + side + ", " + side + ", " +
                       fourDigits(c.from.zNear) + ", " + fourDigits(c.from.zFar) + ")";
        } else {
            const double farPlane = c.from.zFar + back;
            const double movedNear = c.from.zNear + back;
            const double nearPlane =
                movedNear > 0 ? movedNear : std::stod(fourDigits(farPlane / 10));
            const std::string side = fourDigits(c.from.top * nearPlane / depth);
            expected = "glFrustum(-" + side + ", " + side + ", -" + side + ", " + side + ", " +
                       fourDigits(nearPlane) + ", " + fourDigits(farPlane) + ")";
        }
        typeKey('p');
        std::printf("%s: the origin %.4f ahead, expected %s; observed %s, eye (%g, %g, %g)\n",
                    c.name, depth, expected.c_str(), callLine().c_str(), toravel.view.camera.eye[0],
                    toravel.view.camera.eye[1], toravel.view.camera.eye[2]);
        EXPECT_EQ(callLine(), expected);
        EXPECT_TRUE(toravel.view.camera.lookAt);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_DOUBLE_EQ(toravel.view.camera.eye[axis], eye[axis]) << "axis " << axis;
            EXPECT_EQ(toravel.view.camera.centre[axis], c.from.centre[axis]) << "axis " << axis;
        }
        EXPECT_EQ(toravel.view.camera.eyeDistance, c.from.eyeDistance);
        const std::string message = toravel.explain->state.editing.message;
        if (back != 0.0) {
            EXPECT_EQ(message, "eye was in the model: moved back to " + fourDigits(depth) +
                                   ", 30 degrees high");
        } else {
            EXPECT_EQ(message, "");
        }
        // The round closes on the camera it started from, eye and all.
        typeKey('p', 2);
        EXPECT_EQ(toravel.view.camera, c.from);
    }
}

TEST(ExplainEditing, LookAtFieldsStayWithin10000AndRefuseAValueThatLeavesNoMatrix) {
    const struct {
        const char* name;
        CameraSetup camera;
        CameraField field;
        double value;
        double expected;  // what the field holds after
        bool taken;
        bool atBound;
    } cases[] = {
        {"eye x past the bound", lookingFrom(1, {0, 0, 10}, {0, 0, 0}, {0, 1, 0}),
         CameraField::EyeX, 20000, 10000, true, true},
        {"centre y past the other", lookingFrom(1, {0, 0, 10}, {0, 0, 0}, {0, 1, 0}),
         CameraField::CentreY, -99999, -10000, true, true},
        {"up z to four digits", lookingFrom(1, {0, 0, 10}, {0, 0, 0}, {0, 1, 0}), CameraField::UpZ,
         0.123456, 0.1235, true, false},
        {"eye onto the centre", lookingFrom(1, {0, 0, 10}, {0, 0, 0}, {0, 1, 0}), CameraField::EyeZ,
         0, 10, false, false},
        {"eye nearer the centre than the gap", lookingFrom(1, {0, 0, 10}, {0, 0, 0}, {0, 1, 0}),
         CameraField::EyeZ, 0.005, 10, false, false},
        {"eye the gap from the centre", lookingFrom(1, {0, 0, 10}, {0, 0, 0}, {0, 1, 0}),
         CameraField::EyeZ, 0.01, 0.01, true, false},
        {"centre onto the eye", lookingFrom(1, {1, 2, 3}, {1, 2, 0}, {0, 1, 0}),
         CameraField::CentreZ, 3, 0, false, false},
        {"up to zero", lookingFrom(1, {0, 0, 10}, {0, 0, 0}, {0, 1, 0}), CameraField::UpY, 0, 1,
         false, false},
        {"up along the line of sight", lookingFrom(1, {0, 0, 10}, {0, 0, 0}, {0, 1, 1}),
         CameraField::UpY, 0, 1, false, false},
        {"up a millionth off the line of sight", lookingFrom(1, {0, 0, 10}, {0, 0, 0}, {0, 1, 1}),
         CameraField::UpY, 1e-6, 1, false, false},
        {"up a ten-thousandth off it", lookingFrom(1, {0, 0, 10}, {0, 0, 0}, {0, 1, 1}),
         CameraField::UpY, 1e-4, 1e-4, true, false},
        {"above, a thousandth in front", lookingFrom(1, {0, 5, 10}, {0, 0, 0}, {0, 1, 0}),
         CameraField::EyeZ, 0.001, 0.001, true, false},
        {"above, the line of sight along up", lookingFrom(1, {0, 5, 1}, {0, 0, 0}, {0, 1, 0}),
         CameraField::EyeZ, 0, 1, false, false},
        {"above, up along -z", lookingFrom(1, {0, 5, 0}, {0, 0, 0}, {0, 1, -1}), CameraField::UpY,
         0, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CameraSetup camera = c.camera;
        EXPECT_EQ(setFieldValue(camera, c.field, c.value), c.taken);
        EXPECT_NEAR(fieldValue(camera, c.field), c.expected,
                    1e-12 * std::max(1.0, std::abs(c.expected)));
        EXPECT_EQ(fieldAtBound(camera, c.field), c.atBound);
        // Only that field changed, if any.
        CameraSetup others = camera;
        setFieldValue(others, c.field, fieldValue(c.camera, c.field));
        EXPECT_TRUE(others == c.camera) << describeCamera(others);
    }
}

TEST_F(ExplainTest, ARefusedLookAtEditKeepsTheValueAndShowsTheFieldAsAtABound) {
    loadCameraSetup(toravel, 1);
    typeKey('l');
    // Tab to the eye's z, the ninth field of glFrustum's six and gluLookAt's nine.
    typeKey('\t', 9);
    ASSERT_EQ(toravel.explain->state.editing.selected, 8);
    // Typed 0: the eye onto the centre, refused.
    const auto [x, y] = fieldPoint(8);
    onNumbersMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y);
    onNumbersMouse(GLUT_LEFT_BUTTON, GLUT_UP, x, y);
    ASSERT_EQ(toravel.explain->state.editing.entry.field, 8);
    typeKey('0');
    typeKey('\r');
    EXPECT_EQ(toravel.view.camera.eye[2], 10.0);
    EXPECT_EQ(toravel.explain->state.editing.refused, 8);
    // A step that is taken clears the mark.
    typeKey('-');
    EXPECT_EQ(toravel.view.camera.eye[2], 9.0);  // a step of a tenth of its power of ten, 1
    EXPECT_EQ(toravel.explain->state.editing.refused, -1);
}

TEST_F(ExplainTest, TheLookAtMatrixOnTheCpuIsTheOneOpenGLHoldsAndWPrintsTheCall) {
    const CameraSetup cases[] = {
        lookingFrom(1, {0, 0, 10}, {0, 0, 0}, {0, 1, 0}),
        lookingFrom(1, {0, 5, 0.001}, {0, 0, 0}, {0, 1, 0}),
        lookingFrom(3, {0, 5, 0}, {0, 0, 0}, {0, 0, -1}),
        lookingFrom(4, {3, -2, 7}, {1, 4, -2}, {0.3, 1, 0.2}),
        lookingFrom(0, {-9000, 10000, 2500}, {10000, -10000, 0}, {0, 0, 2}),
        lookingFrom(6, {1, 1, 1}, {1, 1, 0.99}, {1, 0, 0}),
        lookingFrom(2, {0, -4, 0}, {0, 0, 0}, {0, 0, 1}),
    };
    for (const CameraSetup& camera : cases) {
        SCOPED_TRACE(describeCamera(camera));
        toravel.view.camera = camera;
        double cpu[16];
        eyePlacementMatrix(camera, cpu);
        double gl[16];
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        applyEyePlacement(currentWindowRenderer(), camera);
        glGetDoublev(GL_MODELVIEW_MATRIX, gl);
        glPopMatrix();
        EXPECT_NO_GL_ERROR();
        double largest = 0.0;
        for (const double value : cpu) {
            largest = std::max(largest, std::abs(value));
        }
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(gl[i], cpu[i], 1e-6 * largest) << "element " << i;
        }
        // The numbers window writes the call with its values; w's code issues it.
        const double values[9] = {camera.eye[0],    camera.eye[1],    camera.eye[2],
                                  camera.centre[0], camera.centre[1], camera.centre[2],
                                  camera.up[0],     camera.up[1],     camera.up[2]};
        EXPECT_EQ(numbers().lines[2].text, lookAtLine(values));
        char code[1024];
        formatFrameCode(toravel, frameSetup(currentWindowRenderer(), toravel), code, sizeof code);
        char call[256];
        std::snprintf(call, sizeof call,
                      "gluLookAt(%.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g);\n",
                      values[0], values[1], values[2], values[3], values[4], values[5], values[6],
                      values[7], values[8]);
        const std::string written = code;
        EXPECT_NE(written.find(std::string("glLoadIdentity();\n") + call), std::string::npos)
            << written;
        EXPECT_EQ(written.find("glTranslatef(0, 0, -"), std::string::npos) << written;
    }
}

TEST_F(ExplainTest, TheOutsideViewFramesAnEyeAnywhereWithTheWorldsUpUpward) {
    const struct {
        const char* name;
        CameraSetup camera;
    } cases[] = {
        {"above, up along -z", lookingFrom(1, {0, 10, 0}, {0, 0, 0}, {0, 0, -1})},
        {"above, a thousandth in front", lookingFrom(3, {0, 5, 0.001}, {0, 0, 0}, {0, 1, 0})},
        {"far to the right", lookingFrom(1, {3000, 0, 0}, {0, 0, 0}, {0, 1, 0})},
        {"below, rolled", lookingFrom(6, {0.5, -4, 1}, {0, 0, 0}, {1, 0, 0})},
    };
    const int width = toravel.explain->state.outsideWidth;
    const int height = toravel.explain->state.outsideHeight;
    for (const auto& c : cases) {
        for (const OutsideFraming framing :
             {OutsideFraming::EyeNearAndModel, OutsideFraming::WholeVolume}) {
            SCOPED_TRACE(std::string(c.name) +
                         (framing == OutsideFraming::WholeVolume ? ", whole volume" : ""));
            const CameraSetup& camera = c.camera;
            const Matrix view = lookAtMatrix({camera.eye[0], camera.eye[1], camera.eye[2]},
                                             {camera.centre[0], camera.centre[1], camera.centre[2]},
                                             {camera.up[0], camera.up[1], camera.up[2]});
            const OutsideCamera outside = outsideCamera(toravel, camera, OutsideOrbit{}, framing,
                                                        static_cast<double>(width) / height);
            const OutsideMatrices m = outsideMatrices(outside, width, height);
            // In the main eye's coordinates: the eye at the origin, the model's origin and a
            // point one above it where the main eye's placement puts them.
            const auto at = [&](const Point3& world) {
                const auto e = transform(view, {world.x, world.y, world.z, 1});
                return Point3{e[0], e[1], e[2]};
            };
            const Point3 points[3] = {{0, 0, 0}, at({0, 0, 0}), at({0, 1, 0})};
            const char* names[3] = {"eye", "model", "one above the model"};
            WindowPoint shown[3];
            for (int i = 0; i < 3; ++i) {
                shown[i] = projectToWindow(m.projection, m.view, {0, 0, width, height}, points[i]);
                EXPECT_GT(shown[i].x, 0) << names[i];
                EXPECT_LT(shown[i].x, width) << names[i];
                EXPECT_GT(shown[i].y, 0) << names[i];
                EXPECT_LT(shown[i].y, height) << names[i];
            }
            // The orbit keeps the world's up: the model's +y points up the window.
            EXPECT_GT(shown[2].y, shown[1].y);
        }
    }
}

namespace {

// A key of the dispatch tables as the panels write it: the character itself, or its name.
std::string keyName(int key, bool special) {
    if (special) {
        return key == GLUT_KEY_HOME ? "Home" : key == GLUT_KEY_F1 ? "F1" : "special key ?";
    }
    return key == '\t' ? "Tab" : key == ' ' ? "space" : std::string(1, static_cast<char>(key));
}

// The words of an entry's keys: split at spaces and at '/', so "+ or = / -" gives "+", "or",
// "=" and "-", and "Enter/Esc" gives "Enter" and "Esc".
std::vector<std::string> keyWords(const char* keys) {
    std::vector<std::string> words;
    std::string word;
    for (const char* c = keys;; ++c) {
        if (*c == '\0' || *c == ' ' || *c == '/') {
            if (!word.empty()) {
                words.push_back(word);
            }
            word.clear();
            if (*c == '\0') {
                return words;
            }
        } else {
            word += *c;
        }
    }
}

constexpr ExplainWindow EXPLAINING_WINDOWS[] = {ExplainWindow::Outside, ExplainWindow::Numbers,
                                                ExplainWindow::Clip};
constexpr const char* WINDOW_NAMES[] = {"outside", "numbers", "clip space"};

}  // namespace

// Every explaining window hands its keys to the same dispatch tables, so F1 in each lists every
// key of them, by its name in the keys' column; and no single character there is a key the
// tables leave to the viewer.
TEST_F(ExplainTest, EachWindowsF1PanelListsEveryKeyTheWindowsDispatchTablesHandle) {
    std::vector<std::string> handled;
    for (int i = 0; i < EXPLAIN_KEY_COUNT; ++i) {
        handled.push_back(keyName(EXPLAIN_KEYS[i].key, false));
    }
    for (int i = 0; i < EXPLAIN_SPECIAL_KEY_COUNT; ++i) {
        handled.push_back(keyName(EXPLAIN_SPECIAL_KEYS[i].key, true));
    }
    // The keys the windows are known to act on: l among them, which the panel once left out.
    for (const char* key : {"Tab", "+", "=", "-", "p", "l", "f", "v", "c", "k", "w", "m", "0", "o",
                            "]", "[", "space", "Home", "F1"}) {
        EXPECT_NE(std::find(handled.begin(), handled.end(), key), handled.end()) << key;
    }
    for (int w = 0; w < 3; ++w) {
        SCOPED_TRACE(WINDOW_NAMES[w]);
        const KeyHelpText help = keyHelpText(EXPLAINING_WINDOWS[w]);
        std::vector<std::string> listed;
        for (int i = 0; i < help.count; ++i) {
            for (const std::string& word : keyWords(help.entries[i].keys)) {
                listed.push_back(word);
            }
        }
        std::string missing;
        for (const std::string& key : handled) {
            if (std::find(listed.begin(), listed.end(), key) == listed.end()) {
                missing += " " + key;
            }
        }
        std::printf("%s: %d entries, %zu keys handled, missing:%s\n", WINDOW_NAMES[w], help.count,
                    handled.size(), missing.empty() ? " none" : missing.c_str());
        EXPECT_EQ(missing, "");
        for (const std::string& word : listed) {
            if (word.size() == 1) {
                EXPECT_NE(std::find(handled.begin(), handled.end(), word), handled.end())
                    << "the panel lists " << word << ", which the windows leave to the viewer";
            }
        }
    }
}

// The panel shows every entry, inside the window, at every text size: at the size the windows
// take at that step (the numbers window's every size choice, the views at the step's factor
// and at their first size, where a screen has no room to grow them). At the size a window
// takes for a step, the numbers and outside panels keep the step's own text.
TEST_F(ExplainTest, TheF1PanelShowsEveryEntryInsideTheWindowAtEveryTextSize) {
    struct Size {
        int width;
        int height;
        bool natural;
    };
    int checked = 0;
    for (int w = 0; w < 3; ++w) {
        const ExplainWindow window = EXPLAINING_WINDOWS[w];
        const KeyHelpText help = keyHelpText(window);
        // The test's own measure of an entry: the longest keys and two spaces, then the longest
        // action.
        size_t keys = 0;
        size_t action = 0;
        for (int i = 0; i < help.count; ++i) {
            keys = std::max(keys, std::strlen(help.entries[i].keys));
            action = std::max(action, std::strlen(help.entries[i].action));
        }
        const int entryCharacters = static_cast<int>(keys + 2 + action);
        const int headingCharacters = static_cast<int>(std::strlen(help.heading));
        for (int step = 0; step < TEXT_SIZE_STEP_COUNT; ++step) {
            const double factor = TEXT_FACTORS[step];
            std::vector<Size> sizes;
            if (window == ExplainWindow::Numbers) {
                for (const auto& [probe, depthLines] :
                     {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
                    NumbersSizeChoice choices[NUMBERS_SIZE_CHOICE_MAX];
                    const int count = numbersSizeChoices(probe, depthLines, step, choices);
                    const NumbersText longest = longestNumbersText(probe, depthLines);
                    for (int i = 0; i < count; ++i) {
                        const NumbersLayout own =
                            layOutNumbers(longest, choices[i].size.width, choices[i].size.height,
                                          explainTextAt(step));
                        // Where the window cannot hold its own text, the panel need not either.
                        if (own.rowsShown == own.rowCount) {
                            sizes.push_back(
                                {choices[i].size.width, choices[i].size.height, i == 0});
                        }
                    }
                }
            } else {
                const int side = window == ExplainWindow::Outside ? 400 : 300;
                sizes.push_back({roundedPixels(side * factor), roundedPixels(side * factor), true});
                sizes.push_back({side, side, step == 0});
            }
            for (const Size& size : sizes) {
                SCOPED_TRACE(std::string(WINDOW_NAMES[w]) + ", step " + std::to_string(step) +
                             ", " + std::to_string(size.width) + "x" + std::to_string(size.height));
                const KeyHelpLayout layout =
                    layOutKeyHelp(help, size.width, size.height, explainTextAt(step));
                const int rows = (help.count + layout.columns - 1) / layout.columns;
                const int textWidth = std::max(headingCharacters, layout.columns * entryCharacters +
                                                                      (layout.columns - 1) * 3) *
                                      layout.characterWidth;
                const int textHeight = (1 + rows) * layout.lineHeight;
                // Margin and padding: 6 and 8 pixels times the text's factor, 2 and 4 in the
                // compact font.
                const double grown = TEXT_FACTORS[layout.font.step];
                const int margin = layout.compact ? 2 : roundedPixels(6 * grown);
                const int edge = 2 * (margin + (layout.compact ? 4 : roundedPixels(8 * grown)));
                if (size.natural || checked % 7 == 0) {
                    std::printf(
                        "%s, step %d, %dx%d: %s font, %d columns, text %dx%d in a room of %dx%d, "
                        "%d of %d entries shown\n",
                        WINDOW_NAMES[w], step, size.width, size.height,
                        layout.compact ? "compact"
                                       : ("step " + std::to_string(layout.font.step)).c_str(),
                        layout.columns, textWidth, textHeight, size.width - edge,
                        size.height - edge, layout.entriesShown, help.count);
                }
                ++checked;
                EXPECT_EQ(layout.entriesShown, help.count);
                EXPECT_EQ(layout.rowsPerColumn, rows);
                EXPECT_EQ(layout.entryColumns, entryCharacters);
                EXPECT_LE(textWidth, size.width - edge);
                EXPECT_LE(textHeight, size.height - edge);
                EXPECT_LE(layout.panelWidth, size.width - 2 * margin);
                EXPECT_LE(layout.panelHeight, size.height - 2 * margin);
                EXPECT_GE(layout.panelWidth, textWidth);
                EXPECT_GE(layout.panelHeight, textHeight);
                if (size.natural && window != ExplainWindow::Clip) {
                    EXPECT_FALSE(layout.compact);
                    EXPECT_EQ(layout.font.step, step);
                }
            }
        }
    }
    std::printf("%d sizes checked\n", checked);
}

// Where no font and no columns hold them (a window shrunk below its first size on a small
// screen), the panel shows the rows that fit whole, in the compact font, never past the window.
TEST_F(ExplainTest, TheF1PanelInAWindowTooSmallForItShowsTheRowsThatFitWhole) {
    const KeyHelpText help = keyHelpText(ExplainWindow::Clip);
    const struct {
        int width;
        int height;
    } sizes[] = {{300, 150}, {120, 150}, {80, 80}, {30, 20}};
    for (const auto& size : sizes) {
        const KeyHelpLayout layout = layOutKeyHelp(help, size.width, size.height, explainTextAt(2));
        // The compact font's rows below the heading within the room, in each column.
        const int rowsRoom = std::max(0, (size.height - 12) / COMPACT_LINE_HEIGHT - 1);
        const int rows = (help.count + layout.columns - 1) / layout.columns;
        int shown = 0;
        for (int column = 0; column < layout.columns; ++column) {
            shown += std::clamp(help.count - column * rows, 0, std::min(rowsRoom, rows));
        }
        std::printf("%dx%d: %s, %d columns, %d rows a column, %d of %d entries (expected %d)\n",
                    size.width, size.height, layout.compact ? "compact" : "normal", layout.columns,
                    layout.rowsPerColumn, layout.entriesShown, help.count, shown);
        EXPECT_TRUE(layout.compact);
        EXPECT_EQ(layout.entriesShown, shown);
        EXPECT_LT(layout.entriesShown, help.count);
        EXPECT_LE(layout.panelWidth, std::max(0, size.width - 4));
        EXPECT_LE(layout.panelHeight, std::max(0, size.height - 4));
    }
}

// Drawn in each explaining window at its size here: the panel's rows of text, read back, are
// the heading and every row of entries the layout gives, each whole, and no ink of them lies
// outside the panel.
TEST_F(ExplainTest, TheF1PanelDrawsTheHeadingAndEveryRowOfEntriesInsideItself) {
    const struct {
        ExplainWindow window;
        int id;
        int width;
        int height;
    } windows[] = {
        {ExplainWindow::Outside, toravel.explain->state.outsideWindow,
         toravel.explain->state.outsideWidth, toravel.explain->state.outsideHeight},
        {ExplainWindow::Numbers, toravel.explain->state.numbersWindow,
         toravel.explain->state.numbersWidth, toravel.explain->state.numbersHeight},
        {ExplainWindow::Clip, toravel.explain->state.clipWindow, toravel.explain->state.clipWidth,
         toravel.explain->state.clipHeight},
    };
    for (int w = 0; w < 3; ++w) {
        const auto& c = windows[w];
        SCOPED_TRACE(WINDOW_NAMES[w]);
        ASSERT_NE(c.id, 0);
        glutSetWindow(c.id);
        toravel.explain->state.keysShown[w] = true;
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawKeyHelp(currentWindowRenderer(), toravel, c.window, c.width, c.height);
        EXPECT_NO_GL_ERROR();
        const std::vector<Rgb> pixels = readBackBuffer(c.width, c.height);
        toravel.explain->state.keysShown[w] = false;
        const KeyHelpText help = keyHelpText(c.window);
        const KeyHelpLayout layout = layOutKeyHelp(help, c.width, c.height, explainText());
        // The panel from the lower left, and the text's ink: white keys and actions, the
        // yellow heading.
        const int left = layout.margin;
        const int right = layout.margin + layout.panelWidth;
        const int top = c.height - layout.margin;
        const int bottom = top - layout.panelHeight;
        const auto ink = [](const Rgb& p) { return p.r > 160 && p.g > 120; };
        int outside = 0;
        int bands = 0;
        bool inBand = false;
        for (int y = c.height - 1; y >= 0; --y) {
            bool rowInk = false;
            for (int x = 0; x < c.width; ++x) {
                if (!ink(pixels[static_cast<size_t>(y) * c.width + x])) {
                    continue;
                }
                if (x < left || x >= right || y < bottom || y >= top) {
                    ++outside;
                } else {
                    rowInk = true;
                }
            }
            bands += rowInk && !inBand ? 1 : 0;
            inBand = rowInk;
        }
        // The heading, then as many rows as the room holds whole: every row where it has room.
        const int rows = (help.count + layout.columns - 1) / layout.columns;
        const int rowsRoom = (layout.panelHeight - 2 * layout.padding) / layout.lineHeight - 1;
        std::printf(
            "%s %dx%d: %s, %d columns; %d bands of ink (expected %d of %d rows), %d "
            "pixels of ink outside the panel\n",
            WINDOW_NAMES[w], c.width, c.height, layout.compact ? "compact" : "normal",
            layout.columns, bands, 1 + std::min(rows, rowsRoom), 1 + rows, outside);
        EXPECT_EQ(bands, 1 + std::min(rows, rowsRoom));
        EXPECT_EQ(outside, 0);
    }
    glutSetWindow(toravel.explain->state.mainWindow);
}
