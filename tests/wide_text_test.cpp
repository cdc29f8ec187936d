// Text beyond ASCII and beyond one size: UTF-8 decoding with Latin-1 for the bytes that are not
// UTF-8, FONT_NORMAL's Latin-1, Greek and sign glyphs, FONT_SMALL's number signs, the box for
// codes with no glyph, and the integer scale.
#define GL_GLEXT_PROTOTYPES  // buffer objects, OpenGL 1.5
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "support/gl_test_support.h"
#include "support/text_fixture.h"
#include "textoverlay/textoverlay.h"

using namespace testsupport;

namespace {

// Fixture for tests that change the text scale; its TearDown undoes that change.
class WideTextTest : public TextOverlayTest {
protected:
    // Puts the scale back to 1 before the base class tears down, so a test that ends at scale 2 to
    // 4, or stops partway through a scaled loop, does not leave its scale behind.
    void TearDown() override {
        textoverlaySetTextScale(1);
        TextOverlayTest::TearDown();
    }
};

using Picture = std::vector<std::string>;

// The UTF-8 bytes of one code.
std::string utf8(char32_t code) {
    // Picks the shortest form by range: one byte below 0x80, two below 0x800, three below 0x10000,
    // four otherwise. Each continuation byte carries six bits under 0x80. For example, 0xE9 gives
    // 0xC3 0xA9 (0xE9 >> 6 is 3 and 0xE9 & 0x3F is 0x29), and 0x20AC gives 0xE2 0x82 0xAC, the
    // bytes the decoding tests spell out by hand.
    std::string bytes;
    if (code < 0x80) {
        bytes += static_cast<char>(code);
    } else if (code < 0x800) {
        bytes += static_cast<char>(0xC0 | code >> 6);
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes += static_cast<char>(0xE0 | code >> 12);
        bytes += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        // Traced for 0x1F600: 0 >> 18 gives 0xF0, then 0x1F, 0x18 and 0x00 give 0x9F 0x98 0x80,
        // the bytes of the four-byte case below.
        bytes += static_cast<char>(0xF0 | code >> 18);
        bytes += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        bytes += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    }
    return bytes;
}

// The empty box drawn for a code with no glyph, in the 13-row fonts.
const Picture boxPicture = {"........", "#######.", "#.....#.", "#.....#.", "#.....#.",
                            "#.....#.", "#.....#.", "#.....#.", "#.....#.", "#.....#.",
                            "#######.", "........", "........"};

// Reads a glyph drawn with its origin on pixel (50, 60): its box of 8 columns and `height`
// rows, bottom row two below the origin, with a clear pixel around it.
Picture readGlyphAt50x60(int height) {
    // Column 49 and row 57 are one pixel left of and below the glyph box. That box starts at
    // column 50 and row 58, the origin row 60 less the two rows hung below the baseline. Ten
    // columns cover the 8 glyph columns plus one clear column on each side. For a 13-row glyph
    // this reads rows 57 to 71.
    return readPicture(49, 57, 10, height + 2, {0, 0, 0});
}

// Builds the picture readGlyphAt50x60 should return: a clear row above and below and a clear
// column on each side. The width comes from the first row, so the picture must not be empty.
Picture framed(const Picture& picture) {
    Picture expected;
    const std::string clear(picture[0].size() + 2, '.');
    expected.push_back(clear);
    for (const std::string& row : picture) {
        expected.push_back("." + row + ".");
    }
    expected.push_back(clear);
    return expected;
}

// Each pixel of `picture` as a scale by scale square.
Picture enlarged(const Picture& picture, int scale) {
    // Each pixel is repeated `scale` times across, and each widened row is pushed `scale` times.
    // For example, the row "#." at scale 2 becomes "##.." twice.
    Picture result;
    for (const std::string& row : picture) {
        std::string wide;
        for (char pixel : row) {
            wide.append(static_cast<size_t>(scale), pixel);
        }
        for (int copy = 0; copy < scale; ++copy) {
            result.push_back(wide);
        }
    }
    return result;
}

}  // namespace

TEST_F(WideTextTest, GlyphsOfEachNewBlockReadBackAsTheirPictures) {
    const struct {
        const char* name;
        TextFont font;
        std::string text;
        Picture picture;  // top row first, as drawn
    } cases[] = {
        {"e acute (Latin-1 lowercase)",
         FONT_NORMAL,
         "é",
         {"........", "....##..", "...##...", "........", ".######.", "##....##", "##....##",
          "########", "##......", "##....##", ".######.", "........", "........"}},
        {"A ring (Latin-1 capital, squeezed under its accent)",
         FONT_NORMAL,
         "Å",
         {"...##...", "..#..#..", "...##...", "...##...", "..####..", "..####..", ".##..##.",
          "##....##", "########", "##....##", "##....##", "........", "........"}},
        {"degree",
         FONT_NORMAL,
         "°",
         {"..####..", ".##..##.", ".##..##.", "..####..", "........", "........", "........",
          "........", "........", "........", "........", "........", "........"}},
        {"micro",
         FONT_NORMAL,
         "µ",
         {"........", "........", "........", "........", "##....##", "##....##", "##....##",
          "##....##", "##....##", "###..###", "#####.##", "##......", "##......"}},
        {"capital omega",
         FONT_NORMAL,
         "Ω",
         {".######.", "##....##", "##....##", "##....##", "##....##", "##....##", "##....##",
          ".##..##.", ".##..##.", ".##..##.", "###..###", "........", "........"}},
        {"lambda",
         FONT_NORMAL,
         "λ",
         {"##......", ".##.....", ".##.....", "..##....", "..##....", "...##...", "..####..",
          "..####..", ".##..##.", ".##..##.", "##....##", "........", "........"}},
        {"lambda in FONT_GREEK, as FONT_NORMAL draws it",
         FONT_GREEK,
         "λ",
         {"##......", ".##.....", ".##.....", "..##....", "..##....", "...##...", "..####..",
          "..####..", ".##..##.", ".##..##.", "##....##", "........", "........"}},
        {"less or equal",
         FONT_NORMAL,
         "≤",
         {"........", "......##", "....##..", "..##....", "##......", "..##....", "....##..",
          "......##", "........", "########", "........", "........", "........"}},
        {"euro",
         FONT_NORMAL,
         "€",
         {"...####.", "..##..##", ".##.....", ".##.....", "######..", ".##.....", "######..",
          ".##.....", ".##.....", "..##..##", "...####.", "........", "........"}},
        {"a code with no glyph", FONT_NORMAL, "中", boxPicture},
        {"a code with no glyph in FONT_MARKS", FONT_MARKS, "é", boxPicture},
        {"small full stop",
         FONT_SMALL,
         ".",
         {"........", "........", "........", "........", "........", "........", "........",
          "........", ".#......", "........"}},
        {"small comma",
         FONT_SMALL,
         ",",
         {"........", "........", "........", "........", "........", "........", "........",
          "........", ".#......", "#......."}},
        {"small e",
         FONT_SMALL,
         "e",
         {"........", "........", "........", "........", ".###....", "#...#...", "#####...",
          "#.......", ".###....", "........"}},
        {"small E",
         FONT_SMALL,
         "E",
         {"........", "#####...", "#.......", "#.......", "####....", "#.......", "#.......",
          "#.......", "#####...", "........"}},
        {"small box",
         FONT_SMALL,
         "µ",
         {"........", "#####...", "#...#...", "#...#...", "#...#...", "#...#...", "#...#...",
          "#...#...", "#####...", "........"}},
    };
    // Clearing before each case keeps ink from the previous glyph out of the read. Each picture's
    // row count sets the height to read: 13 for the 13-row fonts and 10 for FONT_SMALL.
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        // The half-pixel coordinates place the glyph origin inside pixel (50, 60), the pixel
        // readGlyphAt50x60 expects.
        drawAt(50.5f, 60.5f, c.text.c_str(), c.font);
        const Picture drawn = readGlyphAt50x60(static_cast<int>(c.picture.size()));
        const Picture expected = framed(c.picture);
        EXPECT_EQ(drawn, expected) << c.name << "\n  expected:" << pictureText(expected)
                                   << "\n  observed:" << pictureText(drawn);
    }
}

TEST_F(WideTextTest, EveryCodeOfTheNewBlocksDrawsItsOwnGlyphAndAdvancesTen) {
    std::vector<char32_t> codes;
    // 0xA1 to 0xFF inclusive is 95 codes. The no-break space, 0xA0, is left out here and checked
    // on its own at the end, because it must draw nothing.
    for (char32_t code = 0xA1; code <= 0xFF; ++code) {
        codes.push_back(code);
    }
    // Of 0x391 to 0x3A9 (25 codes), 0x3A2 is skipped, leaving 24. All 25 codes from 0x3B1 to 0x3C9
    // are kept, and the codes between the two runs are never pushed.
    for (char32_t code = 0x391; code <= 0x3C9; ++code) {
        if (code != 0x3A2 && (code <= 0x3A9 || code >= 0x3B1)) {
            codes.push_back(code);
        }
    }
    for (char32_t code : {0x2264, 0x2265, 0x2260, 0x2248, 0x221E, 0x221A, 0x2192, 0x2190, 0x2191,
                          0x2193, 0x2026, 0x20AC}) {
        codes.push_back(code);
    }
    // The sum, 156, checks that the loops above built exactly the list the counts describe.
    ASSERT_EQ(codes.size(), 95u + 24u + 25u + 12u);
    for (char32_t code : codes) {
        glClear(GL_COLOR_BUFFER_BIT);
        drawAt(50.5f, 60.5f, utf8(code).c_str());
        const Picture drawn = readGlyphAt50x60(13);
        // Every listed code must leave some ink and must not draw the no-glyph box. Its advance
        // must also move the raster position from 50.5 to 60.5, ten pixels.
        EXPECT_FALSE(ink().empty) << "U+" << std::hex << static_cast<unsigned>(code) << " is blank";
        EXPECT_NE(drawn, framed(boxPicture))
            << "U+" << std::hex << static_cast<unsigned>(code) << " draws the box for no glyph";
        EXPECT_EQ(rasterX(), 60.5f) << "U+" << std::hex << static_cast<unsigned>(code);
    }
    // The no-break space draws nothing and advances like a space.
    glClear(GL_COLOR_BUFFER_BIT);
    // 0xA0 is encoded as 0xC2 0xA0. It must draw no ink yet still advance ten pixels.
    drawAt(50.5f, 60.5f, utf8(0xA0).c_str());
    EXPECT_TRUE(ink().empty) << toString(ink());
    EXPECT_EQ(rasterX(), 60.5f);
}

TEST_F(WideTextTest, UTF8AndLatin1InputDrawTheCodesTheyMeanOneGlyphAtATime) {
    const struct {
        const char* name;
        std::string text;
        std::vector<char32_t> drawn;  // the codes drawn, in order
    } cases[] = {
        {"UTF-8", "caf\xC3\xA9", {'c', 'a', 'f', 0xE9}},
        {"Latin-1", "caf\xE9", {'c', 'a', 'f', 0xE9}},
        {"measurements",
         "23.5 \xC2\xB0"
         "C 5 \xC2\xB5m",
         {'2', '3', '.', '5', ' ', 0xB0, 'C', ' ', '5', ' ', 0xB5, 'm'}},
        {"Greek", "\xCE\xBB = 532 nm", {0x3BB, ' ', '=', ' ', '5', '3', '2', ' ', 'n', 'm'}},
        {"a lead byte before ASCII", "\xC3(", {0xC3, '('}},
        {"an overlong slash", "\xC0\xAF", {0xC0, 0xAF}},
        {"a surrogate: a C1 control among the bytes draws nothing",
         "\xED\xA0\x80x",
         {0xED, 0xA0, 'x'}},
        {"a sequence cut short", "\xE2\x82", {0xE2}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {0xF4}},
        {"the euro sign", "\xE2\x82\xAC!", {0x20AC, '!'}},
        {"a four-byte code with no glyph", "\xF0\x9F\x98\x80", {0x1F600}},
        {"a stray continuation byte", "a\xA9z", {'a', 0xA9, 'z'}},
    };
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        for (size_t i = 0; i < c.drawn.size(); ++i) {
            // The reference is built by drawing each expected code on its own, correctly encoded,
            // ten pixels further right each time. A case passes only if the whole byte string
            // decodes to the same codes in the same places. In the surrogate, cut-short and
            // past-U+10FFFF cases, the bytes 0x80 to 0x9F listed in the text but not in `drawn`
            // must draw nothing and take no advance. For example, "\xF4\x90\x80\x80" must end at
            // 30.5, one advance after 20.5.
            drawAt(20.5f + 10.0f * static_cast<float>(i), 100.5f, utf8(c.drawn[i]).c_str());
        }
        // The whole window is read, so any stray ink outside the glyphs also counts as a
        // difference.
        const std::vector<Rgb> oneByOne = readBackBuffer(WINDOW_SIZE, WINDOW_SIZE);
        glClear(GL_COLOR_BUFFER_BIT);
        drawAt(20.5f, 100.5f, c.text.c_str());
        // The end must count codes, not bytes. For example, "caf\xC3\xA9" is five bytes but four
        // codes, so it ends at 20.5 + 40 = 60.5.
        const float expectedEnd = 20.5f + 10.0f * static_cast<float>(c.drawn.size());
        EXPECT_EQ(rasterX(), expectedEnd) << c.name;
        const std::vector<Rgb> together = readBackBuffer(WINDOW_SIZE, WINDOW_SIZE);
        EXPECT_TRUE(together == oneByOne)
            << c.name << ": observed" << pictureText(readPicture(18, 95, 130, 17, black));
        EXPECT_EQ(textWidth(FONT_NORMAL, "%s", c.text.c_str()),
                  10 * static_cast<int>(c.drawn.size()))
            << c.name;
    }
}

TEST_F(WideTextTest, CentringAndMeasuringCountTheCodesDrawnNotTheBytes) {
    const struct {
        const char* name;
        TextFont font;
        const char* text;
        int codes;  // what is drawn
        int advance;
    } cases[] = {
        {"5 µm", FONT_NORMAL, "5 \xC2\xB5m", 4, 10},
        {"23.5 °C", FONT_NORMAL,
         "23.5 \xC2\xB0"
         "C",
         7, 10},
        {"café in Latin-1", FONT_NORMAL, "caf\xE9", 4, 10},
        {"λ = 532 nm", FONT_NORMAL, "\xCE\xBB = 532 nm", 10, 10},
        {"number signs in FONT_SMALL", FONT_SMALL, "23.5 mm, -1e-3", 14, 6},
        {"no glyph in FONT_SMALL", FONT_SMALL, "\xE4\xB8\xAD", 1, 6},
    };
    for (const auto& c : cases) {
        // The width is codes times advance. For example, "5 \xC2\xB5m" is five bytes but four
        // codes, so 40. The FONT_SMALL number string has 14 codes, so 84. The three bytes of the
        // code with no glyph count once, so 6.
        const int width = c.codes * c.advance;
        EXPECT_EQ(textWidth(c.font, "%s", c.text), width) << c.name;

        // Centred, the line starts half its nominal width left of the anchor.
        glClear(GL_COLOR_BUFFER_BIT);
        textState.alignment = 0;
        drawAt(100.5f, 100.5f, c.text, c.font);
        // With width 40, the line starts at 100.5 - 20 = 80.5 and the raster position ends at
        // 120.5.
        EXPECT_EQ(rasterX(), 100.5f - static_cast<float>(width) / 2.0f + static_cast<float>(width))
            << c.name;
        const PixelBox box = ink();
        ASSERT_FALSE(box.empty) << c.name;
        // The ink must lie within the nominal span. With width 84, that is columns 58 to 141, so a
        // byte-counted width would push the ink outside.
        EXPECT_GE(box.left, 100 - width / 2) << c.name << ": " << toString(box);
        EXPECT_LT(box.right, 100 - width / 2 + width) << c.name << ": " << toString(box);
        // Ending at the anchor.
        glClear(GL_COLOR_BUFFER_BIT);
        // With alignment 1 the line starts a full width left of the anchor, so after drawing, the
        // raster position is back at 150.5.
        textState.alignment = 1;
        drawAt(150.5f, 100.5f, c.text, c.font);
        EXPECT_EQ(rasterX(), 150.5f) << c.name;
    }
}

TEST_F(WideTextTest, EachScaleDrawsTheScaleOnePictureEnlargedAndMeasuresScaled) {
    const struct {
        const char* name;
        TextFont font;
        const char* text;
        int codes;
        int advance;
        int height;
    } cases[] = {
        {"ASCII, composed", FONT_NORMAL, "Ag", 2, 10, 13},
        {"one ASCII glyph", FONT_NORMAL, "x", 1, 10, 13},
        {"Latin-1 and Greek", FONT_NORMAL, "\xC3\xA9\xCE\xBB", 2, 10, 13},
        {"FONT_SMALL", FONT_SMALL, "1e-3", 4, 6, 10},
        {"FONT_MARKS", FONT_MARKS, "F", 1, 8, 13},
    };
    for (const auto& c : cases) {
        // Needed because the previous case left the scale at 4, and the scale-one picture must be
        // read at scale 1.
        textoverlaySetTextScale(1);
        glClear(GL_COLOR_BUFFER_BIT);
        drawAt(20.5f, 100.5f, c.text, c.font);
        // The box starts at row 98, two rows below baseline row 100. Its width runs to the end of
        // the last glyph's 8 columns. For example, "1e-3" in FONT_SMALL gives 8 + 3 × 6 = 26
        // columns and 10 rows.
        const Picture one = readPicture(20, 98, 8 + (c.codes - 1) * c.advance, c.height, black);
        const TextExtent extentOne = textExtent(c.font);
        for (int scale = 2; scale <= 4; ++scale) {
            textoverlaySetTextScale(scale);
            glClear(GL_COLOR_BUFFER_BIT);
            drawAt(20.5f, 100.5f, c.text, c.font);
            const int width = (8 + (c.codes - 1) * c.advance) * scale;
            // At scale s the box bottom lies 2s rows below the baseline. For "Ag" at scale 3, the
            // read is 54 columns by 39 rows starting at row 94.
            const Picture drawn = readPicture(20, 100 - 2 * scale, width, c.height * scale, black);
            const Picture expected = enlarged(one, scale);
            EXPECT_EQ(drawn, expected)
                << c.name << ", scale " << scale << "\n  expected:" << pictureText(expected)
                << "\n  observed:" << pictureText(drawn);
            EXPECT_EQ(rasterX(), 20.5f + static_cast<float>(c.codes * c.advance * scale))
                << c.name << ", scale " << scale;
            EXPECT_EQ(textWidth(c.font, "%s", c.text), c.codes * c.advance * scale)
                << c.name << ", scale " << scale;
            const TextExtent extent = textExtent(c.font);
            // Line height, ascent and descent must each be exactly the scale-one value times the
            // scale, with no rounding.
            EXPECT_EQ(extent.lineHeight, extentOne.lineHeight * scale) << c.name;
            EXPECT_EQ(extent.ascent, extentOne.ascent * scale) << c.name;
            EXPECT_EQ(extent.descent, extentOne.descent * scale) << c.name;
        }
    }
}

TEST_F(WideTextTest, ScalesOutsideOneToFourAreKeptInside) {
    const struct {
        int asked;
        int kept;
    } cases[] = {{0, 1}, {-3, 1}, {1, 1}, {4, 4}, {5, 4}, {1000, 4}};
    for (const auto& c : cases) {
        setTextScale(c.asked);
        EXPECT_EQ(textoverlayTextScale(), c.kept) << "asked " << c.asked;
        // "ab" is two advances of 10 at scale one. So the clamped scale shows in the width: 20 at
        // 1 and 80 at 4.
        EXPECT_EQ(textWidth(FONT_NORMAL, "ab"), 20 * c.kept) << "asked " << c.asked;
    }
}

TEST_F(WideTextTest, ScaledCentringDropsTheLineByScaledRowsAndLinesStepScaled) {
    textoverlaySetTextScale(3);
    textState.alignment = 0;
    drawAt(100.5f, 100.5f, "I\nI");
    // The lines start half a column (10 x 3 pixels) left of the anchor: column 85. "I" sets
    // columns 1 to 6 of its 8 and rows 2 to 12 of its 13: at scale 3, columns 3 to 20 and rows
    // 6 to 38 above the glyph box's bottom, which lies 2 x 3 rows below the baseline. The first
    // baseline is 6 x 3 rows below the anchor (row 82), the second one line height (15 x 3)
    // lower (row 37).
    const PixelBox box = ink();
    ASSERT_FALSE(box.empty);
    // The left edge is 85 + 3 = 88 and the right edge is 85 + 20 = 105.
    EXPECT_EQ(box.left, 85 + 3) << toString(box);
    EXPECT_EQ(box.right, 85 + 20) << toString(box);
    // Rows count upward. The top edge is 82 - 6 + 38 = 114, the first line's highest ink. The
    // bottom edge is 37 - 6 + 6 = 37, the second line's lowest ink.
    EXPECT_EQ(box.top, 82 - 6 + 38) << toString(box);
    EXPECT_EQ(box.bottom, 37 - 6 + 6) << toString(box);
}

TEST_F(WideTextTest, WideGlyphsCompileNoListsAndDrawWithAPixelBufferBoundOrInFeedbackMode) {
    drawAt(10, 10, "x");  // the fonts exist
    // The two probes bracket the wide-glyph draw. The check expects the second name to follow the
    // first directly, which is what results when the draw takes no list names.
    const unsigned int probe = glGenLists(1);
    drawAt(20.5f, 100.5f, "\xCE\xBB \xC2\xB5 \xE2\x82\xAC");
    const unsigned int probeAfter = glGenLists(1);
    glDeleteLists(probe, 1);
    glDeleteLists(probeAfter, 1);
    EXPECT_EQ(probeAfter, probe + 1) << "list names were allocated for wide glyphs";

    glClear(GL_COLOR_BUFFER_BIT);
    drawAt(20.5f, 100.5f, "\xC3\xA9");
    // This picture, drawn with no unpack buffer bound, is the reference for the draw below, which
    // has a buffer bound.
    const std::vector<Rgb> clean = readBackBuffer(WINDOW_SIZE, WINDOW_SIZE);

    // A pixel buffer full of set bits, which glBitmap would read if it stayed bound.
    static unsigned char ones[4096];
    std::fill(std::begin(ones), std::end(ones), static_cast<unsigned char>(255));
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    // Binding the buffer as GL_PIXEL_UNPACK_BUFFER is what would make glBitmap source its bits
    // from it, filling the glyph box solid.
    glBufferData(GL_PIXEL_UNPACK_BUFFER, sizeof ones, ones, GL_STATIC_DRAW);
    glClear(GL_COLOR_BUFFER_BIT);
    drawAt(20.5f, 100.5f, "\xC3\xA9");
    GLint bound = 0;
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(buffer)) << "the caller's pixel buffer stays bound";
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    // The draw with the buffer bound must match the reference pixel for pixel.
    EXPECT_TRUE(readBackBuffer(WINDOW_SIZE, WINDOW_SIZE) == clean)
        << "observed" << pictureText(readPicture(18, 95, 14, 17, black));

    // In feedback mode the glyph is reported as one bitmap at its place.
    const std::vector<FeedbackRecord> records =
        captureFeedback([] { drawAt(20.5f, 100.5f, "\xC3\xA9"); });
    // The two bytes 0xC3 0xA9 must yield a single bitmap record, one per code drawn.
    EXPECT_EQ(bitmapsOf(records).size(), 1u);
}
