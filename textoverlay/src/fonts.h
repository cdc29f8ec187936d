// The fonts of the current OpenGL context, and where an output has been called from.
#pragma once

#include <GL/gl.h>

#include <vector>

#include "context_features.h"
#include "loaded_fonts.h"
#include "textoverlay/textoverlay.h"

namespace textoverlay_detail {

// One context's fonts: the first of each font's 128 list names, indexed by font - 1, whether
// the context has pixel-buffer objects, and the glyphs of each loaded font drawn there, indexed
// by the font's number from the first loaded font on.
struct ContextFonts {
    GLuint base[FONT_COUNT] = {};
    bool hasPixelBuffers = false;
    std::vector<GlyphCache> loadedGlyphs;
    FragmentFeatures fragmentFeatures;  // found at the context's first output
};

// Where a call stands: with no context current, between glBegin and glEnd, while the caller
// compiles a display list, or where it may draw.
enum class CallPlace { NoContext, InsideBeginEnd, CompilingList, Drawable };

// Where the call stands; asks OpenGL once, and not at all with no context current.
CallPlace callPlace();

// The current context's fonts, compiled first when the context has none and `build` is set;
// nullptr with no context current, or with none compiled and `build` clear. Call only where
// an output may draw.
ContextFonts* currentFonts(bool build);

// The context's cache of a loaded font's glyphs, made at the font's first output there.
GlyphCache& loadedGlyphCache(ContextFonts& fonts, TextFont font);

// Deletes the current context's font lists and forgets them.
void releaseCurrentFonts();

}  // namespace textoverlay_detail
