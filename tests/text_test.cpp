// Anchored text: placement under any projection, alignment and one-shot offsets, depth,
// invisible anchors, the OpenGL state an output leaves, and oversized or foreign input.
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/gl_test_support.h"
#include "support/label_glyphs.h"
#include "support/text_fixture.h"
#include "textoverlay/textoverlay.h"

using namespace testsupport;

namespace {

using TextTest = TextOverlayTest;

const Rgb yellow{255, 255, 0};
const Rgb grey{128, 128, 128};

// The window pixel holding the point, under the current matrices and viewport.
void projectedPixel(double x, double y, double z, int& column, int& row) {
    double model[16];
    double projection[16];
    int viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    double wx = 0;
    double wy = 0;
    double wz = 0;
    gluProject(x, y, z, model, projection, viewport, &wx, &wy, &wz);
    column = static_cast<int>(std::floor(wx));
    row = static_cast<int>(std::floor(wy));
}

// How many pixels of the colour lie in columns left to right (inclusive), rows 80 to 130.
int pixelsOfColour(const Rgb& colour, int left, int right) {
    const std::vector<Rgb> pixels = readBackBuffer(200, 200);
    int count = 0;
    for (int y = 80; y <= 130; ++y) {
        for (int x = left; x <= right; ++x) {
            count += pixels[static_cast<size_t>(y) * 200 + x] == colour ? 1 : 0;
        }
    }
    return count;
}

}  // namespace

// Each case sets up its own matrices, then finds the expected pixel with gluProject from those
// same matrices, so placement is checked against an independent projection rather than against
// fixed numbers.
TEST_F(TextTest, FirstGlyphOriginLandsOnTheAnchorPixelUnderAnyProjection) {
    const struct {
        const char* name;
        std::function<void()> setUpMatrices;
        float anchor[3];
    } cases[] = {
        {"pixel frame", [] { usePixelFrame(); }, {50.3f, 60.7f, 0.0f}},
        {"orthographic, turned",
         [] {
             // An orthographic box from -2 to 2 with two rotations puts the anchor at a
             // non-axis-aligned window place.
             glMatrixMode(GL_PROJECTION);
             glLoadIdentity();
             glOrtho(-2, 2, -2, 2, -5, 5);
             glMatrixMode(GL_MODELVIEW);
             glLoadIdentity();
             glRotatef(20, 1, 0, 0);
             glRotatef(-35, 0, 1, 0);
         },
         {1.05f, 0.05f, 0.05f}},
        {"perspective, eye at 5",
         [] {
             glMatrixMode(GL_PROJECTION);
             glLoadIdentity();
             gluPerspective(31, 1, 2, 10);
             glMatrixMode(GL_MODELVIEW);
             glLoadIdentity();
             glTranslatef(0, 0, -5);
             glRotatef(20, 1, 0, 0);
             glRotatef(-35, 0, 1, 0);
         },
         {0.05f, 1.05f, 0.05f}},
        {"perspective, anchor near the eye",
         [] {
             glMatrixMode(GL_PROJECTION);
             glLoadIdentity();
             // A wide 66 degree field with a near plane at 0.5 and the anchor at z 1.6 after a
             // -2.5 shift puts the anchor 0.9 from the eye, close to the near plane.
             gluPerspective(66, 1, 0.5, 10);
             glMatrixMode(GL_MODELVIEW);
             glLoadIdentity();
             glTranslatef(0, 0, -2.5f);
         },
         {-0.3f, -0.2f, 1.6f}},
    };
    for (const auto& c : cases) {
        // Clearing both buffers per case keeps ink from the previous case out of the box.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The matrices must be in place before projectedPixel reads them, and before
        // setTextAnchor, so both see the same transform.
        c.setUpMatrices();
        int column = 0;
        int row = 0;
        projectedPixel(c.anchor[0], c.anchor[1], c.anchor[2], column, row);
        setTextAnchor(c.anchor[0], c.anchor[1], c.anchor[2]);
        drawText("x");
        // The x fills columns 0 to 7 and rows 2 (the baseline) to 8 of its glyph.
        const PixelBox box = ink();
        EXPECT_FALSE(box.empty) << c.name;
        EXPECT_EQ(box.left, column) << c.name << ": " << toString(box);
        EXPECT_EQ(box.bottom, row) << c.name << ": " << toString(box);
        // Ink columns 0 to 7 give a right edge 7 past the left, and rows 2 to 8 give a top 6 above
        // the bottom, because the baseline row is the one placed on the anchor row.
        EXPECT_EQ(box.right, column + 7) << c.name << ": " << toString(box);
        EXPECT_EQ(box.top, row + 6) << c.name << ": " << toString(box);
    }
}

TEST_F(TextTest, TheAnchorQueryGivesTheLastAnchorsWindowPlaceAndValidity) {
    // The pixel frame maps x and y to window pixels and z from 1 (nearest) to -1 onto window
    // depth 0 to 1: depth = (1 - z) / 2, clip w 1.
    const struct {
        float point[3];
        // 1 when the point lies inside the view volume, 0 otherwise; the expected position is
        // compared only when this is 1.
        int valid;
        // Worked from the rule above: z -0.5 gives depth (1 - (-0.5)) / 2 = 0.75, and z 1 gives
        // depth 0.
        float position[4];
    } cases[] = {
        {{30.5f, 40.5f, 0.0f}, 1, {30.5f, 40.5f, 0.5f, 1.0f}},
        {{0.0f, 199.0f, 1.0f}, 1, {0.0f, 199.0f, 0.0f, 1.0f}},
        {{120.0f, 7.0f, -0.5f}, 1, {120.0f, 7.0f, 0.75f, 1.0f}},
        {{30.0f, 40.0f, 3.0f}, 0, {}},   // nearer than the near plane
        {{-10.0f, 40.0f, 0.0f}, 0, {}},  // left of the view volume
    };
    for (const auto& c : cases) {
        setTextAnchor(c.point[0], c.point[1], c.point[2]);
        // Filled with -1 so that the byte comparison with textState.anchorPos below shows what the
        // query wrote, in invalid cases as well as valid ones.
        float position[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
        EXPECT_EQ(textoverlayAnchor(position), c.valid)
            << c.point[0] << ", " << c.point[1] << ", " << c.point[2];
        // The second query form takes a null position and must still report validity.
        EXPECT_EQ(textAnchor(nullptr), c.valid) << "the position may be left out";
        if (c.valid != 0) {
            for (int i = 0; i < 4; ++i) {
                // The tolerance of 1e-5 allows for float rounding in the projection while still
                // catching any half-pixel error.
                EXPECT_NEAR(position[i], c.position[i], 1e-5f)
                    << "component " << i << " of the anchor at " << c.point[0] << ", " << c.point[1]
                    << ", " << c.point[2];
            }
        }
        EXPECT_EQ(std::memcmp(position, textState.anchorPos, sizeof position), 0)
            << "the query and the record agree";
    }
    EXPECT_NO_GL_ERROR();
}

// Each expected box corner comes from floor(anchor + alignment shift + offset), plus the first
// glyph's lowest drawn row.
TEST_F(TextTest, AlignmentAndOffsetsMoveTheStartByTheirArithmetic) {
    // The anchor is (100.5, 100.5); the box's lower left is the start rounded down, raised by
    // the first glyph's lowest drawn row (x: the baseline; small x: one below; bar: 8 above).
    const struct {
        const char* name;
        // Tested values are 0 (centred), 1 (ending at the anchor), and 3 and 7 (starting at it).
        // The bottoms of 94 against 100 show that 0 and 1 also lower the start by 6 pixels.
        int alignment;
        float offsetX;
        // Positive offsetY moves the text down. For example, 100.5 - 3 = 97.5 floors to 97, and
        // the centred case gives 100.5 - 6 + 2 = 96.5, which floors to 96.
        float offsetY;
        const char* text;
        TextFont font;
        int left;
        int bottom;
    } cases[] = {
        {"starting at the anchor", 3, 0, 0, "x", FONT_NORMAL, 100, 100},
        {"any other value starts at it", 7, 0, 0, "xx", FONT_NORMAL, 100, 100},
        {"centred: 100.5 - 3 * 10 / 2, 100.5 - 6", 0, 0, 0, "xxx", FONT_NORMAL, 85, 94},
        {"ending: 100.5 - 2 * 10", 1, 0, 0, "xx", FONT_NORMAL, 80, 94},
        {"ending, small: 100.5 - 2 * 6", 1, 0, 0, "xx", FONT_SMALL, 88, 93},
        {"ending, marks: 100.5 - 2 * 8", 1, 0, 0, "TT", FONT_MARKS, 84, 102},
        {"centred, greek: 100.5 - 4 * 10 / 2", 0, 0, 0, "TTTT", FONT_GREEK, 80, 94},
        {"offset right and down", 3, 5, 3, "x", FONT_NORMAL, 105, 97},
        {"offset left and up, centred", 0, -4, -2, "x", FONT_NORMAL, 91, 96},
    };
    for (const auto& c : cases) {
        // Only colour is cleared, since these draws use no depth test.
        glClear(GL_COLOR_BUFFER_BIT);
        // Alignment and offsets are set again for every case, because offsets last for a single
        // output.
        setTextAlignment(c.alignment);
        setTextOffset(c.offsetX, c.offsetY);
        drawAt(100.5f, 100.5f, c.text, c.font);
        const PixelBox box = ink();
        EXPECT_EQ(box.left, c.left) << c.name << ": " << toString(box);
        EXPECT_EQ(box.bottom, c.bottom) << c.name << ": " << toString(box);
    }
}

TEST_F(TextTest, OffsetsLastForExactlyOneOutputEvenWhenNothingIsDrawn) {
    const struct {
        const char* name;
        std::function<void()> output;
    } outputs[] = {
        {"a drawn label", [] { drawAt(100.5f, 100.5f, "x"); }},
        {"an empty format",
         [] {
             setTextAnchor(100.5f, 100.5f, 0.0f);
             drawText("%s", "");
         }},
        {"an anchor outside the view volume",
         [] { drawAt(100.5f, 100.5f, "x", FONT_NORMAL, 0, 3.0f); }},
        {"a start outside the window", [] { drawAt(100.5f, 100.5f, "xxxx", FONT_SMALL, 0); }},
    };
    for (const auto& c : outputs) {
        // -150 moves every case's start to 100.5 - 150 = -49.5, left of the window, so each output
        // here has offsets to consume whether or not it draws.
        setTextOffset(-150.0f, 7.0f);
        setTextDepthOffset(0.25f);
        c.output();
        // All three values must be exactly zero after the output, including outputs that drew
        // nothing or had no valid anchor.
        EXPECT_EQ(textState.offsetX, 0.0f) << c.name;
        EXPECT_EQ(textState.offsetY, 0.0f) << c.name;
        EXPECT_EQ(textState.depthOffset, 0.0f) << c.name;

        // A plain draw afterwards must land on the anchor pixel (100, 100), which it would miss if
        // any offset survived.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawAt(100.5f, 100.5f, "x");
        const PixelBox box = ink();
        EXPECT_EQ(box.left, 100) << "the output after " << c.name << ": " << toString(box);
        EXPECT_EQ(box.bottom, 100) << "the output after " << c.name << ": " << toString(box);
    }
}

TEST_F(TextTest, GeometryInFrontHidesTheTextWhereItIs) {
    // The text "xxxx" covers columns 100 to 137 at window depth 0.5; the rectangle covers
    // columns up to 119.
    const struct {
        const char* name;
        float rectangleZ;  // 0.5 lies at window depth 0.25, -0.5 at 0.75
        float depthOffset;
        int depthTest;
        bool hiddenUnderRectangle;
    } cases[] = {
        {"rectangle in front", 0.5f, 0.0f, 1, true},
        {"rectangle in front, depth test off", 0.5f, 0.0f, 0, false},
        {"rectangle behind", -0.5f, 0.0f, 1, false},
        {"rectangle behind, text pushed back beyond it", -0.5f, 0.3f, 1, true},
        {"rectangle in front, text pulled before it", 0.5f, -0.3f, 1, false},
    };
    for (const auto& c : cases) {
        // The depth buffer is cleared per case so that only this case's rectangle is in it.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The depth test is on only while the rectangle draws, so that its depth is written.
        // Turning it off afterwards leaves the text's test to drawAt's depthTest argument.
        glEnable(GL_DEPTH_TEST);
        drawRectangle(0, 90, 120, 115, c.rectangleZ);
        glDisable(GL_DEPTH_TEST);
        // Yellow text, counted later by pixelsOfColour, is told apart from the rectangle this way.
        glColor3f(1, 1, 0);
        // Read as window depth, the text's 0.5 plus 0.3 gives 0.8, behind the rectangle's 0.75,
        // and 0.5 minus 0.3 gives 0.2, in front of its 0.25. This matches the expected outcomes.
        setTextDepthOffset(c.depthOffset);
        drawAt(100.5f, 100.5f, "xxxx", FONT_NORMAL, c.depthTest, 0.0f);

        // Columns 100 to 119 lie under the rectangle's right part, and columns 120 to 140 lie past
        // its edge at 120.
        const int underRectangle = pixelsOfColour(yellow, 100, 119);
        const int beside = pixelsOfColour(yellow, 120, 140);
        if (c.hiddenUnderRectangle) {
            EXPECT_EQ(underRectangle, 0) << c.name << ": text shows through the rectangle";
        } else {
            EXPECT_GT(underRectangle, 0) << c.name << ": text hidden under the rectangle";
        }
        // Ink must always appear beside the rectangle, so a hidden result can only come from depth
        // and not from the text being absent.
        EXPECT_GT(beside, 0) << c.name << ": text beside the rectangle is missing";
    }
}

TEST_F(TextTest, InvisibleAnchorsAndStartsDrawNothing) {
    const struct {
        const char* name;
        float anchor[3];
        int alignment;
        float offsetY;
        int anchorValid;
    } cases[] = {
        {"anchor beyond the far plane", {100, 100, -1.5f}, 3, 0, 0},
        {"anchor before the near plane", {100, 100, 1.5f}, 3, 0, 0},
        {"anchor left of the window", {-3, 100, 0}, 3, 0, 0},
        {"text ending at an anchor near the left edge", {5.5f, 100, 0}, 1, 0, 1},
        {"text pushed below the window", {100, 100, 0}, 3, 150, 1},
    };
    // Starts outside the window draw nothing when the edges are skipped (clipped, they show
    // their visible part: text_edges_test.cpp).
    textoverlaySetEdgeMode(TEXTOVERLAY_EDGE_SKIP);
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        setTextAlignment(c.alignment);
        setTextOffset(0, c.offsetY);
        drawAt(c.anchor[0], c.anchor[1], "xxxx", FONT_NORMAL, 0, c.anchor[2]);
        // anchorValid separates an anchor that has no window place (0) from a valid anchor whose
        // start alone falls outside (1).
        EXPECT_EQ(textState.anchorValid, c.anchorValid) << c.name;
        EXPECT_TRUE(ink().empty) << c.name << ": " << toString(ink());
    }
    // Clipping is set back once the loop ends; EXPECT failures do not leave the test early, so
    // this line always runs.
    textoverlaySetEdgeMode(TEXTOVERLAY_EDGE_CLIP);
}

TEST_F(TextTest, AnOutputLeavesMatricesStacksDepthTestListBaseAndColourAsItFoundThem) {
    const struct {
        const char* name;
        bool depthTest;
        std::function<void()> output;
    } cases[] = {
        {"drawn, depth test on", true, [] { drawAt(100, 100, "x", FONT_NORMAL, 1); }},
        {"drawn without depth test, caller's test on", true,
         [] { drawAt(100, 100, "x", FONT_GREEK, 0); }},
        {"drawn with depth test, caller's test off", false,
         [] { drawAt(100, 100, "x", FONT_MARKS, 1); }},
        {"anchor invalid", false, [] { drawAt(100, 100, "x", FONT_SMALL, 1, 5.0f); }},
        {"empty text", true, [] { drawAt(100, 100, "", FONT_NORMAL, 1); }},
        {"drawText with a long format", false,
         [] {
             setTextAnchor(10, 10, 0);
             // "%0500d" pads 7 to 500 characters, and "|tail" brings the output to 505.
             drawText("%0500d|%s", 7, "tail");
         }},
    };
    for (const auto& c : cases) {
        // The caller's depth test setting differs by case, so the check covers both restoring "on"
        // and restoring "off" around each depthTest argument.
        c.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        // A non-zero list base makes it detectable if the output changes the base and leaves it
        // changed.
        glListBase(7);
        glColor4f(0.2f, 0.4f, 0.6f, 0.8f);
        // Pushing GL_CURRENT_BIT makes the attribute stack depth part of what must come back
        // unchanged.
        glPushAttrib(GL_CURRENT_BIT);
        // Both matrix stacks are pushed, and the modelview is moved off identity, so any stack
        // depth or matrix the output leaves behind shows up in the snapshot.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glTranslatef(1, 2, 0);

        const GlStateSnapshot before = snapshotGlState();
        c.output();
        const GlStateSnapshot after = snapshotGlState();
        EXPECT_EQ(after, before) << c.name << "\n  before: " << describe(before)
                                 << "\n  after:  " << describe(after);
        EXPECT_NO_GL_ERROR();

        // The unwinding runs in reverse of the setup and assumes the output left modelview as the
        // current matrix mode, which the snapshot comparison above checks.
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopAttrib();
        glListBase(0);
    }
}

TEST_F(TextTest, FormattedTextIsCutTo1999CharactersAndNothingBeyondTheBufferChanges) {
    // As a static array it starts zeroed, so after the memset of 10000 'x' characters, index 10000
    // stays NUL.
    static char longText[10001];
    std::memset(longText, 'x', 10000);
    const struct {
        int characters;
        size_t expectedLength;
    } cases[] = {{0, 0}, {1, 1}, {1999, 1999}, {2000, 1999}, {10000, 1999}};
    drawAt(1, 100, "x");  // the window's fonts are built before the tables are compared
    for (const auto& c : cases) {
        // The font record is taken per case, so a long output that wrote past the buffer into it
        // would be caught at that case.
        const FontBases fontsBefore = currentFontBases();
        setTextAnchor(1, 100, 0);
        // The precision in "%.*s" sets exactly how many characters of longText the format
        // produces.
        drawText("%.*s", c.characters, longText);
        EXPECT_EQ(std::strlen(textState.textBuffer), c.expectedLength) << c.characters;
        EXPECT_EQ(std::string(textState.textBuffer), std::string(c.expectedLength, 'x'));
        EXPECT_EQ(currentFontBases(), fontsBefore)
            << c.characters << " characters changed the fonts' record";
        // Glyphs advance 10 pixels: the raster position ends past the window, or invalid.
        if (c.characters > 0) {
            EXPECT_FALSE(ink().empty) << c.characters;
        }
    }
}

TEST_F(TextTest, TheEleventhWindowBuildsItsFontsDrawsRestoresAndResets) {
    // The fixture's window and this test's windows give ids up to the eleventh; window ids of
    // 10 and more draw as the first ones do.
    std::vector<int> opened;
    // Windows open until the id reaches 11, and each one is kept in opened for destruction at the
    // end.
    int id = window();
    while (id < 11) {
        id = openTestWindow("another window", 60, 60);
        opened.push_back(id);
    }
    ASSERT_EQ(glutGetWindow(), 11) << "the eleventh window is current";
    prepareCurrentWindow(60, 60);
    // The fonts must not yet exist in this window, so the next output is the one that builds them.
    ASSERT_FALSE(fontsBuiltHere());
    setTextAnchor(20, 40, 0);
    drawText("x");  // the first output compiles the fonts
    ASSERT_TRUE(fontsBuiltHere());
    glClear(GL_COLOR_BUFFER_BIT);

    // probe stays allocated, so the next glGenLists should return probe + 1 unless the output took
    // list names in between.
    const unsigned int probe = glGenLists(1);
    const GlStateSnapshot before = snapshotGlState();
    setTextOffset(3, 4);
    setTextDepthOffset(0.1f);
    // Offsets of 3 and 4 on the anchor (20, 20) put the start at (23, 16), which is where the box
    // below is measured from.
    setTextAnchor(20, 20, 0);
    drawText("xyz");
    const GlStateSnapshot after = snapshotGlState();
    const unsigned int probeAfter = glGenLists(1);
    glDeleteLists(probe, 1);
    glDeleteLists(probeAfter, 1);

    EXPECT_EQ(textState.anchorValid, 1);
    // "xyz" from (23, 16): 30 pixels wide, the y's tail two rows below the baseline.
    const PixelBox box = inkBox(60, 60, black);
    EXPECT_FALSE(box.empty);
    EXPECT_EQ(box.left, 23) << toString(box);
    // Two 10-pixel advances bring the last glyph to column 43, and its 8 ink columns end at 23 +
    // 20 + 7 = 50.
    EXPECT_EQ(box.right, 23 + 2 * 10 + 7) << toString(box);
    EXPECT_EQ(probeAfter, probe + 1) << "list names were allocated by a later output";
    EXPECT_EQ(after, before) << "\n  before: " << describe(before)
                             << "\n  after:  " << describe(after);
    EXPECT_EQ(textState.offsetX, 0.0f);
    EXPECT_EQ(textState.offsetY, 0.0f);
    EXPECT_EQ(textState.depthOffset, 0.0f);
    EXPECT_NO_GL_ERROR();

    // The extra windows are destroyed, and the fixture's window is made current again for
    // teardown.
    for (const int w : opened) {
        glutDestroyWindow(w);
    }
    glutSetWindow(window());
}

TEST_F(TextTest, BadInputsTouchNothingBeyondTheBuffersRestoreEverythingAndResetOffsets) {
    static char longText[10001];
    std::memset(longText, 'x', 10000);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Something means any ink; LikeFontNormal means the picture must equal the normal x glyph;
    // Unchecked means only state and buffer checks apply.
    enum class Drawn { Nothing, Something, LikeFontNormal, Unchecked };
    const struct {
        const char* name;
        std::function<void()> output;
        Drawn drawn;
    } cases[] = {
        {"format giving 0 characters", [] { drawText("%s", ""); }, Drawn::Nothing},
        {"format giving 1 character", [] { drawText("%.*s", 1, longText); }, Drawn::Something},
        {"format giving 1999 characters", [] { drawText("%.*s", 1999, longText); },
         Drawn::Something},
        {"format giving 2000 characters", [] { drawText("%.*s", 2000, longText); },
         Drawn::Something},
        {"format giving 10000 characters", [] { drawText("%s", longText); }, Drawn::Something},
        {"every byte 1 to 255, FONT_NORMAL",
         [] {
             // The buffer is filled directly and renderText is called without formatting, so every
             // byte value from 1 to 255 reaches the renderer, ending with the NUL at index 255.
             for (int code = 1; code <= 255; ++code) {
                 textState.textBuffer[code - 1] = static_cast<char>(code);
             }
             textState.textBuffer[255] = '\0';
             renderText(1, FONT_NORMAL);
         },
         Drawn::Unchecked},
        {"every byte 1 to 255, FONT_SMALL",
         [] {
             for (int code = 1; code <= 255; ++code) {
                 textState.textBuffer[code - 1] = static_cast<char>(code);
             }
             textState.textBuffer[255] = '\0';
             renderText(0, FONT_SMALL);
         },
         Drawn::Unchecked},
        {"buffer without its terminating NUL",
         [] {
             // This leaves no NUL anywhere in the buffer while rendering. The NUL written
             // afterwards at index 0 keeps the buffer terminated for the cases that follow.
             std::memset(textState.textBuffer, 'x', TEXT_BUFFER_SIZE);
             renderText(1, FONT_NORMAL);
             textState.textBuffer[0] = '\0';
         },
         Drawn::Something},
        {"NaN anchor x",
         [nan] {
             setTextAnchor(nan, 100.5f, 0);
             // The anchor must be invalid straight after setting it, before any output.
             EXPECT_EQ(textState.anchorValid, 0) << "a non-finite anchor has no place";
             drawText("x");
         },
         Drawn::Nothing},
        {"NaN anchor z",
         [nan] {
             setTextAnchor(100.5f, 100.5f, nan);
             EXPECT_EQ(textState.anchorValid, 0) << "a non-finite anchor has no place";
             drawText("x");
         },
         Drawn::Nothing},
        {"infinite anchor y",
         [infinity] {
             setTextAnchor(100.5f, infinity, 0);
             EXPECT_EQ(textState.anchorValid, 0) << "a non-finite anchor has no place";
             drawText("x");
         },
         Drawn::Nothing},
        {"negative infinite anchor z",
         [infinity] {
             setTextAnchor(100.5f, 100.5f, -infinity);
             EXPECT_EQ(textState.anchorValid, 0) << "a non-finite anchor has no place";
             drawText("x");
         },
         Drawn::Nothing},
        {"NaN offset",
         [nan] {
             // A non-finite offset must draw nothing, and the checks below still require it to be
             // reset to zero.
             setTextOffset(nan, 0);
             drawText("x");
         },
         Drawn::Nothing},
        {"infinite depth offset",
         [infinity] {
             setTextDepthOffset(infinity);
             drawText("x");
         },
         Drawn::Nothing},
        {"anchor on the near plane",
         [] {
             // In the pixel frame, z 1 lies exactly on the near plane, and text there must still
             // show.
             setTextAnchor(100.5f, 100.5f, 1.0f);
             drawText("x");
         },
         Drawn::Something},
        {"anchor on the far plane",
         [] {
             setTextAnchor(100.5f, 100.5f, -1.0f);
             drawText("x");
         },
         Drawn::Unchecked},
        {"font 0", [] { drawAt(100.5f, 100.5f, "x", 0); }, Drawn::LikeFontNormal},
        {"font 5", [] { drawAt(100.5f, 100.5f, "x", 5); }, Drawn::LikeFontNormal},
        {"font -1", [] { drawAt(100.5f, 100.5f, "x", -1); }, Drawn::LikeFontNormal},
        {"font INT_MAX", [] { drawAt(100.5f, 100.5f, "x", std::numeric_limits<int>::max()); },
         Drawn::LikeFontNormal},
    };
    drawAt(1, 100, "x");  // the window's fonts are built before the tables are compared
    for (const auto& c : cases) {
        // The fonts are recorded and the depth test turned on before the snapshot, so the state
        // each bad output must restore includes the depth test enabled.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const FontBases fontsBefore = currentFontBases();
        glEnable(GL_DEPTH_TEST);
        const GlStateSnapshot before = snapshotGlState();

        // Every case starts from a valid anchor at (100.5, 100.5); the non-finite cases replace it
        // inside their lambda.
        setTextAnchor(100.5f, 100.5f, 0.0f);
        c.output();

        const GlStateSnapshot after = snapshotGlState();
        EXPECT_EQ(after, before) << c.name << "\n  before: " << describe(before)
                                 << "\n  after:  " << describe(after);
        EXPECT_NO_GL_ERROR();
        EXPECT_EQ(textState.offsetX, 0.0f) << c.name;
        EXPECT_EQ(textState.offsetY, 0.0f) << c.name;
        EXPECT_EQ(textState.depthOffset, 0.0f) << c.name;
        EXPECT_EQ(currentFontBases(), fontsBefore) << c.name;
        // strnlen stops at TEXT_BUFFER_SIZE, so this check stays within the buffer. A length below
        // the size proves a NUL is present inside it.
        EXPECT_LT(strnlen(textState.textBuffer, TEXT_BUFFER_SIZE), size_t{TEXT_BUFFER_SIZE})
            << c.name << ": the buffer lost its terminating NUL";

        const PixelBox box = ink();
        switch (c.drawn) {
            case Drawn::Nothing:
                EXPECT_TRUE(box.empty) << c.name << ": " << toString(box);
                break;
            case Drawn::Something:
                EXPECT_FALSE(box.empty) << c.name;
                break;
            case Drawn::LikeFontNormal: {
                const std::vector<std::string> drawn = readPicture(100, 98, 8, 13, black);
                EXPECT_EQ(drawn, glyphPictureX) << c.name << pictureText(drawn);
                break;
            }
            case Drawn::Unchecked:
                break;
        }
        // The depth test is turned off again, so the next case's clear and font record start from
        // the same state.
        glDisable(GL_DEPTH_TEST);
    }
}
