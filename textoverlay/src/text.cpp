// Anchored text and text at a pixel: the anchor's raster position, formatting, measuring, and
// each output drawn straight at its window position, with the caller's state saved before and
// restored after.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "atlas.h"
#include "current_context.h"
#include "fonts.h"
#include "glyphs.h"
#include "loaded_fonts.h"
#include "projection.h"
#include "textoverlay/textoverlay.h"
#include "utf8.h"

using namespace textoverlay_detail;

namespace {

// The layout and anchor record, which programs written against version 1 reach as
// `textState`.
TextoverlayState state;

// A tab moves on to the next multiple of this many columns.
constexpr int TAB_COLUMNS = 8;

// Each bit of a glyph becomes a square of this many pixels in the outputs that follow.
constexpr int MIN_TEXT_SCALE = 1;
constexpr int MAX_TEXT_SCALE = 4;
// A box's padding is kept from 0 to this many pixels.
constexpr int MAX_BOX_PADDING = 256;
int textScale = MIN_TEXT_SCALE;

// What the outputs that follow draw behind their glyphs.
struct TextStyle {
    int style = TEXTOVERLAY_STYLE_PLAIN;
    float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int padding = 0;  // pixels around a box
};
TextStyle textStyle;

// The codes of one line that draw, decoded from UTF-8, tabs turned into the spaces that reach
// the next tab stop; handed to glCallLists when they all have lists, so that no code can reach
// a list outside its font's block. A line of tabs alone is the longest.
GLuint drawnCodes[TEXT_BUFFER_SIZE * TAB_COLUMNS];

// The length of the line that starts at `text`, up to a new line or `end`.
int lineLength(const char* text, const char* end) {
    const void* newLine = std::memchr(text, '\n', static_cast<size_t>(end - text));
    return static_cast<int>((newLine != nullptr ? static_cast<const char*>(newLine) : end) - text);
}

// Decodes the codes of one line that draw into drawnCodes; returns how many there are, which
// is also the columns the line takes for the alignment arithmetic. `listed` tells whether
// every one has a display list.
int collectDrawnCodes(const char* line, int length, TextFont font, bool& listed) {
    const bool loaded = isLoadedFont(font);
    int count = 0;
    listed = !loaded;
    const auto size = static_cast<std::size_t>(length);
    for (std::size_t i = 0; i < size;) {
        const char32_t code = nextCode(line, size, i);
        if (code == '\t') {
            const int stop = (count / TAB_COLUMNS + 1) * TAB_COLUMNS;
            while (count < stop) {
                drawnCodes[count++] = ' ';
            }
        } else if (loaded ? isDrawnLoadedCode(code) : isDrawnCode(code)) {
            drawnCodes[count++] = code;
            listed = listed && isListedCode(code);
        }
    }
    return count;
}

// Where an output's lines start: the first line's baseline and depth, and each line's x from
// its columns.
struct TextPlacement {
    float anchorX = 0.0f;     // the x the alignment measures from
    float offsetX = 0.0f;     // added after the alignment
    float widthShare = 0.0f;  // the part of a line's nominal width that lies left of anchorX
    float firstBaseline = 0.0f;
    float depth = 0.0f;
};

// A font's measures as outputs draw it, at the text scale.
TextoverlayExtent outputExtent(TextFont font) {
    const TextoverlayExtent extent = isLoadedFont(font) ? loadedFontExtent(font) : fontExtent(font);
    return {extent.lineHeight * textScale, extent.ascent * textScale, extent.descent * textScale};
}

// The rows from the anchor down to the baseline of a line centred on it or ending at it, which
// puts the anchor near the middle of the capitals.
float centreDrop(TextFont font) {
    const int drop = isLoadedFont(font) ? loadedFontCentreDrop(font) : 6;
    return static_cast<float>(drop * textScale);
}

// The width the alignment gives the `count` codes of drawnCodes: a built-in font's nominal
// width per code, a loaded font's drawn width.
float alignedWidth(TextFont font, int count) {
    if (isLoadedFont(font)) {
        return static_cast<float>(loadedTextWidth(font, drawnCodes, count) * textScale);
    }
    return static_cast<float>(count * nominalWidth(font) * textScale);
}

// The width in whole pixels the `count` codes of drawnCodes take when drawn: their advances,
// and a loaded font's kerning, summed in 64 bits (a loaded font's exactly, past the 2^24 a
// float holds).
std::int64_t drawnWidth(TextFont font, int count) {
    if (isLoadedFont(font)) {
        return loadedTextWidth(font, drawnCodes, count) * textScale;
    }
    float width = 0.0f;
    for (int i = 0; i < count; ++i) {
        width += glyphAdvance(font, drawnCodes[i]) * static_cast<float>(textScale);
    }
    return static_cast<std::int64_t>(width);
}

// A width as an int, saturated at INT_MAX (no font that loads comes near it).
int saturatedWidth(std::int64_t width) {
    return static_cast<int>(std::min<std::int64_t>(width, INT_MAX));
}

// The placement of an anchored output: from the anchor, the alignment and the one-shot offsets,
// at the window depth of the anchor moved by the depth offset.
TextPlacement anchoredPlacement(TextFont font) {
    TextPlacement placement;
    placement.anchorX = state.anchorPos[0];
    placement.offsetX = state.offsetX;
    const float anchorY = state.anchorPos[1];
    switch (state.alignment) {
        case 0:  // centred on the anchor, which sits near the middle of the capitals
            placement.widthShare = 0.5f;
            placement.firstBaseline = anchorY - centreDrop(font) - state.offsetY;
            break;
        case 1:  // ending at the anchor
            placement.widthShare = 1.0f;
            placement.firstBaseline = anchorY - centreDrop(font) - state.offsetY;
            break;
        default:  // starting at the anchor, baseline on it
            placement.firstBaseline = anchorY - state.offsetY;
            break;
    }
    placement.depth = state.anchorPos[2] + state.depthOffset;
    return placement;
}

// Where a line of `width` pixels for the alignment starts: its window x, baseline and depth.
void lineStart(const TextPlacement& placement, float width, int lineIndex, int lineHeight,
               float start[3]) {
    if (placement.widthShare == 0.0f) {
        start[0] = placement.anchorX + placement.offsetX;
    } else if (placement.widthShare == 1.0f) {
        start[0] = placement.anchorX - width + placement.offsetX;
    } else {
        start[0] = placement.anchorX - width / 2.0f + placement.offsetX;
    }
    start[1] = placement.firstBaseline - static_cast<float>(lineIndex * lineHeight);
    start[2] = placement.depth;
}

bool allFinite(const float* values, int count) {
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            return false;
        }
    }
    return true;
}

// Whether a text may start at this window position and depth: inside the viewport (a viewport
// of no size counts as one pixel) and between the near and the far plane, edges included, as
// OpenGL's clipping decides whether a raster position is valid.
bool startsInsideViewport(const float start[3], const GLint viewport[4]) {
    const double left = viewport[0];
    const double bottom = viewport[1];
    const double right = left + std::max(1, viewport[2]);
    const double top = bottom + std::max(1, viewport[3]);
    return allFinite(start, 3) && start[0] >= left && start[0] <= right && start[1] >= bottom &&
           start[1] <= top && start[2] >= 0.0f && start[2] <= 1.0f;
}

// What the outputs that follow do with a line whose start falls outside the viewport.
int edgeMode = TEXTOVERLAY_EDGE_CLIP;

// How far from the window's origin a clipped line's start may lie: past 2^24 a float holds no
// whole pixel, and glBitmap's window column would pass the range of an int.
constexpr float FARTHEST_START = 16777216.0f;

// Whether a line starting at this window position and depth is drawn. Clipped at the edges, it
// is wherever its start is finite, within FARTHEST_START pixels and between the near and the far
// plane: glWindowPos keeps such a raster position valid wherever it lies, and OpenGL sets only
// the glyph pixels inside the window. Skipped at the edges, it is only where its start lies
// inside the viewport, as version 1's raster position was valid only there.
bool lineDrawn(const float start[3], const GLint viewport[4]) {
    if (edgeMode == TEXTOVERLAY_EDGE_SKIP) {
        return startsInsideViewport(start, viewport);
    }
    return allFinite(start, 3) && std::fabs(start[0]) <= FARTHEST_START &&
           std::fabs(start[1]) <= FARTHEST_START && start[2] >= 0.0f && start[2] <= 1.0f;
}

// Fog and the colour sum would tint the glyphs, and an assembly fragment program colour them;
// the last is switched off only where the context has such programs.
constexpr GLenum ENABLES_OFF_DURING_OUTPUT[] = {GL_FOG, GL_COLOR_SUM, GL_FRAGMENT_PROGRAM_ARB};
constexpr int ENABLES_OFF_COUNT = sizeof ENABLES_OFF_DURING_OUTPUT / sizeof(GLenum);

// Texturing of any of these targets, on any texture unit, would texture the glyphs: each unit's
// texture is looked up at the raster position's texture coordinates. Rectangle textures are
// switched off only where the context has them.
constexpr GLenum TEXTURE_TARGETS[] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D,
                                      GL_TEXTURE_CUBE_MAP, GL_TEXTURE_RECTANGLE};
constexpr int TEXTURE_TARGET_COUNT = sizeof TEXTURE_TARGETS / sizeof(GLenum);
// The texture units whose switches an output saves; contexts have 8 or fewer.
constexpr int MAX_SAVED_TEXTURE_UNITS = 32;

// The composed bitmap (see drawComposedGlyphs): up to COMPOSED_WIDTH pixels wide (longer runs
// take several). It must not fit the driver's bitmap cache (BITMAP_CACHE_WIDTH by
// BITMAP_CACHE_HEIGHT), so that it is drawn at once under the output's own state instead of
// waiting in the cache for a later state: a narrow one is given at least COMPOSED_ROWS rows,
// the rows above the glyphs empty; they set no pixel. The tallest glyphs, 13 rows at the
// largest scale, and a halo's row below and above them, set its number of rows.
constexpr int COMPOSED_WIDTH = 2048;
constexpr int BITMAP_CACHE_WIDTH = 512;
constexpr int BITMAP_CACHE_HEIGHT = 32;
constexpr int COMPOSED_ROWS = BITMAP_CACHE_HEIGHT + 1;
constexpr int COMPOSED_ROW_CAPACITY = std::max(COMPOSED_ROWS, 13 * MAX_TEXT_SCALE + 2);
constexpr int COMPOSED_ROW_BYTES = COMPOSED_WIDTH / 8;
unsigned char composedRows[COMPOSED_ROW_CAPACITY * COMPOSED_ROW_BYTES];
// The composed rows widened by a pixel each way, for a halo.
unsigned char haloRows[COMPOSED_ROW_CAPACITY * COMPOSED_ROW_BYTES];

// An output of several visible glyphs draws them as one bitmap composed from the glyph tables:
// the driver draws every bitmap of a display list, and every bitmap too large for its bitmap
// cache, as a quad of its own at once, so one composed bitmap costs about what one glyph's list
// does. A single glyph calls its list. Chosen by measurement (bench/text_bench.cpp).
constexpr int COMPOSE_FROM_GLYPHS = 2;

// Asking the window system for the window's width costs a round trip to the X server; it pays
// only when at least this many glyphs may lie past the window's right edge and can be left out.
constexpr int GLYPHS_WORTH_A_ROUND_TRIP = 24;

// What an output changes of the caller's state, as it found it.
struct CallerState {
    GLboolean enabled[ENABLES_OFF_COUNT] = {};
    std::uint8_t texturesOn[MAX_SAVED_TEXTURE_UNITS] = {};  // per unit, a bit per texture target
    GLint activeTexture = GL_TEXTURE0;
    GLint program = 0;  // the GLSL program in use
    GLboolean depthTest = GL_FALSE;
    GLboolean scissorTest = GL_FALSE;
    GLint listBase = 0;
    GLint unpack[GLYPH_UNPACK_COUNT] = {};
};

// The glyphs of one output: the drawable codes, how many from the first can show, and where
// the raster position ends.
struct GlyphRun {
    TextFont font = FONT_NORMAL;
    int count = 0;
    int visibleCount = 0;
    float endX = 0.0f;   // the raster position's window x after the last glyph
    bool listed = true;  // every code has a display list
    int scale = 1;       // pixels per glyph bit, across and up
    bool halo = false;   // draws the glyphs' halo: every pixel within one of a glyph pixel
    // Whether the run must be composed: a code without a list, a scale the lists lack, or a
    // halo.
    bool mustCompose() const {
        return !listed || scale > 1 || halo;
    }
    float advance(char32_t code) const {
        return glyphAdvance(font, code) * static_cast<float>(scale);
    }
};

void setEnabled(GLenum capability, bool on) {
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

// How many of ENABLES_OFF_DURING_OUTPUT, of TEXTURE_TARGETS and of the texture units the
// context has.
int enablesOffCount(const FragmentFeatures& features) {
    return features.fragmentPrograms ? ENABLES_OFF_COUNT : ENABLES_OFF_COUNT - 1;
}
int textureTargetCount(const FragmentFeatures& features) {
    return features.rectangleTextures ? TEXTURE_TARGET_COUNT : TEXTURE_TARGET_COUNT - 1;
}
int textureUnitCount(const FragmentFeatures& features) {
    return std::min(features.textureUnits, MAX_SAVED_TEXTURE_UNITS);
}

// Records which of the switches an output turns off are on (texturing on every unit), the GLSL
// program in use, and the depth test.
void saveCallerSwitches(const FragmentFeatures& features, CallerState& caller) {
    for (int i = 0; i < enablesOffCount(features); ++i) {
        caller.enabled[i] = glIsEnabled(ENABLES_OFF_DURING_OUTPUT[i]);
    }
    glGetIntegerv(GL_ACTIVE_TEXTURE, &caller.activeTexture);
    for (int unit = 0; unit < textureUnitCount(features); ++unit) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        for (int target = 0; target < textureTargetCount(features); ++target) {
            if (glIsEnabled(TEXTURE_TARGETS[target]) == GL_TRUE) {
                caller.texturesOn[unit] |= static_cast<std::uint8_t>(1U << target);
            }
        }
    }
    glActiveTexture(static_cast<GLenum>(caller.activeTexture));
    if (features.programs) {
        glGetIntegerv(GL_CURRENT_PROGRAM, &caller.program);
    }
    caller.depthTest = glIsEnabled(GL_DEPTH_TEST);
}

// Switches the texture targets the caller has on off, or back on, unit by unit.
void switchCallerTextures(const FragmentFeatures& features, const CallerState& caller, bool on) {
    bool moved = false;
    for (int unit = 0; unit < textureUnitCount(features); ++unit) {
        if (caller.texturesOn[unit] == 0) {
            continue;
        }
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        moved = true;
        for (int target = 0; target < TEXTURE_TARGET_COUNT; ++target) {
            if ((caller.texturesOn[unit] >> target & 1U) != 0) {
                setEnabled(TEXTURE_TARGETS[target], on);
            }
        }
    }
    if (moved) {
        glActiveTexture(static_cast<GLenum>(caller.activeTexture));
    }
}

// Turns off what would colour or hide the glyphs, the caller's GLSL program included, and sets
// the depth test the output asks for, changing only what differs.
void useOutputSwitches(const FragmentFeatures& features, const CallerState& caller,
                       bool wantDepthTest) {
    for (int i = 0; i < enablesOffCount(features); ++i) {
        if (caller.enabled[i] == GL_TRUE) {
            glDisable(ENABLES_OFF_DURING_OUTPUT[i]);
        }
    }
    switchCallerTextures(features, caller, false);
    if (caller.program != 0) {
        glUseProgram(0);
    }
    if ((caller.depthTest == GL_TRUE) != wantDepthTest) {
        setEnabled(GL_DEPTH_TEST, wantDepthTest);
    }
}

// Puts back what useOutputSwitches changed.
void restoreCallerSwitches(const FragmentFeatures& features, const CallerState& caller,
                           bool wantDepthTest) {
    if ((caller.depthTest == GL_TRUE) != wantDepthTest) {
        setEnabled(GL_DEPTH_TEST, caller.depthTest == GL_TRUE);
    }
    if (caller.program != 0) {
        glUseProgram(static_cast<GLuint>(caller.program));
    }
    switchCallerTextures(features, caller, true);
    for (int i = 0; i < enablesOffCount(features); ++i) {
        if (caller.enabled[i] == GL_TRUE) {
            glEnable(ENABLES_OFF_DURING_OUTPUT[i]);
        }
    }
}

// The first window column no glyph of this output can set a pixel in: the scissor box's right
// edge when the test is on, else unbounded (INT_MAX); and the window's right edge when enough
// glyphs reach past the viewport to pay for asking the window system for the width of the
// drawable. Glyphs are not clipped to the viewport, only to the window and the scissor box.
int visibleRightEdge(float reach, int glyphCount, GLboolean scissorTest, const GLint viewport[4]) {
    int edge = INT_MAX;
    if (scissorTest == GL_TRUE) {
        GLint box[4] = {};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        edge = box[0] + std::max(0, box[2]);
    }
    const float bound =
        std::min(static_cast<float>(viewport[0] + viewport[2]), static_cast<float>(edge));
    const float widestAdvance = 10.0f;
    if (glyphCount >= GLYPHS_WORTH_A_ROUND_TRIP &&
        reach - bound >= GLYPHS_WORTH_A_ROUND_TRIP * widestAdvance) {
        edge = std::min(edge, currentDrawableSize().width);
    }
    return edge;
}

// Splits the run at the first glyph that starts at or past the right edge: it and every glyph
// after it set no pixel, and only where the raster position ends counts. The positions are
// added up one advance at a time in single precision, exactly as OpenGL moves the raster
// position, so the end lands on the same value. Returns whether the glyphs may be composed:
// not for a single glyph, and not in feedback or selection mode, which report every glyph from
// its list (every glyph is left in then).
bool trimAtRightEdge(float startX, GLboolean scissorTest, const GLint viewport[4], GlyphRun& run) {
    float reach = startX;
    for (int i = 0; i < run.count; ++i) {
        reach += run.advance(drawnCodes[i]);
    }
    run.endX = reach;
    run.visibleCount = run.count;
    if (run.mustCompose()) {
        return true;  // no list to call; OpenGL itself leaves out what is past the edge
    }
    if (run.count < COMPOSE_FROM_GLYPHS) {
        return false;  // a single glyph calls its list; leaving it out would save nothing
    }
    GLint renderMode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &renderMode);
    if (renderMode != GL_RENDER) {
        return false;  // feedback and selection report every glyph, from its list
    }
    const int rightEdge = visibleRightEdge(reach, run.count, scissorTest, viewport);
    float x = startX;
    for (int i = 0; i < run.count; ++i) {
        // A glyph's leftmost column is its raster x rounded down; one column spare.
        if (x >= static_cast<float>(rightEdge) + 1.0f) {
            run.visibleCount = i;
            return true;
        }
        x += run.advance(drawnCodes[i]);
    }
    return true;
}

// Sets one glyph row's pixels into a composed row from `column` on, each bit `scale` pixels
// wide. Only bytes that gain a pixel are written: they all lie inside the composed width.
void addGlyphRow(unsigned char* row, int column, unsigned char bits, int scale) {
    const int shift = column % 8;
    unsigned char* target = row + column / 8;
    if (scale == 1) {
        target[0] |= static_cast<unsigned char>(bits >> shift);
        if (shift != 0) {
            target[1] |= static_cast<unsigned char>(bits << (8 - shift));
        }
        return;
    }
    // The widened row, its leftmost pixel in the top bit of 64.
    std::uint64_t wide = 0;
    const std::uint64_t block = (std::uint64_t{1} << scale) - 1;
    for (int bit = 0; bit < 8; ++bit) {
        if ((bits >> (7 - bit) & 1) != 0) {
            wide |= block << (64 - (bit + 1) * scale);
        }
    }
    wide >>= shift;
    for (int k = 0; wide != 0; ++k, wide <<= 8) {
        const auto byte = static_cast<unsigned char>(wide >> 56);
        if (byte != 0) {
            target[k] |= byte;
        }
    }
}

// Widens the `rows` composed rows of `rowBytes` bytes by one pixel each way, the eight
// neighbours of every set pixel, into haloRows. The rows below and above the glyphs and the
// column left and right of them are left clear in composedRows for this.
void dilateComposedRows(int rowBytes, int rows) {
    for (int row = 0; row < rows; ++row) {
        const unsigned char* below = row > 0 ? &composedRows[(row - 1) * rowBytes] : nullptr;
        const unsigned char* middle = &composedRows[row * rowBytes];
        const unsigned char* above = row + 1 < rows ? &composedRows[(row + 1) * rowBytes] : nullptr;
        unsigned char* target = &haloRows[row * rowBytes];
        // Each byte's bits moved a pixel left and right, with the neighbouring bytes' edge bits;
        // the leftmost pixel is the top bit.
        unsigned int previous = 0;
        for (int k = 0; k < rowBytes; ++k) {
            unsigned int column = middle[k];
            column |= below != nullptr ? below[k] : 0U;
            column |= above != nullptr ? above[k] : 0U;
            unsigned int next = 0;
            if (k + 1 < rowBytes) {
                next = middle[k + 1];
                next |= below != nullptr ? below[k + 1] : 0U;
                next |= above != nullptr ? above[k + 1] : 0U;
            }
            target[k] = static_cast<unsigned char>(column | column >> 1 | column << 1 |
                                                   previous << 7 | next >> 7);
            previous = column;
        }
    }
}

// Draws the visible glyphs as composed bitmaps, each glyph at the column its own glBitmap
// would set, from the raster position OpenGL would have reached after the glyphs before it; for
// a halo, each bitmap widened by a pixel each way, so that the whole halo is one bitmap per part
// instead of eight moved copies of the glyphs.
void drawComposedGlyphs(const float start[3], const GlyphRun& run) {
    const int height = glyphHeight(run.font);
    const int scale = run.scale;
    const int glyphWidth = 8 * scale;
    const int margin = run.halo ? 1 : 0;  // clear columns and rows around the glyphs
    float x = start[0];
    int next = 0;
    while (next < run.visibleCount) {
        // The glyphs that fit into one composed bitmap, and its width.
        const float chunkX = x;
        const int firstColumn = bitmapColumn(chunkX) - margin;
        int last = next;
        int width = 0;
        for (float glyphX = x; last < run.visibleCount; ++last) {
            const int column = bitmapColumn(glyphX) - firstColumn;
            if (column + glyphWidth + margin > COMPOSED_WIDTH) {
                break;
            }
            width = column + glyphWidth + margin;
            glyphX += run.advance(drawnCodes[last]);
        }
        // Rows are packed tightly, bottom row first; the rows above the glyphs stay empty.
        const int rowBytes = (width + 7) / 8;
        const int glyphRowCount = height * scale + 2 * margin;
        const int rows =
            width > BITMAP_CACHE_WIDTH ? glyphRowCount : std::max(COMPOSED_ROWS, glyphRowCount);
        std::memset(composedRows, 0, static_cast<size_t>(rowBytes) * static_cast<size_t>(rows));
        for (; next < last; ++next) {
            const char32_t code = drawnCodes[next];
            const int column = bitmapColumn(x) - firstColumn;
            const unsigned char* glyph = glyphRows(run.font, code);
            for (int row = 0; row < height; ++row) {
                if (glyph[row] == 0) {
                    continue;
                }
                for (int copy = 0; copy < scale; ++copy) {
                    addGlyphRow(&composedRows[(margin + row * scale + copy) * rowBytes], column,
                                glyph[row], scale);
                }
            }
            x += run.advance(code);
        }
        const unsigned char* bitmap = composedRows;
        if (run.halo) {
            dilateComposedRows(rowBytes, glyphRowCount);
            std::memset(&haloRows[glyphRowCount * rowBytes], 0,
                        static_cast<size_t>(rowBytes) * static_cast<size_t>(rows - glyphRowCount));
            bitmap = haloRows;
        }
        glWindowPos3f(chunkX, start[1], start[2]);
        glBitmap(width, rows, static_cast<float>(margin),
                 2.0f * static_cast<float>(scale) + static_cast<float>(margin), 0.0f, 0.0f, bitmap);
    }
}

// Draws the glyphs of one output from the window position (x, y) at window depth z. The raster
// position is set with glWindowPos, which takes the current colour as it is, unlit, and needs
// no matrix: the caller's matrices, their stacks and the matrix mode are never touched. Only
// what differs from the output's needs is changed, and only that is put back.
void drawGlyphs(const float start[3], const GLint viewport[4], const ContextFonts& fonts,
                int depthTest, GlyphRun& run) {
    // Save the caller's state.
    CallerState caller;
    saveCallerSwitches(fonts.fragmentFeatures, caller);
    caller.scissorTest = glIsEnabled(GL_SCISSOR_TEST);
    bool composed = trimAtRightEdge(start[0], caller.scissorTest, viewport, run) &&
                    (run.mustCompose() || run.visibleCount >= COMPOSE_FROM_GLYPHS);
    GLint callerUnpackBuffer = 0;
    if (composed && fonts.hasPixelBuffers) {
        // With a pixel buffer bound for unpacking, glBitmap would read from it: the lists then,
        // or, for glyphs that have none, no buffer bound during the output.
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &callerUnpackBuffer);
        composed = callerUnpackBuffer == 0 || run.mustCompose();
    }
    if (!composed) {
        glGetIntegerv(GL_LIST_BASE, &caller.listBase);
    }

    // Set up the output's own state.
    const bool wantDepthTest = depthTest != 0;
    useOutputSwitches(fonts.fragmentFeatures, caller, wantDepthTest);
    if (composed) {
        useGlyphUnpack(caller.unpack);
        if (callerUnpackBuffer != 0) {
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        }
    } else {
        glListBase(fonts.base[run.font - 1]);
    }

    if (composed) {
        drawComposedGlyphs(start, run);
        glWindowPos3f(run.endX, start[1], start[2]);  // where the glyphs one by one would end
    } else {
        glWindowPos3f(start[0], start[1], start[2]);
        glCallLists(run.visibleCount, GL_UNSIGNED_INT, drawnCodes);
        if (run.visibleCount < run.count) {
            glWindowPos3f(run.endX, start[1], start[2]);  // past the glyphs left out
        }
    }

    // Restore the caller's state.
    if (composed) {
        if (callerUnpackBuffer != 0) {
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(callerUnpackBuffer));
        }
        restoreCallerUnpack(caller.unpack);
    } else {
        glListBase(static_cast<GLuint>(caller.listBase));
    }
    restoreCallerSwitches(fonts.fragmentFeatures, caller, wantDepthTest);
}

// What an output in a loaded font changes besides what every output does: the blending, the
// alpha test, the colour bias and scale of drawn pixels, their zoom and colour map.
struct LoadedCallerState {
    GLboolean blend = GL_FALSE;
    GLint blendSource[2] = {};       // colour and alpha
    GLint blendDestination[2] = {};  // colour and alpha
    GLint blendEquation[2] = {};     // colour and alpha
    GLboolean alphaTest = GL_FALSE;
    GLint alphaFunction = GL_ALWAYS;
    GLfloat alphaReference = 0.0f;
    GLfloat bias[4] = {};  // red, green, blue, alpha
    GLfloat alphaScale = 1.0f;
    GLfloat zoom[2] = {1.0f, 1.0f};
    GLboolean mapColour = GL_FALSE;
};

constexpr GLenum BIAS_NAMES[4] = {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS};

// Draws a line in a loaded font from the window position `start`: its glyphs composed into one
// coverage image per part, drawn as the alpha of the current colour with blending (a one-bit
// font's pixels fully covered or not at all); depth-tested at the start's depth when
// `depthTest` is set, with the pixels no glyph covers left out. One image drawn with
// glDrawPixels measured faster than one glBitmap of the same size (bench/truetype_bench.cpp).
void drawLoadedGlyphs(const float start[3], ContextFonts& fonts, int depthTest,
                      const GlyphRun& run) {
    float colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);

    // Save the caller's state.
    CallerState caller;
    LoadedCallerState loadedCaller;
    saveCallerSwitches(fonts.fragmentFeatures, caller);
    GLint callerUnpackBuffer = 0;
    if (fonts.hasPixelBuffers) {
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &callerUnpackBuffer);
    }
    loadedCaller.blend = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_BLEND_SRC_RGB, &loadedCaller.blendSource[0]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &loadedCaller.blendSource[1]);
    glGetIntegerv(GL_BLEND_DST_RGB, &loadedCaller.blendDestination[0]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &loadedCaller.blendDestination[1]);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &loadedCaller.blendEquation[0]);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &loadedCaller.blendEquation[1]);
    loadedCaller.alphaTest = glIsEnabled(GL_ALPHA_TEST);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &loadedCaller.alphaFunction);
    glGetFloatv(GL_ALPHA_TEST_REF, &loadedCaller.alphaReference);
    for (int i = 0; i < 4; ++i) {
        glGetFloatv(BIAS_NAMES[i], &loadedCaller.bias[i]);
    }
    glGetFloatv(GL_ALPHA_SCALE, &loadedCaller.alphaScale);
    glGetFloatv(GL_ZOOM_X, &loadedCaller.zoom[0]);
    glGetFloatv(GL_ZOOM_Y, &loadedCaller.zoom[1]);
    glGetBooleanv(GL_MAP_COLOR, &loadedCaller.mapColour);

    // Set up the output's own state.
    const bool wantDepthTest = depthTest != 0;
    useOutputSwitches(fonts.fragmentFeatures, caller, wantDepthTest);
    useGlyphUnpack(caller.unpack);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, composedImageStride(run.font));
    if (callerUnpackBuffer != 0) {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    }
    // Each pixel of the image a square of the text scale.
    const auto scale = static_cast<float>(run.scale);
    glPixelZoom(scale, scale);
    glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
    // Coverage becomes the alpha of the current colour; pixels of no coverage are left out, so
    // that they neither blend nor write depth.
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    // The image's red, green and blue are 0, its alpha the coverage: the bias gives the colour,
    // the alpha scale the colour's alpha, and no alpha bias may raise pixels of no coverage.
    for (int i = 0; i < 4; ++i) {
        glPixelTransferf(BIAS_NAMES[i], i < 3 ? colour[i] : 0.0f);
    }
    glPixelTransferf(GL_ALPHA_SCALE, colour[3]);

    const int startColumn = bitmapColumn(start[0]);
    const int baselineRow = bitmapColumn(start[1]);
    int next = 0;
    int pen = 0;
    unsigned int previousIndex = 0;
    while (next < run.count) {
        const ComposedLine part =
            composeLoadedLine(run.font, drawnCodes, run.count, next, previousIndex);
        if (part.width > 0) {
            const int column = startColumn + (pen + part.originX) * run.scale;
            const int row = baselineRow - part.originY * run.scale;
            if (run.halo) {
                // The halo image is a pixel wider each way and packed tightly.
                const unsigned char* halo = loadedHaloOf(part, composedImageStride(run.font));
                glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
                glWindowPos3f(static_cast<float>(column - 1), static_cast<float>(row - 1),
                              start[2]);
                glDrawPixels(part.width + 2, part.rows + 2, GL_ALPHA, GL_UNSIGNED_BYTE, halo);
                glPixelStorei(GL_UNPACK_ROW_LENGTH, composedImageStride(run.font));
            } else {
                glWindowPos3f(static_cast<float>(column), static_cast<float>(row), start[2]);
                glDrawPixels(part.width, part.rows, GL_ALPHA, GL_UNSIGNED_BYTE, part.pixels);
            }
        }
        pen += part.penAdvance;
    }
    glWindowPos3f(start[0] + static_cast<float>(pen * run.scale), start[1], start[2]);

    // Restore the caller's state.
    glPixelTransferf(GL_ALPHA_SCALE, loadedCaller.alphaScale);
    for (int i = 0; i < 4; ++i) {
        glPixelTransferf(BIAS_NAMES[i], loadedCaller.bias[i]);
    }
    glAlphaFunc(static_cast<GLenum>(loadedCaller.alphaFunction), loadedCaller.alphaReference);
    setEnabled(GL_ALPHA_TEST, loadedCaller.alphaTest == GL_TRUE);
    glBlendFuncSeparate(static_cast<GLenum>(loadedCaller.blendSource[0]),
                        static_cast<GLenum>(loadedCaller.blendDestination[0]),
                        static_cast<GLenum>(loadedCaller.blendSource[1]),
                        static_cast<GLenum>(loadedCaller.blendDestination[1]));
    glBlendEquationSeparate(static_cast<GLenum>(loadedCaller.blendEquation[0]),
                            static_cast<GLenum>(loadedCaller.blendEquation[1]));
    setEnabled(GL_BLEND, loadedCaller.blend == GL_TRUE);
    glPixelTransferi(GL_MAP_COLOR, loadedCaller.mapColour);
    glPixelZoom(loadedCaller.zoom[0], loadedCaller.zoom[1]);
    if (callerUnpackBuffer != 0) {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(callerUnpackBuffer));
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);  // the glyph value, which the restore compares with
    restoreCallerUnpack(caller.unpack);
    restoreCallerSwitches(fonts.fragmentFeatures, caller, wantDepthTest);
}

// Draws a line's glyphs from `start` in the current colour.
void drawRun(const float start[3], const GLint viewport[4], ContextFonts& fonts, int depthTest,
             GlyphRun run) {
    if (isLoadedFont(run.font)) {
        drawLoadedGlyphs(start, fonts, depthTest, run);
    } else {
        drawGlyphs(start, viewport, fonts, depthTest, run);
    }
}

// The bitmap of a filled box: its rows set, and, as for composed glyphs, at least
// COMPOSED_ROWS rows in all (the ones above the box clear), so that the driver draws it at once
// instead of keeping it in its bitmap cache until after the glyphs drawn over it.
constexpr int SOLID_ROWS = 64;
unsigned char solidRows[COMPOSED_ROW_BYTES * SOLID_ROWS];

// A filled box of whole pixels.
struct PixelRectangle {
    int left = 0;
    int bottom = 0;
    int width = 0;
    int height = 0;
};

// The part of a box where its pixels can show: inside the drawable. The drawable's size is
// asked for only when the box reaches past the viewport, as a box behind a line in a
// loaded font of the widest advances may, thousands of windows wide; drawn whole, it would
// take minutes.
PixelRectangle visiblePart(const PixelRectangle& box, const GLint viewport[4]) {
    const auto right = std::int64_t{box.left} + box.width;
    const auto top = std::int64_t{box.bottom} + box.height;
    if (box.left >= viewport[0] && box.bottom >= viewport[1] &&
        right <= std::int64_t{viewport[0]} + viewport[2] &&
        top <= std::int64_t{viewport[1]} + viewport[3]) {
        return box;
    }
    const DrawableSize drawable = currentDrawableSize();
    PixelRectangle part;
    part.left = std::max(box.left, 0);
    part.bottom = std::max(box.bottom, 0);
    part.width = static_cast<int>(
        std::max<std::int64_t>(0, std::min<std::int64_t>(right, drawable.width) - part.left));
    part.height = static_cast<int>(
        std::max<std::int64_t>(0, std::min<std::int64_t>(top, drawable.height) - part.bottom));
    return part;
}

// The box the box style fills behind a line that starts at `start`.
PixelRectangle decorationBox(const float start[3], const GlyphRun& run) {
    const TextoverlayExtent extent = outputExtent(run.font);
    const int padding = textStyle.padding;
    PixelRectangle box;
    box.left = bitmapColumn(start[0]) - padding;
    box.bottom = bitmapColumn(start[1]) - extent.descent - padding;
    box.width = saturatedWidth(drawnWidth(run.font, run.count) + 2 * padding);
    box.height = extent.ascent + extent.descent + 2 * padding;
    return box;
}

// Fills a rectangle of the window, from (left, bottom), in the current colour at window depth
// `depth`, depth-tested when `depthTest` is set, as bitmaps: no matrix is touched.
void drawFilledBox(float left, float bottom, int width, int height, float depth, int depthTest,
                   const ContextFonts& fonts) {
    // Save the caller's state.
    CallerState caller;
    saveCallerSwitches(fonts.fragmentFeatures, caller);
    GLint callerUnpackBuffer = 0;
    if (fonts.hasPixelBuffers) {
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &callerUnpackBuffer);
    }

    // Set up the box's own state.
    const bool wantDepthTest = depthTest != 0;
    useOutputSwitches(fonts.fragmentFeatures, caller, wantDepthTest);
    useGlyphUnpack(caller.unpack);
    if (callerUnpackBuffer != 0) {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    }

    for (int y = 0; y < height; y += SOLID_ROWS) {
        for (int x = 0; x < width; x += COMPOSED_WIDTH) {
            const int partWidth = std::min(COMPOSED_WIDTH, width - x);
            const int partHeight = std::min(SOLID_ROWS, height - y);
            const int rows = std::max(partHeight, COMPOSED_ROWS);
            const auto rowBytes = static_cast<std::size_t>((partWidth + 7) / 8);
            std::memset(solidRows, 255, rowBytes * static_cast<std::size_t>(partHeight));
            std::memset(solidRows + rowBytes * static_cast<std::size_t>(partHeight), 0,
                        rowBytes * static_cast<std::size_t>(rows - partHeight));
            glWindowPos3f(left + static_cast<float>(x), bottom + static_cast<float>(y), depth);
            glBitmap(partWidth, rows, 0.0f, 0.0f, 0.0f, 0.0f, solidRows);
        }
    }

    // Restore the caller's state.
    if (callerUnpackBuffer != 0) {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(callerUnpackBuffer));
    }
    restoreCallerUnpack(caller.unpack);
    restoreCallerSwitches(fonts.fragmentFeatures, caller, wantDepthTest);
}

// Draws what the style puts behind a line, in the style's colour and at the line's depth, but
// writing no depth: the line's own glyphs, drawn next at the same depth, then pass the depth
// test over it, while geometry in front of the anchor hides the whole label as it hides the
// glyphs.
void drawDecoration(const float start[3], const GLint viewport[4], ContextFonts& fonts,
                    int depthTest, const GlyphRun& run) {
    // Save the caller's colour and depth writes.
    float callerColour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, callerColour);
    GLboolean callerDepthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &callerDepthWrites);
    glColor4fv(textStyle.colour);
    if (callerDepthWrites == GL_TRUE) {
        glDepthMask(GL_FALSE);
    }

    switch (textStyle.style) {
        case TEXTOVERLAY_STYLE_BOX: {
            const PixelRectangle part = visiblePart(decorationBox(start, run), viewport);
            drawFilledBox(static_cast<float>(part.left), static_cast<float>(part.bottom),
                          part.width, part.height, start[2], depthTest, fonts);
            break;
        }
        case TEXTOVERLAY_STYLE_HALO:
            // Every pixel within one of a glyph pixel, an outline one pixel wide around each
            // stroke (the glyphs drawn next cover the strokes themselves): one widened bitmap or
            // image per part; for a loaded font at a larger scale, whose image pixels are zoomed,
            // the glyphs moved one window pixel each way.
            if (!isLoadedFont(run.font) || run.scale == 1) {
                GlyphRun halo = run;
                halo.halo = true;
                drawRun(start, viewport, fonts, depthTest, halo);
                break;
            }
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dx != 0 || dy != 0) {
                        const float moved[3] = {start[0] + static_cast<float>(dx),
                                                start[1] + static_cast<float>(dy), start[2]};
                        drawRun(moved, viewport, fonts, depthTest, run);
                    }
                }
            }
            break;
        case TEXTOVERLAY_STYLE_SHADOW: {
            // The glyphs moved right and down by a glyph pixel.
            const auto shift = static_cast<float>(textScale);
            const float moved[3] = {start[0] + shift, start[1] - shift, start[2]};
            drawRun(moved, viewport, fonts, depthTest, run);
            break;
        }
        default:
            break;
    }

    // Restore the caller's colour and depth writes.
    if (callerDepthWrites == GL_TRUE) {
        glDepthMask(GL_TRUE);
    }
    glColor4fv(callerColour);
}

// Draws a line's glyphs, and what the style puts behind them, with the atlas, in `colour`;
// returns where the bitmap path would leave the raster position.
float drawAtlasRun(const float start[3], const GLint viewport[4], const GlyphRun& run,
                   const float colour[4]) {
    AtlasLine line;
    line.font = run.font;
    line.codes = drawnCodes;
    line.count = run.count;
    line.scale = run.scale;
    std::copy(start, start + 3, line.start);
    line.colour = colour;
    line.style = textStyle.style;
    line.styleColour = textStyle.colour;
    if (textStyle.style == TEXTOVERLAY_STYLE_BOX) {
        const PixelRectangle box = visiblePart(decorationBox(start, run), viewport);
        line.box[0] = box.left;
        line.box[1] = box.bottom;
        line.box[2] = box.width;
        line.box[3] = box.height;
    }
    return drawAtlasLine(line);
}

// Draws the lines of `length` characters of `text`, placed as `placement` says, with the
// current context's fonts: with their display lists and bitmaps, or with the atlas where the
// context or the font asks for it (then all in one backup, setup and restore).
void drawLines(const char* text, int length, const TextPlacement& placement, TextFont font,
               int depthTest, ContextFonts& fonts) {
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int lineHeight = outputExtent(font).lineHeight;
    const bool loaded = isLoadedFont(font);
    if (fonts.kind == ContextKind::Unsupported) {
        setLastError("the context has neither bitmaps nor OpenGL ES 3's shaders");
        return;
    }
    const bool atlas = drawsWithAtlas(fonts.kind, loaded);
    float colour[4] = {};
    if (atlas) {
        // The current colour where the context has one, as the raster colour would take it.
        if (hasFixedFunction(fonts.kind)) {
            glGetFloatv(GL_CURRENT_COLOR, colour);
        } else {
            std::copy(givenColour(), givenColour() + 4, colour);
        }
        if (!beginAtlasOutput(fonts, lastFontsContext(), depthTest != 0, loaded)) {
            return;
        }
    }
    bool drewLine = false;
    float rasterEnd[3] = {};
    const char* end = text + length;
    int lineIndex = 0;
    for (const char* line = text; line <= end; ++lineIndex) {
        const int lineLength_ = lineLength(line, end);
        float start[3];
        GlyphRun run;
        run.font = loaded ? font : effectiveFont(font);
        run.scale = textScale;
        run.count = collectDrawnCodes(line, lineLength_, font, run.listed);
        // Text that starts at the anchor needs no width.
        const float width = placement.widthShare != 0.0f ? alignedWidth(font, run.count) : 0.0f;
        lineStart(placement, width, lineIndex, lineHeight, start);
        // A line near an edge is clipped there, or left out whole, as the edge mode says.
        if (run.count > 0 && lineDrawn(start, viewport) &&
            (atlas || loaded || fonts.base[run.font - 1] != 0)) {
            if (atlas) {
                rasterEnd[0] = drawAtlasRun(start, viewport, run, colour);
                rasterEnd[1] = start[1];
                rasterEnd[2] = start[2];
                drewLine = true;
            } else {
                if (textStyle.style != TEXTOVERLAY_STYLE_PLAIN) {
                    drawDecoration(start, viewport, fonts, depthTest, run);
                }
                drawRun(start, viewport, fonts, depthTest, run);
            }
        }
        line += lineLength_ + 1;
    }
    if (atlas) {
        endAtlasOutput();
        // Where the context has a raster position, it ends after the last glyph as always.
        if (drewLine && hasFixedFunction(fonts.kind)) {
            glWindowPos3fv(rasterEnd);
        }
    }
}

// The current context's fonts where an output may draw, compiled at its first output; nullptr
// with no context current, inside glBegin/glEnd or while the caller compiles a list.
ContextFonts* fontsForOutput() {
    const ContextKey context = currentContextKey();
    ContextFonts* fonts =
        callPlace(context) == CallPlace::Drawable ? currentFonts(context, true) : nullptr;
    // Only the fixed-function pipeline has the switches to look for (a core context refuses
    // to be asked), and only its bitmaps and pixel rectangles go through them.
    if (fonts != nullptr && !fonts->fragmentFeatures.known && hasFixedFunction(fonts->kind)) {
        findFragmentFeatures(fonts->fragmentFeatures);
    }
    return fonts;
}

// The text a measure formats, apart from the text buffer a program may have filled for its
// next output.
char measuredText[TEXT_BUFFER_SIZE];

// Formats into a buffer of TEXT_BUFFER_SIZE bytes; a NULL format, or one the library cannot
// render, leaves it empty.
void formatText(char* buffer, const char* format, va_list arguments) {
    const int written =
        format != nullptr ? std::vsnprintf(buffer, TEXT_BUFFER_SIZE, format, arguments) : -1;
    if (written < 0) {
        buffer[0] = '\0';
    }
}

int textLength(const char* buffer) {
    return static_cast<int>(strnlen(buffer, TEXT_BUFFER_SIZE - 1));
}

// Copies a text as it is into a buffer of TEXT_BUFFER_SIZE bytes, cut as formatting cuts it; NULL
// leaves it empty. The text may be the buffer itself.
void copyText(char* buffer, const char* text) {
    const std::size_t length = text != nullptr ? strnlen(text, TEXT_BUFFER_SIZE - 1) : 0;
    std::memmove(buffer, text != nullptr ? text : "", length);
    buffer[length] = '\0';
}

// The width of the widest line of the text in measuredText.
int widestMeasuredLine(TextFont font) {
    const char* text = measuredText;
    const char* end = text + textLength(measuredText);
    std::int64_t widest = 0;
    for (const char* line = text; line <= end;) {
        const int length = lineLength(line, end);
        bool listed = true;
        const int count = collectDrawnCodes(line, length, font, listed);
        widest = std::max(widest, drawnWidth(font, count));
        line += length + 1;
    }
    return saturatedWidth(widest);
}

// Draws the text buffer at the anchor and consumes the one-shot offsets.
void renderBuffer(int depthTest, TextFont font) {
    const TextPlacement placement = anchoredPlacement(font);
    state.offsetX = 0.0f;
    state.offsetY = 0.0f;
    state.depthOffset = 0.0f;
    ContextFonts* fonts = fontsForOutput();
    if (fonts == nullptr || state.anchorValid == 0) {
        return;  // nothing to draw, nothing changed
    }
    drawLines(state.textBuffer, textLength(state.textBuffer), placement, font, depthTest, *fonts);
}

// Draws the text buffer with its first line's top left corner at pixel (x, y) of the viewport,
// counted from its top left corner.
void renderBufferAtPixel(float x, float y, float depth, int depthTest, TextFont font) {
    ContextFonts* fonts = fontsForOutput();
    if (fonts == nullptr) {
        return;
    }
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    TextPlacement placement;
    placement.anchorX = static_cast<float>(viewport[0]) + x;
    placement.firstBaseline = static_cast<float>(viewport[1] + viewport[3]) - y -
                              static_cast<float>(outputExtent(font).ascent);
    placement.depth = depth;
    drawLines(state.textBuffer, textLength(state.textBuffer), placement, font, depthTest, *fonts);
}

}  // namespace

extern "C" {

TextoverlayState* textoverlayStateRecord(void) {
    return &state;
}

void textoverlaySetAnchor(float x, float y, float z) {
    const ContextKey context = currentContextKey();
    if (callPlace(context) != CallPlace::Drawable) {
        // With no context, between glBegin and glEnd or while the caller compiles a list, no
        // anchor is set and nothing goes into the caller's list.
        state.anchorValid = 0;
        return;
    }
    const GivenMatrices& matrices = givenMatrices();
    if (matrices.given) {
        // Matrices the program gave: projected here, in any context.
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        GLfloat depthRange[2] = {0.0f, 1.0f};
        glGetFloatv(GL_DEPTH_RANGE, depthRange);
        const float point[3] = {x, y, z};
        float window[4] = {};
        state.anchorValid = projectAnchor(matrices, point, viewport, depthRange, window) ? 1 : 0;
        if (state.anchorValid != 0) {
            std::memcpy(state.anchorPos, window, sizeof window);
        }
    } else if (!hasFixedFunction(currentContextKind(context))) {
        // No matrices to project with and none given: no place, and no OpenGL call.
        state.anchorValid = 0;
        setLastError(
            "the context has no fixed-function matrices: give them with textoverlaySetMatrices "
            "before setting an anchor");
        return;
    } else {
        glRasterPos4f(x, y, z, 1.0f);
        GLint valid = GL_FALSE;
        glGetIntegerv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
        state.anchorValid = valid != GL_FALSE ? 1 : 0;
        glGetFloatv(GL_CURRENT_RASTER_POSITION, state.anchorPos);
    }
    // OpenGL may call a point with infinite or NaN coordinates valid; it has no place.
    if (!allFinite(state.anchorPos, 4)) {
        state.anchorValid = 0;
    }
    setLastError(state.anchorValid != 0 ? nullptr : "the anchor lies outside the view volume");
}

int textoverlayAnchor(float position[4]) {
    if (position != nullptr) {
        std::memcpy(position, state.anchorPos, sizeof state.anchorPos);
    }
    return state.anchorValid;
}

void textoverlaySetAlignment(int alignment) {
    state.alignment = alignment;
}

void textoverlaySetOffset(float dx, float dy) {
    state.offsetX = dx;
    state.offsetY = dy;
}

void textoverlaySetDepthOffset(float depthOffset) {
    state.depthOffset = depthOffset;
}

void textoverlayDrawV(TextoverlayFont font, int depthTest, const char* format, va_list arguments) {
    formatText(state.textBuffer, format, arguments);
    renderBuffer(depthTest, font);
}

void textoverlayDraw(TextoverlayFont font, int depthTest, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    textoverlayDrawV(font, depthTest, format, arguments);
    va_end(arguments);
}

void textoverlayRenderBuffer(int depthTest, TextoverlayFont font) {
    renderBuffer(depthTest, font);
}

void textoverlayDrawAtV(float x, float y, TextoverlayFont font, const char* format,
                        va_list arguments) {
    formatText(state.textBuffer, format, arguments);
    renderBufferAtPixel(x, y, 0.0f, 0, font);
}

void textoverlayBeginBatch(void) {
    openAtlasBatch();
}

void textoverlayEndBatch(void) {
    const ContextKey context = currentContextKey();
    ContextFonts* fonts =
        callPlace(context) == CallPlace::Drawable ? currentFonts(context, false) : nullptr;
    closeAtlasBatch(fonts, context);
}

void textoverlayDrawAt(float x, float y, TextoverlayFont font, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    textoverlayDrawAtV(x, y, font, format, arguments);
    va_end(arguments);
}

void textoverlayDrawAtDepthV(float x, float y, float depth, TextoverlayFont font,
                             const char* format, va_list arguments) {
    formatText(state.textBuffer, format, arguments);
    renderBufferAtPixel(x, y, depth, 1, font);
}

void textoverlayDrawAtDepth(float x, float y, float depth, TextoverlayFont font, const char* format,
                            ...) {
    va_list arguments;
    va_start(arguments, format);
    textoverlayDrawAtDepthV(x, y, depth, font, format, arguments);
    va_end(arguments);
}

int textoverlayTextWidthV(TextoverlayFont font, const char* format, va_list arguments) {
    formatText(measuredText, format, arguments);
    return widestMeasuredLine(font);
}

int textoverlayTextWidth(TextoverlayFont font, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int width = textoverlayTextWidthV(font, format, arguments);
    va_end(arguments);
    return width;
}

void textoverlayDrawString(TextoverlayFont font, int depthTest, const char* text) {
    copyText(state.textBuffer, text);
    renderBuffer(depthTest, font);
}

void textoverlayDrawStringAt(float x, float y, TextoverlayFont font, const char* text) {
    copyText(state.textBuffer, text);
    renderBufferAtPixel(x, y, 0.0f, 0, font);
}

void textoverlayDrawStringAtDepth(float x, float y, float depth, TextoverlayFont font,
                                  const char* text) {
    copyText(state.textBuffer, text);
    renderBufferAtPixel(x, y, depth, 1, font);
}

int textoverlayStringWidth(TextoverlayFont font, const char* text) {
    copyText(measuredText, text);
    return widestMeasuredLine(font);
}

void textoverlaySetEdgeMode(int mode) {
    edgeMode = mode == TEXTOVERLAY_EDGE_SKIP ? TEXTOVERLAY_EDGE_SKIP : TEXTOVERLAY_EDGE_CLIP;
}

int textoverlayEdgeMode(void) {
    return edgeMode;
}

TextoverlayExtent textoverlayTextExtent(TextoverlayFont font) {
    return outputExtent(font);
}

void textoverlaySetTextScale(int scale) {
    textScale = std::clamp(scale, MIN_TEXT_SCALE, MAX_TEXT_SCALE);
}

int textoverlayTextScale(void) {
    return textScale;
}

void textoverlaySetTextStyle(int style, const float colour[4], int padding) {
    const bool known = style == TEXTOVERLAY_STYLE_BOX || style == TEXTOVERLAY_STYLE_HALO ||
                       style == TEXTOVERLAY_STYLE_SHADOW;
    textStyle = TextStyle{};
    textStyle.style = known ? style : TEXTOVERLAY_STYLE_PLAIN;
    if (colour != nullptr) {
        for (int i = 0; i < 4; ++i) {
            textStyle.colour[i] =
                std::isfinite(colour[i]) ? std::clamp(colour[i], 0.0f, 1.0f) : 0.0f;
        }
    }
    textStyle.padding = std::clamp(padding, 0, MAX_BOX_PADDING);
}

}  // extern "C"
