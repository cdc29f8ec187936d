// The frame: camera set-ups, model transform, lighting switch, viewport, error line and the
// OpenGL state a frame leaves behind. Everything runs in the viewer's real window.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>

#include "support/camera_math.h"
#include "support/gl_test_support.h"
#include "support/viewer_fixture.h"

using namespace testsupport;

namespace {

// The camera set-ups as the tests expect them, built from the textbook formulas.
struct ExpectedSetup {
    const char* name;
    Matrix projection;
    double eyeDistance;
};

const ExpectedSetup expectedSetups[CAMERA_SETUP_COUNT] = {
    {"orthographic", orthographicMatrix(-1.2, 1.2, -1.2, 1.2, -5, 5), 0},
    {"frustum, eye at 10", frustumMatrix(-0.65, 0.65, -0.65, 0.65, 5, 15), 10},
    {"perspective, eye at 10", perspectiveMatrix(14.7, 1, 5, 15), 10},
    {"frustum, eye at 5", frustumMatrix(-0.555, 0.555, -0.555, 0.555, 2, 10), 5},
    {"perspective, eye at 5", perspectiveMatrix(31, 1, 2, 10), 5},
    {"frustum, eye at 2.5", frustumMatrix(-0.325, 0.325, -0.325, 0.325, 0.5, 10), 2.5},
    {"perspective, eye at 2.5", perspectiveMatrix(66, 1, 0.5, 10), 2.5},
};

// The model transform the frame must apply: translate, turn about X, about Y, then scale.
Matrix expectedModelview(const ExpectedSetup& setup, const ViewState& view) {
    Matrix m = translationMatrix(0, 0, -setup.eyeDistance);
    m = multiply(m, translationMatrix(view.translation.x, view.translation.y, view.translation.z));
    m = multiply(m, rotationMatrix(view.angleX, 0));
    m = multiply(m, rotationMatrix(view.angleY, 1));
    return multiply(m, scaleMatrix(view.scale));
}

// The cube's corners: every sign combination of half the edge, 0.65.
Point3 cubeCorner(int index) {
    const double h = 0.65;
    return {index & 1 ? h : -h, index & 2 ? h : -h, index & 4 ? h : -h};
}

std::string matrixText(const float* m) {
    std::ostringstream text;
    for (int i = 0; i < 16; ++i) {
        text << " " << m[i];
    }
    return text.str();
}

// Whether some line vertex lies within 0.01 pixel of the point (and at its depth, unless the
// depth is not to be compared).
bool hasVertexAt(const std::vector<FeedbackRecord>& lines, const WindowPoint& point,
                 bool compareDepth = true) {
    for (const FeedbackRecord& line : lines) {
        for (const FeedbackVertex& vertex : line.vertices) {
            if (std::abs(vertex.x - point.x) < 0.01 && std::abs(vertex.y - point.y) < 0.01 &&
                (!compareDepth || std::abs(vertex.z - point.depth) < 1e-4)) {
                return true;
            }
        }
    }
    return false;
}

// Index of the cube corner whose predicted window position is within `tolerance` pixels of
// the vertex, if any.
std::optional<int> matchingCorner(const FeedbackVertex& vertex, const WindowPoint (&corners)[8],
                                  double tolerance) {
    for (int i = 0; i < 8; ++i) {
        if (std::abs(vertex.x - corners[i].x) <= tolerance &&
            std::abs(vertex.y - corners[i].y) <= tolerance &&
            std::abs(vertex.z - corners[i].depth) <= 1e-4) {
            return i;
        }
    }
    return std::nullopt;
}

// The lit colour of a line whose normal is `modelNormal`, under the fixed light (1, 1, 1, 0)
// given in eye space, with the purple diffuse material and the default ambient terms.
std::array<double, 3> litColour(const Matrix& modelview, const Point3& modelNormal) {
    auto n = transform(modelview, {modelNormal.x, modelNormal.y, modelNormal.z, 0.0});
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double toLight = (n[0] + n[1] + n[2]) / (length * std::sqrt(3.0));
    const double k = std::max(0.0, toLight);
    const double ambient = 0.2 * 0.2;  // global ambient times the material's ambient
    return {ambient + 0.5 * k, ambient + 0.2 * k, ambient + 0.6 * k};
}

const Rgb background{153, 153, 153};

using FrameTest = ViewerTest;

}  // namespace

// Each mode is loaded and drawn through the real display callback, then the live OpenGL matrices
// are read. The projection tolerance grows with the element's size, so large frustum terms get a
// looser bound than zeros do.
TEST_F(FrameTest, ProjectionMatrixIsBuiltFromTheCameraSetupRow) {
    for (int mode = 0; mode < CAMERA_SETUP_COUNT; ++mode) {
        const ExpectedSetup& setup = expectedSetups[mode];
        loadCameraSetup(toravel, mode);
        onDisplay();

        // Both arrays receive the current matrices in OpenGL's column-major order, the same order
        // `setup.projection[i]` is indexed in.
        float projection[16];
        float modelview[16];
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        // For the orthographic row the eye distance is 0, so this is the identity. For the others
        // it is a move of -10, -5 or -2.5 along z.
        const Matrix eyeOnly = translationMatrix(0, 0, -setup.eyeDistance);
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(projection[i], setup.projection[i],
                        1e-6 + 1e-6 * std::abs(setup.projection[i]))
                << setup.name << ": projection element " << i << ", observed"
                << matrixText(projection);
            // Matching only the eye translation shows that the frame restores the model's move,
            // turns and scale before it returns.
            EXPECT_NEAR(modelview[i], eyeOnly[i], 1e-6)
                << setup.name << ": after the frame the model-view matrix holds only the eye "
                << "translation; element " << i << ", observed" << matrixText(modelview);
        }
    }
}

// The frame set-up every view reads: for each set-up, in a square and a stretched window with
// the stretch fixed, the issued call's projection from the textbook formulas, the model-view
// matrix as the eye translation and the model's move, turns and scale, and the window's viewport.
TEST_F(FrameTest, FrameSetupHoldsTheIssuedCameraItsMatricesAndTheViewport) {
    // These odd, non-zero values make every term of the model-view product show up, so a swapped
    // or missing step changes some element.
    ToravelState state;
    state.view.translation = {0.1f, -0.05f, 0.2f};
    state.view.angleX = 57.0f;
    state.view.angleY = -12.0f;
    state.view.scale = 1.5f;
    // The square window leaves the stretch unfixed. The two others fix it, one wider than tall and
    // one taller than wide.
    const struct {
        int width;
        int height;
        int stretchFixed;
    } windows[] = {{200, 200, 0}, {400, 150, 1}, {100, 300, 1}};
    for (const auto& window : windows) {
        for (int mode = 0; mode < CAMERA_SETUP_COUNT; ++mode) {
            const CameraSetup& row = cameraSetups[mode];
            state.view.camera = row;
            state.view.stretchFixed = window.stretchFixed;
            state.window = {window.width, window.height};
            // The frame set-up is computed from the state alone. Nothing is drawn here, so the
            // window's real size plays no part.
            const FrameSetup frame = frameSetup(toravel.frameRenderer, state);
            // The stretch fixed: the longer side over the shorter widens that side's pair, or
            // multiplies the perspective's aspect by width over height.
            const double wide = static_cast<double>(window.width) / window.height;
            const double across = window.stretchFixed != 0 && wide > 1.0 ? wide : 1.0;
            const double up = window.stretchFixed != 0 && wide < 1.0 ? 1.0 / wide : 1.0;
            Matrix projection;
            switch (row.projection) {
                case Projection::Orthographic:
                    projection =
                        orthographicMatrix(row.left * across, row.right * across, row.bottom * up,
                                           row.top * up, row.zNear, row.zFar);
                    break;
                case Projection::Frustum:
                    projection = frustumMatrix(row.left * across, row.right * across,
                                               row.bottom * up, row.top * up, row.zNear, row.zFar);
                    break;
                case Projection::Perspective:
                    // Only the aspect is scaled here. For 400 x 150 a row aspect of 1 becomes
                    // 2.667, while the field of view, which is vertical, stays the same.
                    projection = perspectiveMatrix(
                        row.fieldOfView, row.aspect * (window.stretchFixed != 0 ? wide : 1.0),
                        row.zNear, row.zFar);
                    break;
            }
            // This is the same product as expectedModelview, written out with the state's literal
            // values and the row's own eye distance.
            const Matrix modelView =
                multiply(translationMatrix(0, 0, -row.eyeDistance),
                         multiply(translationMatrix(0.1, -0.05, 0.2),
                                  multiply(rotationMatrix(57.0, 0),
                                           multiply(rotationMatrix(-12.0, 1), scaleMatrix(1.5)))));
            const std::string name = "set-up " + std::to_string(mode) + " in " +
                                     std::to_string(window.width) + " x " +
                                     std::to_string(window.height);
            for (int i = 0; i < 16; ++i) {
                EXPECT_NEAR(frame.projection[i], projection[i],
                            1e-5 + 1e-5 * std::abs(projection[i]))
                    << name << ": projection element " << i << ", expected " << projection[i]
                    << ", observed " << frame.projection[i];
                EXPECT_NEAR(frame.modelView[i], modelView[i], 1e-5 + 1e-5 * std::abs(modelView[i]))
                    << name << ": model-view element " << i << ", expected " << modelView[i]
                    << ", observed " << frame.modelView[i];
            }
            // Beyond the matrices, the kind of projection call the set-up records must be the
            // row's own.
            EXPECT_EQ(frame.issued.projection, row.projection) << name;
            // The viewport always starts at the window's origin and covers the whole window,
            // stretched or not.
            EXPECT_EQ(frame.viewport.x, 0) << name;
            EXPECT_EQ(frame.viewport.y, 0) << name;
            EXPECT_EQ(frame.viewport.width, window.width) << name;
            EXPECT_EQ(frame.viewport.height, window.height) << name;
        }
    }
    EXPECT_NO_GL_ERROR();
}

TEST_F(FrameTest, CubeCornersLandOnThePredictedWindowPoints) {
    // A -110 degree turn about Y brings the cube's back faces round, and a scale of 0.6 shrinks
    // it.
    ViewState moved;
    moved.translation = {0.1f, -0.05f, 0.2f};
    moved.angleX = 57.0f;
    moved.angleY = -110.0f;
    moved.scale = 0.6f;
    ViewState deepInOrtho;  // in the orthographic view a move along Z changes nothing on screen
    // With the eye at 2.5, a move of +3 puts the cube's centre at z = -2.5 + 3 = 0.5, behind the
    // eye. Its corners then fall outside the clip volume and are skipped below.
    deepInOrtho.translation = {0.0f, 0.0f, 3.0f};
    const struct {
        const char* name;
        ViewState view;
    } models[] = {{"initial model", ViewState{}},
                  {"moved, turned and scaled", moved},
                  {"moved along Z", deepInOrtho}};

    for (int mode = 0; mode < CAMERA_SETUP_COUNT; ++mode) {
        for (const auto& model : models) {
            // The view is set before the set-up is loaded. The prediction then reads toravel.view
            // afterwards, so whatever loading leaves in the view is what gets predicted.
            toravel.view = model.view;
            loadCameraSetup(toravel, mode);
            const ExpectedSetup& setup = expectedSetups[mode];
            const Matrix modelview = expectedModelview(setup, toravel.view);
            WindowPoint corners[8];
            for (int i = 0; i < 8; ++i) {
                // The viewport 200 x 200 is the fixture window's size, which the start-up test
                // checks.
                corners[i] =
                    projectToWindow(setup.projection, modelview, {0, 0, 200, 200}, cubeCorner(i));
            }
            // The lambda captures nothing, so it reaches toravel as a non-local object. Only line
            // records of the feedback buffer are kept.
            const auto lines = linesOf(captureFeedback([] {
                drawFrame(toravel.frameRenderer, toravel,
                          frameSetup(toravel.frameRenderer, toravel));
            }));
            for (int i = 0; i < 8; ++i) {
                // Clipping moves a line's end onto the clip boundary, so a corner outside the
                // volume has no vertex at its predicted point.
                if (!corners[i].insideClipVolume) {
                    continue;  // clipped away: nothing to find
                }
                EXPECT_TRUE(hasVertexAt(lines, corners[i]))
                    << setup.name << ", " << model.name << ": corner " << i
                    << " expected at window (" << corners[i].x << ", " << corners[i].y << ") depth "
                    << corners[i].depth << ", no line vertex there among " << lines.size()
                    << " lines";
            }
        }
    }
}

TEST_F(FrameTest, FirstFrameShowsGreyCornersAndTheLitPurpleCube) {
    // Feedback mode rasterises nothing, so the frame is drawn a second time below to put real
    // pixels in the buffer for read-back.
    const auto lines = linesOf(captureFeedback([] {
        drawFrame(toravel.frameRenderer, toravel, frameSetup(toravel.frameRenderer, toravel));
    }));
    drawFrame(toravel.frameRenderer, toravel, frameSetup(toravel.frameRenderer, toravel));

    // These are the four corner pixels of the 200 x 200 window, which must keep the clear colour.
    for (const auto& [x, y] : {std::pair{0, 0}, {199, 0}, {0, 199}, {199, 199}}) {
        const Rgb observed = readBackPixel(x, y);
        EXPECT_TRUE(nearColour(observed, background))
            << "corner (" << x << ", " << y << "): expected " << toString(background)
            << ", observed " << toString(observed);
    }

    // Set-up 0, orthographic, is the one the fixture starts in, so the first frame is predicted
    // with its matrix.
    const Matrix modelview = expectedModelview(expectedSetups[0], toravel.view);
    WindowPoint corners[8];
    for (int i = 0; i < 8; ++i) {
        corners[i] = projectToWindow(expectedSetups[0].projection, modelview, {0, 0, 200, 200},
                                     cubeCorner(i));
    }
    int cubeLines = 0;
    double brightest = 0;
    for (const FeedbackRecord& line : lines) {
        // Both ends must match cube corners. The axis lines start at the origin, which is no
        // corner, so they drop out here.
        const auto a = matchingCorner(line.vertices[0], corners, 0.01);
        const auto b = matchingCorner(line.vertices[1], corners, 0.01);
        if (!a || !b) {
            continue;  // not a cube edge
        }
        ++cubeLines;
        // The edge joins corners that differ along one axis; it borders the two faces whose
        // normals point along the other two axes.
        const int along = *a ^ *b;
        std::array<double, 3> faceColours[2];
        int face = 0;
        for (int axis : {1, 2, 4}) {
            if (axis == along) {
                continue;
            }
            // Either end gives the same sign, since the two ends differ only in the `along` bit.
            const double sign = (*a & axis) ? 1.0 : -1.0;
            faceColours[face++] =
                litColour(modelview,
                          {axis == 1 ? sign : 0.0, axis == 2 ? sign : 0.0, axis == 4 ? sign : 0.0});
        }
        const FeedbackVertex& v = line.vertices[0];
        bool matchesAFace = false;
        // Each edge is drawn twice, once in each face's loop with that face's normal, so it may
        // carry either face's lit colour.
        for (const auto& expected : faceColours) {
            matchesAFace = matchesAFace || (std::abs(v.rgba[0] - expected[0]) < 0.002 &&
                                            std::abs(v.rgba[1] - expected[1]) < 0.002 &&
                                            std::abs(v.rgba[2] - expected[2]) < 0.002);
        }
        EXPECT_TRUE(matchesAFace) << "edge " << *a << "-" << *b << ": observed colour ("
                                  << v.rgba[0] << ", " << v.rgba[1] << ", " << v.rgba[2]
                                  << "), expected (" << faceColours[0][0] << ", "
                                  << faceColours[0][1] << ", " << faceColours[0][2] << ") or ("
                                  << faceColours[1][0] << ", " << faceColours[1][1] << ", "
                                  << faceColours[1][2] << ")";
        // The largest lit blue is 0.04 + 0.6 = 0.64. A face facing the eye head-on gets k = 0.577
        // and blue 0.386, which clears the 0.3 bound.
        brightest = std::max(brightest, static_cast<double>(v.rgba[2]));

        const double midX = (line.vertices[0].x + line.vertices[1].x) / 2;
        const double midY = (line.vertices[0].y + line.vertices[1].y) / 2;
        // The search is given the background colour, and it looks around the edge's window
        // midpoint for a drawn pixel. ASSERT ends the test if none is found, since `*pixel` would
        // be empty.
        const auto pixel = drawnPixelNear(readBackPixel, midX, midY, background);
        ASSERT_TRUE(pixel.has_value()) << "edge " << *a << "-" << *b << ": nothing drawn near ("
                                       << midX << ", " << midY << ")";
        bool pixelMatchesAFace = false;
        for (const auto& expected : faceColours) {
            // The expected float colour is turned into bytes, and two levels of slack allow for
            // rounding in the framebuffer.
            const Rgb expectedPixel{channel(static_cast<float>(expected[0])),
                                    channel(static_cast<float>(expected[1])),
                                    channel(static_cast<float>(expected[2]))};
            // The lit colour check is done twice: once on the feedback colour of the vertex, and
            // once here on the pixel actually drawn in the buffer.
            pixelMatchesAFace = pixelMatchesAFace || nearColour(*pixel, expectedPixel, 2);
        }
        EXPECT_TRUE(pixelMatchesAFace)
            << "edge " << *a << "-" << *b << " near (" << midX << ", " << midY << "): observed "
            << toString(*pixel) << ", expected the lit colour of one of its faces";
    }
    // There are 12 edges, each drawn twice.
    EXPECT_EQ(cubeLines, 24) << "the wire cube draws each of its 6 faces as a loop of 4 edges";
    EXPECT_GT(brightest, 0.3) << "some edges face the light";
}

TEST_F(FrameTest, LightingFollowsTheLightingSwitch) {
    // Turning lighting on again after it was off checks that the switch is re-applied on every
    // frame, not only once.
    for (int lightingOn : {1, 0, 1}) {
        toravel.view.lightingOn = lightingOn;
        const auto lines = linesOf(captureFeedback([] {
            drawFrame(toravel.frameRenderer, toravel, frameSetup(toravel.frameRenderer, toravel));
        }));
        // The enable state read after the frame must follow the switch.
        EXPECT_EQ(glIsEnabled(GL_LIGHTING), lightingOn != 0 ? GL_TRUE : GL_FALSE)
            << "lightingOn " << lightingOn;
        // The three axes come first, then the cube's 24 edges.
        ASSERT_EQ(lines.size(), 27u) << "lightingOn " << lightingOn;
        int magentaEdges = 0;
        for (size_t i = 3; i < lines.size(); ++i) {
            const float* c = lines[i].vertices[0].rgba;
            // The edge count goes up by one for each edge whose first vertex is pure (1, 0, 1).
            magentaEdges += std::abs(c[0] - 1.0f) < 1e-3 && std::abs(c[1]) < 1e-3 &&
                            std::abs(c[2] - 1.0f) < 1e-3;
        }
        if (lightingOn != 0) {
            EXPECT_EQ(magentaEdges, 0) << "with lighting on the edges take lit shades";
        } else {
            EXPECT_EQ(magentaEdges, 24)
                << "with lighting off every edge shows the last axis colour, magenta";
        }
    }
}

TEST_F(FrameTest, ViewportFollowsTheWindowAndStretchesThePicture) {
    const struct {
        int width;
        int height;
    } sizes[] = {{400, 150}, {100, 300}, {200, 200}};
    for (const auto& size : sizes) {
        ASSERT_TRUE(resizeCurrentWindow(size.width, size.height))
            << size.width << " by " << size.height;
        // Set-up 4 is the perspective with the eye at 5. It is loaded after the resize so that the
        // frame sees the new size.
        loadCameraSetup(toravel, 4);
        const auto lines = linesOf(captureFeedback([] {
            drawFrame(toravel.frameRenderer, toravel, frameSetup(toravel.frameRenderer, toravel));
        }));
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[1], 0);
        EXPECT_EQ(viewport[2], size.width);
        EXPECT_EQ(viewport[3], size.height);

        // The same view volume fills the window whatever its shape: the corners are
        // stretched with the window, not shown in a wider field.
        const Matrix modelview = expectedModelview(expectedSetups[4], toravel.view);
        // The corners are predicted with the square set-up's projection but the resized viewport,
        // so a frame that widened the field instead of stretching would miss them.
        for (int i = 0; i < 8; ++i) {
            const WindowPoint corner =
                projectToWindow(expectedSetups[4].projection, modelview,
                                {0, 0, size.width, size.height}, cubeCorner(i));
            EXPECT_TRUE(hasVertexAt(lines, corner, false))
                << size.width << " by " << size.height << ": corner " << i << " expected at ("
                << corner.x << ", " << corner.y << ")";
        }
    }
}

// 1280, 1281 and 1282 are the decimal values of GL_INVALID_ENUM, GL_INVALID_VALUE and
// GL_INVALID_OPERATION.
TEST_F(FrameTest, ErrorLineReportsThePendingErrorOnce) {
    const struct {
        const char* name;
        void (*provoke)();
        const char* expected;
    } cases[] = {
        {"invalid enum", [] { glEnable(0x7FFF); }, "Attention, erreur OpenGL 1280\n"},
        {"invalid value", [] { glLineWidth(-1.0f); }, "Attention, erreur OpenGL 1281\n"},
        {"invalid operation", [] { glEnd(); }, "Attention, erreur OpenGL 1282\n"},
        {"no error", [] {}, ""},
    };
    for (const auto& c : cases) {
        // The error is raised before capture starts, so it is already pending when the frame
        // begins and is charged to that frame.
        c.provoke();
        StdoutCapture capture;
        onDisplay();
        EXPECT_EQ(capture.finish(), c.expected) << c.name << ": first frame";

        // The second frame prints nothing. That shows the first frame's error check consumed the
        // pending error, since glGetError clears the flag it returns.
        StdoutCapture next;
        onDisplay();
        EXPECT_EQ(next.finish(), "") << c.name << ": the following clean frame prints nothing";
    }
}

TEST_F(FrameTest, FrameLeavesModelviewSelectedAndStacksAsFound) {
    for (int mode = 0; mode < CAMERA_SETUP_COUNT; ++mode) {
        loadCameraSetup(toravel, mode);
        // The frame is first given the projection stack as the current mode, so it cannot rely on
        // modelview already being selected.
        glMatrixMode(GL_PROJECTION);  // whatever was selected before
        // The snapshot holds the matrix mode and the depths of the modelview, projection and
        // attribute stacks.
        const GlStateSnapshot before = snapshotGlState();
        onDisplay();
        const GlStateSnapshot after = snapshotGlState();
        // After the frame, modelview must be selected no matter what was selected before it.
        EXPECT_EQ(after.matrixMode, GL_MODELVIEW) << "camera set-up " << mode;
        // Equal stack depths mean every push in the frame was matched by a pop.
        EXPECT_EQ(after.modelviewDepth, before.modelviewDepth) << "camera set-up " << mode;
        EXPECT_EQ(after.projectionDepth, before.projectionDepth) << "camera set-up " << mode;
        EXPECT_EQ(after.attribDepth, before.attribDepth) << "camera set-up " << mode;
    }
}

TEST_F(FrameTest, StartupFixesLightMaterialAndSwitches) {
    // The state start-up leaves before the first frame switches lighting on.
    GLfloat diffuse[4];
    GLfloat lightPosition[4];
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    // The light's position is returned as stored, already in eye space. Its w of 0 makes it a
    // directional light along (1, 1, 1), as litColour assumes.
    glGetLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    // These diffuse values are the 0.5, 0.2 and 0.6 that litColour multiplies by k.
    const GLfloat expectedDiffuse[4] = {0.5f, 0.2f, 0.6f, 1.0f};
    const GLfloat expectedPosition[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(diffuse[i], expectedDiffuse[i]) << "diffuse component " << i;
        EXPECT_FLOAT_EQ(lightPosition[i], expectedPosition[i])
            << "light position component " << i << " (eye space)";
    }
    EXPECT_EQ(glIsEnabled(GL_LIGHT0), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_NORMALIZE), GL_TRUE);
    // With colour material off, glColor leaves the material alone, so lit edges ignore the axes'
    // colours.
    EXPECT_EQ(glIsEnabled(GL_COLOR_MATERIAL), GL_FALSE);
    EXPECT_EQ(glutGet(GLUT_WINDOW_WIDTH), 200);
    EXPECT_EQ(glutGet(GLUT_WINDOW_HEIGHT), 200);
    EXPECT_EQ(glutGet(GLUT_WINDOW_DOUBLEBUFFER), 1);
    // A depth buffer must exist, otherwise the enabled depth test would have nothing to test
    // against.
    EXPECT_GT(glutGet(GLUT_WINDOW_DEPTH_SIZE), 0);
}
