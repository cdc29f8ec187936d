/* Text overlay: printf-formatted bitmap text drawn at the window position and depth of a point
 * of the 3D scene, or at a pixel of the window, in any OpenGL context of any program (GLUT,
 * GLFW, SDL, plain GLX or EGL). The header compiles as C99 and as C++.
 *
 * Usage, with an OpenGL context current and the model-view matrix selected:
 *
 *     textoverlaySetAnchor(1.05f, 0.05f, 0.05f);   a point in the current model coordinates
 *     textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 1, "x = %d", value);   hidden by geometry in front
 *     textoverlayDrawAt(8, 8, TEXTOVERLAY_FONT_NORMAL, "%d fps", fps); a line near the top left
 *
 * Fonts belong to the OpenGL context: the first output in a context compiles the four fonts
 * into display lists of that context (or, in a context without the fixed-function pipeline,
 * makes the glyph textures described at textoverlaySetMatrices), and any number of contexts
 * may have them. The current context is found through GLX or EGL (a window, a pbuffer or a
 * surfaceless context), both looked up at run time in the libraries the program has loaded, so
 * the library links neither (only libOpenGL); any other window system names its context with
 * textoverlayUseContext. With no context current an output draws nothing. Call
 * textoverlayReleaseFonts before destroying a context to give its lists and the library's
 * record of them back; a context destroyed without it leaves a record of 112 bytes (on 64-bit
 * systems) behind and, where it drew a loaded font with glyph textures, the 164 KB table of its
 * glyph pages; nothing of any loaded font itself.
 *
 * Outputs are safe wherever they are called: inside glBegin/glEnd, or while the caller compiles
 * a display list, an output draws nothing, compiles nothing and leaves the caller's list as it
 * was (inside glBegin/glEnd OpenGL records GL_INVALID_OPERATION for the query that finds this
 * out, as for any command there). Everything runs on one thread; the overlay is not reentrant.
 *
 * A line whose start falls outside the viewport is drawn clipped at the window's edges, the part
 * inside the window showing, unless textoverlaySetEdgeMode asks for it to be left out whole.
 *
 * An output draws the same pixels whatever state the caller left (lighting, texturing on any
 * texture unit, fog, the colour sum, colour material, a GLSL or an assembly fragment program,
 * pixel-transfer scales, biases and colour maps, matrix mode, full matrix stacks, pixel-store
 * settings, pixel buffers) and leaves that state as it found it, except for two things: the raster
 * position ends after the last glyph, and the unpack alignment is 1 from the first output in a
 * context on.
 *
 * Text is UTF-8; a byte that does not belong to a well-formed UTF-8 sequence is read alone as
 * a Latin-1 code, so text written in Latin-1 draws too. Codes 32 to 125 draw in every font;
 * TEXTOVERLAY_FONT_NORMAL also draws U+00A0 to U+00FF, the Greek letters U+0391 to U+03C9 and
 * the signs <= >= != ~~ (U+2264 U+2265 U+2260 U+2248), infinity (U+221E), the square root
 * (U+221A), the arrows U+2190 to U+2193, the ellipsis (U+2026) and the euro (U+20AC), and
 * TEXTOVERLAY_FONT_GREEK draws them as it does. Any other code from U+00A0 on draws an empty
 * box and advances like a glyph. '\n' starts a new line one line height down, aligned like the
 * first; '\t' moves on to the next multiple of 8 columns; control codes, 126 and 127 draw
 * nothing and do not advance. Alignment counts one column per code drawn. A text is cut to
 * 1999 bytes.
 *
 * Programs written against version 1 keep their names (setTextAnchor, drawText, renderText,
 * buildFonts, textState, FONT_NORMAL, ...): they are defined here as forwarders with internal
 * linkage and, for textState, a reference of internal linkage in C++ (a macro in C), never as
 * link symbols, so a program may have functions of those names of its own, and in C++ members,
 * locals and parameters named textState. Define TEXTOVERLAY_NO_SHORT_NAMES before including the
 * header to get the prefixed names alone. */
#ifndef TEXTOVERLAY_TEXTOVERLAY_H
#define TEXTOVERLAY_TEXTOVERLAY_H

#include <stdarg.h>
#include <stddef.h>

#include "textoverlay/version.h"

/* Marks the names a shared build of the library exports; everything else stays hidden. */
#if defined(__GNUC__)
#define TEXTOVERLAY_API __attribute__((visibility("default")))
#define TEXTOVERLAY_PRINTF(formatIndex, firstArgument) \
    __attribute__((format(printf, formatIndex, firstArgument)))
/* The library keeps its checks for NULL, which the attribute would let the compiler drop. */
#if defined(TEXTOVERLAY_BUILDING_LIBRARY)
#define TEXTOVERLAY_NONNULL(argumentIndex)
#else
#define TEXTOVERLAY_NONNULL(argumentIndex) __attribute__((nonnull(argumentIndex)))
#endif
#else
#define TEXTOVERLAY_API
#define TEXTOVERLAY_PRINTF(formatIndex, firstArgument)
#define TEXTOVERLAY_NONNULL(argumentIndex)
#endif

/* Records carry their initial values in C++; from C, the library's own record is the one to
 * use, and it starts with them. */
#ifdef __cplusplus
#define TEXTOVERLAY_INITIAL(value) = value
#else
#define TEXTOVERLAY_INITIAL(value)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Selects one of the four fonts; any other value draws with TEXTOVERLAY_FONT_NORMAL. */
typedef int TextoverlayFont;
enum {
    TEXTOVERLAY_FONT_NORMAL = 1, /* advances 10 px; ink 11 px above the baseline, 2 below;
                                    Latin-1, Greek and signs beyond ASCII */
    TEXTOVERLAY_FONT_SMALL = 2,  /* advances 6 px (f 4, i 3); digits, . , + - e E, a few
                                    signs and letters */
    TEXTOVERLAY_FONT_GREEK = 3,  /* advances 10 px; lowercase letters draw Greek letters */
    TEXTOVERLAY_FONT_MARKS = 4,  /* advances 8 px; arrows (F, f) and a bar (T, t) */
    TEXTOVERLAY_FONT_COUNT = 4,
    TEXTOVERLAY_FONT_LOADED_FIRST = 16, /* textoverlayLoadFont numbers its fonts from here on */
    TEXTOVERLAY_FONT_BLOCK_SIZE = 128,  /* display-list names per font and context */
    TEXTOVERLAY_TEXT_BUFFER_SIZE = 2000 /* formatted text, NUL included */
};

/* A font's vertical measures in pixels, for laying out lines; none is ever below 0. */
typedef struct TextoverlayExtent {
    int lineHeight; /* from one line's baseline to the next one's */
    int ascent;     /* ink rows above the baseline, the baseline's row included */
    int descent;    /* ink rows below the baseline */
} TextoverlayExtent;

/* The layout and anchor record that programs written against version 1 read and write as
 * `textState`. Alignment and offsets apply to the next output; every output resets the
 * offsets. New code uses the functions below instead. */
typedef struct TextoverlayState {
    int alignment TEXTOVERLAY_INITIAL(3);        /* 0 centred on the anchor, 1 ending at it, else
                                                    starting at it */
    float offsetX TEXTOVERLAY_INITIAL(0.0f);     /* pixels to the right, next output only */
    float offsetY TEXTOVERLAY_INITIAL(0.0f);     /* pixels down, next output only */
    float depthOffset TEXTOVERLAY_INITIAL(0.0f); /* window depth away from the eye, next output */
    int anchorValid TEXTOVERLAY_INITIAL(0);      /* the last anchor fell inside the view volume */
    float anchorPos[4] TEXTOVERLAY_INITIAL({});  /* its window x, y, window depth and clip w */
    char textBuffer[TEXTOVERLAY_TEXT_BUFFER_SIZE] TEXTOVERLAY_INITIAL({}); /* the text renderText
                                                                              draws */
} TextoverlayState;

/* Compiles the four fonts into display lists of the current context unless they are there
 * already. Sets the unpack alignment to 1 and leaves it so. */
TEXTOVERLAY_API void textoverlayBuildFonts(void);

/* Deletes the current context's font lists and forgets them; the next output there compiles
 * them again. For programs that destroy contexts or windows. */
TEXTOVERLAY_API void textoverlayReleaseFonts(void);

/* The first of the 128 display-list names of a font in the current context; 0 when the
 * context has no fonts yet or no display lists at all, none is current, or the font is a
 * loaded one (which has no lists). */
TEXTOVERLAY_API unsigned int textoverlayFontBase(TextoverlayFont font);

/* Anchors the next texts at a point in the current model coordinates (or in those of the
 * matrices textoverlaySetMatrices gave), recording whether it lies inside the view volume and
 * where it falls in the window. */
TEXTOVERLAY_API void textoverlaySetAnchor(float x, float y, float z);

/* Whether the last anchor fell inside the view volume; `position`, when not NULL, receives its
 * window x and y in pixels, window depth and clip w. */
TEXTOVERLAY_API int textoverlayAnchor(float position[4]);

/* Places the next texts relative to the anchor: 0 centred, 1 ending at it, else starting. */
TEXTOVERLAY_API void textoverlaySetAlignment(int alignment);

/* Shifts the next output only, by pixels to the right and down. */
TEXTOVERLAY_API void textoverlaySetOffset(float dx, float dy);

/* Shifts the next output only in window depth; positive moves it away from the eye. */
TEXTOVERLAY_API void textoverlaySetDepthOffset(float depthOffset);

/* Formats like printf and draws the text at the anchor in `font`, depth-tested at the
 * anchor's depth when `depthTest` is non-zero. A NULL format draws nothing. */
TEXTOVERLAY_API void textoverlayDraw(TextoverlayFont font, int depthTest, const char* format, ...)
    TEXTOVERLAY_PRINTF(3, 4) TEXTOVERLAY_NONNULL(3);
TEXTOVERLAY_API void textoverlayDrawV(TextoverlayFont font, int depthTest, const char* format,
                                      va_list arguments) TEXTOVERLAY_PRINTF(3, 0);

/* Draws the text the state record holds, as version 1's renderText did. */
TEXTOVERLAY_API void textoverlayRenderBuffer(int depthTest, TextoverlayFont font);

/* Formats like printf and draws the text with its first line's top left corner at pixel (x, y)
 * of the viewport, counted from its top left corner as GLUT reports the mouse, over whatever
 * is drawn there. Alignment and offsets are neither used nor reset. */
TEXTOVERLAY_API void textoverlayDrawAt(float x, float y, TextoverlayFont font, const char* format,
                                       ...) TEXTOVERLAY_PRINTF(4, 5) TEXTOVERLAY_NONNULL(4);
TEXTOVERLAY_API void textoverlayDrawAtV(float x, float y, TextoverlayFont font, const char* format,
                                        va_list arguments) TEXTOVERLAY_PRINTF(4, 0);

/* As textoverlayDrawAt, depth-tested at window depth `depth` (0 at the near plane, 1 at the
 * far one). */
TEXTOVERLAY_API void textoverlayDrawAtDepth(float x, float y, float depth, TextoverlayFont font,
                                            const char* format, ...) TEXTOVERLAY_PRINTF(5, 6)
    TEXTOVERLAY_NONNULL(5);
TEXTOVERLAY_API void textoverlayDrawAtDepthV(float x, float y, float depth, TextoverlayFont font,
                                             const char* format, va_list arguments)
    TEXTOVERLAY_PRINTF(5, 0);

/* The width in pixels of the widest line of the formatted text in `font`, as an output would
 * draw it: the advances of its glyphs and tabs (and a loaded font's kerning), added up exactly
 * in 64 bits; never below 0, and INT_MAX for a width past it (which no font that loads comes
 * near). 0 for a NULL format. Needs no context. */
TEXTOVERLAY_API int textoverlayTextWidth(TextoverlayFont font, const char* format, ...)
    TEXTOVERLAY_PRINTF(2, 3) TEXTOVERLAY_NONNULL(2);
TEXTOVERLAY_API int textoverlayTextWidthV(TextoverlayFont font, const char* format,
                                          va_list arguments) TEXTOVERLAY_PRINTF(2, 0);

/* The line height, ascent and descent of `font`. */
TEXTOVERLAY_API TextoverlayExtent textoverlayTextExtent(TextoverlayFont font);

/* Makes each glyph bit (each pixel of a loaded font's glyph) a square of `scale` by `scale`
 * pixels in the outputs and measures that follow, for screens of high pixel density; `scale`
 * is kept between 1 and 4. */
TEXTOVERLAY_API void textoverlaySetTextScale(int scale);

/* The scale the outputs use, 1 to 4. */
TEXTOVERLAY_API int textoverlayTextScale(void);

/* What the outputs draw behind their glyphs, each in its own colour, for text that stays
 * readable over busy geometry. */
enum {
    TEXTOVERLAY_STYLE_PLAIN = 0, /* nothing */
    TEXTOVERLAY_STYLE_BOX = 1,   /* a filled box around each line, `padding` pixels past it */
    TEXTOVERLAY_STYLE_HALO = 2,  /* an outline one pixel wide around every stroke, drawn in
                                    one pass, under twice the plain text's time (a loaded
                                    font's at a text scale above 1 in eight) */
    TEXTOVERLAY_STYLE_SHADOW = 3 /* a copy moved a glyph pixel right and down */
};

/* Sets what the outputs that follow draw behind their glyphs, in `colour` (red, green, blue,
 * alpha from 0 to 1; black when NULL), with `padding` pixels (0 to 256) around a box. It is
 * drawn at the text's depth, depth-tested like the text and writing no depth, so the glyphs are
 * never hidden by it and geometry in front of the anchor hides both. An unknown style draws
 * nothing behind. */
TEXTOVERLAY_API void textoverlaySetTextStyle(int style, const float colour[4], int padding);

/* Why loading a font failed: textoverlayLoadFont returns one of these, and
 * textoverlayLoadError says it in words. */
enum {
    TEXTOVERLAY_LOAD_UNAVAILABLE = -1, /* the library was built without FreeType and fontconfig */
    TEXTOVERLAY_LOAD_NO_MATCH = -2,    /* no installed font has the family the pattern names */
    TEXTOVERLAY_LOAD_NOT_A_FONT = -3,  /* the file is missing, is no regular file of at most
                                          256 MB, FreeType cannot read it, or its measures pass
                                          what a font may have (see textoverlayLoadFont) */
    TEXTOVERLAY_LOAD_BAD_SIZE = -4     /* no pixel size from 1 to 512, or no such rendering */
};

/* How a loaded font's glyphs are drawn. */
enum {
    TEXTOVERLAY_RENDER_ANTIALIASED = 0, /* coverage as alpha of the current colour, blended */
    TEXTOVERLAY_RENDER_ONE_BIT = 1      /* every pixel fully set or clear, in the current colour */
};

/* Loads a font through FreeType, anti-aliased, `pixelSize` pixels high, for every call that
 * takes a font. `pattern` is a fontconfig pattern ("DejaVu Sans", "monospace:bold") or, when it
 * holds a '/', a font file's path. Returns the font (TEXTOVERLAY_FONT_LOADED_FIRST or more), or
 * one of the negative TEXTOVERLAY_LOAD_ values with nothing changed; textoverlayLoadError then
 * says why. Glyphs are rasterised at their first output and kept in one cache per font, shared
 * by every context and freed by textoverlayUnloadFont: at most 1024 glyphs and 2 MB of their
 * pixels (or one glyph, if larger), the least recently used giving way past either, with no
 * two codes ever competing for a place. The text scale enlarges their pixels as it does the
 * built-in fonts' bits. Needs no context.
 *
 * The file is read whole into memory (up to 256 MB; a named pipe or a device is refused), so a
 * file changed or removed later changes nothing. A damaged or hostile font cannot exhaust an
 * output: at `pixelSize`, its ascent and descent together, and its line height, may each take
 * at most 4 ems (4 times `pixelSize`, and 2 pixels of rounding), and each advance at most 8 ems
 * (and a pixel); past that the font is refused with TEXTOVERLAY_LOAD_NOT_A_FONT. A negative
 * ascent, descent or line height counts as 0. So one line's image takes at most 4.5 MB. Drawn,
 * an advance or a kerning is kept within 8 ems, and a glyph whose box is wider or taller than
 * 8 ems, or reaches farther than that from the pen, draws nothing (its advance still counts).
 * Loaded fonts whose files hold the same bytes share one copy of them. */
TEXTOVERLAY_API TextoverlayFont textoverlayLoadFont(const char* pattern, int pixelSize);

/* As textoverlayLoadFont, with the rendering: TEXTOVERLAY_RENDER_ANTIALIASED or
 * TEXTOVERLAY_RENDER_ONE_BIT. */
TEXTOVERLAY_API TextoverlayFont textoverlayLoadFontRendered(const char* pattern, int pixelSize,
                                                            int rendering);

/* Why the last textoverlayLoadFont failed, in words; empty after one that worked. */
TEXTOVERLAY_API const char* textoverlayLoadError(void);

/* Loading fonts from a file or from memory, unloading them, and fallback fonts. Every loader
 * returns and reports failures as textoverlayLoadFont does, and loads anti-aliased.
 *
 * Font numbers are never given twice in a process: a number kept after its font was unloaded
 * names no font, and an output or a measure with it draws and measures in
 * TEXTOVERLAY_FONT_NORMAL, as every number that names no font does. */

/* Loads the font file at `path` (face 0), whatever its name: no fontconfig pattern is read. */
TEXTOVERLAY_API TextoverlayFont textoverlayLoadFontFile(const char* path, int pixelSize);

/* Loads a font from `size` bytes of a font file in memory (face 0). The bytes are copied (or
 * shared with a loaded font whose file holds the same bytes): the caller may free or change
 * them as soon as the call returns. At most 256 MB. */
TEXTOVERLAY_API TextoverlayFont textoverlayLoadFontMemory(const void* data, size_t size,
                                                          int pixelSize);

/* Frees everything a loaded font holds: its copy of the file, its FreeType face, its composing
 * image and its glyphs. Glyphs are pixels in client memory, one cache per font shared by every
 * context, so no context keeps anything of it and no context need be current. Nothing for a
 * number that names no loaded font. Fonts that had it as their fallback go on without it. */
TEXTOVERLAY_API void textoverlayUnloadFont(TextoverlayFont font);

/* Draws and measures the codes a loaded font's face has no glyph for from `fallbackFont`: a
 * loaded font (which may have a fallback of its own; the first font of the chain that has the
 * glyph gives it) or TEXTOVERLAY_FONT_NORMAL, whose glyphs (codes 32 to 125, and those listed
 * above from U+00A0 on) are drawn as fully covered pixels, two rows below the baseline as in the
 * built-in font, enlarged by the text scale like every loaded glyph. A fallback glyph sits on
 * the font's baseline and advances as in its own font; kerning pairs only the font's own
 * glyphs. Where no font of the chain has the glyph, the font draws its own missing glyph.
 * textoverlayTextWidth measures what is drawn. A fallback that would close a cycle (the font
 * itself, or a font whose chain leads back to it) is refused and the fallback stays as it was;
 * any other number removes the fallback. Nothing when `font` is no loaded font. */
TEXTOVERLAY_API void textoverlaySetFallback(TextoverlayFont font, TextoverlayFont fallbackFont);

/* The record behind version 1's `textState`. */
TEXTOVERLAY_API TextoverlayState* textoverlayStateRecord(void);

/* Contexts without the fixed-function pipeline, and the glyph textures: OpenGL 3 core and
 * forward-compatible contexts, OpenGL ES 3 and WebGL 2 have no display lists, bitmaps, raster
 * position, matrix stacks or current colour. There every output draws its glyphs as textured quads
 * with the library's own shader program, vertex array, buffer and glyph textures (made at the
 * first output in the context, given back by textoverlayReleaseFonts), exactly the pixels the
 * bitmaps set elsewhere: past the viewport to the window edge, cut by the scissor box when it is
 * on, depth-tested at the anchor's depth and writing depth as bitmaps do. Loaded fonts draw that
 * way in every context of OpenGL 3.0 on, their coverage within one step of glDrawPixels'. Such an
 * output saves and puts back what it changes (program, vertex array, array and unpack buffers,
 * unit 0's texture and the active unit, blending, depth test and writes, culling, polygon mode and
 * offset, clip distances, viewport, unpack settings); built-in fonts keep their display lists
 * wherever the context has them. */

/* Gives the model-view and projection matrices (column-major, as glGetFloatv returns them) the
 * anchors that follow are projected with, on the CPU and as glRasterPos would, against the
 * current viewport and depth range; in any context, until called again. Two NULLs (or either)
 * go back to the context's own matrices, which a context without them does not have: an anchor
 * there is invalid, draws nothing, and textoverlayLastError says why. */
TEXTOVERLAY_API void textoverlaySetMatrices(const float modelView[16], const float projection[16]);

/* The text's colour (red, green, blue, alpha from 0 to 1; opaque white at first and for NULL)
 * in contexts without a current colour; elsewhere the current colour draws as always. */
TEXTOVERLAY_API void textoverlaySetColour(const float rgba[4]);

/* Why the last anchor was invalid, or why an output drew nothing for want of what the context
 * offers, in words; empty after an anchor that was valid. */
TEXTOVERLAY_API const char* textoverlayLastError(void);

/* Batches, for many outputs in a context with the glyph textures: between
 * textoverlayBeginBatch and textoverlayEndBatch, each output in a built-in font is projected,
 * laid out and coloured when it is called, as always, but its quads are held and drawn at
 * textoverlayEndBatch, in the order of the outputs, in one draw per run of quads of the same
 * texture and colour, with one backup, setup and restore of the caller's state for them all:
 * the same pixels as the same outputs drawn one by one. What the outputs meet is what OpenGL
 * holds at textoverlayEndBatch: the framebuffer, blending, the scissor box, stencil and depth
 * functions and the depth range in force then, which the caller keeps as they were at the
 * outputs to have them drawn as they would have been. An output the batch cannot hold draws at
 * once, after what the batch holds (which it draws first, in its own context): an output in a
 * loaded font, the first output of a context, one in a context other than the held outputs'
 * (drawn at once, the batch keeping them) and, where the context has display lists, every
 * output in a built-in font. An output asking for the depth test otherwise than the held ones
 * has them drawn first. A full batch draws what it holds and goes on: it has no limit a program
 * can reach, and its memory is the library's, allocated once. textoverlayEndBatch draws
 * nothing, and textoverlayLastError says why, where the context of the held outputs is not
 * current then; textoverlayReleaseFonts forgets the outputs held for its context. A second
 * textoverlayBeginBatch before the end changes nothing, and textoverlayEndBatch without a batch
 * does nothing. */
TEXTOVERLAY_API void textoverlayBeginBatch(void);
TEXTOVERLAY_API void textoverlayEndBatch(void);

/* Names the current context for a window system the library cannot ask itself (neither GLX
 * nor EGL): from this call on, every call takes `key` as the current context, whatever GLX or
 * EGL say, and keeps fonts for it as for any context. The program calls it again with each
 * context it makes current, a different key per context (the context's own handle will do),
 * and must have a context current whenever it draws with a key set. NULL goes back to asking
 * GLX and EGL. Outputs clip glyphs to the bound framebuffer object when its size can be known,
 * else to the GLX or EGL surface current, if any. */
TEXTOVERLAY_API void textoverlayUseContext(const void* key);

/* What an output does with a line whose start falls outside the viewport. */
enum {
    TEXTOVERLAY_EDGE_CLIP = 0, /* draws it, and OpenGL sets only its pixels inside the window:
                                  text near an edge shows the part that lies in the window */
    TEXTOVERLAY_EDGE_SKIP = 1  /* leaves the whole line out, as version 1 did, where a start
                                  outside the viewport made the raster position invalid */
};

/* Sets what the outputs that follow do with a line whose start falls outside the viewport:
 * TEXTOVERLAY_EDGE_CLIP (the initial choice) or TEXTOVERLAY_EDGE_SKIP; any other value clips.
 * Either way an output whose anchor falls outside the view volume draws nothing, and a line is
 * left out when its start lies in front of the near plane or beyond the far one, or more than
 * 2^24 pixels from the window (where a float holds no whole pixel). */
TEXTOVERLAY_API void textoverlaySetEdgeMode(int mode);

/* The edge mode the outputs use. */
TEXTOVERLAY_API int textoverlayEdgeMode(void);

/* Draws a text as it is, with no printf formatting ("%" draws as "%"), as the formatting calls
 * of the same place draw their formatted text: at the anchor, at a pixel, at a pixel and depth.
 * The text is cut to 1999 bytes and goes into the state record's text buffer; NULL draws
 * nothing. */
TEXTOVERLAY_API void textoverlayDrawString(TextoverlayFont font, int depthTest, const char* text);
TEXTOVERLAY_API void textoverlayDrawStringAt(float x, float y, TextoverlayFont font,
                                             const char* text);
TEXTOVERLAY_API void textoverlayDrawStringAtDepth(float x, float y, float depth,
                                                  TextoverlayFont font, const char* text);

/* As textoverlayTextWidth, for a text as it is; 0 for NULL. */
TEXTOVERLAY_API int textoverlayStringWidth(TextoverlayFont font, const char* text);

#ifdef __cplusplus
}
#endif

#ifndef TEXTOVERLAY_NO_SHORT_NAMES
/* Version 1's names and the short names of the newer calls: constants, types, the state record
 * (a reference in C++, a macro in C) and forwarders of internal linkage, none of them a link
 * symbol. */
typedef TextoverlayFont TextFont;
typedef TextoverlayState TextState;
typedef TextoverlayExtent TextExtent;
enum {
    FONT_NORMAL = TEXTOVERLAY_FONT_NORMAL,
    FONT_SMALL = TEXTOVERLAY_FONT_SMALL,
    FONT_GREEK = TEXTOVERLAY_FONT_GREEK,
    FONT_MARKS = TEXTOVERLAY_FONT_MARKS,
    FONT_COUNT = TEXTOVERLAY_FONT_COUNT,
    FONT_BLOCK_SIZE = TEXTOVERLAY_FONT_BLOCK_SIZE,
    TEXT_BUFFER_SIZE = TEXTOVERLAY_TEXT_BUFFER_SIZE
};

#ifdef __cplusplus
/* A reference of internal linkage, not a macro, so that a member, a local or a parameter named
 * textState in the program stays its own. It is bound when the file's statics are initialised,
 * before main. */
static TextoverlayState& textState = *textoverlayStateRecord();
#else
#define textState (*textoverlayStateRecord())
#endif

/* Compiles the fonts for the current window, whatever its id; nothing if they are there. */
static inline void buildFonts(int windowId) {
    (void)windowId;
    textoverlayBuildFonts();
}
static inline void releaseFonts(void) {
    textoverlayReleaseFonts();
}
static inline void setTextAnchor(float x, float y, float z) {
    textoverlaySetAnchor(x, y, z);
}
static inline int textAnchor(float position[4]) {
    return textoverlayAnchor(position);
}
static inline void setTextAlignment(int alignment) {
    textoverlaySetAlignment(alignment);
}
static inline void setTextOffset(float dx, float dy) {
    textoverlaySetOffset(dx, dy);
}
static inline void setTextDepthOffset(float depthOffset) {
    textoverlaySetDepthOffset(depthOffset);
}
/* Draws with FONT_NORMAL, depth-tested at the anchor's depth. */
static inline void drawText(const char* format, ...) TEXTOVERLAY_PRINTF(1, 2)
    TEXTOVERLAY_NONNULL(1);
static inline void drawText(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    textoverlayDrawV(TEXTOVERLAY_FONT_NORMAL, 1, format, arguments);
    va_end(arguments);
}
static inline void renderText(int depthTest, TextFont font) {
    textoverlayRenderBuffer(depthTest, font);
}
static inline void drawTextWith(TextFont font, int depthTest, const char* format, ...)
    TEXTOVERLAY_PRINTF(3, 4) TEXTOVERLAY_NONNULL(3);
static inline void drawTextWith(TextFont font, int depthTest, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    textoverlayDrawV(font, depthTest, format, arguments);
    va_end(arguments);
}
static inline void drawTextAt(float x, float y, TextFont font, const char* format, ...)
    TEXTOVERLAY_PRINTF(4, 5) TEXTOVERLAY_NONNULL(4);
static inline void drawTextAt(float x, float y, TextFont font, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    textoverlayDrawAtV(x, y, font, format, arguments);
    va_end(arguments);
}
static inline void drawTextAtDepth(float x, float y, float depth, TextFont font, const char* format,
                                   ...) TEXTOVERLAY_PRINTF(5, 6) TEXTOVERLAY_NONNULL(5);
static inline void drawTextAtDepth(float x, float y, float depth, TextFont font, const char* format,
                                   ...) {
    va_list arguments;
    va_start(arguments, format);
    textoverlayDrawAtDepthV(x, y, depth, font, format, arguments);
    va_end(arguments);
}
static inline int textWidth(TextFont font, const char* format, ...) TEXTOVERLAY_PRINTF(2, 3)
    TEXTOVERLAY_NONNULL(2);
static inline int textWidth(TextFont font, const char* format, ...) {
    va_list arguments;
    int width;
    va_start(arguments, format);
    width = textoverlayTextWidthV(font, format, arguments);
    va_end(arguments);
    return width;
}
static inline TextExtent textExtent(TextFont font) {
    return textoverlayTextExtent(font);
}
static inline void setTextScale(int scale) {
    textoverlaySetTextScale(scale);
}
static inline TextFont loadFont(const char* pattern, int pixelSize) {
    return textoverlayLoadFont(pattern, pixelSize);
}
static inline void setTextStyle(int style, const float colour[4], int padding) {
    textoverlaySetTextStyle(style, colour, padding);
}
static inline void setTextEdgeMode(int mode) {
    textoverlaySetEdgeMode(mode);
}
/* Draws a text as it is with FONT_NORMAL, depth-tested at the anchor's depth. */
static inline void drawString(const char* text) {
    textoverlayDrawString(TEXTOVERLAY_FONT_NORMAL, 1, text);
}
static inline void drawStringWith(TextFont font, int depthTest, const char* text) {
    textoverlayDrawString(font, depthTest, text);
}
static inline void drawStringAt(float x, float y, TextFont font, const char* text) {
    textoverlayDrawStringAt(x, y, font, text);
}
static inline void drawStringAtDepth(float x, float y, float depth, TextFont font,
                                     const char* text) {
    textoverlayDrawStringAtDepth(x, y, depth, font, text);
}
static inline int stringWidth(TextFont font, const char* text) {
    return textoverlayStringWidth(font, text);
}
#endif /* TEXTOVERLAY_NO_SHORT_NAMES */

#endif /* TEXTOVERLAY_TEXTOVERLAY_H */
