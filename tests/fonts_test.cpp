// The fonts: display lists built once per window, the quoted glyphs bit for bit, advances,
// and the codes that draw nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gl_test_support.h"
#include "support/label_glyphs.h"
#include "support/text_fixture.h"
#include "textoverlay/textoverlay.h"

using namespace testsupport;

namespace {

using FontsTest = TextOverlayTest;

// Expected advance in pixels of one code in one font: the small font gives 4 for 'f', 3 for 'i'
// and 6 for any other code, the marks font 8, and the other fonts 10, so "fi" in the small font
// sums to 4 + 3 = 7.
constexpr int fontAdvance(TextFont font, int code) {
    if (font == FONT_SMALL) {
        return code == 'f' ? 4 : code == 'i' ? 3 : 6;
    }
    return font == FONT_MARKS ? 8 : 10;
}

// Codes 32 to 125 inclusive are 94 codes, the number of defined lists each block is expected to
// hold.
constexpr bool hasList(int code) {
    return code >= 32 && code <= 125;
}

// A byte alone that is not UTF-8 is read as Latin-1: from 160 on it draws a glyph or a box and
// advances; 128 to 159 are control codes, like those below 32.
constexpr bool drawsAlone(int code) {
    return hasList(code) || code >= 160;
}

// Number of lists of a block that move the raster position when called: the defined ones.
int listsThatAdvance(unsigned int base) {
    // Each name is called from the same raster position (20, 50), so a list counts only if it
    // moves x itself; names that are in use but empty leave x where it was.
    int count = 0;
    for (unsigned int name = base; name < base + FONT_BLOCK_SIZE; ++name) {
        glRasterPos2f(20.0f, 50.0f);
        const float before = rasterX();
        glCallList(name);
        if (rasterX() != before) {
            ++count;
        }
    }
    return count;
}

}  // namespace

// Fonts are built lazily on the first output in a window: every name of each block must be in use,
// but only the 94 lists for codes 32 to 125 may move the raster.
TEST_F(FontsTest, FirstOutputBuildsFourBlocksOf128NamesWith94DefinedListsEach) {
    window();
    ASSERT_FALSE(fontsBuiltHere()) << "no output has happened in this window yet";

    drawAt(10, 10, "x");

    ASSERT_TRUE(fontsBuiltHere());
    const FontBases fonts = currentFontBases();
    for (int a = 0; a < FONT_COUNT; ++a) {
        ASSERT_NE(fonts.base[a], 0u) << "font " << a + 1;
        for (int b = a + 1; b < FONT_COUNT; ++b) {
            // Two ranges [a, a + 128) and [b, b + 128) are disjoint exactly when one ends at or
            // before the other begins.
            EXPECT_TRUE(fonts.base[a] + FONT_BLOCK_SIZE <= fonts.base[b] ||
                        fonts.base[b] + FONT_BLOCK_SIZE <= fonts.base[a])
                << "blocks of fonts " << a + 1 << " and " << b + 1 << " overlap: " << fonts.base[a]
                << ", " << fonts.base[b];
        }
    }
    EXPECT_LT(fonts.base[0], fonts.base[1]) << "blocks are allocated in font order";
    EXPECT_LT(fonts.base[1], fonts.base[2]);
    EXPECT_LT(fonts.base[2], fonts.base[3]);

    // Fonts are numbered from FONT_NORMAL here and index the bases by font - 1, matching the "font
    // a + 1" messages above.
    for (int font = FONT_NORMAL; font <= FONT_MARKS; ++font) {
        const unsigned int base = fonts.base[font - 1];
        int namesInUse = 0;
        for (unsigned int name = base; name < base + FONT_BLOCK_SIZE; ++name) {
            namesInUse += glIsList(name) == GL_TRUE ? 1 : 0;
        }
        EXPECT_EQ(namesInUse, FONT_BLOCK_SIZE) << "names in use in the block of font " << font;
        EXPECT_EQ(listsThatAdvance(base), 94) << "defined lists of font " << font;
    }
    // A new block from the same window must not reuse any of the fonts' names.
    const unsigned int next = glGenLists(FONT_BLOCK_SIZE);
    for (int a = 0; a < FONT_COUNT; ++a) {
        EXPECT_TRUE(next + FONT_BLOCK_SIZE <= fonts.base[a] ||
                    fonts.base[a] + FONT_BLOCK_SIZE <= next)
            << "a later block " << next << " overlaps font " << a + 1;
    }
    // The probe block is freed so it does not stay allocated in the window the later tests use.
    glDeleteLists(next, FONT_BLOCK_SIZE);
}

// Once a window's fonts exist, output in another font or through drawText must neither allocate
// names nor move the bases.
TEST_F(FontsTest, LaterOutputsBuildNothing) {
    drawAt(10, 10, "x");
    const FontBases before = currentFontBases();
    // Names are handed out in rising order: an allocation between two probes shows as a gap.
    const unsigned int probe = glGenLists(1);

    drawAt(10, 30, "y", FONT_GREEK);
    drawText("%d", 42);

    const unsigned int probeAfter = glGenLists(1);
    // Both probes are freed before checking, so a failed expectation leaves no names behind.
    glDeleteLists(probe, 1);
    glDeleteLists(probeAfter, 1);
    // With nothing allocated in between, the second probe takes the name right after the first.
    EXPECT_EQ(probeAfter, probe + 1) << "list names were allocated between the probes";
    const FontBases after = currentFontBases();
    for (int a = 0; a < FONT_COUNT; ++a) {
        EXPECT_EQ(after.base[a], before.base[a]) << "font " << a + 1;
    }
}

// Fonts belong to a window: a new window starts without them and builds a full set on its own
// first output.
TEST_F(FontsTest, ASecondWindowBuildsItsOwnFonts) {
    drawAt(10, 10, "x");
    const int first = window();
    const FontBases firstFonts = currentFontBases();

    const int second = openTestWindow("second window", 100, 100);
    EXPECT_FALSE(fontsBuiltHere());
    prepareCurrentWindow(100, 100);
    drawAt(20, 20, "x");

    EXPECT_TRUE(fontsBuiltHere());
    const FontBases secondFonts = currentFontBases();
    for (int a = 0; a < FONT_COUNT; ++a) {
        EXPECT_NE(secondFonts.base[a], 0u) << "font " << a + 1;
        EXPECT_EQ(listsThatAdvance(secondFonts.base[a]), 94) << "font " << a + 1;
    }
    const PixelBox box = inkBox(100, 100, black);
    EXPECT_FALSE(box.empty) << "the label shows in the second window";
    EXPECT_NO_GL_ERROR();
    // The release runs while the second window is current, and the check after switching back
    // shows it touched only that window's fonts.
    textoverlayReleaseFonts();
    glutDestroyWindow(second);
    // The first window is made current again because currentFontBases reads the fonts of the
    // current window.
    glutSetWindow(first);
    EXPECT_EQ(currentFontBases(), firstFonts) << "the first window keeps its fonts";
}

// Each glyph is anchored at a pixel centre and read back with a one-pixel blank margin on every
// side, so stray pixels next to the glyph also fail the comparison.
TEST_F(FontsTest, QuotedGlyphsReadBackBitForBit) {
    const struct {
        const char* name;
        TextFont font;
        char code;
        std::vector<std::string> picture;  // top row first, as drawn
    } cases[] = {
        {"x", FONT_NORMAL, 'x', glyphPictureX},
        {"y", FONT_NORMAL, 'y', glyphPictureY},
        {"z", FONT_NORMAL, 'z', glyphPictureZ},
        {"small 0",
         FONT_SMALL,
         '0',
         {"........", ".###....", "#...#...", "#..##...", "#.#.#...", "#.#.#...", "##..#...",
          "#...#...", ".###....", "........"}},
        {"alpha",
         FONT_GREEK,
         'a',
         {"........", "........", "........", "........", "........", "..##....", ".#..#.#.",
          "#...#.#.", "#....#..", "#....#..", "#...#.#.", ".###..#.", "........"}},
        {"right arrow",
         FONT_MARKS,
         'F',
         {"....#...", ".....#..", "#######.", ".....#..", "....#...", "........", "........",
          "........", "........", "........", "........", "........", "........"}},
        {"left arrow",
         FONT_MARKS,
         'f',
         {"...#....", "..#.....", ".#######", "..#.....", "...#....", "........", "........",
          "........", "........", "........", "........", "........", "........"}},
        {"bar T",
         FONT_MARKS,
         'T',
         {"........", "........", "########", "........", "........", "........", "........",
          "........", "........", "........", "........", "........", "........"}},
        {"bar t",
         FONT_MARKS,
         't',
         {"........", "........", "########", "........", "........", "........", "........",
          "........", "........", "........", "........", "........", "........"}},
    };
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        const char text[2] = {c.code, '\0'};
        drawAt(50.5f, 60.5f, text, c.font);
        // The glyph's origin is its row 2, so its bottom row is two pixels below the anchor.
        const int height = static_cast<int>(c.picture.size());
        // With the anchor on row 60 and the origin at glyph row 2, the bottom row lands on row 58,
        // so reading starts one margin row lower at 57; the ten columns from 49 are one margin
        // column, eight glyph columns from 50 and one more margin column. Alpha's 13 rows read
        // rows 57 to 71.
        const std::vector<std::string> drawn = readPicture(49, 57, 10, height + 2, black);
        std::vector<std::string> expected;
        expected.push_back("..........");
        for (const std::string& row : c.picture) {
            // Each expected row gets a blank margin column on both sides to match the read-back
            // width of ten.
            expected.push_back("." + row + ".");
        }
        expected.push_back("..........");
        EXPECT_EQ(drawn, expected) << c.name << "\n  expected:" << pictureText(expected)
                                   << "\n  observed:" << pictureText(drawn);
    }
}

// Every single byte from 1 to 255 in every font must move the raster by its glyph's advance or not
// at all, and any byte that draws nothing alone must also leave no ink.
TEST_F(FontsTest, EveryByteAdvancesByItsGlyphOrNotAtAll) {
    for (int font = FONT_NORMAL; font <= FONT_MARKS; ++font) {
        for (int code = 1; code <= 255; ++code) {
            glClear(GL_COLOR_BUFFER_BIT);
            const char text[2] = {static_cast<char>(code), '\0'};
            drawAt(100, 100, text, font);
            // A tab from the first column reaches the eighth: eight spaces on.
            const int advance = code == '\t'       ? 8 * fontAdvance(font, ' ')
                                : drawsAlone(code) ? fontAdvance(font, code)
                                                   : 0;
            // For example, 'A' in the normal font ends at 110, 'i' in the small font at 103, a tab
            // in the small font at 100 + 8 × 6 = 148, and code 128 in any font stays at 100.
            const float expectedX = 100.0f + static_cast<float>(advance);
            EXPECT_EQ(rasterX(), expectedX) << "font " << font << ", code " << code;
            if (!drawsAlone(code)) {
                EXPECT_TRUE(ink().empty)
                    << "font " << font << ", code " << code << " drew " << toString(ink());
            }
        }
    }
}

// The pair advances by the sum of its two advances, 4 + 3 = 7, and its ink must end by column 106,
// inside that advance.
TEST_F(FontsTest, SmallFontPairFiAdvancesSevenPixels) {
    drawAt(100, 100, "fi", FONT_SMALL);
    EXPECT_EQ(rasterX(), 107.0f);
    const PixelBox box = ink();
    ASSERT_FALSE(box.empty);
    EXPECT_LE(box.right, 106) << toString(box);
}

// Space (32) is left out because it draws no ink; the small and marks fonts are not checked here.
TEST_F(FontsTest, EveryPrintableCodeOfTheWideFontsDrawsSomething) {
    for (TextFont font : {FONT_NORMAL, FONT_GREEK}) {
        for (int code = 33; code <= 125; ++code) {
            glClear(GL_COLOR_BUFFER_BIT);
            const char text[2] = {static_cast<char>(code), '\0'};
            drawAt(100, 100, text, font);
            EXPECT_FALSE(ink().empty) << "font " << font << ", code " << code << " is blank";
        }
    }
}
