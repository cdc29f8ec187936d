// The fonts' glyph tables and metrics, shared by the font builder and the text output.
#pragma once

#include <GL/gl.h>

#include <cmath>

#include "textoverlay/textoverlay.h"

namespace textoverlay_detail {

// One pixel-store setting and the value glyph rows are read with.
struct UnpackSetting {
    GLenum name;
    GLint glyphValue;
};

// Every unpack setting that changes how glBitmap reads glyph rows: tightly packed bytes, most
// significant bit first, nothing skipped.
inline constexpr UnpackSetting GLYPH_UNPACK[] = {
    {GL_UNPACK_SWAP_BYTES, GL_FALSE}, {GL_UNPACK_LSB_FIRST, GL_FALSE}, {GL_UNPACK_ROW_LENGTH, 0},
    {GL_UNPACK_SKIP_ROWS, 0},         {GL_UNPACK_SKIP_PIXELS, 0},      {GL_UNPACK_ALIGNMENT, 1},
    {GL_UNPACK_IMAGE_HEIGHT, 0},      {GL_UNPACK_SKIP_IMAGES, 0},
};
inline constexpr int GLYPH_UNPACK_COUNT = sizeof GLYPH_UNPACK / sizeof GLYPH_UNPACK[0];

// Saves the caller's unpack settings into `caller` and sets those glyph rows are read with,
// changing only the ones that differ.
void useGlyphUnpack(GLint caller[GLYPH_UNPACK_COUNT]);
// Puts back the unpack settings `useGlyphUnpack` saved, only the ones it changed.
void restoreCallerUnpack(const GLint caller[GLYPH_UNPACK_COUNT]);

// Codes that have a display list in every font; the others are never drawn.
inline constexpr int FIRST_GLYPH_CODE = 32;
inline constexpr int LAST_GLYPH_CODE = 125;

// The font a TextFont value draws with: 1 to 4, anything else counting as FONT_NORMAL.
constexpr TextFont effectiveFont(TextFont font) {
    return font >= FONT_NORMAL && font <= FONT_MARKS ? font : FONT_NORMAL;
}
// Rows of the font's bitmaps.
constexpr int glyphHeight(TextFont font) {
    return effectiveFont(font) == FONT_SMALL ? 10 : 13;
}
// Whether a code draws and moves the raster position: ASCII 32 to 125, and every code from 160
// on (a glyph, or the empty box where the font has none). Control codes, 126 and 127 draw
// nothing and do not move it.
constexpr bool isDrawnCode(char32_t code) {
    return (code >= FIRST_GLYPH_CODE && code <= LAST_GLYPH_CODE) || code >= 160;
}
// Whether a drawn code has a display list in every font; the others are composed.
constexpr bool isListedCode(char32_t code) {
    return code <= LAST_GLYPH_CODE;
}

// Pixels the raster position moves to the right after a drawn code's glyph, at scale 1.
float glyphAdvance(TextFont font, char32_t code);
// Width of one character for the alignment arithmetic.
int nominalWidth(TextFont font);
// The font's line height, ascent and descent, read from its glyph table.
TextoverlayExtent fontExtent(TextFont font);
// The glBitmap rows of a glyph, bottom row first, for a code from 32 to 125.
const unsigned char* glyphBitmap(TextFont font, int code);
// The glBitmap rows of any drawn code: its glyph below 128; above, FONT_NORMAL's picture in
// FONT_NORMAL and FONT_GREEK (whose letter mapping covers ASCII only), else the empty box.
const unsigned char* glyphRows(TextFont font, char32_t code);
// FONT_NORMAL's picture of a code above 127; nullptr when it has none.
const unsigned char* wideGlyphBitmap(char32_t code);
// The empty box drawn for a code the font has no glyph for, at the font's height.
const unsigned char* missingGlyphBitmap(TextFont font);

// FONT_NORMAL's pictures above ASCII by number, for a glyph texture: how many there are, the
// number of a code's picture (-1 for none) and the picture of a number from 0 to the count.
int wideGlyphCount();
int wideGlyphIndex(char32_t code);
const unsigned char* wideGlyphAt(int index);

// The window column where OpenGL puts the left edge of a bitmap whose origin is at x: it
// rounds down after a small nudge, and so must every path that sets the same pixels.
inline int bitmapColumn(float x) {
    return static_cast<int>(std::floor(x + 0.0001f));
}

}  // namespace textoverlay_detail
