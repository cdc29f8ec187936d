// Laying text out: measured widths and font extents against the pixels drawn, lines and tabs,
// and text at a pixel of the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gl_test_support.h"
#include "support/text_fixture.h"
#include "textoverlay/textoverlay.h"

using namespace testsupport;

namespace {

using LayoutTest = TextOverlayTest;

// Draws `text` with alignment 3 and its first glyph origin at (x, baseline).
void drawFrom(float x, float baseline, const char* text, TextFont font = FONT_NORMAL) {
    textState.alignment = 3;
    setTextAnchor(x, baseline, 0.0f);
    drawTextWith(font, 0, "%s", text);
}

}  // namespace

TEST_F(LayoutTest, MeasuredWidthsMatchTheAdvanceAndTheInkDrawn) {
    // Widths from the fonts' advances: 10 (normal, Greek), 8 (marks), 6 in the small font but 4
    // for f and 3 for i; a tab reaches the next multiple of 8 columns; codes without a glyph
    // take nothing. inkRight is the last set column, counted from the start, from the last
    // glyph's picture: H sets columns 0 to 7, the small 0 columns 0 to 4, the arrow F 0 to 6.
    const struct {
        const char* text;
        TextFont font;
        int width;
        int inkRight;
    } cases[] = {
        {"H", FONT_NORMAL, 10, 7},
        {"Hello, worlH", FONT_NORMAL, 120, 117},
        {"\x01\x7f~H", FONT_NORMAL, 10, 7},
        {"a\tH", FONT_NORMAL, 90, 87},
        {"abcdefg\tH", FONT_NORMAL, 90, 87},
        {"abcdefgh\tH", FONT_NORMAL, 170, 167},
        {"abH", FONT_GREEK, 30, 27},
        {"fi0", FONT_SMALL, 13, 11},
        {"ii0", FONT_SMALL, 12, 10},
        {"TF", FONT_MARKS, 16, 14},
        {"xy\nabcH\nz", FONT_NORMAL, 40, -1},  // the widest line; ink not checked
    };
    for (const auto& c : cases) {
        const std::string name =
            std::string("\"") + c.text + "\" in font " + std::to_string(c.font);
        EXPECT_EQ(textWidth(c.font, "%s", c.text), c.width) << name;
        if (c.inkRight < 0) {
            continue;
        }
        glClear(GL_COLOR_BUFFER_BIT);
        drawFrom(10.0f, 100.0f, c.text, c.font);
        EXPECT_EQ(rasterX(), 10.0f + static_cast<float>(c.width)) << name;
        const PixelBox box = ink();
        ASSERT_FALSE(box.empty) << name;
        EXPECT_GE(box.left, 10) << name << ": " << toString(box);
        EXPECT_EQ(box.right, 10 + c.inkRight) << name << ": " << toString(box);
    }
    EXPECT_EQ(textWidth(FONT_NORMAL, "%d items", 12), 80) << "formatted before measuring";
    EXPECT_EQ(textWidth(FONT_NORMAL, "%s", ""), 0);
}

TEST_F(LayoutTest, ExtentsMatchTheInkOfEveryGlyphOfEachFont) {
    // The header's promise for the normal font: 11 rows above the baseline, 2 below.
    EXPECT_EQ(textExtent(FONT_NORMAL).ascent, 11);
    EXPECT_EQ(textExtent(FONT_NORMAL).descent, 2);
    std::string everyCode;
    for (int code = 33; code <= 125; ++code) {
        everyCode += static_cast<char>(code);
    }
    for (TextFont font : {FONT_NORMAL, FONT_SMALL, FONT_GREEK, FONT_MARKS}) {
        const TextExtent extent = textExtent(font);
        // Drawn in slices that fit the window, each on the baseline y = 100.
        int top = -1;
        int bottom = 1000;
        for (size_t first = 0; first < everyCode.size(); first += 18) {
            glClear(GL_COLOR_BUFFER_BIT);
            drawFrom(2.0f, 100.0f, everyCode.substr(first, 18).c_str(), font);
            const PixelBox box = ink();
            if (!box.empty) {
                top = std::max(top, box.top);
                bottom = std::min(bottom, box.bottom);
            }
        }
        EXPECT_EQ(extent.ascent, top - 100 + 1) << "font " << font;
        EXPECT_EQ(extent.descent, std::max(0, 100 - bottom)) << "font " << font;
        EXPECT_GE(extent.lineHeight, extent.ascent + extent.descent)
            << "font " << font << ": lines would overlap";
    }
}

TEST_F(LayoutTest, LinesAreAlignedLikeTheFirstAndTabsReachTheirStops) {
    // Each text drawn in one output and, the other way, line by line from the starts worked out
    // here: a line of n columns starts at the anchor (alignment 3), n * 10 to its left (1), or
    // n * 5 to its left (0), 6 pixels lower for 0 and 1; line k lies k * 15 lower.
    const struct {
        const char* text;
        int alignment;
        std::vector<std::string> lines;  // the lines as drawn one by one, tabs turned to spaces
    } cases[] = {
        {"ab\ncdef", 3, {"ab", "cdef"}},
        {"ab\ncdef", 1, {"ab", "cdef"}},
        {"ab\ncdef", 0, {"ab", "cdef"}},
        {"abc\n\nxy", 0, {"abc", "", "xy"}},
        {"a\tb\n\tc", 3, {"a       b", "        c"}},
        {"a\tb\n\tc", 1, {"a       b", "        c"}},
        {"tab\tend\n", 0, {"tab     end", ""}},
    };
    for (const auto& c : cases) {
        const std::string name =
            std::string("\"") + c.text + "\", alignment " + std::to_string(c.alignment);
        glClear(GL_COLOR_BUFFER_BIT);
        textState.alignment = c.alignment;
        setTextAnchor(100.0f, 150.0f, 0.0f);
        drawTextWith(FONT_NORMAL, 0, "%s", c.text);
        const std::vector<Rgb> together = readBackBuffer(WINDOW_SIZE, WINDOW_SIZE);
        EXPECT_NO_GL_ERROR();

        glClear(GL_COLOR_BUFFER_BIT);
        for (size_t k = 0; k < c.lines.size(); ++k) {
            const float n = static_cast<float>(c.lines[k].size());
            const float x = c.alignment == 1   ? 100.0f - n * 10.0f
                            : c.alignment == 0 ? 100.0f - n * 5.0f
                                               : 100.0f;
            const float drop = c.alignment == 0 || c.alignment == 1 ? 6.0f : 0.0f;
            drawFrom(x, 150.0f - drop - 15.0f * static_cast<float>(k), c.lines[k].c_str());
        }
        const std::vector<Rgb> oneByOne = readBackBuffer(WINDOW_SIZE, WINDOW_SIZE);
        int differing = 0;
        for (size_t i = 0; i < together.size(); ++i) {
            differing += together[i] == oneByOne[i] ? 0 : 1;
        }
        EXPECT_EQ(differing, 0) << name;
        EXPECT_FALSE(ink().empty) << name;
    }
}

TEST_F(LayoutTest, TextAtAPixelCountsFromTheViewportsTopLeftWithOrWithoutDepth) {
    // "H" sets columns 0 to 7 and its 11 rows above the baseline: its ink's top left corner is
    // the pixel asked for, counted from the viewport's top left corner, y downwards.
    const struct {
        const char* name;
        GLint viewport[4];
        float x;
        float y;
        int left;
        int top;
    } cases[] = {
        {"whole window", {0, 0, WINDOW_SIZE, WINDOW_SIZE}, 5.0f, 3.0f, 5, WINDOW_SIZE - 1 - 3},
        {"viewport inside the window", {30, 20, 100, 120}, 2.0f, 4.0f, 32, 20 + 120 - 1 - 4},
    };
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
        setTextOffset(3.0f, 4.0f);
        drawTextAt(c.x, c.y, FONT_NORMAL, "%s", "H");
        glViewport(0, 0, WINDOW_SIZE, WINDOW_SIZE);
        const PixelBox box = ink();
        ASSERT_FALSE(box.empty) << c.name;
        EXPECT_EQ(box.left, c.left) << c.name << ": " << toString(box);
        EXPECT_EQ(box.top, c.top) << c.name << ": " << toString(box);
        EXPECT_EQ(box.right, c.left + 7) << c.name << ": " << toString(box);
        EXPECT_EQ(box.bottom, c.top - 10) << c.name << ": " << toString(box);
        EXPECT_EQ(textState.offsetX, 3.0f) << c.name << ": the offsets are for anchored text";
        EXPECT_EQ(textState.offsetY, 4.0f) << c.name;
        textState = TextState{};
    }

    // Depth: a grey square at window depth 0.25 (z = 0.5 of the pixel frame) over the text's
    // place. Without a depth the text is drawn over it; at depth 0.5 it is hidden, at 0.1 not.
    const struct {
        const char* name;
        bool withDepth;
        float depth;
        bool shows;
    } depthCases[] = {
        {"no depth", false, 0.0f, true},
        {"behind the square", true, 0.5f, false},
        {"in front of the square", true, 0.1f, true},
    };
    const Rgb white{255, 255, 255};
    for (const auto& c : depthCases) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        drawRectangle(0.0f, 150.0f, 60.0f, 200.0f, 0.5f);
        glDisable(GL_DEPTH_TEST);
        glColor3f(1.0f, 1.0f, 1.0f);
        if (c.withDepth) {
            drawTextAtDepth(5.0f, 3.0f, c.depth, FONT_NORMAL, "H");
        } else {
            drawTextAt(5.0f, 3.0f, FONT_NORMAL, "H");
        }
        EXPECT_EQ(readBackPixel(5, WINDOW_SIZE - 1 - 3) == white, c.shows) << c.name;
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << c.name << ": the depth test was left on";
        EXPECT_NO_GL_ERROR();
    }
}
