// The axes and their labels in whole frames: label placement and colour under orthographic and
// perspective set-ups, lighting, labels leaving the view or hidden by the cube, scale, grid.
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/camera_math.h"
#include "support/gl_test_support.h"
#include "support/label_glyphs.h"
#include "support/viewer_fixture.h"

using namespace testsupport;

namespace {

using AxesTest = ViewerTest;

struct AxisExpectation {
    const char* name;
    Point3 tip;
    Point3 anchor;
    Rgb colour;
    const std::vector<std::string>* glyph;
};

const AxisExpectation axisExpectations[3] = {
    {"X", {1, 0, 0}, {1.05, 0.05, 0.05}, {255, 255, 0}, &glyphPictureX},
    {"Y", {0, 1, 0}, {0.05, 1.05, 0.05}, {0, 255, 255}, &glyphPictureY},
    {"Z", {0, 0, 1}, {0.05, 0.05, 1.05}, {255, 0, 255}, &glyphPictureZ},
};

const Rgb background{153, 153, 153};

// The model-view matrix the frame draws the model with: the eye placement it leaves behind,
// followed by the model transform of the view state (move, turn about X, about Y, scale).
Matrix frameModelMatrix() {
    Matrix eye{};
    glGetDoublev(GL_MODELVIEW_MATRIX, eye.data());
    const ViewState& v = toravel.view;
    Matrix m = multiply(eye, translationMatrix(v.translation.x, v.translation.y, v.translation.z));
    m = multiply(m, rotationMatrix(v.angleX, 0));
    m = multiply(m, rotationMatrix(v.angleY, 1));
    return multiply(m, scaleMatrix(v.scale));
}

// The window position of a model point in the frame just drawn, by gluProject.
struct Projected {
    double x = 0;
    double y = 0;
    double depth = 0;
};
Projected projectModelPoint(const Point3& p) {
    const Matrix model = frameModelMatrix();
    Matrix projection{};
    glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
    int viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    Projected out;
    gluProject(p.x, p.y, p.z, model.data(), projection.data(), viewport, &out.x, &out.y,
               &out.depth);
    return out;
}

// The glyph's pixels of one colour, read around a glyph whose origin is at (column, row).
std::vector<std::string> colouredGlyphAt(int column, int row, const Rgb& colour, int height) {
    return readPictureOfColour(column, row - 2, 8, height, colour);
}

// Whether every pixel of the glyph shows in the axis colour, with at most a few pixels of that
// colour around it (where the axis line itself passes near its label).
bool glyphShows(const std::vector<std::string>& observed, const std::vector<std::string>& glyph) {
    int strayPixels = 0;
    for (size_t r = 0; r < glyph.size(); ++r) {
        for (size_t c = 0; c < glyph[r].size(); ++c) {
            if (glyph[r][c] == '#' && observed[r][c] != '#') {
                return false;
            }
            strayPixels += glyph[r][c] == '.' && observed[r][c] == '#' ? 1 : 0;
        }
    }
    return strayPixels <= 6;
}

int countPixels(const std::vector<Rgb>& pixels, const Rgb& colour) {
    int count = 0;
    for (const Rgb& p : pixels) {
        count += p == colour ? 1 : 0;
    }
    return count;
}

}  // namespace

// Each case starts from a fresh view, loads one camera set-up, then draws a whole frame and
// checks, for every axis, that its label's glyph sits on the pixel holding its anchor and that the
// axis line itself shows in its colour.
TEST_F(AxesTest, LabelsStartOnTheirAnchorPixelsAndAxesShowTheirColours) {
    const struct {
        const char* name;
        int cameraMode;
        float scale;
        float translationZ;
    } cases[] = {
        {"orthographic", 0, 1.0f, 0.0f},
        {"perspective, eye at 5", 4, 1.0f, 0.0f},
        {"frustum, eye at 2.5", 5, 1.0f, 0.0f},
        {"perspective, eye at 2.5, moved back 5, scale 3", 6, 3.0f, -5.0f},
    };
    for (const auto& c : cases) {
        // Resetting the view keeps angles, scale or moves from the previous case from leaking into
        // this one.
        toravel.view = ViewState{};
        loadCameraSetup(toravel, c.cameraMode);
        // Scale and move are set after the camera set-up is loaded, so the drawn frame uses the
        // case's values.
        toravel.view.scale = c.scale;
        toravel.view.translation.z = c.translationZ;
        drawFrame(toravel.frameRenderer, toravel, frameSetup(toravel.frameRenderer, toravel));
        for (const AxisExpectation& axis : axisExpectations) {
            const Projected anchor = projectModelPoint(axis.anchor);
            // Flooring picks the pixel that contains the anchor, e.g. a projected x of 187.6 gives
            // column 187.
            const int column = static_cast<int>(std::floor(anchor.x));
            const int row = static_cast<int>(std::floor(anchor.y));
            const std::vector<std::string> observed = colouredGlyphAt(column, row, axis.colour, 13);
            EXPECT_TRUE(glyphShows(observed, *axis.glyph))
                << c.name << ", label of " << axis.name << " anchored at pixel (" << column << ", "
                << row << ")\n  expected:" << pictureText(*axis.glyph)
                << "\n  observed (pixels of the axis colour):" << pictureText(observed);

            // A point 35% of the way along the axis, away from the origin where all three axes
            // meet and from the label at the tip.
            const Projected middle =
                projectModelPoint({axis.tip.x * 0.35, axis.tip.y * 0.35, axis.tip.z * 0.35});
            const auto pixel = drawnPixelNear([](int x, int y) { return readBackPixel(x, y); },
                                              middle.x, middle.y, background);
            // ASSERT rather than EXPECT, because the next line dereferences the optional and must
            // not run when it is empty.
            ASSERT_TRUE(pixel.has_value()) << c.name << ", axis " << axis.name << ": nothing drawn";
            EXPECT_EQ(*pixel, axis.colour) << c.name << ", axis " << axis.name << " near ("
                                           << middle.x << ", " << middle.y << ")";
        }
    }
}

// Draws one frame lit and one unlit and compares them pixel for pixel, per axis colour, then
// checks that drawAxes leaves GL_LIGHTING as it found it.
TEST_F(AxesTest, AxesAndLabelsLookTheSameWithLightingOnOrOff) {
    toravel.view.lightingOn = 1;
    drawFrame(toravel.frameRenderer, toravel, frameSetup(toravel.frameRenderer, toravel));
    const std::vector<Rgb> lit = readBackBuffer(200, 200);
    toravel.view.lightingOn = 0;
    drawFrame(toravel.frameRenderer, toravel, frameSetup(toravel.frameRenderer, toravel));
    const std::vector<Rgb> unlit = readBackBuffer(200, 200);

    for (const AxisExpectation& axis : axisExpectations) {
        if (axis.colour == Rgb{255, 0, 255}) {
            continue;  // the unlit cube is magenta too; the Z label is checked below
        }
        int different = 0;
        for (size_t i = 0; i < lit.size(); ++i) {
            // Counts pixels that have the axis colour in exactly one of the two frames; a pixel
            // coloured in both, or in neither, adds nothing.
            different += (lit[i] == axis.colour) != (unlit[i] == axis.colour) ? 1 : 0;
        }
        EXPECT_EQ(different, 0) << "pixels of axis " << axis.name << "'s colour that differ";
        // Guards against a vacuous pass: with no pixels of the colour in either frame, the
        // difference count would also be zero.
        EXPECT_GT(countPixels(lit, axis.colour), 20) << axis.name;
    }
    // Projected with the matrices of the last frame drawn, the unlit one, which is why the message
    // speaks of lighting off.
    const Projected zAnchor = projectModelPoint(axisExpectations[2].anchor);
    const std::vector<std::string> zLabel =
        colouredGlyphAt(static_cast<int>(std::floor(zAnchor.x)),
                        static_cast<int>(std::floor(zAnchor.y)), {255, 0, 255}, 13);
    EXPECT_TRUE(glyphShows(zLabel, glyphPictureZ))
        << "the z label with lighting off:" << pictureText(zLabel);

    // drawAxes is called on its own with lighting forced on and then off; the test expects the
    // same state afterwards in both cases.
    for (const bool lightingBefore : {true, false}) {
        lightingBefore ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
        drawAxes(toravel.frameRenderer, toravel);
        EXPECT_EQ(glIsEnabled(GL_LIGHTING) == GL_TRUE, lightingBefore)
            << "lighting after drawAxes, enabled before: " << lightingBefore;
    }
}

TEST_F(AxesTest, ALabelLeavingTheViewVolumeDisappearsWhileItsAxisStays) {
    // Looking straight at the XY plane, moved right so the X label (at x 1.05 + 0.2) lies
    // beyond the orthographic volume's edge at 1.2, while the axis reaches x 1.2.
    toravel.view.angleX = 0.0f;
    toravel.view.angleY = 0.0f;
    toravel.view.translation.x = 0.2f;
    drawFrame(toravel.frameRenderer, toravel, frameSetup(toravel.frameRenderer, toravel));
    const Rgb yellow{255, 255, 0};
    const std::vector<Rgb> pixels = readBackBuffer(200, 200);
    int axisPixels = 0;
    int labelPixels = 0;
    // Scans only columns 150 to 199, the right quarter of the 200-pixel window, where the X axis
    // ends; the buffer is indexed row by row, y * 200 + x.
    for (int y = 0; y < 200; ++y) {
        for (int x = 150; x < 200; ++x) {
            if (pixels[static_cast<size_t>(y) * 200 + x] == yellow) {
                (y <= 101 ? axisPixels : labelPixels) += 1;
            }
        }
    }
    EXPECT_GT(axisPixels, 40) << "the X axis runs to the window's right edge";
    EXPECT_EQ(labelPixels, 0) << "yellow pixels above the axis: the label is still drawn";

    toravel.view.translation.x = 0.0f;
    drawFrame(toravel.frameRenderer, toravel, frameSetup(toravel.frameRenderer, toravel));
    // An exact match of the picture, stricter than glyphShows: no stray yellow pixels are allowed
    // around the label.
    EXPECT_EQ(colouredGlyphAt(187, 104, yellow, 13), glyphPictureX)
        << "without the move the label shows at (1.05, 0.05): pixel (187, 104)";
}

TEST_F(AxesTest, ALabelBehindACubeEdgeIsHiddenWhereTheEdgeCrossesIt) {
    // Turned so that the cube's edge at x = z = 0.65 lies in front of the X label's anchor,
    // on the same column: tan(angle) = 0.4 / 0.6.
    toravel.view.angleX = 0.0f;
    // Turning by atan(0.4 / 0.6), about 33.69 degrees, moves the anchor (1.05, 0.05) and the edge
    // point (0.65, 0.65) in x and z to the same screen column, since 1.05 cos + 0.05 sin equals
    // 0.65 cos + 0.65 sin exactly when tan = 0.4 / 0.6.
    toravel.view.angleY = static_cast<float>(std::atan(0.4 / 0.6) * 180.0 / M_PI);
    drawFrame(toravel.frameRenderer, toravel, frameSetup(toravel.frameRenderer, toravel));
    const Projected anchor = projectModelPoint(axisExpectations[0].anchor);
    const Projected edge = projectModelPoint({0.65, 0.05, 0.65});
    // gluProject's depth grows away from the eye, so the smaller depth is the nearer point.
    ASSERT_LT(edge.depth, anchor.depth) << "the edge is nearer the eye than the label";
    // Within a hundredth of a pixel, so the edge really crosses the label's columns rather than
    // passing beside them.
    ASSERT_LT(std::abs(edge.x - anchor.x), 0.01);
    const int column = static_cast<int>(std::floor(anchor.x));
    const int row = static_cast<int>(std::floor(anchor.y));

    const std::vector<std::string> yellowPixels = colouredGlyphAt(column, row, {255, 255, 0}, 13);
    int hidden = 0;
    int shown = 0;
    // Visits only the glyph's set pixels; each is either shown in yellow or must be covered by the
    // edge.
    for (size_t r = 0; r < glyphPictureX.size(); ++r) {
        for (size_t c = 0; c < 8; ++c) {
            if (glyphPictureX[r][c] != '#') {
                continue;
            }
            const int x = column + static_cast<int>(c);
            // Picture rows run top down while window rows run bottom up. With 13 rows, picture row
            // 0 maps to row + 10 and the last row to row - 2, the same base colouredGlyphAt reads
            // from.
            const int y = row - 2 + static_cast<int>(glyphPictureX.size() - 1 - r);
            if (yellowPixels[r][c] == '#') {
                ++shown;
            } else {
                ++hidden;
                // A hidden label pixel must show the edge's lit colour, not the background, so the
                // gap comes from the cube and not from the label missing.
                EXPECT_TRUE(isLitPurple(readBackPixel(x, y)))
                    << "pixel (" << x << ", " << y << ") of the label shows "
                    << toString(readBackPixel(x, y)) << ", expected the edge's lit colour";
            }
        }
    }
    EXPECT_GT(hidden, 0) << "the edge crosses the label" << pictureText(yellowPixels);
    // The edge covers only a narrow strip, so most of the glyph must still show.
    EXPECT_GT(shown, hidden) << "the rest of the label shows" << pictureText(yellowPixels);
}

TEST_F(AxesTest, GridLinesAppearInTheModelsXYPlaneOnlyWhenTheGridIsOn) {
    toravel.view.angleX = 0.0f;
    toravel.view.angleY = 0.0f;
    const Rgb gridGrey{128, 128, 128};
    // The same view is drawn first with the grid off, then on; each pass checks two grid lines and
    // a point between them.
    for (const int gridOn : {0, 1}) {
        toravel.view.gridOn = gridOn;
        drawFrame(toravel.frameRenderer, toravel, frameSetup(toravel.frameRenderer, toravel));
        // Lines x = -1 and y = 1 of the model, away from the axes and the cube's edges.
        const Projected onVertical = projectModelPoint({-1, -0.9, 0});
        const Projected onHorizontal = projectModelPoint({0.9, 1, 0});
        const Projected between = projectModelPoint({-0.9, 0.9, 0});
        for (const Projected& p : {onVertical, onHorizontal}) {
            const auto pixel = drawnPixelNear([](int x, int y) { return readBackPixel(x, y); }, p.x,
                                              p.y, background);
            if (gridOn != 0) {
                ASSERT_TRUE(pixel.has_value())
                    << "no grid line near (" << p.x << ", " << p.y << ")";
                EXPECT_EQ(*pixel, gridGrey) << "grid line near (" << p.x << ", " << p.y << ")";
            } else {
                // gtest builds the message only when the expectation fails, which is when pixel
                // holds a value, so the dereference there does not touch an empty optional.
                EXPECT_FALSE(pixel.has_value()) << "a line near (" << p.x << ", " << p.y
                                                << ") with the grid off: " << toString(*pixel);
            }
        }
        // static_cast truncates rather than floors; for positive window coordinates both give the
        // same pixel.
        EXPECT_EQ(readBackPixel(static_cast<int>(between.x), static_cast<int>(between.y)),
                  background)
            << "between grid lines, gridOn " << gridOn;

        // The unlit cube takes the colour drawAxes leaves: the grid's grey, else magenta.
        drawAxes(toravel.frameRenderer, toravel);
        float colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        // Only red and green are compared. The grid's 0.5 and 0.5 tell it apart from magenta's 1
        // and 0, and both values are exact in float, so EXPECT_EQ can compare them exactly.
        const float expectedRed = gridOn != 0 ? 0.5f : 1.0f;
        const float expectedGreen = gridOn != 0 ? 0.5f : 0.0f;
        EXPECT_EQ(colour[0], expectedRed) << "current colour after drawAxes, gridOn " << gridOn;
        EXPECT_EQ(colour[1], expectedGreen) << "current colour after drawAxes, gridOn " << gridOn;
    }
}
