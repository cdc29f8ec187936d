// Loading fonts through fontconfig and FreeType, rasterising their glyphs on first use into the
// current context's cache, and composing a line's glyphs into one image with kerning. A font is
// read whole into memory when it is loaded, so that a file changed later cannot crash an
// output.
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <sys/stat.h>
#include <unistd.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "loaded_fonts.h"

namespace textoverlay_detail {
namespace {

// The widest image one composed part of a line takes; longer lines take several.
constexpr int COMPOSED_WIDTH = 2048;
constexpr int MIN_PIXEL_SIZE = 1;
constexpr int MAX_PIXEL_SIZE = 512;

// A font file larger than this is refused rather than read into memory; the largest font
// collections take about 120 MB.
constexpr off_t MAX_FILE_BYTES = off_t{256} << 20;

// Closes a face when its font goes.
struct FaceCloser {
    void operator()(FT_Face face) const {
        FT_Done_Face(face);
    }
};

// One loaded font: its file's bytes, its face at its pixel size, its measures, and the scratch
// image its lines are composed in (allocated once, when it is loaded).
struct LoadedFont {
    // The whole font file, read at load: FreeType reads the face from here, never from the
    // file again. Declared before the face, so that the face is closed before it is freed.
    std::vector<unsigned char> file;
    std::unique_ptr<FT_FaceRec_, FaceCloser> face;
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
    // Each code's glyph index and advance, for measuring without rasterising: one slot per
    // code modulo the slot count, as in the glyph caches.
    struct Advance {
        char32_t code = 0;
        bool filled = false;
        unsigned int index = 0;
        int pixels = 0;
    };
    std::vector<Advance> advances;
};

FT_Library library = nullptr;
std::vector<std::unique_ptr<LoadedFont>> loadedFonts;
char loadError[512] = "";

LoadedFont* loadedFont(TextFont font) {
    const long slot = static_cast<long>(font) - TEXTOVERLAY_FONT_LOADED_FIRST;
    return slot >= 0 && slot < static_cast<long>(loadedFonts.size())
               ? loadedFonts[static_cast<std::size_t>(slot)].get()
               : nullptr;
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

int roundedPixels(FT_Pos value) {
    return static_cast<int>((value + 32) >> 6);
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

// The glyph index and advance of a code as it is drawn (hinted), without rasterising it; asks
// FreeType only the first time.
const LoadedFont::Advance& advanceOf(LoadedFont& font, char32_t code) {
    LoadedFont::Advance& entry = font.advances[code % GLYPH_CACHE_SLOTS];
    if (!entry.filled || entry.code != code) {
        entry.code = code;
        entry.filled = true;
        entry.index = FT_Get_Char_Index(font.face.get(), code);
        entry.pixels = FT_Load_Glyph(font.face.get(), entry.index, font.loadFlags) == 0
                           ? roundedPixels(font.face->glyph->advance.x)
                           : 0;
    }
    return entry;
}

int kerningPixels(const LoadedFont& font, unsigned int previous, unsigned int index) {
    if (!font.kerning || previous == 0 || index == 0) {
        return 0;
    }
    FT_Vector delta{};
    FT_Get_Kerning(font.face.get(), previous, index, FT_KERNING_DEFAULT, &delta);
    return roundedPixels(delta.x);
}

// The glyph of `code` from the cache, rasterised into its slot first if it is not there.
const CachedGlyph& cachedGlyph(const LoadedFont& font, GlyphCache& cache, char32_t code) {
    if (cache.slots.empty()) {
        cache.slots.resize(GLYPH_CACHE_SLOTS);
    }
    CachedGlyph& glyph = cache.slots[code % GLYPH_CACHE_SLOTS];
    if (glyph.filled && glyph.code == code) {
        return glyph;
    }
    glyph.code = code;
    glyph.filled = true;
    glyph.index = FT_Get_Char_Index(font.face.get(), code);  // 0, the missing glyph's box, if none
    glyph.width = 0;
    glyph.rows = 0;
    glyph.advance = 0;
    if (FT_Load_Glyph(font.face.get(), glyph.index, font.loadFlags | FT_LOAD_RENDER) != 0) {
        return glyph;
    }
    const FT_GlyphSlot slot = font.face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.advance = roundedPixels(slot->advance.x);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.pixels.assign(static_cast<std::size_t>(glyph.width) * glyph.rows, 0);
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
        const LoadedFont::Advance& advance = advanceOf(*loaded, codes[i]);
        width += kerningPixels(*loaded, previous, advance.index) + advance.pixels;
        previous = advance.index;
    }
    return std::max<std::int64_t>(width, 0);  // kerning of a damaged font may pull it below 0
}

ComposedLine composeLoadedLine(TextFont font, GlyphCache& cache, const std::uint32_t* codes,
                               int count, int& next, unsigned int& previousIndex) {
    LoadedFont& loaded = *loadedFont(font);
    // Clear what the last image set.
    for (int row = 0; row < loaded.imageRows; ++row) {
        std::memset(&loaded.image[static_cast<std::size_t>(row) * loaded.imageStride], 0,
                    static_cast<std::size_t>(loaded.usedBytes));
    }
    loaded.usedBytes = 0;
    int pen = 0;
    const int first = next;
    for (; next < count; ++next) {
        const CachedGlyph& glyph = cachedGlyph(loaded, cache, codes[next]);
        const int kerned = pen + kerningPixels(loaded, previousIndex, glyph.index);
        const int reach =
            loaded.margin + kerned + std::max(glyph.left + glyph.width, glyph.advance);
        if (next > first && reach > COMPOSED_WIDTH) {
            break;  // the next part starts with this glyph
        }
        addGlyph(loaded, glyph, loaded.margin + kerned);
        pen = kerned + glyph.advance;
        previousIndex = glyph.index;
    }
    ComposedLine line;
    line.pixels = loaded.image.data();
    line.width = loaded.usedBytes;
    line.rows = loaded.imageRows;
    line.originX = -loaded.margin;
    line.originY = loaded.descent + loaded.margin;
    line.penAdvance = pen;
    return line;
}

int composedImageStride(TextFont font) {
    const LoadedFont* loaded = loadedFont(font);
    return loaded != nullptr ? loaded->imageStride : 0;
}

}  // namespace textoverlay_detail

using namespace textoverlay_detail;

extern "C" {

TextoverlayFont textoverlayLoadFontRendered(const char* pattern, int pixelSize, int rendering) {
    if (pattern == nullptr || pattern[0] == '\0') {
        return failLoading(TEXTOVERLAY_LOAD_NO_MATCH, "no font pattern or file given%s", "");
    }
    if (pixelSize < MIN_PIXEL_SIZE || pixelSize > MAX_PIXEL_SIZE) {
        std::snprintf(loadError, sizeof loadError,
                      "pixel size %d for \"%.400s\" is not from %d to %d", pixelSize, pattern,
                      MIN_PIXEL_SIZE, MAX_PIXEL_SIZE);
        return TEXTOVERLAY_LOAD_BAD_SIZE;
    }
    if (rendering != TEXTOVERLAY_RENDER_ANTIALIASED && rendering != TEXTOVERLAY_RENDER_ONE_BIT) {
        std::snprintf(loadError, sizeof loadError,
                      "rendering %d for \"%.400s\" is neither one-bit "
                      "nor anti-aliased",
                      rendering, pattern);
        return TEXTOVERLAY_LOAD_BAD_SIZE;
    }
    std::string file;
    int faceIndex = 0;
    if (std::strchr(pattern, '/') != nullptr) {
        file = pattern;
    } else if (!matchFont(pattern, file, faceIndex)) {
        return failLoading(TEXTOVERLAY_LOAD_NO_MATCH, "no installed font matches \"%.400s\"",
                           pattern);
    }
    if (library == nullptr && FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        return failLoading(TEXTOVERLAY_LOAD_NOT_A_FONT, "FreeType cannot start to read \"%.400s\"",
                           pattern);
    }
    auto font = std::make_unique<LoadedFont>();
    if (!readFontFile(file, font->file)) {
        return TEXTOVERLAY_LOAD_NOT_A_FONT;
    }
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, font->file.data(), static_cast<FT_Long>(font->file.size()),
                           faceIndex, &face) != 0) {
        return failLoading(TEXTOVERLAY_LOAD_NOT_A_FONT,
                           "\"%.400s\" is not a font file FreeType can read", file.c_str());
    }
    font->face.reset(face);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        std::snprintf(loadError, sizeof loadError, "\"%.400s\" has no size of %d pixels",
                      file.c_str(), pixelSize);
        return TEXTOVERLAY_LOAD_BAD_SIZE;
    }
    font->oneBit = rendering == TEXTOVERLAY_RENDER_ONE_BIT;
    font->kerning = FT_HAS_KERNING(face);
    font->loadFlags = font->oneBit ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL;
    font->ascent = roundedPixels(face->size->metrics.ascender);
    font->descent = -roundedPixels(face->size->metrics.descender);
    font->lineHeight = roundedPixels(face->size->metrics.height);
    font->capitalHeight = font->ascent;
    const FT_UInt capital = FT_Get_Char_Index(face, 'H');
    if (capital != 0 && FT_Load_Glyph(face, capital, font->loadFlags) == 0) {
        font->capitalHeight = roundedPixels(face->glyph->metrics.horiBearingY);
    }
    font->margin = 2 + pixelSize / 8;  // for what reaches past the ascent or the descent
    // At least 33 rows, so that a one-bit image never fits the driver's bitmap cache (32 rows)
    // and is drawn at once, under the output's state; the rows above the glyphs stay clear.
    font->imageRows = std::max(font->ascent + font->descent + 2 * font->margin, 33);
    font->imageStride = COMPOSED_WIDTH;
    font->image.assign(static_cast<std::size_t>(font->imageRows) * font->imageStride, 0);
    font->advances.resize(GLYPH_CACHE_SLOTS);
    loadedFonts.push_back(std::move(font));
    loadError[0] = '\0';
    return TEXTOVERLAY_FONT_LOADED_FIRST + static_cast<int>(loadedFonts.size()) - 1;
}

TextoverlayFont textoverlayLoadFont(const char* pattern, int pixelSize) {
    return textoverlayLoadFontRendered(pattern, pixelSize, TEXTOVERLAY_RENDER_ANTIALIASED);
}

const char* textoverlayLoadError(void) {
    return loadError;
}

}  // extern "C"
