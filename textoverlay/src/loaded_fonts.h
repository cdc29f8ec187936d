// Fonts loaded from TrueType (and other FreeType) files: their glyphs rasterised on first use
// into a bounded cache per font, shared by every OpenGL context, laid out with kerning and
// fallback fonts, and composed into one coverage image per line.
#pragma once

#include <cstdint>

#include "textoverlay/textoverlay.h"

namespace textoverlay_detail {

// Whether `font` names a loaded font.
bool isLoadedFont(TextFont font);

// Whether a code draws in a loaded font: every code from the space on, but DEL and the C1
// controls.
constexpr bool isDrawnLoadedCode(char32_t code) {
    return code >= 32 && code != 127 && (code < 128 || code >= 160);
}

// A loaded font's line height, ascent and descent in pixels, none below 0.
TextoverlayExtent loadedFontExtent(TextFont font);
// The rows the anchor lies above a centred or right-aligned line's baseline: half the capitals'
// height.
int loadedFontCentreDrop(TextFont font);
// The width in pixels of `count` codes drawn in a loaded font, kerning included, summed in 64
// bits; never below 0.
std::int64_t loadedTextWidth(TextFont font, const std::uint32_t* codes, int count);

// One composed image of a line, or of a part of a long one, to draw with its bottom left
// corner `originX` columns right of and `originY` rows below the raster position: one coverage
// byte per pixel, bottom row first (a one-bit font's pixels are fully covered or not at all).
struct ComposedLine {
    const unsigned char* pixels = nullptr;
    int width = 0;
    int rows = 0;
    int originX = 0;     // columns from the pen's start to the image's left edge (may be negative)
    int originY = 0;     // rows from the baseline down to the image's bottom
    int penAdvance = 0;  // pixels from the pen's start to where the next part starts
};

// Composes the codes from `next` on, as many as fit one image, with their glyphs from the
// font's cache (rasterised into it on first use) or from its fallback chain; moves `next` past
// them. `previousIndex` carries the last glyph for kerning across parts (0 at the start of a
// line, and after a glyph of another font).
ComposedLine composeLoadedLine(TextFont font, const std::uint32_t* codes, int count, int& next,
                               unsigned int& previousIndex);

// A glyph of a line as the glyph textures draw it: the glyph's whole image and the part of it a
// composed image would show, placed against the raster position.
struct PlacedGlyph {
    std::uint32_t font = 0;   // the number of the font it comes from (never reused), or
                              // FONT_NORMAL for the built-in picture of a code
    std::uint32_t glyph = 0;  // its index in that font, or the code
    const unsigned char* pixels = nullptr;  // one coverage byte each, top row first
    int width = 0;
    int rows = 0;
    int firstColumn = 0;  // the part shown, within the image
    int firstRow = 0;     // from the top
    int shownWidth = 0;
    int shownRows = 0;
    int x = 0;  // the shown part's bottom left corner, from the pen's start and the baseline
    int y = 0;
};

// Walks the codes from `next` on that one composed image holds (see composeLoadedLine) and
// calls `place` for each glyph that shows a pixel, placed exactly where the image would set
// its pixels (its pixels valid during the call alone); moves `next` past them and returns the
// pixels from the pen's start to where the next part starts.
int placeLoadedGlyphs(TextFont font, const std::uint32_t* codes, int count, int& next,
                      unsigned int& previousIndex, void (*place)(const PlacedGlyph&, void*),
                      void* context);

// Finds, in the part of the line from `next` on that one composed image holds, the first run
// of glyphs whose ink meets (or may meet) that of one of the two inked glyphs before them: the
// composed image keeps the larger coverage there, where quads drawn one over the other would
// blend twice. Returns the run's first code and sets `runEnd` past its last; both are the
// part's end when no glyphs meet. Glyphs outside the run meet none of it.
int loadedOverlapRun(TextFont font, const std::uint32_t* codes, int count, int next,
                     unsigned int previousIndex, int& runEnd);

// How many glyphs loaded fonts have rasterised since the program started: a glyph drawn again
// from the cache adds nothing.
std::uint64_t loadedGlyphsRasterised();

// The halo of a composed part at scale 1: an image one pixel wider each way, tightly packed,
// bottom row first, whose every pixel is the coverage eight copies of the part moved one pixel
// each way would give when blended in one colour. Valid until the next call.
const unsigned char* loadedHaloOf(const ComposedLine& part, int stride);

// The pixels per row of the images a loaded font composes, for GL_UNPACK_ROW_LENGTH.
int composedImageStride(TextFont font);

}  // namespace textoverlay_detail
