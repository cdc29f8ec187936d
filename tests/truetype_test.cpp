// Loaded fonts: the errors of loading, one-bit output against FreeType's own bitmaps of the same
// glyphs at the same size, kerning, anti-aliased coverage in the current colour, measuring and
// centring, depth, and the caller's blending left as it was; loading from a file and from
// memory, unloading, fallback fonts, the glyph cache and the memory a font keeps.
#define GL_GLEXT_PROTOTYPES  // glBlendFuncSeparate, glBlendEquation
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/gl_test_support.h"
#include "support/text_fixture.h"
#include "textoverlay/src/loaded_fonts.h"
#include "textoverlay/textoverlay.h"

using namespace testsupport;

namespace {

// The font the tests load, from fonts-dejavu-core.
constexpr const char* DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int PIXEL_SIZE = 20;
// A font with CJK glyphs and no Latin letters, from fonts-droid-fallback.
constexpr const char* CJK_FONT = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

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

namespace {

std::vector<unsigned char> fileBytes(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The UTF-8 of one code.
std::string utf8(char32_t code) {
    std::string text;
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | code >> 6);
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | code >> 12);
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | code >> 18);
        text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
    return text;
}

// The glyphs loaded fonts have rasterised so far.
std::uint64_t rasterised() {
    return textoverlay_detail::loadedGlyphsRasterised();
}

// The process's resident size in kB, from /proc/self/status.
long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

class LoadedFontTest : public TextOverlayTest {
protected:
    void SetUp() override {
        TextOverlayTest::SetUp();
        ASSERT_NE(reference().face, nullptr) << DEJAVU_SANS << " is missing";
    }
    // The whole window after drawing `text` in `font` from (x, 100.5) on a cleared window.
    static std::vector<Rgb> drawnWindow(const char* text, TextFont font, float x = 20.5f) {
        glClear(GL_COLOR_BUFFER_BIT);
        drawAt(x, 100.5f, text, font);
        return readBackBuffer(WINDOW_SIZE, WINDOW_SIZE);
    }
    // Skips the test when the CJK font is not installed.
    static bool haveCjkFont() {
        return access(CJK_FONT, R_OK) == 0;
    }
};

}  // namespace

TEST_F(LoadedFontTest, TheFileAndMemoryLoadersDrawWhatThePatternLoaderDraws) {
    const TextFont fromPattern = textoverlayLoadFont("DejaVu Sans", PIXEL_SIZE);
    ASSERT_GE(fromPattern, TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();
    std::vector<unsigned char> bytes = fileBytes(DEJAVU_SANS);
    ASSERT_GT(bytes.size(), 100000u);
    const TextFont fromMemory = textoverlayLoadFontMemory(bytes.data(), bytes.size(), PIXEL_SIZE);
    ASSERT_GE(fromMemory, TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();
    EXPECT_STREQ(textoverlayLoadError(), "");
    // The font keeps its own copy: the caller's bytes may change and go.
    std::fill(bytes.begin(), bytes.end(), 0);
    std::vector<unsigned char>().swap(bytes);
    const TextFont fromFile = textoverlayLoadFontFile(DEJAVU_SANS, PIXEL_SIZE);
    ASSERT_GE(fromFile, TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();
    // A path without a '/' is a file to the file loader and a pattern to the pattern loader.
    char directory[4096] = "";
    ASSERT_NE(getcwd(directory, sizeof directory), nullptr);
    ASSERT_EQ(chdir("/usr/share/fonts/truetype/dejavu"), 0);
    const TextFont fromRelativePath = textoverlayLoadFontFile("DejaVuSans.ttf", PIXEL_SIZE);
    EXPECT_EQ(textoverlayLoadFont("DejaVuSans.ttf", PIXEL_SIZE), TEXTOVERLAY_LOAD_NO_MATCH);
    ASSERT_EQ(chdir(directory), 0);
    ASSERT_GE(fromRelativePath, TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();

    for (const char* text : measurementTexts) {
        const std::vector<Rgb> expected = drawnWindow(text, fromPattern);
        ASSERT_FALSE(ink().empty) << text;
        const int width = referenceWidth(text, false);
        for (const TextFont font : {fromMemory, fromFile, fromRelativePath}) {
            EXPECT_TRUE(drawnWindow(text, font) == expected) << text << " in font " << font;
            EXPECT_EQ(rasterX(), 20.5f + static_cast<float>(width)) << text << " in " << font;
            EXPECT_EQ(textWidth(font, "%s", text), width) << text << " in font " << font;
        }
    }
    for (const TextFont font : {fromPattern, fromMemory, fromFile, fromRelativePath}) {
        textoverlayUnloadFont(font);
    }
}

TEST_F(LoadedFontTest, TheFileAndMemoryLoadersFailAsThePatternLoaderDoes) {
    const std::vector<unsigned char> font = fileBytes(DEJAVU_SANS);
    const char notAFont[] = "these bytes are no font at all, whatever their length says";
    const TextFont before = textoverlayLoadFontFile(DEJAVU_SANS, 12);
    ASSERT_GE(before, TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();
    struct Outcome {
        const char* name;
        TextFont loaded;
        std::string message;  // read right after the load
        int expected;
        const char* said;  // part of the message
    };
    const auto attempt = [](const char* name, TextFont loaded, int expected, const char* said) {
        return Outcome{name, loaded, textoverlayLoadError(), expected, said};
    };
    const Outcome outcomes[] = {
        attempt("no bytes", textoverlayLoadFontMemory(nullptr, 100, PIXEL_SIZE),
                TEXTOVERLAY_LOAD_NOT_A_FONT, "no bytes"),
        attempt("no length", textoverlayLoadFontMemory(font.data(), 0, PIXEL_SIZE),
                TEXTOVERLAY_LOAD_NOT_A_FONT, "no bytes"),
        attempt("bytes of no font",
                textoverlayLoadFontMemory(notAFont, sizeof notAFont, PIXEL_SIZE),
                TEXTOVERLAY_LOAD_NOT_A_FONT, "not a font file FreeType can read"),
        attempt("half a font", textoverlayLoadFontMemory(font.data(), 1000, PIXEL_SIZE),
                TEXTOVERLAY_LOAD_NOT_A_FONT, "font in memory"),
        attempt("memory at size 0", textoverlayLoadFontMemory(font.data(), font.size(), 0),
                TEXTOVERLAY_LOAD_BAD_SIZE, "pixel size 0"),
        attempt("a missing file", textoverlayLoadFontFile("/no/such/font.ttf", PIXEL_SIZE),
                TEXTOVERLAY_LOAD_NOT_A_FONT, "/no/such/font.ttf"),
        attempt("a pattern", textoverlayLoadFontFile("DejaVu Sans", PIXEL_SIZE),
                TEXTOVERLAY_LOAD_NOT_A_FONT, "\"DejaVu Sans\" cannot be opened"),
        attempt("no path", textoverlayLoadFontFile(nullptr, PIXEL_SIZE),
                TEXTOVERLAY_LOAD_NOT_A_FONT, "no font file"),
        attempt("a directory", textoverlayLoadFontFile("/usr/share/fonts", PIXEL_SIZE),
                TEXTOVERLAY_LOAD_NOT_A_FONT, "not a regular file"),
        attempt("a file at size 513", textoverlayLoadFontFile(DEJAVU_SANS, 513),
                TEXTOVERLAY_LOAD_BAD_SIZE, "pixel size 513"),
    };
    for (const Outcome& outcome : outcomes) {
        EXPECT_EQ(outcome.loaded, outcome.expected) << outcome.name;
        EXPECT_NE(outcome.message.find(outcome.said), std::string::npos)
            << outcome.name << ": the message \"" << outcome.message << "\" does not say \""
            << outcome.said << "\"";
    }
    // The failures numbered nothing.
    const TextFont after = textoverlayLoadFontFile(DEJAVU_SANS, 12);
    EXPECT_EQ(after, before + 1) << textoverlayLoadError();
    textoverlayUnloadFont(before);
    textoverlayUnloadFont(after);
}

TEST_F(LoadedFontTest, AnUnloadedNumberDrawsAndMeasuresAsTheBuiltInFontAndIsNeverGivenAgain) {
    const TextFont font = textoverlayLoadFontFile(DEJAVU_SANS, PIXEL_SIZE);
    ASSERT_GE(font, TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();
    const std::vector<Rgb> loaded = drawnWindow("Hg", font);
    const std::vector<Rgb> normal = drawnWindow("Hg", FONT_NORMAL);
    ASSERT_FALSE(loaded == normal);

    textoverlayUnloadFont(font);
    EXPECT_TRUE(drawnWindow("Hg", font) == normal) << "font " << font << " after its unload";
    EXPECT_EQ(rasterX(), 20.5f + 2 * 10);  // two advances of FONT_NORMAL
    EXPECT_EQ(textWidth(font, "Hg"), 2 * 10);
    const TextExtent extent = textExtent(font);
    EXPECT_EQ(extent.lineHeight, 15);
    EXPECT_EQ(extent.ascent, 11);
    EXPECT_EQ(extent.descent, 2);
    // Unloading again, or what never was a loaded font, does nothing.
    for (const TextFont none :
         {font, 0, -1, TextFont{TEXTOVERLAY_LOAD_NO_MATCH}, TextFont{FONT_NORMAL}, 1 << 30}) {
        textoverlayUnloadFont(none);
    }
    EXPECT_TRUE(drawnWindow("Hg", FONT_NORMAL) == normal);
    // The next font takes a new number, so the old one still names none.
    const TextFont next = textoverlayLoadFontFile(DEJAVU_SANS, PIXEL_SIZE);
    EXPECT_GT(next, font);
    EXPECT_TRUE(drawnWindow("Hg", next) == loaded);
    EXPECT_TRUE(drawnWindow("Hg", font) == normal);
    textoverlayUnloadFont(next);
}

TEST_F(LoadedFontTest, AFallbackDrawsAndMeasuresTheCodesTheFontLacksOnItsBaseline) {
    if (!haveCjkFont()) {
        GTEST_SKIP() << CJK_FONT << " is not installed (Debian: fonts-droid-fallback)";
    }
    // One-bit, so that glyphs drawn apart add up to the same pixels as glyphs drawn together.
    const TextFont latin = textoverlayLoadFontRendered(DEJAVU_SANS, PIXEL_SIZE, 1);
    const TextFont cjk = textoverlayLoadFontRendered(CJK_FONT, PIXEL_SIZE, 1);
    ASSERT_GE(latin, TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();
    ASSERT_GE(cjk, TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();
    ASSERT_EQ(FT_Get_Char_Index(reference().face, 0x4E2D), 0u) << "DejaVu Sans has 中";

    // What each font draws alone, each piece from where the one before ends.
    const int a = textWidth(latin, "A");
    const int middle = textWidth(cjk, "中");
    const int b = textWidth(latin, "B");
    ASSERT_GT(middle, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    drawAt(20.5f, 100.5f, "A", latin);
    drawAt(20.5f + static_cast<float>(a), 100.5f, "中", cjk);
    drawAt(20.5f + static_cast<float>(a + middle), 100.5f, "B", latin);
    const std::vector<Rgb> apart = readBackBuffer(WINDOW_SIZE, WINDOW_SIZE);

    EXPECT_FALSE(drawnWindow("A中B", latin) == apart) << "DejaVu Sans alone draws 中";
    textoverlaySetFallback(latin, cjk);
    EXPECT_TRUE(drawnWindow("A中B", latin) == apart) << "中 is not the fallback's";
    EXPECT_EQ(rasterX(), 20.5f + static_cast<float>(a + middle + b));
    EXPECT_EQ(textWidth(latin, "A中B"), a + middle + b);

    // The built-in font as the fallback, at scales 1 and 2: its bits on the baseline, each a
    // square of the scale, advancing 10 pixels a glyph as it does alone.
    textoverlaySetFallback(cjk, FONT_NORMAL);
    for (int scale = 1; scale <= 2; ++scale) {
        textoverlaySetTextScale(scale);
        const int cjkWidth = middle * scale;
        glClear(GL_COLOR_BUFFER_BIT);
        drawAt(20.5f, 100.5f, "中", cjk);
        drawAt(20.5f + static_cast<float>(cjkWidth), 100.5f, "Aé", FONT_NORMAL);
        const std::vector<Rgb> expected = readBackBuffer(WINDOW_SIZE, WINDOW_SIZE);
        EXPECT_TRUE(drawnWindow("中Aé", cjk) == expected) << "scale " << scale;
        EXPECT_EQ(rasterX(), 20.5f + static_cast<float>(cjkWidth + 2 * 10 * scale));
        EXPECT_EQ(textWidth(cjk, "中Aé"), cjkWidth + 2 * 10 * scale) << "scale " << scale;
    }
    textoverlaySetTextScale(1);

    // A chain: a second CJK font lacks A, its fallback the first CJK font lacks it too, and
    // that one's fallback, the Latin font, has it.
    const TextFont second = textoverlayLoadFontRendered(CJK_FONT, PIXEL_SIZE, 1);
    ASSERT_GE(second, TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();
    const std::vector<Rgb> ownMissing = drawnWindow("中A", second);
    textoverlaySetFallback(latin, 0);  // else latin -> cjk -> latin would be a cycle
    textoverlaySetFallback(cjk, latin);
    textoverlaySetFallback(second, cjk);
    glClear(GL_COLOR_BUFFER_BIT);
    drawAt(20.5f, 100.5f, "中", second);
    drawAt(20.5f + static_cast<float>(middle), 100.5f, "A", latin);
    const std::vector<Rgb> chained = readBackBuffer(WINDOW_SIZE, WINDOW_SIZE);
    EXPECT_TRUE(drawnWindow("中A", second) == chained);
    EXPECT_EQ(textWidth(second, "中A"), middle + a);
    // A number that names no loaded font ends the chain: unloading a font of it leaves the
    // fonts before it their own glyphs.
    textoverlayUnloadFont(cjk);
    EXPECT_TRUE(drawnWindow("中A", second) == ownMissing);
    EXPECT_EQ(textWidth(second, "中A"), middle + textWidth(second, "A"));
    textoverlayUnloadFont(second);
    textoverlayUnloadFont(latin);
}

TEST_F(LoadedFontTest, AFallbackThatWouldCloseACycleIsRefused) {
    if (!haveCjkFont()) {
        GTEST_SKIP() << CJK_FONT << " is not installed (Debian: fonts-droid-fallback)";
    }
    const TextFont latin = textoverlayLoadFontRendered(DEJAVU_SANS, PIXEL_SIZE, 1);
    const TextFont first = textoverlayLoadFontRendered(CJK_FONT, PIXEL_SIZE, 1);
    const TextFont second = textoverlayLoadFontRendered(CJK_FONT, PIXEL_SIZE, 1);
    for (const TextFont font : {latin, first, second}) {
        ASSERT_GE(font, TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();
    }
    // U+10FFFD is in no font here: each draws its own missing glyph for it.
    const std::string none = utf8(0x10FFFD);
    const std::vector<Rgb> firstAlone = drawnWindow(none.c_str(), first);
    const int firstAloneWidth = textWidth(first, "%s", none.c_str());
    const std::vector<Rgb> latinA = drawnWindow("A", latin);

    textoverlaySetFallback(first, second);
    textoverlaySetFallback(second, latin);
    textoverlaySetFallback(second, first);  // would close first -> second -> first
    textoverlaySetFallback(latin, first);   // would close first -> second -> latin -> first
    textoverlaySetFallback(first, first);   // the font itself
    // Every link refused left its font's fallback as it was: A still comes through the chain.
    EXPECT_TRUE(drawnWindow("A", first) == latinA) << "first -> second -> latin was broken";
    EXPECT_TRUE(drawnWindow("A", second) == latinA) << "second -> latin was broken";
    // A code no font has ends in the first font's own missing glyph, and the output ends.
    EXPECT_TRUE(drawnWindow(none.c_str(), first) == firstAlone);
    EXPECT_EQ(textWidth(first, "%s", none.c_str()), firstAloneWidth);
    EXPECT_EQ(textWidth(latin, "%s", none.c_str()),
              referenceWidth(none, true));  // the Latin font has no fallback
    // Any number that is no font removes a fallback.
    textoverlaySetFallback(first, 12345);
    EXPECT_FALSE(drawnWindow("A", first) == latinA);
    for (const TextFont font : {latin, first, second}) {
        textoverlayUnloadFont(font);
    }
}

TEST_F(LoadedFontTest, CodesFiveHundredTwelveApartAreCachedSideBySideAndTheCacheIsBounded) {
    const TextFont font = textoverlayLoadFontFile(DEJAVU_SANS, PIXEL_SIZE);
    ASSERT_GE(font, TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();
    // A and U+0241, 512 apart, both in DejaVu Sans.
    ASSERT_NE(FT_Get_Char_Index(reference().face, 0x41 + 512), 0u);
    std::string pair = utf8(0x41);
    pair += utf8(0x41 + 512);
    const std::string text = pair + pair + pair;
    std::uint64_t before = rasterised();
    drawnWindow(text.c_str(), font);
    EXPECT_EQ(rasterised() - before, 2u) << "the first output rasterises each code once";
    before = rasterised();
    for (int i = 0; i < 10; ++i) {
        drawnWindow(text.c_str(), font);
        EXPECT_EQ(textWidth(font, "%s", text.c_str()), referenceWidth(text, false));
    }
    EXPECT_EQ(rasterised() - before, 0u) << "outputs after the first rasterised again";

    // 1100 codes of the font, 76 more than the 1024 glyphs a font keeps, drawn in turn: the 76
    // used least recently give way, the others stay.
    constexpr int KEPT = 1024;
    constexpr int CODES = 1100;
    std::vector<std::string> codes;
    for (char32_t code = 0x21; static_cast<int>(codes.size()) < CODES; ++code) {
        if ((code < 127 || code >= 160) && FT_Get_Char_Index(reference().face, code) != 0) {
            codes.push_back(utf8(code));
        }
    }
    textoverlayUnloadFont(font);
    const TextFont fresh = textoverlayLoadFontFile(DEJAVU_SANS, PIXEL_SIZE);
    ASSERT_GE(fresh, TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();
    // Draws codes[first] to codes[end - 1], 50 to an output.
    const auto drawCodes = [&](int first, int end) {
        for (int start = first; start < end; start += 50) {
            std::string line;
            for (int i = start; i < std::min(end, start + 50); ++i) {
                line += codes[static_cast<size_t>(i)];
            }
            drawnWindow(line.c_str(), fresh, 2.5f);
        }
    };
    before = rasterised();
    drawCodes(0, CODES);
    EXPECT_EQ(rasterised() - before, static_cast<std::uint64_t>(CODES));
    before = rasterised();
    drawCodes(CODES - KEPT, CODES);
    EXPECT_EQ(rasterised() - before, 0u) << "the last " << KEPT << " codes were not all kept";
    before = rasterised();
    drawCodes(0, CODES - KEPT);
    EXPECT_EQ(rasterised() - before, static_cast<std::uint64_t>(CODES - KEPT))
        << "the first " << CODES - KEPT << " codes were kept past the bound";
    textoverlayUnloadFont(fresh);
}

TEST_F(LoadedFontTest, LargeGlyphsGiveWayPastTheCachesTwoMegabytesOfPixels) {
    // The 26 capitals at 512 pixels, anti-aliased, drawn one at a time: their pixels, as
    // FreeType renders them, add up past the 2 MB a font keeps.
    constexpr int LARGE = 512;
    constexpr std::size_t BUDGET = std::size_t{2} << 20;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(reference().library, DEJAVU_SANS, 0, &face), 0);
    FT_Set_Pixel_Sizes(face, 0, LARGE);
    std::vector<std::size_t> bytes;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        ASSERT_EQ(FT_Load_Char(face, static_cast<FT_ULong>(letter), FT_LOAD_RENDER), 0);
        bytes.push_back(std::size_t{face->glyph->bitmap.width} * face->glyph->bitmap.rows);
    }
    FT_Done_Face(face);
    // Which letters keep their pixels after A to Z: each new glyph's pixels push out those of the
    // glyphs used least recently, the earliest letters, until they fit.
    std::size_t used = 0;
    std::size_t firstKept = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        while (used + bytes[i] > BUDGET) {
            used -= bytes[firstKept++];
        }
        used += bytes[i];
    }
    ASSERT_GT(firstKept, 0u) << "the letters fit the budget: nothing gives way";
    std::printf("at %d pixels, A to %c give way, %c to Z (%zu kB) stay\n", LARGE,
                static_cast<char>('A' + firstKept - 1), static_cast<char>('A' + firstKept),
                used / 1024);

    const TextFont font = textoverlayLoadFontFile(DEJAVU_SANS, LARGE);
    ASSERT_GE(font, TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();
    const auto rasterisedDrawing = [font](char letter) {
        const char text[2] = {letter, '\0'};
        const std::uint64_t before = rasterised();
        drawnWindow(text, font, 0.5f);
        return rasterised() - before;
    };
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        EXPECT_EQ(rasterisedDrawing(letter), 1u) << letter;
    }
    // From the last letter back to the first kept: all still there.
    for (std::size_t i = bytes.size(); i-- > firstKept;) {
        EXPECT_EQ(rasterisedDrawing(static_cast<char>('A' + i)), 0u)
            << static_cast<char>('A' + i) << " lost its pixels";
    }
    EXPECT_EQ(rasterisedDrawing(static_cast<char>('A' + firstKept - 1)), 1u)
        << static_cast<char>('A' + firstKept - 1) << " kept its pixels past the budget";
    textoverlayUnloadFont(font);
}

TEST_F(LoadedFontTest, EveryContextDrawsFromTheFontsOneCacheAndADestroyedOneKeepsNoGlyphs) {
    const TextFont font = textoverlayLoadFontFile(DEJAVU_SANS, PIXEL_SIZE);
    ASSERT_GE(font, TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();
    const char* text = "λ = 532 nm";
    const std::vector<char32_t> codes = codesOf(text);
    const std::set<char32_t> distinct(codes.begin(), codes.end());
    const int main = window();
    const int second = openTestWindow("second", WINDOW_SIZE, WINDOW_SIZE);
    prepareCurrentWindow(WINDOW_SIZE, WINDOW_SIZE);
    glColor3f(1.0f, 1.0f, 1.0f);
    std::uint64_t before = rasterised();
    const std::vector<Rgb> inSecond = drawnWindow(text, font);
    EXPECT_EQ(rasterised() - before, distinct.size());
    glutDestroyWindow(second);  // without textoverlayReleaseFonts
    glutSetWindow(main);
    before = rasterised();
    EXPECT_TRUE(drawnWindow(text, font) == inSecond);
    EXPECT_EQ(rasterised() - before, 0u) << "the main window rasterised the glyphs again";
    textoverlayUnloadFont(font);
}

TEST_F(LoadedFontTest, TheResidentSizeStaysBoundedOverTwoThousandLoadsAndFontsOfOneFileShareIt) {
#ifdef TORAVEL_SANITIZED
    GTEST_SKIP() << "a sanitized build keeps freed memory in quarantine";
#endif
    const std::vector<unsigned char> bytes = fileBytes(DEJAVU_SANS);
    // Fonts of the same file, kept loaded, share one copy of its bytes: each costs its face,
    // its composing image and its glyphs, well under half the file's size.
    constexpr int KEPT = 40;
    const long fileKb = static_cast<long>(bytes.size() / 1024);
    std::vector<TextFont> kept;
    // What the first font of a process costs once (FreeType's library, the context's glyph
    // textures and shader program) is no font's share: one of each loader is drawn and
    // unloaded first.
    for (const bool fromMemory : {false, true}) {
        const TextFont first =
            fromMemory ? textoverlayLoadFontMemory(bytes.data(), bytes.size(), PIXEL_SIZE)
                       : textoverlayLoadFontFile(DEJAVU_SANS, PIXEL_SIZE);
        ASSERT_GE(first, TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();
        drawAt(20.5f, 100.5f, "café, λ = 532 nm", first);
        glFinish();
        textoverlayUnloadFont(first);
    }
    const long beforeKept = residentKilobytes();
    for (int i = 0; i < KEPT; ++i) {
        kept.push_back(i % 2 == 0
                           ? textoverlayLoadFontFile(DEJAVU_SANS, PIXEL_SIZE)
                           : textoverlayLoadFontMemory(bytes.data(), bytes.size(), PIXEL_SIZE));
        ASSERT_GE(kept.back(), TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();
        drawAt(20.5f, 100.5f, "café, λ = 532 nm", kept.back());
        glFinish();
    }
    const long perFont = (residentKilobytes() - beforeKept) / KEPT;
    std::printf("each of %d fonts of one file kept %ld kB (bound %ld kB, half the file)\n", KEPT,
                perFont, fileKb / 2);
    EXPECT_LT(perFont, fileKb / 2);
    for (const TextFont font : kept) {
        textoverlayUnloadFont(font);
    }

    // Loads a font, from the file or from memory in turn, draws and measures with it, and
    // unloads it. The loader's failures and the font's measures fail the test here too.
    int round = 0;
    const auto cycle = [&] {
        const TextFont font =
            round++ % 2 == 0 ? textoverlayLoadFontFile(DEJAVU_SANS, PIXEL_SIZE)
                             : textoverlayLoadFontMemory(bytes.data(), bytes.size(), PIXEL_SIZE);
        EXPECT_GE(font, TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();
        drawAt(20.5f, 100.5f, "café, λ = 532 nm", font);
        // As a frame ends: Mesa keeps every drawing command it has not yet carried out.
        glFinish();
        EXPECT_GT(textWidth(font, "café"), 0);
        textoverlayUnloadFont(font);
    };
    for (int i = 0; i < 50; ++i) {  // the allocator's and the driver's first growth
        cycle();
    }
    const long before = residentKilobytes();
    ASSERT_GT(before, 0);
    for (int i = 0; i < 2000; ++i) {
        cycle();
    }
    const long grown = residentKilobytes() - before;
    // One font keeps its file (757 kB), so without the unload 2000 would keep 1.5 GB.
    constexpr long BOUND_KB = 2048;
    std::printf("resident size grown by %ld kB over 2000 loads and unloads (bound %ld kB)\n", grown,
                BOUND_KB);
    EXPECT_LT(grown, BOUND_KB);
}
