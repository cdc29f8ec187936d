// The glyph-atlas path: text drawn as textured quads with the library's own shader program,
// for contexts that have no display lists, bitmaps or raster position (OpenGL 3 core and
// forward-compatible contexts, OpenGL ES 3, WebGL 2), and for loaded fonts wherever the
// context has the shaders it needs. It sets the very pixels the bitmap path sets.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "current_context.h"
#include "glyph_pages.h"
#include "textoverlay/textoverlay.h"

namespace textoverlay_detail {

struct ContextFonts;

// Whether the context has the fixed-function matrices, current colour and raster position.
constexpr bool hasFixedFunction(ContextKind kind) {
    return kind == ContextKind::FixedFunction || kind == ContextKind::Compatibility;
}

// Whether an output in a built-in font (or a loaded one) draws with the atlas there: built-in
// fonts keep their display lists wherever the context has them.
constexpr bool drawsWithAtlas(ContextKind kind, bool loadedFont) {
    return kind == ContextKind::Programmable || (loadedFont && kind == ContextKind::Compatibility);
}

// One context's objects of the atlas path, made at its first output there.
struct AtlasObjects {
    bool made = false;
    bool failed = false;            // the program did not build: outputs draw nothing
    bool es = false;                // an OpenGL ES context: no polygon mode, no clip distances
    std::int8_t clipDistances = 0;  // how many of them the caller's state is saved for
    GLuint program = 0;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint glyphTexture = 0;             // the built-in fonts' glyphs, one byte per bit
    GLuint lineTexture = 0;              // a loaded font's composed line, coverage
    GlyphPagesRecord glyphPages;         // loaded fonts' glyphs, made at their first output
    std::uint16_t lineTextureWidth = 0;  // no wider and taller than textures may be (16384 or
    std::uint16_t lineTextureRows = 0;   // 32768 on today's renderers)
    std::uint16_t maxTextureSize = 0;    // the renderer's, at most 65535
    std::uint16_t ringVertex = 0;        // where the next batch's vertices go in the vertex buffer
    GLint colourLocation = -1;
    GLint runLocation = -1;  // the run entries of a built-in font's line
    GLint maxViewport[2] = {};
};

// Deletes the context's atlas objects (the context must be current) and forgets them.
void releaseAtlas(AtlasObjects& atlas);

// A line of an output as the atlas draws it.
struct AtlasLine {
    TextFont font = FONT_NORMAL;
    const std::uint32_t* codes = nullptr;  // the drawn codes
    int count = 0;
    int scale = 1;                  // pixels per glyph bit
    float start[3] = {};            // the first glyph's origin: window x, baseline y, depth
    const float* colour = nullptr;  // the glyphs' colour
    int style = TEXTOVERLAY_STYLE_PLAIN;
    const float* styleColour = nullptr;
    int box[4] = {};  // a box style's left, bottom, width and height in window pixels
};

// Saves the caller's state and sets the output's own; false, with nothing changed and the last
// error set, where the context's program cannot be built. `depthTest` as for the bitmaps. In a
// batch, an output in a built-in font in the context of what the batch holds (or any, when it
// holds nothing) whose atlas is made is held instead, with nothing changed; any other output
// first draws what the batch holds in its own context.
bool beginAtlasOutput(ContextFonts& fonts, const ContextKey& context, bool depthTest, bool loaded);

// Draws a line and what its style puts behind it; returns the window x where the bitmap path
// would leave the raster position.
float drawAtlasLine(const AtlasLine& line);

// Draws what is still batched and puts the caller's state back.
void endAtlasOutput();

// Opens a batch: the outputs that follow are held, as beginAtlasOutput says.
void openAtlasBatch();

// Draws what the batch holds, when `fonts` (of `context`, current; may be null) is its
// context, else sets the last error, and closes the batch.
void closeAtlasBatch(ContextFonts* fonts, const ContextKey& context);

// Forgets the outputs the batch holds of `context`, whose fonts are being released.
void forgetAtlasBatch(const ContextKey& context);

// The colour textoverlaySetColour gave, for contexts without a current colour.
const float* givenColour();

// Says why an anchor or an output draws nothing, for textoverlayLastError; NULL clears it.
void setLastError(const char* reason);

}  // namespace textoverlay_detail
