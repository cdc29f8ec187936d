// Loading fonts through fontconfig and FreeType, rasterising their glyphs on first use into the
// current context's cache, and composing a line's glyphs into one image with kerning. A font is
// read whole into memory and its measures are checked when it is loaded, so that neither a
// file changed later nor a damaged or hostile font can crash, stall or exhaust an output.
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <sys/stat.h>
#include <unistd.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "glyphs.h"
#include "loaded_fonts.h"

namespace textoverlay_detail {
namespace {

// The widest image one composed part of a line takes; longer lines take several.
constexpr int COMPOSED_WIDTH = 2048;
constexpr int MIN_PIXEL_SIZE = 1;
constexpr int MAX_PIXEL_SIZE = 512;

// What a font's measures may reach, in ems (multiples of its pixel size); a font past them is
// damaged or hostile, not merely large, and is refused. Real fonts stay far below: ascent and
// descent add up to 1.2 em in DejaVu Sans and 1.5 em in URW's C059, and the widest advance
// among the fonts of a desktop system is 3.6 em (DejaVu Math TeX Gyre). The ascent and descent
// set the rows of a line's image, so they bound its memory; the advances bound the widths,
// which add up over thousands of codes.
constexpr int MAX_EXTENT_EMS = 4;   // ascent plus descent, and the line height
constexpr int MAX_ADVANCE_EMS = 8;  // an advance, a kerning, and a glyph's box each way
// FreeType rounds the ascent up and the descent down to whole pixels: a pixel for each.
constexpr int EXTENT_ROUNDING = 2;

// The rows a line's image keeps past the ascent and past the descent, for ink that reaches
// there.
constexpr int marginRows(int pixelSize) {
    return 2 + pixelSize / 8;
}

// One line's image (one part of it) never takes more than this: with the limits above the
// largest, at 512 pixels, takes 4.5 MB. A font whose image would be larger is refused.
constexpr std::size_t MAX_IMAGE_BYTES = std::size_t{64} << 20;
static_assert(static_cast<std::size_t>(MAX_EXTENT_EMS * MAX_PIXEL_SIZE + EXTENT_ROUNDING +
                                       2 * marginRows(MAX_PIXEL_SIZE)) *
                  COMPOSED_WIDTH <=
              MAX_IMAGE_BYTES);

// A font file larger than this is refused rather than read into memory; the largest font
// collections take about 120 MB.
constexpr off_t MAX_FILE_BYTES = off_t{256} << 20;

// Closes a face when its font goes.
struct FaceCloser {
    void operator()(FT_Face face) const {
        FT_Done_Face(face);
    }
};

// One code's glyph in a loaded font: its index in the face (0 where the face lacks it), its
// advance, and once it is drawn its place against the pen on the baseline and its pixels, one
// byte each (coverage, or 0 and 255 for one-bit fonts), top row first.
struct CachedGlyph {
    char32_t code = 0;
    unsigned int index = 0;
    int advance = 0;  // pixels
    bool rasterised = false;
    int left = 0;  // from the pen to the first column
    int top = 0;   // from the baseline up to the first row
    int width = 0;
    int rows = 0;
    std::vector<unsigned char> pixels;
    std::uint64_t lastUse = 0;  // the cache's clock at its last lookup
};

// A font's glyphs, shared by every context (they are pixels in client memory, drawn with
// glDrawPixels): at most MAX_CACHED_GLYPHS codes, found through a table sorted by code, so
// that no two codes ever compete for a place, and at most GLYPH_PIXEL_BUDGET bytes of pixels.
// Past either bound the least recently used glyph gives way. Lookups allocate nothing; only a
// glyph met for the first time (or again after it gave way) does.
struct GlyphCache {
    std::vector<CachedGlyph> glyphs;
    std::vector<std::uint16_t> byCode;  // indices into glyphs, in the order of their codes
    std::size_t pixelBytes = 0;         // the pixels' allocated bytes
    std::uint64_t clock = 0;
};
constexpr std::size_t MAX_CACHED_GLYPHS = 1024;
constexpr std::size_t GLYPH_PIXEL_BUDGET = std::size_t{2} << 20;

// One loaded font: its file's bytes, its face at its pixel size, its measures, its glyphs, its
// fallback, and the scratch image its lines are composed in (allocated once, when it is
// loaded).
struct LoadedFont {
    // The whole font file, read at load: FreeType reads the face from here, never from the
    // file again. Shared by the loaded fonts whose files hold the same bytes (see
    // sharedFileBytes). Declared before the face, so that the face is closed before it goes.
    std::shared_ptr<const std::vector<unsigned char>> file;
    std::unique_ptr<FT_FaceRec_, FaceCloser> face;
    int limit = 0;  // pixels an advance, a kerning or a glyph's box may reach (MAX_ADVANCE_EMS)
    bool oneBit = false;
    bool kerning = false;
    FT_Int32 loadFlags = 0;
    int ascent = 0;
    int descent = 0;
    int lineHeight = 0;
    int capitalHeight = 0;
    int margin = 0;       // columns left of the pen's start, and rows past ascent and descent
    int imageRows = 0;    // from `descent + margin` below the baseline to `ascent + margin` above
    int imageStride = 0;  // bytes per image row
    int usedBytes = 0;    // bytes of each row the last image set, cleared before the next
    std::vector<unsigned char> image;
    GlyphCache cache;
    TextFont fallback = 0;  // where codes the face lacks come from; 0 for none
    TextFont number = 0;    // its number, never given to another font
};

// The loaded fonts by number, in the order they were loaded. Numbers are never given twice, so
// a number kept after its font was unloaded (as a fallback, or by the caller) finds nothing.
struct NumberedFont {
    TextFont number = 0;
    std::unique_ptr<LoadedFont> font;
};

FT_Library library = nullptr;
std::vector<NumberedFont> loadedFonts;
TextFont nextFontNumber = TEXTOVERLAY_FONT_LOADED_FIRST;
char loadError[512] = "";
std::uint64_t glyphsRasterised = 0;

// Where `font` stands in loadedFonts, or where it would.
std::vector<NumberedFont>::iterator fontPlace(TextFont font) {
    return std::lower_bound(
        loadedFonts.begin(), loadedFonts.end(), font,
        [](const NumberedFont& entry, TextFont number) { return entry.number < number; });
}

LoadedFont* loadedFont(TextFont font) {
    const auto place = fontPlace(font);
    return place != loadedFonts.end() && place->number == font ? place->font.get() : nullptr;
}

int failLoading(int code, const char* format, const char* pattern) {
    std::snprintf(loadError, sizeof loadError, format, pattern);
    return code;
}

// Generic family names fontconfig resolves to a font of another name.
bool isGenericFamily(const char* family) {
    for (const char* generic : {"sans-serif", "sans", "serif", "monospace", "mono", "cursive",
                                "fantasy", "system-ui", "emoji", "math"}) {
        if (FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(family),
                               reinterpret_cast<const FcChar8*>(generic)) == 0) {
            return true;
        }
    }
    return false;
}

// The file and face index fontconfig matches to `pattern`; false when none has the family the
// pattern names (fontconfig itself always falls back on some font).
bool matchFont(const char* pattern, std::string& file, int& index) {
    if (FcInit() == FcFalse) {
        return false;
    }
    FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (wanted == nullptr) {
        return false;
    }
    FcChar8* family = nullptr;
    const bool namesFamily = FcPatternGetString(wanted, FC_FAMILY, 0, &family) == FcResultMatch;
    std::string wantedFamily = namesFamily ? reinterpret_cast<const char*>(family) : "";
    FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, wanted, &result);
    FcPatternDestroy(wanted);
    if (match == nullptr) {
        return false;
    }
    bool found = !namesFamily || isGenericFamily(wantedFamily.c_str());
    FcChar8* matchedFamily = nullptr;
    for (int i = 0;
         !found && FcPatternGetString(match, FC_FAMILY, i, &matchedFamily) == FcResultMatch; ++i) {
        found = FcStrCmpIgnoreCase(matchedFamily,
                                   reinterpret_cast<const FcChar8*>(wantedFamily.c_str())) == 0;
    }
    FcChar8* path = nullptr;
    found = found && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
    if (found) {
        file = reinterpret_cast<const char*>(path);
        index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
    }
    FcPatternDestroy(match);
    return found;
}

// Whole pixels of a 26.6 value, rounded; kept within 2^24 pixels either way, far past every
// limit, so that what a damaged font gives can neither overflow nor wrap.
int roundedPixels(FT_Pos value) {
    constexpr FT_Pos RANGE = FT_Pos{1} << 30;  // 2^24 pixels in 26.6
    return static_cast<int>((std::clamp(value, -RANGE, RANGE) + 32) >> 6);
}

// An advance in whole pixels, from 0 to the font's limit: a hinted advance may differ from the
// one checked at load (a TrueType glyph's instructions may move it anywhere).
int advancePixels(const LoadedFont& font, FT_Pos advance) {
    return std::clamp(roundedPixels(advance), 0, font.limit);
}

// Reads a font file whole into `bytes`. Refuses, with the reason in loadError, a file that
// cannot be read, that is not a regular file (opened without blocking, so that a named pipe is
// refused rather than waited on) or that is larger than MAX_FILE_BYTES.
bool readFontFile(const std::string& path, std::vector<unsigned char>& bytes) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        std::snprintf(loadError, sizeof loadError, "\"%.400s\" cannot be opened: %s", path.c_str(),
                      std::strerror(errno));
        return false;
    }
    struct stat status {};
    const bool regular = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    if (!regular || status.st_size > MAX_FILE_BYTES) {
        close(descriptor);
        std::snprintf(loadError, sizeof loadError,
                      regular ? "\"%.400s\" is not a font file: larger than %d MB"
                              : "\"%.400s\" is not a font file: not a regular file",
                      path.c_str(), static_cast<int>(MAX_FILE_BYTES >> 20));
        return false;
    }
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(descriptor, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    close(descriptor);
    if (done < bytes.size()) {
        std::snprintf(loadError, sizeof loadError, "\"%.400s\" could not be read whole",
                      path.c_str());
        return false;
    }
    return true;
}

// The widest advance of the face's glyphs at its pixel size, unhinted, in 16.16 pixels, and
// its glyph. FreeType reads TrueType and OpenType advances from their metrics table without
// loading a glyph; other formats load each glyph.
FT_Fixed widestAdvance(FT_Face face, FT_UInt& widestGlyph) {
    constexpr FT_UInt CHUNK = 256;
    FT_Fixed advances[CHUNK];
    FT_Fixed widest = 0;
    const auto glyphs = static_cast<FT_UInt>(std::max<FT_Long>(face->num_glyphs, 0));
    for (FT_UInt first = 0; first < glyphs; first += CHUNK) {
        const FT_UInt count = std::min(CHUNK, glyphs - first);
        const bool all = FT_Get_Advances(face, first, count, FT_LOAD_NO_HINTING, advances) == 0;
        for (FT_UInt i = 0; i < count; ++i) {
            // Glyphs that cannot be loaded have no advance to check.
            if (!all && FT_Get_Advance(face, first + i, FT_LOAD_NO_HINTING, &advances[i]) != 0) {
                advances[i] = 0;
            }
            if (std::labs(advances[i]) > widest) {
                widest = std::labs(advances[i]);
                widestGlyph = first + i;
            }
        }
    }
    return widest;
}

// Takes the face's measures at `pixelSize` into `font` and checks them against the limits; a
// negative ascent, descent or line height (a garbled font) counts as 0. Refuses, with the
// reason in loadError, a font whose ascent and descent add up to more than MAX_EXTENT_EMS (a
// pixel of rounding each allowed), whose line height is more than that, or one of whose
// advances is more than MAX_ADVANCE_EMS.
bool takeMeasures(LoadedFont& font, const std::string& file, int pixelSize) {
    const FT_Size_Metrics& metrics = font.face->size->metrics;
    font.ascent = std::max(0, roundedPixels(metrics.ascender));
    font.descent = std::max(0, -roundedPixels(metrics.descender));
    font.lineHeight = std::max(0, roundedPixels(metrics.height));
    const int extentLimit = MAX_EXTENT_EMS * pixelSize + EXTENT_ROUNDING;
    if (font.ascent + font.descent > extentLimit) {
        std::snprintf(loadError, sizeof loadError,
                      "\"%.300s\" is a damaged font: its ascent and descent add up to %d pixels "
                      "at %d pixels, past the %d (%d ems) a font may take",
                      file.c_str(), font.ascent + font.descent, pixelSize, extentLimit,
                      MAX_EXTENT_EMS);
        return false;
    }
    if (font.lineHeight > extentLimit) {
        std::snprintf(loadError, sizeof loadError,
                      "\"%.300s\" is a damaged font: its line height is %d pixels at %d pixels, "
                      "past the %d (%d ems) a font may take",
                      file.c_str(), font.lineHeight, pixelSize, extentLimit, MAX_EXTENT_EMS);
        return false;
    }
    font.limit = MAX_ADVANCE_EMS * pixelSize + 1;  // a pixel of rounding
    FT_UInt widestGlyph = 0;
    const FT_Fixed widest = widestAdvance(font.face.get(), widestGlyph);
    if (widest > static_cast<FT_Fixed>(font.limit) << 16) {
        std::snprintf(loadError, sizeof loadError,
                      "\"%.300s\" is a damaged font: glyph %u has an advance of %ld pixels at %d "
                      "pixels, past the %d (%d ems) a font may take",
                      file.c_str(), widestGlyph, static_cast<long>((widest + 0x8000) >> 16),
                      pixelSize, font.limit, MAX_ADVANCE_EMS);
        return false;
    }
    return true;
}

// Whether the glyph loaded in the face's slot stays within the font's limit: its box no wider
// and no taller than the limit, and no edge of it farther from the pen. Rasterising a glyph
// past it could take up to a gigabyte; it draws nothing instead.
bool withinGlyphLimit(const LoadedFont& font, const FT_GlyphSlot slot) {
    FT_Pos left = 0;
    FT_Pos right = 0;
    FT_Pos bottom = 0;
    FT_Pos top = 0;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box{};
        FT_Outline_Get_CBox(&slot->outline, &box);  // 26.6, rounded outwards to pixels
        left = box.xMin >> 6;
        bottom = box.yMin >> 6;
        right = (box.xMax + 63) >> 6;
        top = (box.yMax + 63) >> 6;
    } else if (slot->format == FT_GLYPH_FORMAT_BITMAP) {
        left = slot->bitmap_left;
        right = left + static_cast<FT_Pos>(slot->bitmap.width);
        top = slot->bitmap_top;
        bottom = top - static_cast<FT_Pos>(slot->bitmap.rows);
    } else {
        return false;  // a format neither rasterised nor drawn here
    }
    const FT_Pos limit = font.limit;
    return right - left <= limit && top - bottom <= limit && left >= -limit && right <= limit &&
           bottom >= -limit && top <= limit;
}

// Frees a cached glyph's pixels; it keeps its index and advance.
void dropPixels(GlyphCache& cache, CachedGlyph& glyph) {
    cache.pixelBytes -= glyph.pixels.capacity();
    std::vector<unsigned char>().swap(glyph.pixels);
    glyph.rasterised = false;
}

// The least recently used of the cache's glyphs, of those with pixels when `withPixels` is
// set and other than `keep`; nullptr when there is none.
CachedGlyph* leastRecentlyUsed(GlyphCache& cache, bool withPixels, const CachedGlyph* keep) {
    CachedGlyph* oldest = nullptr;
    for (CachedGlyph& glyph : cache.glyphs) {
        if (&glyph != keep && (!withPixels || glyph.rasterised) &&
            (oldest == nullptr || glyph.lastUse < oldest->lastUse)) {
            oldest = &glyph;
        }
    }
    return oldest;
}

// Where `code` stands in the cache's table by code, or where it would.
std::vector<std::uint16_t>::iterator codePlace(GlyphCache& cache, char32_t code) {
    return std::lower_bound(cache.byCode.begin(), cache.byCode.end(), code,
                            [&cache](std::uint16_t glyph, char32_t wanted) {
                                return cache.glyphs[glyph].code < wanted;
                            });
}

// The cache's glyph of `code`, with its index and advance as it is drawn (hinted); asks
// FreeType only when the code is not there, making room by dropping the least recently used
// glyph when the cache is full. The glyph stays valid until the next lookup in this font.
CachedGlyph& glyphOf(LoadedFont& font, char32_t code) {
    GlyphCache& cache = font.cache;
    const auto place = codePlace(cache, code);
    if (place != cache.byCode.end() && cache.glyphs[*place].code == code) {
        CachedGlyph& glyph = cache.glyphs[*place];
        glyph.lastUse = ++cache.clock;
        return glyph;
    }
    std::size_t slot = cache.glyphs.size();
    if (slot < MAX_CACHED_GLYPHS) {
        cache.glyphs.emplace_back();
    } else {
        CachedGlyph& oldest = *leastRecentlyUsed(cache, false, nullptr);
        slot = static_cast<std::size_t>(&oldest - cache.glyphs.data());
        dropPixels(cache, oldest);
        cache.byCode.erase(codePlace(cache, oldest.code));
    }
    cache.byCode.insert(codePlace(cache, code), static_cast<std::uint16_t>(slot));
    CachedGlyph& glyph = cache.glyphs[slot];
    glyph.code = code;
    glyph.index = FT_Get_Char_Index(font.face.get(), code);  // 0, the missing glyph's box, if none
    glyph.advance = FT_Load_Glyph(font.face.get(), glyph.index, font.loadFlags) == 0
                        ? advancePixels(font, font.face->glyph->advance.x)
                        : 0;
    glyph.rasterised = false;
    glyph.lastUse = ++cache.clock;
    return glyph;
}

int kerningPixels(const LoadedFont& font, unsigned int previous, unsigned int index) {
    if (!font.kerning || previous == 0 || index == 0) {
        return 0;
    }
    FT_Vector delta{};
    FT_Get_Kerning(font.face.get(), previous, index, FT_KERNING_DEFAULT, &delta);
    return std::clamp(roundedPixels(delta.x), -font.limit, font.limit);
}

// Rasterises a cached glyph's pixels unless it has them, first freeing the least recently used
// glyphs' pixels while the cache's would pass GLYPH_PIXEL_BUDGET (a glyph larger than the budget
// alone is kept alone); no pixels for a glyph past the font's limit.
void rasterise(LoadedFont& font, CachedGlyph& glyph) {
    if (glyph.rasterised) {
        return;
    }
    glyph.rasterised = true;
    ++glyphsRasterised;
    // No pixels until they are there: a glyph rasterised again after its pixels gave way may
    // fail where it did not before.
    glyph.left = 0;
    glyph.top = 0;
    glyph.width = 0;
    glyph.rows = 0;
    if (FT_Load_Glyph(font.face.get(), glyph.index, font.loadFlags) != 0) {
        return;
    }
    const FT_GlyphSlot slot = font.face->glyph;
    // Rendered as FT_LOAD_RENDER would, once its size is known to be within the limit.
    if (!withinGlyphLimit(font, slot) ||
        FT_Render_Glyph(slot, static_cast<FT_Render_Mode>(FT_LOAD_TARGET_MODE(font.loadFlags))) !=
            0) {
        return;
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    const std::size_t bytes = std::size_t{bitmap.width} * bitmap.rows;
    GlyphCache& cache = font.cache;
    while (cache.pixelBytes + bytes > GLYPH_PIXEL_BUDGET) {
        CachedGlyph* oldest = leastRecentlyUsed(cache, true, &glyph);
        if (oldest == nullptr) {
            break;
        }
        dropPixels(cache, *oldest);
    }
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.pixels.assign(bytes, 0);
    cache.pixelBytes += glyph.pixels.capacity();
    for (int row = 0; row < glyph.rows; ++row) {
        const unsigned char* source = bitmap.buffer + row * bitmap.pitch;
        unsigned char* target = &glyph.pixels[static_cast<std::size_t>(row) * glyph.width];
        for (int column = 0; column < glyph.width; ++column) {
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                target[column] = (source[column / 8] >> (7 - column % 8) & 1) != 0 ? 255 : 0;
            } else {
                target[column] = source[column];
            }
        }
    }
}

// Whether the built-in FONT_NORMAL draws a glyph of its own for `code` (not its empty box).
bool builtInHasGlyph(char32_t code) {
    return (code >= FIRST_GLYPH_CODE && code <= LAST_GLYPH_CODE) ||
           (code > 127 && wideGlyphBitmap(code) != nullptr);
}

// Where a code's glyph comes from: the font itself, a loaded font of its fallback chain, or
// the built-in FONT_NORMAL (then `glyph` is nullptr).
struct GlyphChoice {
    LoadedFont* font = nullptr;
    CachedGlyph* glyph = nullptr;
    int advance = 0;
};

// The glyph of `code` in `font`: its own where its face has one, else that of the first font
// of its fallback chain that has one, else its own missing glyph. The chain has no cycle
// (textoverlaySetFallback refuses one) and ends at a number that names no loaded font.
GlyphChoice chooseGlyph(LoadedFont& font, char32_t code) {
    CachedGlyph& own = glyphOf(font, code);
    if (own.index == 0) {
        // No chain has a cycle, and none is longer than the fonts there are: a walk that met a
        // cycle all the same would end there.
        std::size_t steps = 0;
        for (const LoadedFont* current = &font;
             current->fallback != 0 && steps++ < loadedFonts.size();) {
            if (current->fallback == FONT_NORMAL) {
                if (builtInHasGlyph(code)) {
                    return {nullptr, nullptr, static_cast<int>(glyphAdvance(FONT_NORMAL, code))};
                }
                break;
            }
            LoadedFont* next = loadedFont(current->fallback);
            if (next == nullptr) {
                break;
            }
            CachedGlyph& theirs = glyphOf(*next, code);
            if (theirs.index != 0) {
                return {next, &theirs, theirs.advance};
            }
            current = next;
        }
    }
    return {&font, &own, own.advance};
}

// FONT_NORMAL's picture of `code` as a glyph of a loaded font: each bit of its rows a pixel
// fully covered or clear, its bottom row two rows below the baseline, as the built-in font
// draws it. The glyph is the same record each time, overwritten by the next call.
const CachedGlyph& builtInGlyph(char32_t code) {
    static CachedGlyph glyph;
    const int height = glyphHeight(FONT_NORMAL);
    const unsigned char* bitmap = glyphRows(FONT_NORMAL, code);  // bottom row first
    glyph.code = code;
    glyph.rasterised = true;
    glyph.left = 0;
    glyph.top = height - 2;
    glyph.width = 8;
    glyph.rows = height;
    glyph.pixels.resize(static_cast<std::size_t>(glyph.width) * glyph.rows);
    for (int row = 0; row < glyph.rows; ++row) {
        const unsigned char bits = bitmap[height - 1 - row];
        for (int column = 0; column < glyph.width; ++column) {
            glyph.pixels[static_cast<std::size_t>(row * glyph.width + column)] =
                (bits >> (7 - column) & 1) != 0 ? 255 : 0;
        }
    }
    return glyph;
}

// Puts a glyph's pixels into the image with its pen at image column `penColumn`; clips what
// falls outside.
void addGlyph(LoadedFont& font, const CachedGlyph& glyph, int penColumn) {
    const int bottomRow = font.descent + font.margin;  // image row of the baseline, from below
    const int firstColumn = std::max(0, -(penColumn + glyph.left));
    const int endColumn = std::min(glyph.width, COMPOSED_WIDTH - (penColumn + glyph.left));
    if (firstColumn >= endColumn) {
        return;
    }
    const int left = penColumn + glyph.left;
    for (int row = 0; row < glyph.rows; ++row) {
        const int imageRow = bottomRow + glyph.top - 1 - row;
        if (imageRow < 0 || imageRow >= font.imageRows) {
            continue;
        }
        unsigned char* target = &font.image[static_cast<std::size_t>(imageRow) * font.imageStride];
        const unsigned char* source = &glyph.pixels[static_cast<std::size_t>(row) * glyph.width];
        for (int column = firstColumn; column < endColumn; ++column) {
            target[left + column] = std::max(target[left + column], source[column]);
        }
    }
    const int reach = left + endColumn;  // one past the last column set
    font.usedBytes = std::max(font.usedBytes, reach);
}

}  // namespace

bool isLoadedFont(TextFont font) {
    return loadedFont(font) != nullptr;
}

TextoverlayExtent loadedFontExtent(TextFont font) {
    const LoadedFont* loaded = loadedFont(font);
    return loaded != nullptr
               ? TextoverlayExtent{loaded->lineHeight, loaded->ascent, loaded->descent}
               : TextoverlayExtent{};
}

int loadedFontCentreDrop(TextFont font) {
    const LoadedFont* loaded = loadedFont(font);
    return loaded != nullptr ? (loaded->capitalHeight + 1) / 2 : 0;
}

std::int64_t loadedTextWidth(TextFont font, const std::uint32_t* codes, int count) {
    LoadedFont* loaded = loadedFont(font);
    if (loaded == nullptr) {
        return 0;
    }
    std::int64_t width = 0;
    unsigned int previous = 0;
    for (int i = 0; i < count; ++i) {
        const GlyphChoice choice = chooseGlyph(*loaded, codes[i]);
        const unsigned int index = choice.font == loaded ? choice.glyph->index : 0;
        width += kerningPixels(*loaded, previous, index) + choice.advance;
        previous = index;
    }
    return std::max<std::int64_t>(width, 0);  // kerning of a damaged font may pull it below 0
}

namespace {

// Walks the codes from `next` on, as many as fit one composed image, calling
// `visit(choice, glyph, penColumn)` for each glyph with its pen at image column `penColumn`;
// moves `next` past them and returns the pen's advance. Stops before a glyph whose visit
// returns false, and before glyph `next + stopAfter` at the latest. Composing and placing glyphs
// for the glyph textures both lay a line out here, so that they put every glyph at the same pixel.
template <typename Visit>
int walkLoadedPart(LoadedFont& loaded, const std::uint32_t* codes, int count, int& next,
                   unsigned int& previousIndex, int stopAfter, Visit visit) {
    int pen = 0;
    const int first = next;
    for (; next < count && next - first < stopAfter; ++next) {
        const GlyphChoice choice = chooseGlyph(loaded, codes[next]);
        const CachedGlyph* glyph = choice.glyph;
        if (glyph != nullptr) {
            rasterise(*choice.font, *choice.glyph);
        } else {
            glyph = &builtInGlyph(codes[next]);
        }
        // Kerning pairs only the font's own glyphs.
        const unsigned int index = choice.font == &loaded ? glyph->index : 0;
        const int kerned = pen + kerningPixels(loaded, previousIndex, index);
        const int reach =
            loaded.margin + kerned + std::max(glyph->left + glyph->width, choice.advance);
        if (next > first && reach > COMPOSED_WIDTH) {
            break;  // the next part starts with this glyph
        }
        if (!visit(choice, *glyph, loaded.margin + kerned)) {
            break;
        }
        pen = kerned + choice.advance;
        previousIndex = index;
    }
    return pen;
}

}  // namespace

ComposedLine composeLoadedLine(TextFont font, const std::uint32_t* codes, int count, int& next,
                               unsigned int& previousIndex) {
    LoadedFont& loaded = *loadedFont(font);
    // Clear what the last image set.
    for (int row = 0; row < loaded.imageRows; ++row) {
        std::memset(&loaded.image[static_cast<std::size_t>(row) * loaded.imageStride], 0,
                    static_cast<std::size_t>(loaded.usedBytes));
    }
    loaded.usedBytes = 0;
    const int pen =
        walkLoadedPart(loaded, codes, count, next, previousIndex, count,
                       [&loaded](const GlyphChoice&, const CachedGlyph& glyph, int penColumn) {
                           addGlyph(loaded, glyph, penColumn);
                           return true;
                       });
    ComposedLine line;
    line.pixels = loaded.image.data();
    line.width = loaded.usedBytes;
    line.rows = loaded.imageRows;
    line.originX = -loaded.margin;
    line.originY = loaded.descent + loaded.margin;
    line.penAdvance = pen;
    return line;
}

namespace {

// Where a glyph lies in a composed image: its first column, and the rows from the baseline up
// to its top row; with its pixels, unless another glyph's lookup may have moved them.
struct InkBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    const unsigned char* pixels = nullptr;  // nullptr where they may be gone
};

// Whether two glyphs' boxes meet, and, where both have their pixels, whether a pixel has
// coverage from both.
bool inkMeets(const InkBox& a, const InkBox& b) {
    const int left = std::max(a.left, b.left);
    const int right = std::min(a.left + a.width, b.left + b.width);
    const int top = std::min(a.top, b.top);
    const int bottom = std::max(a.top - a.rows, b.top - b.rows);
    if (left >= right || bottom >= top) {
        return false;
    }
    if (a.pixels == nullptr || b.pixels == nullptr) {
        return true;
    }
    for (int y = bottom; y < top; ++y) {
        const unsigned char* rowA = a.pixels + static_cast<std::size_t>(a.top - 1 - y) * a.width;
        const unsigned char* rowB = b.pixels + static_cast<std::size_t>(b.top - 1 - y) * b.width;
        for (int x = left; x < right; ++x) {
            if (rowA[x - a.left] != 0 && rowB[x - b.left] != 0) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

int loadedOverlapRun(TextFont font, const std::uint32_t* codes, int count, int next,
                     unsigned int previousIndex, int& runEnd) {
    LoadedFont& loaded = *loadedFont(font);
    InkBox earlier[2];         // the two inked glyphs before, the last second
    int earlierIndex[2] = {};  // their places in `codes`
    int runStart = -1;
    int lastMeeting = -1;
    std::uint64_t rasterised = glyphsRasterised;
    walkLoadedPart(loaded, codes, count, next, previousIndex, count,
                   [&](const GlyphChoice& choice, const CachedGlyph& glyph, int penColumn) {
                       const bool rasterisedNow = rasterised != glyphsRasterised;
                       rasterised = glyphsRasterised;
                       if (glyph.width == 0 || glyph.rows == 0) {
                           return true;
                       }
                       const InkBox box{penColumn + glyph.left, glyph.top, glyph.width, glyph.rows,
                                        glyph.pixels.data()};
                       // The last glyph's pixels are still its own unless this one's lookup
                       // rasterised (and may have freed others) or both are built-in pictures; the
                       // one before is judged by its box.
                       InkBox last = earlier[1];
                       if (choice.glyph == nullptr || rasterisedNow) {
                           last.pixels = nullptr;
                       }
                       InkBox beforeLast = earlier[0];
                       beforeLast.pixels = nullptr;
                       const bool meetsLast = last.width > 0 && inkMeets(last, box);
                       const bool meetsBeforeLast =
                           beforeLast.width > 0 && inkMeets(beforeLast, box);
                       if (meetsLast || meetsBeforeLast) {
                           if (runStart < 0) {
                               runStart = meetsBeforeLast ? earlierIndex[0] : earlierIndex[1];
                           }
                           lastMeeting = next;
                       } else if (runStart >= 0 && next > lastMeeting + 1) {
                           return false;  // neither this glyph nor the one before meets the run
                       }
                       earlier[0] = earlier[1];
                       earlierIndex[0] = earlierIndex[1];
                       earlier[1] = box;
                       earlierIndex[1] = next;
                       return true;
                   });
    if (runStart < 0) {
        runEnd = next;
        return next;
    }
    runEnd = lastMeeting + 1;
    return runStart;
}

int placeLoadedGlyphs(TextFont font, const std::uint32_t* codes, int count, int& next,
                      unsigned int& previousIndex, void (*place)(const PlacedGlyph&, void*),
                      void* context) {
    LoadedFont& loaded = *loadedFont(font);
    const int bottomRow = loaded.descent + loaded.margin;  // image row of the baseline
    return walkLoadedPart(
        loaded, codes, count, next, previousIndex, count,
        [&](const GlyphChoice& choice, const CachedGlyph& glyph, int penColumn) {
            // The part of the glyph the composed image would hold, clipped as addGlyph clips.
            const int left = penColumn + glyph.left;
            const int firstColumn = std::max(0, -left);
            const int endColumn = std::min(glyph.width, COMPOSED_WIDTH - left);
            const int firstRow = std::max(0, bottomRow + glyph.top - loaded.imageRows);
            const int endRow = std::min(glyph.rows, bottomRow + glyph.top);
            if (firstColumn < endColumn && firstRow < endRow) {
                PlacedGlyph placed;
                // The built-in pictures are keyed by their code.
                const bool builtIn = choice.glyph == nullptr;
                placed.font = builtIn ? FONT_NORMAL : choice.font->number;
                placed.glyph = builtIn ? static_cast<std::uint32_t>(glyph.code) : glyph.index;
                placed.pixels = glyph.pixels.data();
                placed.width = glyph.width;
                placed.rows = glyph.rows;
                placed.firstColumn = firstColumn;
                placed.firstRow = firstRow;
                placed.shownWidth = endColumn - firstColumn;
                placed.shownRows = endRow - firstRow;
                placed.x = left - loaded.margin + firstColumn;
                placed.y = glyph.top - endRow;
                place(placed, context);
            }
            return true;
        });
}

std::uint64_t loadedGlyphsRasterised() {
    return glyphsRasterised;
}

int composedImageStride(TextFont font) {
    const LoadedFont* loaded = loadedFont(font);
    return loaded != nullptr ? loaded->imageStride : 0;
}

namespace {

// Checks a pixel size and a rendering, refusing, with the reason in loadError, a size from
// outside MIN_PIXEL_SIZE to MAX_PIXEL_SIZE or a rendering that is none; `name` says what is
// being loaded.
int checkSizeAndRendering(const char* name, int pixelSize, int rendering) {
    if (pixelSize < MIN_PIXEL_SIZE || pixelSize > MAX_PIXEL_SIZE) {
        std::snprintf(loadError, sizeof loadError,
                      "pixel size %d for \"%.400s\" is not from %d to %d", pixelSize, name,
                      MIN_PIXEL_SIZE, MAX_PIXEL_SIZE);
        return TEXTOVERLAY_LOAD_BAD_SIZE;
    }
    if (rendering != TEXTOVERLAY_RENDER_ANTIALIASED && rendering != TEXTOVERLAY_RENDER_ONE_BIT) {
        std::snprintf(loadError, sizeof loadError,
                      "rendering %d for \"%.400s\" is neither one-bit "
                      "nor anti-aliased",
                      rendering, name);
        return TEXTOVERLAY_LOAD_BAD_SIZE;
    }
    return 0;
}

// Makes a font of the font file's bytes in `font->file` (face `faceIndex`, known to the user as
// `name`) at `pixelSize` in `rendering`, checks its measures and numbers it; every loader ends
// here. Returns the font's number, or a negative TEXTOVERLAY_LOAD_ value with the reason in
// loadError and nothing kept.
TextFont addFont(std::unique_ptr<LoadedFont> font, const std::string& name, int faceIndex,
                 int pixelSize, int rendering) {
    if (library == nullptr && FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        return failLoading(TEXTOVERLAY_LOAD_NOT_A_FONT, "FreeType cannot start to read \"%.400s\"",
                           name.c_str());
    }
    if (nextFontNumber == INT_MAX) {
        return failLoading(TEXTOVERLAY_LOAD_NOT_A_FONT,
                           "no font number is left for \"%.400s\": every one has been given",
                           name.c_str());
    }
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, font->file->data(), static_cast<FT_Long>(font->file->size()),
                           faceIndex, &face) != 0) {
        return failLoading(TEXTOVERLAY_LOAD_NOT_A_FONT,
                           "\"%.400s\" is not a font file FreeType can read", name.c_str());
    }
    font->face.reset(face);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        std::snprintf(loadError, sizeof loadError, "\"%.400s\" has no size of %d pixels",
                      name.c_str(), pixelSize);
        return TEXTOVERLAY_LOAD_BAD_SIZE;
    }
    if (!takeMeasures(*font, name, pixelSize)) {
        return TEXTOVERLAY_LOAD_NOT_A_FONT;
    }
    font->oneBit = rendering == TEXTOVERLAY_RENDER_ONE_BIT;
    font->kerning = FT_HAS_KERNING(face);
    font->loadFlags = font->oneBit ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL;
    font->capitalHeight = font->ascent;
    const FT_UInt capital = FT_Get_Char_Index(face, 'H');
    if (capital != 0 && FT_Load_Glyph(face, capital, font->loadFlags) == 0) {
        font->capitalHeight = std::clamp(roundedPixels(face->glyph->metrics.horiBearingY), 0,
                                         font->ascent + font->descent);
    }
    font->margin = marginRows(pixelSize);  // for what reaches past the ascent or the descent
    // At least 33 rows, so that a one-bit image never fits the driver's bitmap cache (32 rows)
    // and is drawn at once, under the output's state; the rows above the glyphs stay clear.
    font->imageRows = std::max(font->ascent + font->descent + 2 * font->margin, 33);
    font->imageStride = COMPOSED_WIDTH;
    font->image.assign(static_cast<std::size_t>(font->imageRows) * font->imageStride, 0);
    const TextFont number = nextFontNumber++;
    font->number = number;
    loadedFonts.push_back({number, std::move(font)});  // numbers rise, so the order holds
    loadError[0] = '\0';
    return number;
}

// A font file's bytes, shared with the loaded font whose file holds the same bytes if there is
// one, so that loading a font again (at another size, or the same) costs its face and glyphs
// alone, not another copy of its file.
std::shared_ptr<const std::vector<unsigned char>> sharedFileBytes(
    std::vector<unsigned char>&& bytes) {
    for (const NumberedFont& loaded : loadedFonts) {
        if (*loaded.font->file == bytes) {
            return loaded.font->file;
        }
    }
    return std::make_shared<const std::vector<unsigned char>>(std::move(bytes));
}

// Loads the font file at `path` (face `faceIndex`); see addFont.
TextFont loadFontFile(const std::string& path, int faceIndex, int pixelSize, int rendering) {
    std::vector<unsigned char> bytes;
    if (!readFontFile(path, bytes)) {
        return TEXTOVERLAY_LOAD_NOT_A_FONT;
    }
    auto font = std::make_unique<LoadedFont>();
    font->file = sharedFileBytes(std::move(bytes));
    return addFont(std::move(font), path, faceIndex, pixelSize, rendering);
}

// Whether `font`'s fallback chain, followed from `start`, comes to `font` again.
bool chainReaches(TextFont start, TextFont font) {
    std::size_t steps = 0;
    for (const LoadedFont* current = loadedFont(start);
         current != nullptr && steps++ < loadedFonts.size();
         current = loadedFont(current->fallback)) {
        if (current->fallback == font) {
            return true;
        }
    }
    return false;
}

}  // namespace

}  // namespace textoverlay_detail

using namespace textoverlay_detail;

extern "C" {

TextoverlayFont textoverlayLoadFontRendered(const char* pattern, int pixelSize, int rendering) {
    if (pattern == nullptr || pattern[0] == '\0') {
        return failLoading(TEXTOVERLAY_LOAD_NO_MATCH, "no font pattern or file given%s", "");
    }
    const int refused = checkSizeAndRendering(pattern, pixelSize, rendering);
    if (refused != 0) {
        return refused;
    }
    std::string file;
    int faceIndex = 0;
    if (std::strchr(pattern, '/') != nullptr) {
        file = pattern;
    } else if (!matchFont(pattern, file, faceIndex)) {
        return failLoading(TEXTOVERLAY_LOAD_NO_MATCH, "no installed font matches \"%.400s\"",
                           pattern);
    }
    return loadFontFile(file, faceIndex, pixelSize, rendering);
}

TextoverlayFont textoverlayLoadFont(const char* pattern, int pixelSize) {
    return textoverlayLoadFontRendered(pattern, pixelSize, TEXTOVERLAY_RENDER_ANTIALIASED);
}

TextoverlayFont textoverlayLoadFontFile(const char* path, int pixelSize) {
    if (path == nullptr || path[0] == '\0') {
        return failLoading(TEXTOVERLAY_LOAD_NOT_A_FONT, "no font file given%s", "");
    }
    const int refused = checkSizeAndRendering(path, pixelSize, TEXTOVERLAY_RENDER_ANTIALIASED);
    return refused != 0 ? refused
                        : loadFontFile(path, 0, pixelSize, TEXTOVERLAY_RENDER_ANTIALIASED);
}

TextoverlayFont textoverlayLoadFontMemory(const void* data, size_t size, int pixelSize) {
    constexpr const char* NAME = "font in memory";
    if (data == nullptr || size == 0) {
        return failLoading(TEXTOVERLAY_LOAD_NOT_A_FONT, "no bytes given for the %s", NAME);
    }
    if (size > static_cast<size_t>(MAX_FILE_BYTES)) {
        std::snprintf(loadError, sizeof loadError, "the %s is not a font: larger than %d MB", NAME,
                      static_cast<int>(MAX_FILE_BYTES >> 20));
        return TEXTOVERLAY_LOAD_NOT_A_FONT;
    }
    const int refused = checkSizeAndRendering(NAME, pixelSize, TEXTOVERLAY_RENDER_ANTIALIASED);
    if (refused != 0) {
        return refused;
    }
    auto font = std::make_unique<LoadedFont>();
    const auto* bytes = static_cast<const unsigned char*>(data);
    font->file = sharedFileBytes({bytes, bytes + size});  // a copy, or one with the same bytes
    return addFont(std::move(font), NAME, 0, pixelSize, TEXTOVERLAY_RENDER_ANTIALIASED);
}

void textoverlayUnloadFont(TextoverlayFont font) {
    const auto place = fontPlace(font);
    if (place != loadedFonts.end() && place->number == font) {
        loadedFonts.erase(place);
    }
    if (loadedFonts.empty()) {
        std::vector<NumberedFont>().swap(loadedFonts);  // nothing kept once all are gone
    }
}

void textoverlaySetFallback(TextoverlayFont font, TextoverlayFont fallbackFont) {
    LoadedFont* loaded = loadedFont(font);
    if (loaded == nullptr) {
        return;
    }
    if (fallbackFont != FONT_NORMAL && loadedFont(fallbackFont) == nullptr) {
        loaded->fallback = 0;
    } else if (fallbackFont != font && !chainReaches(fallbackFont, font)) {
        loaded->fallback = fallbackFont;
    }
}

const char* textoverlayLoadError(void) {
    return loadError;
}

}  // extern "C"
