// Text near the window's edges: a line whose start falls outside the viewport is drawn clipped
// at the edge, its visible part exactly the pixels the same text drawn wholly inside sets, moved
// by the difference of the two starts; with the edges skipped, the line is left out whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/gl_test_support.h"
#include "support/text_fixture.h"
#include "textoverlay/textoverlay.h"

using namespace testsupport;

namespace {

constexpr int SIZE = 200;  // the fixture's window, width and height
constexpr const char* DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The pixels of the whole window, bottom row first.
using Pixels = std::vector<Rgb>;

// How a text drawn at an edge compares with the same text drawn wholly inside, moved by
// (dx, dy): the window pixels that differ from the moved picture, and the ink of the inside
// picture that the move keeps in the window and takes out of it.
struct Comparison {
    int differing = 0;
    int inkKept = 0;
    int inkLost = 0;
    int inkAtEdge = 0;  // the ink the text at the edge set
};

bool inWindow(int x, int y) {
    return x >= 0 && x < SIZE && y >= 0 && y < SIZE;
}

Comparison compareMoved(const Pixels& inside, const Pixels& atEdge, int dx, int dy) {
    const Rgb black{0, 0, 0};
    Comparison result;
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            const int sourceX = x - dx;
            const int sourceY = y - dy;
            const Rgb expected =
                inWindow(sourceX, sourceY) ? inside[sourceY * SIZE + sourceX] : black;
            const Rgb& seen = atEdge[y * SIZE + x];
            result.differing += seen == expected ? 0 : 1;
            result.inkAtEdge += seen == black ? 0 : 1;
            if (inside[y * SIZE + x] != black) {
                (inWindow(x + dx, y + dy) ? result.inkKept : result.inkLost) += 1;
            }
        }
    }
    return result;
}

// One case: a text drawn wholly inside, and the same text drawn where its start falls outside
// the viewport, `dx` columns right and `dy` rows up of the inside one (as this test works them
// out from the placement rules).
struct EdgeCase {
    std::string name;
    std::function<void()> inside;
    std::function<void()> atEdge;
    int dx;
    int dy;
    float rasterEndX;  // where the raster position ends after the text at the edge
};

// A label of ten glyphs, `alignment` 0 (centred) anchored at window x `anchorX`, its start
// anchorX - 10 * 10 / 2 in the normal font.
void centredLabel(float anchorX, TextFont font = FONT_NORMAL) {
    setTextAlignment(0);
    setTextAnchor(anchorX, 100.5f, 0.0f);
    drawTextWith(font, 0, "%s", "Wide label");
    setTextAlignment(3);
}

}  // namespace

class TextEdgesTest : public TextOverlayTest {
protected:
    void TearDown() override {
        textoverlaySetEdgeMode(TEXTOVERLAY_EDGE_CLIP);
        textoverlaySetTextScale(1);
        TextOverlayTest::TearDown();
    }

    static Pixels drawn(const std::function<void()>& draw) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor3f(1.0f, 1.0f, 0.0f);
        draw();
        glFinish();
        return readBackBuffer(SIZE, SIZE);
    }

    static std::vector<EdgeCase> cases();
};

std::vector<EdgeCase> TextEdgesTest::cases() {
    // DrawAt puts the baseline ascent (11) rows below pixel row y counted from the top, so the
    // baseline of DrawAt(x, y) is window row 200 - y - 11: at y = 190 it is row -1.
    return {
        // Centred at 100.5 the label starts at 50.5; at 40.5, 60 columns to the left, at -9.5.
        {"a centred label anchored at x 40.5", [] { centredLabel(100.5f); },
         [] { centredLabel(40.5f); }, -60, 0, -9.5f + 100.0f},
        {"a centred label anchored at x 0.5", [] { centredLabel(100.5f); },
         [] { centredLabel(0.5f); }, -100, 0, -49.5f + 100.0f},
        {"a centred label anchored at x 20.5 at scale 2",
         [] {
             textoverlaySetTextScale(2);
             centredLabel(100.5f);
         },
         [] {
             textoverlaySetTextScale(2);
             centredLabel(20.5f);
         },
         -80, 0, 20.5f - 100.0f + 200.0f},
        {"DrawAt(-3, 50)", [] { textoverlayDrawAt(50.0f, 50.0f, FONT_NORMAL, "%s", "0123456789"); },
         [] { textoverlayDrawAt(-3.0f, 50.0f, FONT_NORMAL, "%s", "0123456789"); }, -53, 0,
         -3.0f + 100.0f},
        {"a single glyph from its list at DrawAt(-4, 50)",
         [] { textoverlayDrawAt(50.0f, 50.0f, FONT_NORMAL, "%s", "W"); },
         [] { textoverlayDrawAt(-4.0f, 50.0f, FONT_NORMAL, "%s", "W"); }, -54, 0, -4.0f + 10.0f},
        {"DrawAt(60, 190), the baseline a row below the window",
         [] { textoverlayDrawAt(60.0f, 100.0f, FONT_NORMAL, "%s", "Agjpqy|"); },
         [] { textoverlayDrawAt(60.0f, 190.0f, FONT_NORMAL, "%s", "Agjpqy|"); }, 0, -90,
         60.0f + 70.0f},
        {"DrawAt(-3, 195), past the left and the bottom edge",
         [] { textoverlayDrawAt(50.0f, 100.0f, FONT_SMALL, "%s", "3.14e+0"); },
         [] { textoverlayDrawAt(-3.0f, 195.0f, FONT_SMALL, "%s", "3.14e+0"); }, -53, -95,
         -3.0f + 7 * 6.0f},
        // Lifted 100 rows, the baseline lies at 200.5, above the top: only the descenders show.
        {"an anchored label starting above the top edge, lifted by its offset",
         [] { drawAt(30.5f, 100.5f, "Top edge"); },
         [] {
             setTextOffset(0.0f, -100.0f);
             drawAt(30.5f, 100.5f, "Top edge");
         },
         0, 100, 30.5f + 80.0f},
    };
}

TEST_F(TextEdgesTest, ALineStartingOutsideTheViewportShowsItsVisiblePartExactly) {
    for (const EdgeCase& c : cases()) {
        SCOPED_TRACE(c.name);
        textoverlaySetEdgeMode(TEXTOVERLAY_EDGE_CLIP);
        const Pixels inside = drawn(c.inside);
        const Pixels atEdge = drawn(c.atEdge);
        const float endX = rasterX();
        textoverlaySetTextScale(1);
        const Comparison result = compareMoved(inside, atEdge, c.dx, c.dy);
        std::printf(
            "%s: %d ink pixels kept, %d past the edge; observed %d at the edge, %d "
            "differing\n",
            c.name.c_str(), result.inkKept, result.inkLost, result.inkAtEdge, result.differing);
        EXPECT_EQ(result.differing, 0)
            << c.name << ": pixels differing from the inside text moved by (" << c.dx << ", "
            << c.dy << "); expected 0, observed " << result.differing;
        EXPECT_GT(result.inkLost, 0) << c.name << ": the case must reach past an edge";
        EXPECT_GT(result.inkKept, 0) << c.name << ": the case must keep a part in the window";
        EXPECT_EQ(result.inkAtEdge, result.inkKept)
            << c.name << ": expected the " << result.inkKept << " ink pixels the move keeps, "
            << "observed " << result.inkAtEdge << " (" << result.inkLost << " lost past the edge)";
        EXPECT_FLOAT_EQ(endX, c.rasterEndX) << c.name << ": the raster position ends after the "
                                            << "last glyph";
    }
}

TEST_F(TextEdgesTest, WithTheEdgesSkippedALineStartingOutsideIsLeftOutWhole) {
    textoverlaySetEdgeMode(TEXTOVERLAY_EDGE_SKIP);
    EXPECT_EQ(textoverlayEdgeMode(), TEXTOVERLAY_EDGE_SKIP);
    for (const EdgeCase& c : cases()) {
        SCOPED_TRACE(c.name);
        const Pixels inside = drawn(c.inside);
        textoverlaySetTextScale(1);
        const Pixels atEdge = drawn(c.atEdge);
        textoverlaySetTextScale(1);
        const Comparison result = compareMoved(inside, atEdge, c.dx, c.dy);
        EXPECT_GT(result.inkKept + result.inkLost, 0) << c.name << ": the inside text draws";
        EXPECT_EQ(result.inkAtEdge, 0)
            << c.name << ": expected no ink, observed " << result.inkAtEdge << " pixels";
    }
    // Any value but the skip clips.
    textoverlaySetEdgeMode(7);
    EXPECT_EQ(textoverlayEdgeMode(), TEXTOVERLAY_EDGE_CLIP);
}

TEST_F(TextEdgesTest, AnAnchorOutsideTheViewVolumeOrAStartBeyondTheFarPlaneStillDrawsNothing) {
    const struct {
        const char* name;
        std::function<void()> draw;
    } cases[] = {
        {"an anchor left of the view volume", [] { drawAt(-0.5f, 100.5f, "Wide label"); }},
        {"an anchor behind the far plane",
         [] { drawAt(100.5f, 100.5f, "Wide label", FONT_NORMAL, 0, -3.0f); }},
        {"a depth offset past the far plane",
         [] {
             setTextDepthOffset(2.0f);
             drawAt(100.5f, 100.5f, "Wide label");
         }},
        {"a start 2^25 pixels to the left",
         [] { textoverlayDrawAt(-33554432.0f, 50.0f, FONT_NORMAL, "%s", "far away"); }},
    };
    for (const auto& c : cases) {
        const Pixels pixels = drawn(c.draw);
        int ink = 0;
        for (const Rgb& pixel : pixels) {
            ink += pixel == black ? 0 : 1;
        }
        EXPECT_EQ(ink, 0) << c.name << ": expected no ink, observed " << ink << " pixels";
    }
}

TEST_F(TextEdgesTest, ALoadedFontLineIsClippedAtTheEdgeToo) {
    if (!std::filesystem::exists(DEJAVU_SANS)) {
        GTEST_SKIP() << "no DejaVu Sans at " << DEJAVU_SANS;
    }
    const TextFont font = textoverlayLoadFont(DEJAVU_SANS, 16);
    if (font == TEXTOVERLAY_LOAD_UNAVAILABLE) {
        GTEST_SKIP() << "the library was built without loaded fonts";
    }
    ASSERT_GE(font, TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();
    const Pixels inside =
        drawn([font] { textoverlayDrawAt(60.0f, 80.0f, font, "%s", "Clipped glyphs"); });
    const Pixels atEdge =
        drawn([font] { textoverlayDrawAt(-25.0f, 194.0f, font, "%s", "Clipped glyphs"); });
    // 85 columns left, 114 rows down.
    const Comparison result = compareMoved(inside, atEdge, -85, -114);
    EXPECT_EQ(result.differing, 0) << "expected 0 pixels differing from the inside line moved, "
                                   << "observed " << result.differing;
    EXPECT_GT(result.inkLost, 0);
    EXPECT_GT(result.inkKept, 0);
    EXPECT_EQ(result.inkAtEdge, result.inkKept);
}
