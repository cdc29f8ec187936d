// The fonts' glyph tables and metrics, shared by the font builder and the text output.
#pragma once

#include "textoverlay/textoverlay.h"

namespace textoverlay_detail {

// Codes that have a display list in every font; the others are never drawn.
inline constexpr int FIRST_GLYPH_CODE = 32;
inline constexpr int LAST_GLYPH_CODE = 125;

// The font a TextFont value draws with: 1 to 4, anything else counting as FONT_NORMAL.
TextFont effectiveFont(TextFont font);
// Rows of the font's bitmaps.
int glyphHeight(TextFont font);
// Pixels the raster position moves to the right after the glyph.
float glyphAdvance(TextFont font, int code);
// Width of one character for the alignment arithmetic.
int nominalWidth(TextFont font);
// The glBitmap rows of a glyph, bottom row first, for a code from 32 to 125.
const unsigned char* glyphBitmap(TextFont font, int code);

}  // namespace textoverlay_detail
