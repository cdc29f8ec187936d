// Loaded fonts that lie: copies of DejaVu Sans with their tables patched (units per em,
// ascender, descender, line gap, advances) are refused at load when their measures pass what
// a font may have, measured exactly when their advances are the widest a font may have, drawn
// with extents of no less than zero when garbled, drawn with nothing for a glyph too large,
// and drawn and measured as before when their file is changed after loading.
#include <fcntl.h>
#include <ft2build.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/gl_test_support.h"
#include "support/text_fixture.h"
#include "textoverlay/textoverlay.h"

using namespace testsupport;

namespace {

// The font every case starts from, from fonts-dejavu-core.
constexpr const char* DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// What the library lets a font reach, in ems of its pixel size: ascent and descent together
// (and the line height) 4, with a pixel of rounding for each; an advance or a glyph's box 8.
constexpr int EXTENT_EMS = 4;
constexpr int ADVANCE_EMS = 8;

// The most one load or one line's drawing may add to the memory in use.
constexpr std::int64_t MEMORY_BOUND = 64 << 20;

using Bytes = std::vector<unsigned char>;
using Picture = std::vector<std::string>;

Bytes readBytes(const char* path) {
    Bytes bytes;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return bytes;
    }
    unsigned char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    std::fclose(file);
    return bytes;
}

int u16(const Bytes& font, std::size_t at) {
    return font[at] << 8 | font[at + 1];
}

void setU16(Bytes& font, std::size_t at, int value) {
    font[at] = static_cast<unsigned char>((value >> 8) & 0xFF);
    font[at + 1] = static_cast<unsigned char>(value & 0xFF);
}

// The offset of the table `tag` from the font's table directory: the table count at byte 4,
// then one 16-byte record per table (tag, checksum, offset, length) from byte 12. 0 when the
// font has no such table.
std::size_t tableAt(const Bytes& font, const char* tag) {
    const int tables = u16(font, 4);
    for (int i = 0; i < tables; ++i) {
        const std::size_t record = 12 + 16 * static_cast<std::size_t>(i);
        if (std::memcmp(&font[record], tag, 4) == 0) {
            return static_cast<std::size_t>(font[record + 8]) << 24 |
                   static_cast<std::size_t>(font[record + 9]) << 16 |
                   static_cast<std::size_t>(font[record + 10]) << 8 | font[record + 11];
        }
    }
    return 0;
}

// Renames a table in the directory, so that FreeType no longer finds it (FreeType checks no
// checksum, so none is fixed here or below).
void hideTable(Bytes& font, const char* tag) {
    const int tables = u16(font, 4);
    for (int i = 0; i < tables; ++i) {
        const std::size_t record = 12 + 16 * static_cast<std::size_t>(i);
        if (std::memcmp(&font[record], tag, 4) == 0) {
            font[record] = 'X';
        }
    }
}

// The head table's units per em (at byte 18).
void setUnitsPerEm(Bytes& font, int units) {
    setU16(font, tableAt(font, "head") + 18, units);
}

// The hhea table's ascender, descender and line gap (bytes 4, 6 and 8, signed).
void setVerticalMetrics(Bytes& font, int ascender, int descender, int lineGap) {
    const std::size_t hhea = tableAt(font, "hhea");
    setU16(font, hhea + 4, ascender);
    setU16(font, hhea + 6, descender);
    setU16(font, hhea + 8, lineGap);
}

// The advance of glyph `index` in the hmtx table (the first of each 4-byte record, for the
// first numberOfHMetrics glyphs, hhea's byte 34).
void setAdvance(Bytes& font, int index, int advance) {
    const std::size_t hhea = tableAt(font, "hhea");
    ASSERT_LT(index, u16(font, hhea + 34));
    setU16(font, tableAt(font, "hmtx") + 4 * static_cast<std::size_t>(index), advance);
}

// Every advance in hmtx, and the largest advance hhea declares (byte 10).
void setEveryAdvance(Bytes& font, int advance, bool declared) {
    const std::size_t hhea = tableAt(font, "hhea");
    for (int i = 0; i < u16(font, hhea + 34); ++i) {
        setAdvance(font, i, advance);
    }
    if (declared) {
        setU16(font, hhea + 10, advance);
    }
}

// DejaVu Sans's own glyph index of a code, from FreeType.
int glyphIndexOf(char32_t code) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int index = 0;
    if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, DEJAVU_SANS, 0, &face) == 0) {
        index = static_cast<int>(FT_Get_Char_Index(face, code));
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return index;
}

// What FreeType itself makes of a font file at a pixel size, hinted as the library draws:
// its measures and the advance of a code, in whole pixels.
struct Measures {
    int ascent = 0;
    int descent = 0;
    int lineHeight = 0;
};
int pixels26(FT_Pos value) {
    return static_cast<int>((value + 32) >> 6);
}
Measures freeTypeMeasures(const std::string& path, int pixelSize) {
    Measures measures;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, path.c_str(), 0, &face) == 0) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
        measures.ascent = pixels26(face->size->metrics.ascender);
        measures.descent = -pixels26(face->size->metrics.descender);
        measures.lineHeight = pixels26(face->size->metrics.height);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return measures;
}
int freeTypeAdvance(const std::string& path, int pixelSize, char32_t code) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int advance = -1;
    if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, path.c_str(), 0, &face) == 0) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_TARGET_NORMAL) == 0) {
            advance = pixels26(face->glyph->advance.x);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return advance;
}

// The heap memory in use, in bytes (-1 under a sanitizer, whose allocator keeps its own).
std::int64_t memoryInUse() {
#ifdef TORAVEL_SANITIZED
    return -1;
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
#endif
}

// Checks that memory in use grew by less than MEMORY_BOUND since `before`.
void expectLittleMemory(std::int64_t before, const std::string& what) {
    if (before < 0) {
        return;  // a sanitized build: no figure to judge
    }
    const std::int64_t grown = memoryInUse() - before;
    EXPECT_LT(grown, MEMORY_BOUND) << what << ": memory in use grew by " << grown
                                   << " bytes, expected less than " << MEMORY_BOUND;
}

class HostileFontTest : public TextOverlayTest {
protected:
    // A directory of this process's own for the patched copies.
    static const std::string& directory() {
        static const std::string path = [] {
            char name[] = "/tmp/toravel-hostile-fonts-XXXXXX";
            return std::string(mkdtemp(name) != nullptr ? name : "/tmp");
        }();
        return path;
    }

    // The copies written, removed with the directory after the test.
    static std::vector<std::string>& written() {
        static std::vector<std::string> paths;
        return paths;
    }

    // Writes a patched copy as `name` in the directory and returns its path.
    static std::string writeFont(const Bytes& bytes, const std::string& name) {
        const std::string path = directory() + "/" + name + ".ttf";
        written().push_back(path);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr) << path;
        if (file != nullptr) {
            EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
            std::fclose(file);
        }
        return path;
    }

    // DejaVu Sans patched by `patch`, written as `name`.
    static std::string patchedFont(const std::string& name,
                                   const std::function<void(Bytes&)>& patch) {
        Bytes bytes = readBytes(DEJAVU_SANS);
        EXPECT_GT(bytes.size(), 12u) << DEJAVU_SANS << " is missing";
        if (bytes.size() > 12) {
            patch(bytes);
        }
        return writeFont(bytes, name);
    }

    static void TearDownTestSuite() {
        for (const std::string& path : written()) {
            std::remove(path.c_str());
        }
        std::remove(directory().c_str());
    }

    void TearDown() override {
        textoverlaySetTextScale(1);
        textoverlaySetTextStyle(TEXTOVERLAY_STYLE_PLAIN, nullptr, 0);
        TextOverlayTest::TearDown();
    }
};

}  // namespace

TEST_F(HostileFontTest, FontsPastTheLimitsAreRefusedWithTheReasonAndFontsAtThemLoad) {
    const int em = 2048;  // DejaVu Sans's units per em
    const struct {
        const char* name;
        int pixelSize;
        std::function<void(Bytes&)> patch;
        bool refused;
        const char* reason;  // part of the message when refused
    } cases[] = {
        {"an ascender of 32767 at 16 units per em", 512,
         [](Bytes& font) {
             setUnitsPerEm(font, 16);
             setVerticalMetrics(font, 32767, -483, 0);
         },
         true, "ascent"},
        // An ascender of 3 em and a descender of 1: 4 em, at 512 pixels 2048 pixels; a 64th of
        // an em more is 8 pixels past it.
        {"ascent and descent a 64th of an em past 4 em", 512,
         [em](Bytes& font) { setVerticalMetrics(font, (EXTENT_EMS - 1) * em + em / 64, -em, 0); },
         true, "ascent"},
        {"ascent and descent of 4 em", 512,
         [em](Bytes& font) { setVerticalMetrics(font, (EXTENT_EMS - 1) * em, -em, 0); }, false, ""},
        {"ascent and descent of 4 em at 1 pixel", 1,
         [em](Bytes& font) { setVerticalMetrics(font, (EXTENT_EMS - 1) * em, -em, 0); }, false, ""},
        {"a line gap of 16 em", 20,
         [](Bytes& font) { setVerticalMetrics(font, 1901, -483, 32767); }, true, "line height"},
        {"every advance 65535 units, declared", 512,
         [](Bytes& font) { setEveryAdvance(font, 65535, true); }, true, "advance"},
        {"one advance of 65535 units, not declared", 20,
         [](Bytes& font) { setAdvance(font, glyphIndexOf('W'), 65535); }, true, "advance"},
        {"every advance 8 em", 512,
         [em](Bytes& font) { setEveryAdvance(font, ADVANCE_EMS * em, true); }, false, ""},
        // At 512 pixels a 256th of an em is 2 pixels, past the pixel of rounding.
        {"every advance a 256th of an em past 8 em", 512,
         [em](Bytes& font) { setEveryAdvance(font, ADVANCE_EMS * em + em / 256, true); }, true,
         "advance"},
    };
    int number = 0;
    for (const auto& c : cases) {
        const std::string path = patchedFont("limits" + std::to_string(number++), c.patch);
        const std::int64_t before = memoryInUse();
        const TextFont font = textoverlayLoadFont(path.c_str(), c.pixelSize);
        const std::string message = textoverlayLoadError();
        std::printf("%s at %d pixels: %s\n", c.name, c.pixelSize,
                    font >= TEXTOVERLAY_FONT_LOADED_FIRST ? "loaded" : message.c_str());
        if (c.refused) {
            EXPECT_EQ(font, TEXTOVERLAY_LOAD_NOT_A_FONT) << c.name;
            EXPECT_NE(message.find(c.reason), std::string::npos)
                << c.name << ": the message \"" << message << "\" does not say \"" << c.reason
                << "\"";
        } else {
            EXPECT_GE(font, TEXTOVERLAY_FONT_LOADED_FIRST) << c.name << ": " << message;
            // The tallest image a line can take is composed at once.
            drawAt(20.5f, 100.5f, "Hg", font);
        }
        expectLittleMemory(before, c.name);
    }
}

TEST_F(HostileFontTest, TheWidestAdvancesAreSummedExactlyAndDrawOnlyTheWindowsPart) {
    // Every advance 8 em, at the largest size, the space's included; W's a few units less,
    // so that the sums are odd numbers past the 24 bits a float holds exactly. No kerning.
    const int em = 2048;
    const int size = 512;
    const std::string path = patchedFont("wide", [em](Bytes& font) {
        setEveryAdvance(font, ADVANCE_EMS * em, true);
        setAdvance(font, glyphIndexOf('W'), ADVANCE_EMS * em - 4);
        hideTable(font, "kern");
    });
    const TextFont font = textoverlayLoadFont(path.c_str(), size);
    ASSERT_GE(font, TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();
    const std::int64_t space = freeTypeAdvance(path, size, ' ');
    const std::int64_t w = freeTypeAdvance(path, size, 'W');
    ASSERT_EQ(space, ADVANCE_EMS * size);
    ASSERT_EQ(w % 2, 1) << "W's advance " << w << " is even";

    // A line of 1998 tabs (15984 spaces) and a W, and a line of 1999 W.
    const std::string tabs = std::string(1998, '\t') + "W";
    const std::string ws(1999, 'W');
    for (int scale = 1; scale <= 4; scale += 3) {
        textoverlaySetTextScale(scale);
        const std::int64_t tabsWidth = (15984 * space + w) * scale;
        const std::int64_t wsWidth = 1999 * w * scale;
        EXPECT_EQ(textWidth(font, "%s", tabs.c_str()), tabsWidth) << "scale " << scale;
        EXPECT_EQ(textWidth(font, "%s", ws.c_str()), wsWidth) << "scale " << scale;
    }
    textoverlaySetTextScale(1);

    // The next W starts 8 em on, far past the window: the line shows what one W shows.
    drawAt(20.5f, 60.5f, "W", font);
    const Picture one = readPicture(0, 0, WINDOW_SIZE, WINDOW_SIZE, black);
    ASSERT_NE(one, Picture(WINDOW_SIZE, std::string(WINDOW_SIZE, '.'))) << "W drew nothing";
    glClear(GL_COLOR_BUFFER_BIT);
    const std::int64_t before = memoryInUse();
    drawAt(20.5f, 60.5f, ws.c_str(), font);
    expectLittleMemory(before, "1999 W drawn");
    EXPECT_EQ(readPicture(0, 0, WINDOW_SIZE, WINDOW_SIZE, black), one);

    // A box behind the widest line at the largest scale, 262 million pixels long: the window's
    // part of it is filled, from the line's start on and from its descent to its ascent.
    textoverlaySetTextScale(4);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    textoverlaySetTextStyle(TEXTOVERLAY_STYLE_BOX, grey, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    drawAt(20.5f, 60.5f, tabs.c_str(), font);
    const TextExtent extent = textExtent(font);
    Picture boxed;
    for (int y = WINDOW_SIZE - 1; y >= 0; --y) {
        const bool inside = y >= 60 - extent.descent && y < 60 + extent.ascent;
        boxed.push_back(std::string(20, '.') + std::string(WINDOW_SIZE - 20, inside ? '#' : '.'));
    }
    EXPECT_EQ(readPictureOfColour(0, 0, WINDOW_SIZE, WINDOW_SIZE, {128, 128, 128}), boxed);
}

TEST_F(HostileFontTest, GarbledVerticalMetricsGiveExtentsOfNoLessThanZero) {
    const struct {
        const char* name;
        int ascender;
        int descender;
        int lineGap;
    } cases[] = {
        {"an ascender below the baseline", -300, -483, 0},
        {"a descender above the baseline", 1901, 300, 0},
        {"both the wrong way, and a negative line gap", -600, 900, -3000},
    };
    int number = 0;
    for (const auto& c : cases) {
        const std::string path = patchedFont(
            "garbled" + std::to_string(number++),
            [&](Bytes& font) { setVerticalMetrics(font, c.ascender, c.descender, c.lineGap); });
        const int size = 20;
        const TextFont font = textoverlayLoadFont(path.c_str(), size);
        ASSERT_GE(font, TEXTOVERLAY_FONT_LOADED_FIRST) << c.name << ": " << textoverlayLoadError();
        const Measures own = freeTypeMeasures(path, size);
        const Measures expected{std::max(0, own.ascent), std::max(0, own.descent),
                                std::max(0, own.lineHeight)};
        EXPECT_TRUE(own.ascent < 0 || own.descent < 0 || own.lineHeight < 0)
            << c.name << ": FreeType's measures are all positive, the case tests nothing";
        for (int scale = 1; scale <= 4; scale += 3) {
            textoverlaySetTextScale(scale);
            const TextExtent extent = textExtent(font);
            EXPECT_EQ(extent.ascent, expected.ascent * scale) << c.name << ", scale " << scale;
            EXPECT_EQ(extent.descent, expected.descent * scale) << c.name << ", scale " << scale;
            EXPECT_EQ(extent.lineHeight, expected.lineHeight * scale)
                << c.name << ", scale " << scale;
            glClear(GL_COLOR_BUFFER_BIT);
            drawAt(20.5f, 100.5f, "Hg\nHg", font);
            EXPECT_NO_GL_ERROR();
        }
        textoverlaySetTextScale(1);
    }
}

TEST_F(HostileFontTest, AGlyphLargerThanAFontMayHaveDrawsNothingAndTakesLittleMemory) {
    // 128 units per em with measures to match: the full block (U+2588), 1615 by 2433 units
    // from just left of the pen, is 12.6 by 19 em.
    const std::string path = patchedFont("large", [](Bytes& font) {
        setUnitsPerEm(font, 128);
        setVerticalMetrics(font, 119, -30, 0);
        setEveryAdvance(font, 128, true);
        hideTable(font, "kern");
    });
    const int size = 512;
    const TextFont font = textoverlayLoadFont(path.c_str(), size);
    ASSERT_GE(font, TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();
    const std::int64_t before = memoryInUse();
    drawAt(20.5f, 100.5f, "\u2588", font);
    expectLittleMemory(before, "the block drawn");
    const PixelBox box = ink();
    EXPECT_TRUE(box.empty) << "the block drew " << toString(box);
    // Its advance still counts: one em.
    EXPECT_EQ(textWidth(font, "\u2588\u2588"), 2 * size);
    EXPECT_EQ(rasterX(), 20.5f + static_cast<float>(size));
}

TEST_F(HostileFontTest, AFontFileChangedAfterLoadingStillDrawsAndMeasuresAsBefore) {
    const TextFont pristine = textoverlayLoadFont(DEJAVU_SANS, 20);
    ASSERT_GE(pristine, TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();
    const struct {
        const char* name;
        std::function<void(const std::string&)> change;
    } cases[] = {
        {"truncated to nothing",
         [](const std::string& path) {
             const int descriptor = open(path.c_str(), O_WRONLY);
             ASSERT_GE(descriptor, 0) << path;
             EXPECT_EQ(ftruncate(descriptor, 0), 0);
             close(descriptor);
         }},
        {"overwritten with zeros",
         [](const std::string& path) {
             const Bytes zeros(readBytes(DEJAVU_SANS).size(), 0);
             std::FILE* file = std::fopen(path.c_str(), "r+b");
             ASSERT_NE(file, nullptr) << path;
             EXPECT_EQ(std::fwrite(zeros.data(), 1, zeros.size(), file), zeros.size());
             std::fclose(file);
         }},
    };
    // Glyphs neither loaded nor measured before the change, so they must be read after it.
    const char* const text = "Qz jög ½∂";
    glClear(GL_COLOR_BUFFER_BIT);
    drawAt(20.5f, 100.5f, text, pristine);
    const Picture expected = readPicture(10, 85, 180, 30, black);
    const int expectedWidth = textWidth(pristine, "%s", text);
    int number = 0;
    for (const auto& c : cases) {
        const std::string path = patchedFont("changed" + std::to_string(number++), [](Bytes&) {});
        const TextFont font = textoverlayLoadFont(path.c_str(), 20);
        ASSERT_GE(font, TEXTOVERLAY_FONT_LOADED_FIRST) << c.name << ": " << textoverlayLoadError();
        c.change(path);
        EXPECT_EQ(textWidth(font, "%s", text), expectedWidth) << c.name;
        glClear(GL_COLOR_BUFFER_BIT);
        drawAt(20.5f, 100.5f, text, font);
        const Picture drawn = readPicture(10, 85, 180, 30, black);
        EXPECT_EQ(drawn, expected) << c.name << "\n  expected:" << pictureText(expected)
                                   << "\n  observed:" << pictureText(drawn);
    }
}

TEST_F(HostileFontTest, FilesThatCannotBeFontsAreRefusedWithoutWaitingOrReading) {
    const struct {
        const char* name;
        std::function<std::string()> make;  // returns the path
        const char* reason;
    } cases[] = {
        // Opening a named pipe for reading waits for a writer, for ever if none comes.
        {"a named pipe",
         [] {
             const std::string path = directory() + "/pipe.ttf";
             written().push_back(path);
             EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
             return path;
         },
         "not a regular file"},
        {"a directory", [] { return directory() + "/"; }, "not a regular file"},
        {"a device that never ends", [] { return std::string("/dev/zero"); }, "not a regular file"},
        // Sparse: it takes no room on the disk, but would take 257 MB in memory.
        {"a file of 257 MB",
         [] {
             const std::string path = directory() + "/huge.ttf";
             written().push_back(path);
             const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
             EXPECT_GE(descriptor, 0) << path;
             EXPECT_EQ(ftruncate(descriptor, off_t{257} << 20), 0);
             close(descriptor);
             return path;
         },
         "larger than 256 MB"},
    };
    for (const auto& c : cases) {
        const std::string path = c.make();
        const std::int64_t before = memoryInUse();
        EXPECT_EQ(textoverlayLoadFont(path.c_str(), 20), TEXTOVERLAY_LOAD_NOT_A_FONT) << c.name;
        expectLittleMemory(before, c.name);
        const std::string message = textoverlayLoadError();
        EXPECT_NE(message.find(c.reason), std::string::npos)
            << c.name << ": the message \"" << message << "\" does not say \"" << c.reason << "\"";
    }
}
