// Styles behind the text: a filled box with padding, a one-pixel halo and a drop shadow, each in
// its own colour, drawn against the pixels of the plain text, and correct against depth: the
// text is never hidden by its own decoration, and geometry in front of the anchor hides both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/gl_test_support.h"
#include "support/text_fixture.h"
#include "textoverlay/textoverlay.h"

using namespace testsupport;

namespace {

using Picture = std::vector<std::string>;

constexpr float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
const Rgb white{255, 255, 255};
const Rgb blueRgb{0, 0, 255};
const Rgb grey{128, 128, 128};

// The region the tests read: the labels start at (40, 100).
constexpr int REGION_X = 20;
constexpr int REGION_Y = 80;
constexpr int REGION_WIDTH = 120;
constexpr int REGION_HEIGHT = 50;

class TextStyleTest : public TextOverlayTest {
protected:
    void TearDown() override {
        setTextStyle(TEXTOVERLAY_STYLE_PLAIN, nullptr, 0);
        textoverlaySetTextScale(1);
        glDisable(GL_DEPTH_TEST);
        TextOverlayTest::TearDown();
    }

    // The plain label's pixels, `#` for the text.
    static Picture plainInk(TextFont font, const char* text) {
        setTextStyle(TEXTOVERLAY_STYLE_PLAIN, nullptr, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor3f(1.0f, 1.0f, 1.0f);
        drawAt(40.5f, 100.5f, text, font);
        return readPictureOfColour(REGION_X, REGION_Y, REGION_WIDTH, REGION_HEIGHT, white);
    }
};

bool set(const Picture& picture, int x, int y) {
    return y >= 0 && y < static_cast<int>(picture.size()) && x >= 0 &&
           x < static_cast<int>(picture[0].size()) && picture[static_cast<size_t>(y)][x] == '#';
}

// The pixels set in `ink` that are clear in `drawn`.
int missingInk(const Picture& ink, const Picture& drawn) {
    int missing = 0;
    for (size_t y = 0; y < ink.size(); ++y) {
        for (size_t x = 0; x < ink[y].size(); ++x) {
            missing += ink[y][x] == '#' && drawn[y][x] != '#' ? 1 : 0;
        }
    }
    return missing;
}

// Where the decoration shows: for a halo, every pixel next to the ink (eight ways) that is not
// ink; for a shadow, the ink moved one right and one down (rows run top first), less the ink.
Picture haloOf(const Picture& ink) {
    Picture halo = ink;
    for (int y = 0; y < static_cast<int>(ink.size()); ++y) {
        for (int x = 0; x < static_cast<int>(ink[0].size()); ++x) {
            bool near = false;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    near = near || set(ink, x + dx, y + dy);
                }
            }
            halo[static_cast<size_t>(y)][x] = near && !set(ink, x, y) ? '#' : '.';
        }
    }
    return halo;
}

Picture shadowOf(const Picture& ink, int shift) {
    Picture shadow = ink;
    for (int y = 0; y < static_cast<int>(ink.size()); ++y) {
        for (int x = 0; x < static_cast<int>(ink[0].size()); ++x) {
            shadow[static_cast<size_t>(y)][x] =
                set(ink, x - shift, y - shift) && !set(ink, x, y) ? '#' : '.';
        }
    }
    return shadow;
}

// A box around the line, in the region's rows (top first): from `padding` left of the start
// column 40 to `padding` past its width, from `padding` below the descent to above the ascent.
Picture boxOf(const Picture& ink, int width, const TextExtent& extent, int padding) {
    Picture box = ink;
    const int left = 40 - padding - REGION_X;
    const int right = 40 + width + padding - REGION_X;  // one past
    const int bottom = 100 - extent.descent - padding - REGION_Y;
    const int top = 100 + extent.ascent + padding - REGION_Y;  // one past
    for (int y = 0; y < REGION_HEIGHT; ++y) {
        const int row = REGION_HEIGHT - 1 - y;  // from the region's bottom
        for (int x = 0; x < REGION_WIDTH; ++x) {
            const bool inside = x >= left && x < right && row >= bottom && row < top;
            box[static_cast<size_t>(y)][x] = inside && !set(ink, x, y) ? '#' : '.';
        }
    }
    return box;
}

}  // namespace

TEST_F(TextStyleTest, EachStyleDrawsItsShapeInItsColourAndTheTextOverIt) {
    const TextFont dejavu = textoverlayLoadFontRendered("DejaVu Sans", 16, 1);
    const bool haveLoadedFont = dejavu >= TEXTOVERLAY_FONT_LOADED_FIRST;
    const struct {
        const char* name;
        int style;
        TextFont font;
        int scale;
        int padding;
    } cases[] = {
        {"box", TEXTOVERLAY_STYLE_BOX, FONT_NORMAL, 1, 3},
        {"box, no padding", TEXTOVERLAY_STYLE_BOX, FONT_NORMAL, 1, 0},
        {"box at scale 2", TEXTOVERLAY_STYLE_BOX, FONT_NORMAL, 2, 2},
        {"box, small font", TEXTOVERLAY_STYLE_BOX, FONT_SMALL, 1, 1},
        {"halo", TEXTOVERLAY_STYLE_HALO, FONT_NORMAL, 1, 0},
        {"halo, small font", TEXTOVERLAY_STYLE_HALO, FONT_SMALL, 1, 0},
        {"halo at scale 2", TEXTOVERLAY_STYLE_HALO, FONT_NORMAL, 2, 0},
        {"halo at scale 3, small font", TEXTOVERLAY_STYLE_HALO, FONT_SMALL, 3, 0},
        {"shadow", TEXTOVERLAY_STYLE_SHADOW, FONT_NORMAL, 1, 0},
        {"shadow at scale 2", TEXTOVERLAY_STYLE_SHADOW, FONT_NORMAL, 2, 0},
        {"box, loaded font", TEXTOVERLAY_STYLE_BOX, dejavu, 1, 2},
        {"halo, loaded font", TEXTOVERLAY_STYLE_HALO, dejavu, 1, 0},
        {"shadow, loaded font", TEXTOVERLAY_STYLE_SHADOW, dejavu, 1, 0},
    };
    const char* const text = "5 \xC2\xB5m, 23.5";
    for (const auto& c : cases) {
        if (c.font == dejavu && !haveLoadedFont) {
            continue;  // a library without FreeType: the loading test says so
        }
        textoverlaySetTextScale(c.scale);
        const Picture ink = plainInk(c.font, text);
        Picture expected;
        switch (c.style) {
            case TEXTOVERLAY_STYLE_BOX:
                expected = boxOf(ink, textWidth(c.font, "%s", text), textExtent(c.font), c.padding);
                break;
            case TEXTOVERLAY_STYLE_HALO:
                expected = haloOf(ink);
                break;
            default:
                expected = shadowOf(ink, c.scale);
                break;
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        setTextStyle(c.style, blue, c.padding);
        glColor3f(1.0f, 1.0f, 1.0f);
        drawAt(40.5f, 100.5f, text, c.font);
        const Picture drawnText =
            readPictureOfColour(REGION_X, REGION_Y, REGION_WIDTH, REGION_HEIGHT, white);
        const Picture drawnStyle =
            readPictureOfColour(REGION_X, REGION_Y, REGION_WIDTH, REGION_HEIGHT, blueRgb);
        EXPECT_EQ(drawnText, ink) << c.name
                                  << ": the text changed\n  observed:" << pictureText(drawnText);
        EXPECT_EQ(drawnStyle, expected) << c.name << "\n  expected:" << pictureText(expected)
                                        << "\n  observed:" << pictureText(drawnStyle);
        float colour[4] = {};
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_EQ(colour[2], 1.0f) << c.name << ": the current colour is the caller's again";
        EXPECT_EQ(colour[0], 1.0f) << c.name;
        EXPECT_NO_GL_ERROR();
    }
}

TEST_F(TextStyleTest, AHaloIsThePlainInkWidenedByAPixelWhereverTheGlyphsAre) {
    // A single glyph; a line from past the left edge whose glyphs are composed into bitmaps of
    // at most 2048 columns, the second starting inside the window; and a line of many.
    struct Case {
        const char* name;
        float x;  // DrawAt's x; the baseline is at row 200 - 89 - 11 = 100
        std::string text;
        TextFont font;
    };
    std::vector<Case> cases = {
        {"one glyph", 50.0f, "W", FONT_NORMAL},
        {"from 1950.5 columns left of the window", -1950.5f,
         std::string(210, 'x') + "Halo W" + std::string(20, 'm'), FONT_NORMAL},
        {"from 3 columns left, Greek", -3.0f, "abgdeqlmnpsf xyz", FONT_GREEK},
    };
    // A loaded font whose pixels are fully set or clear, from 7 columns left of the window.
    const TextFont dejavu = textoverlayLoadFontRendered("DejaVu Sans", 18, 1);
    if (dejavu >= TEXTOVERLAY_FONT_LOADED_FIRST) {
        cases.push_back({"loaded font, one bit", -7.0f, "Wavy glyphs, 0.5 kg", dejavu});
    }
    for (const Case& c : cases) {
        const auto picture = [&c](int style, const Rgb& colour) {
            setTextStyle(style, blue, 0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glColor3f(1.0f, 1.0f, 1.0f);
            textoverlayDrawAt(c.x, 89.0f, c.font, "%s", c.text.c_str());
            return readPictureOfColour(0, REGION_Y, WINDOW_SIZE, REGION_HEIGHT, colour);
        };
        const Picture ink = picture(TEXTOVERLAY_STYLE_PLAIN, white);
        Picture expected = haloOf(ink);
        Picture drawnHalo = picture(TEXTOVERLAY_STYLE_HALO, blueRgb);
        const Picture drawnText =
            readPictureOfColour(0, REGION_Y, WINDOW_SIZE, REGION_HEIGHT, white);
        // The window's first and last columns may hold the halo of ink outside it.
        int haloPixels = 0;
        for (size_t y = 0; y < ink.size(); ++y) {
            expected[y][0] = drawnHalo[y][0] = '.';
            expected[y][WINDOW_SIZE - 1] = drawnHalo[y][WINDOW_SIZE - 1] = '.';
            haloPixels += static_cast<int>(std::count(expected[y].begin(), expected[y].end(), '#'));
        }
        EXPECT_GT(haloPixels, 0) << c.name;
        EXPECT_EQ(drawnText, ink) << c.name << ": the text changed";
        EXPECT_EQ(drawnHalo, expected)
            << c.name << ": " << haloPixels
            << " halo pixels expected\n  expected:" << pictureText(expected)
            << "\n  observed:" << pictureText(drawnHalo);
    }
}

TEST_F(TextStyleTest, AnAntialiasedHaloMatchesEightMovedCopiesBlendedWithinRounding) {
    const TextFont dejavu = textoverlayLoadFontRendered("DejaVu Sans", 18, 0);
    if (dejavu < TEXTOVERLAY_FONT_LOADED_FIRST) {
        GTEST_SKIP() << "no loaded font: " << textoverlayLoadError();
    }
    const char* const text = "Soft halo, 9.81 m/s";
    // The halo the test builds: the line in blue moved one pixel each way, eight times
    // blended, then the line in white.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx != 0 || dy != 0) {
                glColor4fv(blue);
                textoverlayDrawAt(10.0f + static_cast<float>(dx), 89.0f + static_cast<float>(dy),
                                  dejavu, "%s", text);
            }
        }
    }
    glColor3f(1.0f, 1.0f, 1.0f);
    textoverlayDrawAt(10.0f, 89.0f, dejavu, "%s", text);
    const std::vector<Rgb> expected = readBackBuffer(WINDOW_SIZE, WINDOW_SIZE);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setTextStyle(TEXTOVERLAY_STYLE_HALO, blue, 0);
    glColor3f(1.0f, 1.0f, 1.0f);
    textoverlayDrawAt(10.0f, 89.0f, dejavu, "%s", text);
    const std::vector<Rgb> drawn = readBackBuffer(WINDOW_SIZE, WINDOW_SIZE);

    int largest = 0;
    int halo = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        largest =
            std::max({largest, std::abs(drawn[i].r - expected[i].r),
                      std::abs(drawn[i].g - expected[i].g), std::abs(drawn[i].b - expected[i].b)});
        halo += expected[i].b > 0 && expected[i].r == 0 ? 1 : 0;
    }
    std::printf("anti-aliased halo: %d pixels of halo alone, largest difference %d (at most 3)\n",
                halo, largest);
    EXPECT_GT(halo, 100);
    EXPECT_LE(largest, 3)
        << "a channel differs from the eight blended copies by more than rounding";
}

TEST_F(TextStyleTest, DepthHidesTheWholeLabelBehindGeometryAndNeverTheTextBehindItsDecoration) {
    std::vector<TextFont> fonts = {FONT_NORMAL};
    for (int rendering : {TEXTOVERLAY_RENDER_ONE_BIT, TEXTOVERLAY_RENDER_ANTIALIASED}) {
        const TextFont loaded = textoverlayLoadFontRendered("DejaVu Sans", 20, rendering);
        if (loaded >= TEXTOVERLAY_FONT_LOADED_FIRST) {
            fonts.push_back(loaded);
        }
    }
    const char* const texts[] = {
        "23.5 \xC2\xB0"
        "C",
        "5 \xC2\xB5m", "\xCE\xBB = 532 nm", "caf\xC3\xA9"};
    glEnable(GL_DEPTH_TEST);
    for (const TextFont font : fonts) {
        for (const char* text : texts) {
            for (int style :
                 {TEXTOVERLAY_STYLE_BOX, TEXTOVERLAY_STYLE_HALO, TEXTOVERLAY_STYLE_SHADOW}) {
                glEnable(GL_DEPTH_TEST);
                const Picture ink = plainInk(font, text);
                setTextStyle(style, blue, 2);
                // In front of the label (z = 0.5 is nearer than the anchor at z = 0): nothing
                // of it.
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                drawRectangle(0, 0, 200, 200, 0.5f);
                glColor3f(1.0f, 1.0f, 1.0f);
                drawAt(40.5f, 100.5f, text, font, 1, 0.0f);
                const Picture covered =
                    readPictureOfColour(REGION_X, REGION_Y, REGION_WIDTH, REGION_HEIGHT, grey);
                EXPECT_EQ(covered, Picture(REGION_HEIGHT, std::string(REGION_WIDTH, '#')))
                    << "font " << font << ", " << text << ", style " << style
                    << ": the label shows through geometry in front" << pictureText(covered);

                // Behind the label: the text shows whole over its decoration, at the same
                // depth.
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                drawRectangle(0, 0, 200, 200, -0.5f);
                glColor3f(1.0f, 1.0f, 1.0f);
                drawAt(40.5f, 100.5f, text, font, 1, 0.0f);
                // Every pixel of full ink over black is full ink over the decoration too (an
                // anti-aliased edge pixel may round to full ink over a lighter decoration).
                const Picture shown =
                    readPictureOfColour(REGION_X, REGION_Y, REGION_WIDTH, REGION_HEIGHT, white);
                EXPECT_EQ(missingInk(ink, shown), 0)
                    << "font " << font << ", " << text << ", style " << style
                    << ": the text is hidden by its decoration\n  expected:" << pictureText(ink)
                    << "\n  observed:" << pictureText(shown);
                GLboolean depthWrites = GL_FALSE;
                glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
                EXPECT_EQ(depthWrites, GL_TRUE) << "depth writes are on again";

                // A label drawn later at the same place and depth is not hidden by the first's
                // decoration either, since it wrote no depth.
                glColor3f(1.0f, 1.0f, 1.0f);
                drawAt(40.5f, 100.5f, text, font, 1, 0.0f);
                EXPECT_EQ(missingInk(ink, readPictureOfColour(REGION_X, REGION_Y, REGION_WIDTH,
                                                              REGION_HEIGHT, white)),
                          0)
                    << "font " << font << ", " << text << ", style " << style;
            }
        }
    }
}

TEST_F(TextStyleTest, UnknownStylesDrawNothingBehindAndValuesAreKeptInRange) {
    const Picture ink = plainInk(FONT_NORMAL, "abc");
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    for (int style : {-1, 4, 100}) {
        setTextStyle(style, red, 2);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1.0f, 1.0f, 1.0f);
        drawAt(40.5f, 100.5f, "abc");
        EXPECT_EQ(readPicture(REGION_X, REGION_Y, REGION_WIDTH, REGION_HEIGHT, black), ink)
            << "style " << style;
    }
    // A padding past its bound is kept at 256 pixels, which reaches past the window: every
    // pixel is the box's or the text's.
    setTextStyle(TEXTOVERLAY_STYLE_BOX, red, 100000);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.0f, 1.0f, 1.0f);
    drawAt(40.5f, 100.5f, "abc");
    const Picture notRed =
        readPicture(0, 0, WINDOW_SIZE, WINDOW_SIZE, {255, 0, 0});  // `#` where not red
    EXPECT_EQ(readPictureOfColour(0, 0, WINDOW_SIZE, WINDOW_SIZE, white), notRed);
}
