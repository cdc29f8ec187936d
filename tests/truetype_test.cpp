// Loaded fonts: the errors of loading, one-bit output against FreeType's own bitmaps of the same
// glyphs at the same size, kerning, anti-aliased coverage in the current colour, measuring and
// centring, depth, and the caller's blending left as it was.
#define GL_GLEXT_PROTOTYPES  // glBlendFuncSeparate, glBlendEquation
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/gl_test_support.h"
#include "support/text_fixture.h"
#include "textoverlay/textoverlay.h"

using namespace testsupport;

namespace {

// The font the tests load, from fonts-dejavu-core.
constexpr const char* DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int PIXEL_SIZE = 20;

using Picture = std::vector<std::string>;

// FreeType opened by the test itself, to know what the glyphs look like.
struct Reference {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    Reference() {
        if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, DEJAVU_SANS, 0, &face) == 0) {
            FT_Set_Pixel_Sizes(face, 0, PIXEL_SIZE);
        }
    }
    ~Reference() {
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }
};

Reference& reference() {
    static Reference instance;
    return instance;
}

// Decodes well-formed UTF-8 (the tests' own strings).
std::vector<char32_t> codesOf(const std::string& text) {
    std::vector<char32_t> codes;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t code = size == 1 ? lead : lead & (0x7F >> size);
        for (int k = 1; k < size; ++k) {
            code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        codes.push_back(code);
        i += static_cast<size_t>(size);
    }
    return codes;
}

int pixels26(FT_Pos value) {
    return static_cast<int>((value + 32) >> 6);
}

// A line's coverage as FreeType draws its glyphs one by one, hinted advances and kerning
// added up in whole pixels from the pen at window column `penX` on the baseline row `baseline`:
// a width by height array of the window from (x, y), rows bottom first, the largest coverage
// where glyphs overlap.
std::vector<int> referenceCoverage(const std::string& text, bool oneBit, int penX, int baseline,
                                   int x, int y, int width, int height) {
    FT_Face face = reference().face;
    std::vector<int> coverage(static_cast<size_t>(width * height), 0);
    const FT_Int32 target = oneBit ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL;
    FT_UInt previous = 0;
    int pen = penX;
    for (char32_t code : codesOf(text)) {
        const FT_UInt index = FT_Get_Char_Index(face, code);
        if (previous != 0 && index != 0 && FT_HAS_KERNING(face)) {
            FT_Vector delta{};
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta);
            pen += pixels26(delta.x);
        }
        EXPECT_EQ(FT_Load_Glyph(face, index, target | FT_LOAD_RENDER), 0);
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        for (int row = 0; row < static_cast<int>(bitmap.rows); ++row) {
            for (int column = 0; column < static_cast<int>(bitmap.width); ++column) {
                const unsigned char* source = bitmap.buffer + row * bitmap.pitch;
                const int value =
                    bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                        ? ((source[column / 8] >> (7 - column % 8) & 1) != 0 ? 255 : 0)
                        : source[column];
                const int wx = pen + slot->bitmap_left + column - x;
                const int wy = baseline + slot->bitmap_top - 1 - row - y;
                if (wx >= 0 && wx < width && wy >= 0 && wy < height) {
                    int& target = coverage[static_cast<size_t>(wy * width + wx)];
                    target = std::max(target, value);
                }
            }
        }
        pen += pixels26(slot->advance.x);
        previous = index;
    }
    return coverage;
}

// The width FreeType gives a line: hinted advances and kerning.
int referenceWidth(const std::string& text, bool oneBit) {
    FT_Face face = reference().face;
    const FT_Int32 target = oneBit ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL;
    FT_UInt previous = 0;
    int width = 0;
    for (char32_t code : codesOf(text)) {
        const FT_UInt index = FT_Get_Char_Index(face, code);
        if (previous != 0 && index != 0 && FT_HAS_KERNING(face)) {
            FT_Vector delta{};
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta);
            width += pixels26(delta.x);
        }
        FT_Load_Glyph(face, index, target);
        width += pixels26(face->glyph->advance.x);
        previous = index;
    }
    return width;
}

Picture pictureOf(const std::vector<int>& coverage, int width, int height) {
    Picture picture;
    for (int row = height - 1; row >= 0; --row) {
        std::string line;
        for (int column = 0; column < width; ++column) {
            line += coverage[static_cast<size_t>(row * width + column)] != 0 ? '#' : '.';
        }
        picture.push_back(line);
    }
    return picture;
}

class TrueTypeTest : public TextOverlayTest {
protected:
    static TextFont oneBitFont() {
        static const TextFont font =
            textoverlayLoadFontRendered("DejaVu Sans", PIXEL_SIZE, TEXTOVERLAY_RENDER_ONE_BIT);
        return font;
    }
    static TextFont antialiasedFont() {
        static const TextFont font = textoverlayLoadFont(DEJAVU_SANS, PIXEL_SIZE);
        return font;
    }
    void SetUp() override {
        TextOverlayTest::SetUp();
        ASSERT_NE(reference().face, nullptr) << DEJAVU_SANS << " is missing";
        ASSERT_GE(oneBitFont(), TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();
        ASSERT_GE(antialiasedFont(), TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();
    }
};

// The texts that must draw in one output.
const char* const measurementTexts[] = {"23.5 °C", "5 µm", "λ = 532 nm", "café", "AVATAR Wo"};

}  // namespace

TEST_F(TrueTypeTest, LoadingFailsWithANegativeValueAndAMessageAndChangesNothing) {
    const TextFont before = textoverlayLoadFontRendered(DEJAVU_SANS, 12, 1);
    ASSERT_GE(before, TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();
    EXPECT_STREQ(textoverlayLoadError(), "");
    const struct {
        const char* name;
        const char* pattern;
        int pixelSize;
        int rendering;
        int expected;
        const char* said;  // part of the message
    } cases[] = {
        {"a family no font has", "No Such Family Anywhere", 20, 0, TEXTOVERLAY_LOAD_NO_MATCH,
         "No Such Family Anywhere"},
        {"an empty pattern", "", 20, 0, TEXTOVERLAY_LOAD_NO_MATCH, "no font pattern"},
        {"a missing file", "/no/such/font.ttf", 20, 0, TEXTOVERLAY_LOAD_NOT_A_FONT,
         "/no/such/font.ttf"},
        {"a file that is not a font", "/etc/passwd", 20, 0, TEXTOVERLAY_LOAD_NOT_A_FONT,
         "not a font file"},
        {"size 0", "DejaVu Sans", 0, 0, TEXTOVERLAY_LOAD_BAD_SIZE, "pixel size 0"},
        {"size 513", "DejaVu Sans", 513, 0, TEXTOVERLAY_LOAD_BAD_SIZE, "pixel size 513"},
        {"a rendering that is none", "DejaVu Sans", 20, 7, TEXTOVERLAY_LOAD_BAD_SIZE,
         "rendering 7"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textoverlayLoadFontRendered(c.pattern, c.pixelSize, c.rendering), c.expected)
            << c.name;
        const std::string message = textoverlayLoadError();
        EXPECT_NE(message.find(c.said), std::string::npos)
            << c.name << ": the message \"" << message << "\" does not say \"" << c.said << "\"";
    }
    // Nothing was added by the failures: the next font is numbered right after the last.
    const TextFont after = loadFont("monospace", 12);
    EXPECT_EQ(after, before + 1) << textoverlayLoadError();
    EXPECT_STREQ(textoverlayLoadError(), "");
    // A failed font number draws with FONT_NORMAL, as any unknown number does.
    EXPECT_EQ(textWidth(TEXTOVERLAY_LOAD_NO_MATCH, "abc"), 30);
    // A loaded font has no display lists.
    drawAt(10.5f, 10.5f, "x", after);
    EXPECT_EQ(textoverlayFontBase(after), 0u);
    EXPECT_NE(textoverlayFontBase(TEXTOVERLAY_LOAD_NO_MATCH), 0u);
}

TEST_F(TrueTypeTest, OneBitTextDrawsFreeTypesOwnBitmapsWithKerning) {
    for (const char* text : measurementTexts) {
        glClear(GL_COLOR_BUFFER_BIT);
        drawAt(20.5f, 100.5f, text, oneBitFont());
        const int width = referenceWidth(text, true);
        const Picture expected = pictureOf(
            referenceCoverage(text, true, 20, 100, 10, 85, width + 20, 30), width + 20, 30);
        const Picture drawn = readPicture(10, 85, width + 20, 30, black);
        EXPECT_EQ(drawn, expected) << text << "\n  expected:" << pictureText(expected)
                                   << "\n  observed:" << pictureText(drawn);
        EXPECT_EQ(rasterX(), 20.5f + static_cast<float>(width)) << text;
        EXPECT_EQ(textWidth(oneBitFont(), "%s", text), width) << text;
    }
    // The test's texts exercise kerning: "AV" is narrower than A and V apart.
    ASSERT_TRUE(FT_HAS_KERNING(reference().face));
    EXPECT_LT(referenceWidth("AV", true), referenceWidth("A", true) + referenceWidth("V", true));
}

TEST_F(TrueTypeTest, AntialiasedTextDrawsCoverageAsAlphaOfTheCurrentColour) {
    const struct {
        const char* name;
        float colour[3];
    } cases[] = {
        {"white", {1.0f, 1.0f, 1.0f}},
        {"orange", {1.0f, 0.5f, 0.0f}},
    };
    for (const auto& c : cases) {
        for (const char* text : measurementTexts) {
            glClear(GL_COLOR_BUFFER_BIT);
            glColor3fv(c.colour);
            drawAt(20.5f, 100.5f, text, antialiasedFont());
            const int width = referenceWidth(text, false) + 20;
            const std::vector<int> coverage =
                referenceCoverage(text, false, 20, 100, 10, 85, width, 30);
            const std::vector<Rgb> drawn = readBackBuffer(WINDOW_SIZE, WINDOW_SIZE);
            int wrong = 0;
            int partial = 0;
            std::string first;
            for (int y = 0; y < 30; ++y) {
                for (int x = 0; x < width; ++x) {
                    const int alpha = coverage[static_cast<size_t>(y * width + x)];
                    partial += alpha > 0 && alpha < 255 ? 1 : 0;
                    const Rgb& pixel = drawn[static_cast<size_t>((85 + y) * WINDOW_SIZE + 10 + x)];
                    // Blending over black leaves colour x coverage.
                    const int expected[3] = {static_cast<int>(c.colour[0] * alpha + 0.5f),
                                             static_cast<int>(c.colour[1] * alpha + 0.5f),
                                             static_cast<int>(c.colour[2] * alpha + 0.5f)};
                    const int observed[3] = {pixel.r, pixel.g, pixel.b};
                    for (int k = 0; k < 3; ++k) {
                        if (std::abs(observed[k] - expected[k]) > 2) {
                            if (wrong++ == 0) {
                                first = "at (" + std::to_string(10 + x) + ", " +
                                        std::to_string(85 + y) + ") channel " + std::to_string(k) +
                                        ": expected " + std::to_string(expected[k]) +
                                        ", observed " + std::to_string(observed[k]);
                            }
                        }
                    }
                }
            }
            EXPECT_EQ(wrong, 0) << c.name << ", " << text << ": first " << first;
            EXPECT_GT(partial, 0) << text << " has no partly covered pixel: not anti-aliased";
        }
    }
}

TEST_F(TrueTypeTest, CentringAndMeasuringUseTheDrawnWidthAndTheFontsExtent) {
    for (const TextFont font : {oneBitFont(), antialiasedFont()}) {
        const bool oneBit = font == oneBitFont();
        for (const char* text : measurementTexts) {
            const int width = referenceWidth(text, oneBit);
            EXPECT_EQ(textWidth(font, "%s", text), width) << text;
            glClear(GL_COLOR_BUFFER_BIT);
            textState.alignment = 0;
            drawAt(100.5f, 100.5f, text, font);
            const PixelBox box = ink();
            ASSERT_FALSE(box.empty) << text;
            // Glyphs may reach a pixel or two past their advances.
            EXPECT_GE(box.left, 100 - width / 2 - 2) << text << ": " << toString(box);
            EXPECT_LE(box.right, 100 - width / 2 + width + 2) << text << ": " << toString(box);
            EXPECT_EQ(rasterX(),
                      100.5f - static_cast<float>(width) / 2.0f + static_cast<float>(width))
                << text;
        }
        const TextExtent extent = textExtent(font);
        FT_Face face = reference().face;
        EXPECT_EQ(extent.ascent, pixels26(face->size->metrics.ascender));
        EXPECT_EQ(extent.descent, -pixels26(face->size->metrics.descender));
        EXPECT_EQ(extent.lineHeight, pixels26(face->size->metrics.height));
        // Two lines, one line height apart: the second line's ink starts that much lower.
        glClear(GL_COLOR_BUFFER_BIT);
        textState.alignment = 3;
        drawAt(20.5f, 150.5f, "H", font);
        const PixelBox one = ink();
        glClear(GL_COLOR_BUFFER_BIT);
        drawAt(20.5f, 150.5f, "H\nH", font);
        const PixelBox two = ink();
        EXPECT_EQ(two.bottom, one.bottom - extent.lineHeight);
        EXPECT_EQ(two.top, one.top);
    }
}

TEST_F(TrueTypeTest, DepthHidesTheLabelBehindGeometryAndItsEmptyPixelsWriteNoDepth) {
    glEnable(GL_DEPTH_TEST);
    for (const TextFont font : {oneBitFont(), antialiasedFont()}) {
        // A grey rectangle in front of the anchor (z = 0.5, nearer than the text at z = 0).
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawRectangle(0, 0, 200, 200, 0.5f);
        glColor3f(1.0f, 1.0f, 1.0f);
        drawAt(20.5f, 100.5f, "café", font, 1, 0.0f);
        EXPECT_TRUE(readPictureOfColour(10, 85, 80, 30, {255, 255, 255}) ==
                    Picture(30, std::string(80, '.')))
            << "text behind the rectangle shows";

        // The text in front of a later rectangle behind it: the rectangle shows between the
        // strokes, where no glyph covers a pixel.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor3f(1.0f, 1.0f, 1.0f);
        drawAt(20.5f, 100.5f, "café", font, 1, 0.5f);
        drawRectangle(0, 0, 200, 200, -0.5f);
        const std::vector<int> coverage =
            referenceCoverage("café", font == oneBitFont(), 20, 100, 10, 85, 80, 30);
        int hiddenBackground = 0;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 80; ++x) {
                if (coverage[static_cast<size_t>(y * 80 + x)] == 0 &&
                    !(readBackPixel(10 + x, 85 + y) == Rgb{128, 128, 128})) {
                    ++hiddenBackground;
                }
            }
        }
        EXPECT_EQ(hiddenBackground, 0) << "uncovered pixels of the label hide what lies behind";
        glColor3f(1.0f, 1.0f, 1.0f);
    }
    glDisable(GL_DEPTH_TEST);
}

TEST_F(TrueTypeTest, TheCallersBlendingAlphaTestAndPixelTransferAreRestored) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_DST_ALPHA);
    glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_LESS, 0.25f);
    glPixelTransferf(GL_RED_BIAS, 0.5f);
    glPixelTransferf(GL_ALPHA_SCALE, 2.0f);
    glPixelZoom(2.0f, 3.0f);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 17);
    const GlStateSnapshot before = snapshotGlState();
    GLint blend[6] = {};
    const GLenum blendNames[6] = {GL_BLEND_SRC_RGB,      GL_BLEND_DST_RGB,
                                  GL_BLEND_SRC_ALPHA,    GL_BLEND_DST_ALPHA,
                                  GL_BLEND_EQUATION_RGB, GL_BLEND_EQUATION_ALPHA};
    for (int i = 0; i < 6; ++i) {
        glGetIntegerv(blendNames[i], &blend[i]);
    }

    drawAt(20.5f, 100.5f, "café", antialiasedFont());
    drawAt(20.5f, 60.5f, "café", oneBitFont());

    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_ALPHA_TEST), GL_TRUE);
    for (int i = 0; i < 6; ++i) {
        GLint value = 0;
        glGetIntegerv(blendNames[i], &value);
        EXPECT_EQ(value, blend[i]) << "blend setting " << i;
    }
    GLint alphaFunction = 0;
    float alphaReference = 0.0f;
    float redBias = 0.0f;
    float alphaScale = 0.0f;
    float zoom[2] = {};
    GLint rowLength = 0;
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &alphaFunction);
    glGetFloatv(GL_ALPHA_TEST_REF, &alphaReference);
    glGetFloatv(GL_RED_BIAS, &redBias);
    glGetFloatv(GL_ALPHA_SCALE, &alphaScale);
    glGetFloatv(GL_ZOOM_X, &zoom[0]);
    glGetFloatv(GL_ZOOM_Y, &zoom[1]);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    EXPECT_EQ(alphaFunction, GL_LESS);
    EXPECT_EQ(alphaReference, 0.25f);
    EXPECT_EQ(redBias, 0.5f);
    EXPECT_EQ(alphaScale, 2.0f);
    EXPECT_EQ(zoom[0], 2.0f);
    EXPECT_EQ(zoom[1], 3.0f);
    EXPECT_EQ(rowLength, 17);
    const GlStateSnapshot after = snapshotGlState();
    EXPECT_EQ(after, before) << "\n  before: " << describe(before)
                             << "\n  after:  " << describe(after);

    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glBlendEquation(GL_FUNC_ADD);
    glDisable(GL_ALPHA_TEST);
    glAlphaFunc(GL_ALWAYS, 0.0f);
    glPixelTransferf(GL_RED_BIAS, 0.0f);
    glPixelTransferf(GL_ALPHA_SCALE, 1.0f);
    glPixelZoom(1.0f, 1.0f);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

TEST_F(TrueTypeTest, ASecondContextDrawsTheSameAndDrawsAgainAfterItsFontsAreReleased) {
    drawAt(20.5f, 100.5f, "λ = 532 nm", antialiasedFont());
    const Picture first = readPicture(10, 85, 120, 30, black);
    const int main = window();
    const int second = openTestWindow("second", WINDOW_SIZE, WINDOW_SIZE);
    prepareCurrentWindow(WINDOW_SIZE, WINDOW_SIZE);
    glColor3f(1.0f, 1.0f, 1.0f);
    for (int round = 0; round < 2; ++round) {
        glClear(GL_COLOR_BUFFER_BIT);
        drawAt(20.5f, 100.5f, "λ = 532 nm", antialiasedFont());
        EXPECT_EQ(readPicture(10, 85, 120, 30, black), first) << "round " << round;
        textoverlayReleaseFonts();
    }
    EXPECT_NO_GL_ERROR();
    glutDestroyWindow(second);
    glutSetWindow(main);
}

TEST_F(TrueTypeTest, TheTextScaleEnlargesALoadedFontsPixelsAndItsMeasures) {
    for (const TextFont font : {oneBitFont(), antialiasedFont()}) {
        textoverlaySetTextScale(1);
        const int width = textWidth(font, "café");
        const TextExtent one = textExtent(font);
        glClear(GL_COLOR_BUFFER_BIT);
        drawAt(20.5f, 100.5f, "café", font);
        // From the descent below the baseline to the ascent above it.
        const Picture small =
            readPicture(20, 100 - one.descent, width, one.ascent + one.descent, black);
        for (int scale = 2; scale <= 3; ++scale) {
            textoverlaySetTextScale(scale);
            glClear(GL_COLOR_BUFFER_BIT);
            drawAt(20.5f, 100.5f, "café", font);
            const Picture drawn = readPicture(20, 100 - one.descent * scale, width * scale,
                                              (one.ascent + one.descent) * scale, black);
            Picture expected;
            for (const std::string& row : small) {
                std::string wide;
                for (char pixel : row) {
                    wide.append(static_cast<size_t>(scale), pixel);
                }
                expected.insert(expected.end(), static_cast<size_t>(scale), wide);
            }
            EXPECT_EQ(drawn, expected) << "font " << font << ", scale " << scale
                                       << "\n  expected:" << pictureText(expected)
                                       << "\n  observed:" << pictureText(drawn);
            EXPECT_EQ(textWidth(font, "café"), width * scale);
            EXPECT_EQ(rasterX(), 20.5f + static_cast<float>(width * scale));
            const TextExtent extent = textExtent(font);
            EXPECT_EQ(extent.lineHeight, one.lineHeight * scale);
            EXPECT_EQ(extent.ascent, one.ascent * scale);
            EXPECT_EQ(extent.descent, one.descent * scale);
        }
    }
    textoverlaySetTextScale(1);
}
