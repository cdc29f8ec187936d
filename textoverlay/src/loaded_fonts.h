// Fonts loaded from TrueType (and other FreeType) files: their glyphs rasterised on first use
// into a bounded cache per font and OpenGL context, laid out with kerning, and composed into one
// coverage image per line.
#pragma once

#include <cstdint>
#include <vector>

#include "textoverlay/textoverlay.h"

namespace textoverlay_detail {

// One rasterised glyph: its code, its place against the pen on the baseline, its advance and
// its pixels, one byte each (coverage, or 0 and 255 for one-bit fonts), top row first.
struct CachedGlyph {
    char32_t code = 0;
    bool filled = false;
    unsigned int index = 0;  // the glyph's index in its face
    int left = 0;            // from the pen to the first column
    int top = 0;             // from the baseline up to the first row
    int width = 0;
    int rows = 0;
    int advance = 0;  // pixels
    std::vector<unsigned char> pixels;
};

// The glyphs of one loaded font in one context: a fixed number of slots, each code going to
// one slot (a code that collides replaces the one there), so its memory is bounded.
struct GlyphCache {
    std::vector<CachedGlyph> slots;  // empty until the font's first output in the context
};
inline constexpr int GLYPH_CACHE_SLOTS = 512;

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

// Composes the codes from `next` on, as many as fit one image, with their glyphs from `cache`
// (rasterised into it on first use); moves `next` past them. `previousIndex` carries the last
// glyph for kerning across parts (0 at the start of a line).
ComposedLine composeLoadedLine(TextFont font, GlyphCache& cache, const std::uint32_t* codes,
                               int count, int& next, unsigned int& previousIndex);

// The pixels per row of the images a loaded font composes, for GL_UNPACK_ROW_LENGTH.
int composedImageStride(TextFont font);

}  // namespace textoverlay_detail
