// The fonts of the current OpenGL context, and where an output has been called from.
#pragma once

#include <GL/gl.h>

#include "atlas.h"
#include "context_features.h"
#include "textoverlay/textoverlay.h"

namespace textoverlay_detail {

// One context's fonts: the first of each font's 128 list names, indexed by font - 1, and
// whether the context has pixel-buffer objects. Loaded fonts keep nothing per context: their
// glyphs are pixels in client memory, cached with the font.
struct ContextFonts {
    GLuint base[FONT_COUNT] = {};
    bool hasPixelBuffers = false;
    // What the context offers, and the objects of the atlas path where outputs use it (a
    // context without display lists has no lists above).
    ContextKind kind = ContextKind::FixedFunction;
    AtlasObjects atlas;
    FragmentFeatures fragmentFeatures;  // found at the context's first output
};

// Where a call stands: with no context current, between glBegin and glEnd, while the caller
// compiles a display list, or where it may draw.
enum class CallPlace { NoContext, InsideBeginEnd, CompilingList, Drawable };

// Where the call stands; asks OpenGL once, and not at all with no context current. A context
// without the fixed-function pipeline has no glBegin and no lists: it is always Drawable.
// `context` is currentContextKey()'s, asked once per call of the library (the window system
// may make a system call of each question).
CallPlace callPlace(const ContextKey& context);
CallPlace callPlace();

// The kind of the current context, which must be current: its record's, or asked of OpenGL.
ContextKind currentContextKind(const ContextKey& context);
ContextKind currentContextKind();

// The current context's fonts, compiled first when the context has none and `build` is set;
// nullptr with no context current, or with none compiled and `build` clear. Call only where
// an output may draw.
ContextFonts* currentFonts(const ContextKey& context, bool build);
ContextFonts* currentFonts(bool build);

// The context of the fonts currentFonts last gave.
ContextKey lastFontsContext();

// Deletes the current context's font lists and forgets them.
void releaseCurrentFonts();

}  // namespace textoverlay_detail
