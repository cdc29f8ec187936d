// The glyph-atlas path. The built-in fonts' glyphs lie, one byte per bit, in one texture per
// context, made once; a loaded font's glyphs lie in the context's glyph pages, and a run of
// them whose ink meets is composed on the CPU as for glDrawPixels and its coverage uploaded
// into a second texture. Each glyph becomes a quad placed on whole window pixels, exactly where
// glBitmap (or glDrawPixels) would set its pixels, and the shader fetches texels by their
// integer coordinates, so no filtering or rounding can move a pixel; a built-in font's line at
// scale 1 is one quad per run of glyphs, the shader finding each pixel's glyph and bit in the
// run's uniforms (a software renderer spends most of an output setting up quads, so one quad
// per line costs far less than one per glyph). During an output the viewport spans the largest
// the renderer has, so glyphs reach past the caller's viewport to the window edge as bitmaps do;
// the scissor box, stencil and depth function stay the caller's, and the quads take the anchor's
// depth through the caller's depth range as glWindowPos does.
#include "atlas.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "fonts.h"
#include "glyph_pages.h"
#include "glyphs.h"
#include "loaded_fonts.h"

namespace textoverlay_detail {
namespace {

// The glyph texture: cells of 8 by 13 texels, 64 to a row; each font's ASCII glyphs, then
// FONT_NORMAL's wide pictures (FONT_GREEK draws the same ones), the two empty boxes (13 and 10
// rows) and one cell fully set, for boxes.
constexpr int CELL_WIDTH = 8;
constexpr int CELL_HEIGHT = 13;
constexpr int CELLS_PER_ROW = 64;
constexpr int GLYPH_TEXTURE_WIDTH = CELL_WIDTH * CELLS_PER_ROW;
constexpr int GLYPH_TEXTURE_HEIGHT = 128;
constexpr int CELL_CAPACITY = CELLS_PER_ROW * (GLYPH_TEXTURE_HEIGHT / CELL_HEIGHT);
constexpr int ASCII_GLYPHS = LAST_GLYPH_CODE - FIRST_GLYPH_CODE + 1;
// The most glyphs one quad of a built-in font's line draws, and the uniform vectors that hold
// the run's length and step, then a vector of bits per glyph; the row its quads' texels start
// at.
constexpr int RUN_CAPACITY = 126;
constexpr int RUN_VECTORS = 1 + RUN_CAPACITY;
constexpr int RUN_ROWS = 64;
// The side of a page of loaded fonts' glyphs, in texels (or the largest texture, if smaller).
constexpr int GLYPH_PAGE_SIZE = 512;

unsigned char glyphImage[GLYPH_TEXTURE_WIDTH * GLYPH_TEXTURE_HEIGHT];
bool blankCell[CELL_CAPACITY];  // cells with no bit set draw no quad
// Each cell's bits as a run's shader takes them: four rows to an integer, bottom row first, a
// row's eight bits from its left column up.
GLint cellBits[CELL_CAPACITY][4];

// The first texel of a cell: its column and its row.
int cellColumn(int cell) {
    return cell % CELLS_PER_ROW * CELL_WIDTH;
}
int cellRow(int cell) {
    return cell / CELLS_PER_ROW * CELL_HEIGHT;
}

int firstWideCell() {
    return FONT_COUNT * ASCII_GLYPHS;
}
int missingCell(TextFont font) {
    return firstWideCell() + wideGlyphCount() + (effectiveFont(font) == FONT_SMALL ? 1 : 0);
}
int solidCell() {
    return firstWideCell() + wideGlyphCount() + 2;
}

// The cell of a drawn code's picture, the picture glyphRows gives.
int glyphCell(TextFont font, char32_t code) {
    const TextFont drawnWith = effectiveFont(font);
    if (isListedCode(code)) {
        return (drawnWith - 1) * ASCII_GLYPHS + static_cast<int>(code) - FIRST_GLYPH_CODE;
    }
    const int wide =
        drawnWith == FONT_NORMAL || drawnWith == FONT_GREEK ? wideGlyphIndex(code) : -1;
    return wide >= 0 ? firstWideCell() + wide : missingCell(font);
}

// Fills the glyph image: each cell's rows bottom first, a set bit 255.
void composeGlyphImage() {
    std::memset(glyphImage, 0, sizeof glyphImage);
    const int cells = solidCell() + 1;
    for (int cell = 0; cell < cells && cell < CELL_CAPACITY; ++cell) {
        const unsigned char* rows = nullptr;
        int height = CELL_HEIGHT;
        if (cell < firstWideCell()) {
            const TextFont font = cell / ASCII_GLYPHS + 1;
            rows = glyphBitmap(font, cell % ASCII_GLYPHS + FIRST_GLYPH_CODE);
            height = glyphHeight(font);
        } else if (cell < missingCell(FONT_NORMAL)) {
            rows = wideGlyphAt(cell - firstWideCell());
        } else if (cell < solidCell()) {
            const TextFont font = cell == missingCell(FONT_SMALL) ? FONT_SMALL : FONT_NORMAL;
            rows = missingGlyphBitmap(font);
            height = glyphHeight(font);
        }
        const int left = cellColumn(cell);
        const int bottom = cellRow(cell);
        bool blank = true;
        std::fill(cellBits[cell], cellBits[cell] + 4, 0);
        for (int row = 0; row < height; ++row) {
            const unsigned char bits = rows != nullptr ? rows[row] : 0xFF;
            for (int bit = 0; bit < CELL_WIDTH; ++bit) {
                if ((bits >> (7 - bit) & 1) != 0) {
                    glyphImage[(bottom + row) * GLYPH_TEXTURE_WIDTH + left + bit] = 255;
                    cellBits[cell][row / 4] |= 1 << (row % 4 * 8 + bit);
                    blank = false;
                }
            }
        }
        blankCell[cell] = blank;
    }
}

// The shaders: positions in window pixels mapped to clip space over the largest viewport, the
// depth already in normalised device coordinates; texels fetched by integer coordinates, their
// first byte the coverage of the colour. A texel of no coverage leaves its pixel alone, depth
// included, as a clear bitmap bit does.
constexpr const char* VERTEX_BODY = R"(
in vec3 position;
in vec2 texel;
uniform vec2 windowToClip;
out vec2 glyphTexel;
void main() {
    glyphTexel = texel;
    gl_Position = vec4(position.xy * windowToClip - 1.0, position.z, 1.0);
}
)";
// A built-in font's run of glyphs is one quad whose texel s counts window columns from the
// quad's left edge and whose t counts the glyph rows from -RUN_ROWS (other quads' texels are
// never negative). `run` holds the run's length and step, then each glyph's bits (see
// cellBits): the glyphs lie `step` columns apart and no two cells overlap, so a pixel's column
// divided by the step gives its glyph, and its bit comes from the uniforms alone.
constexpr const char* FRAGMENT_BODY = R"(
uniform sampler2D glyphs;
uniform vec4 colour;
uniform ivec4 run[RUN_VECTORS];
in vec2 glyphTexel;
out vec4 fragmentColour;
void main() {
    ivec2 texel = ivec2(floor(glyphTexel));
    float coverage = 0.0;
    if (texel.y >= 0) {
        coverage = texelFetch(glyphs, texel, 0).r;
    } else {
        int step = max(run[0].y, 1);
        int glyph = clamp(int((float(texel.x) + 0.5) / float(step)), 0, RUN_VECTORS - 2);
        int column = texel.x - glyph * step;
        int row = texel.y + RUN_ROWS;
        ivec4 rows = run[glyph + 1];
        int four = row < 4 ? rows.x : row < 8 ? rows.y : row < 12 ? rows.z : rows.w;
        int bit = (four >> ((row & 3) * 8 + min(column, CELL_WIDTH - 1))) & 1;
        coverage = column < CELL_WIDTH && bit != 0 ? 1.0 : 0.0;
    }
    if (coverage == 0.0) {
        discard;
    }
    fragmentColour = vec4(colour.rgb, colour.a * coverage);
}
)";
constexpr const char* ES_HEADER =
    "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp "
    "sampler2D;\n";

// The shading language header of a desktop context of this version: 3.3 on takes 330 core,
// older ones the version their OpenGL has.
const char* desktopHeader(int major, int minor) {
    if (major > 3 || minor >= 3) {
        return "#version 330 core\n";
    }
    return minor == 2 ? "#version 150\n" : minor == 1 ? "#version 140\n" : "#version 130\n";
}

// The glyph texture's layout and the run's size, as the shaders name them.
const char* shaderConstants() {
    static char text[256];
    std::snprintf(text, sizeof text,
                  "#define CELL_WIDTH %d\n#define RUN_VECTORS %d\n#define RUN_ROWS %d\n",
                  CELL_WIDTH, RUN_VECTORS, RUN_ROWS);
    return text;
}

GLuint compileShader(GLenum type, const char* header, const char* body) {
    const GLuint shader = glCreateShader(type);
    const char* sources[3] = {header, shaderConstants(), body};
    glShaderSource(shader, 3, sources, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Builds the program; 0 if the context refuses it.
GLuint buildProgram(const char* header, bool es) {
    const GLuint vertex = compileShader(GL_VERTEX_SHADER, header, VERTEX_BODY);
    const GLuint fragment = compileShader(GL_FRAGMENT_SHADER, header, FRAGMENT_BODY);
    GLuint program = 0;
    if (vertex != 0 && fragment != 0) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glBindAttribLocation(program, 0, "position");
        glBindAttribLocation(program, 1, "texel");
        if (!es) {
            glBindFragDataLocation(program, 0, "fragmentColour");
        }
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            glDeleteProgram(program);
            program = 0;
        }
    }
    if (vertex != 0) {
        glDeleteShader(vertex);
    }
    if (fragment != 0) {
        glDeleteShader(fragment);
    }
    return program;
}

// Quads are batched, six vertices of five floats each (window x, y, depth in normalised device
// coordinates, texel s, t); a batch holds every glyph of an output in one draw.
constexpr int QUAD_CAPACITY = 4096;
static_assert(QUAD_CAPACITY * 6 <= 65535, "the ring's vertex index is kept in 16 bits");
constexpr int FLOATS_PER_VERTEX = 5;
constexpr int FLOATS_PER_QUAD = 6 * FLOATS_PER_VERTEX;
float vertices[QUAD_CAPACITY * FLOATS_PER_QUAD];

// A texture with nearest filtering and level 0 alone, complete whatever sampler is bound.
GLuint makeTexture(int width, int height, const void* pixels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    return texture;
}

// Makes the context's program, vertex array, buffer and glyph texture, with the output's state
// already set up (unit 0 active, tightly packed unpacking, no unpack buffer).
void makeAtlas(AtlasObjects& atlas) {
    atlas.made = true;
    const ContextVersion version = currentContextVersion();
    atlas.program =
        buildProgram(atlas.es ? ES_HEADER : desktopHeader(version.major, version.minor), atlas.es);
    if (atlas.program == 0) {
        atlas.failed = true;
        return;
    }
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, atlas.maxViewport);
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    atlas.maxTextureSize = static_cast<std::uint16_t>(std::clamp(maxTextureSize, 0, 65535));
    glUseProgram(atlas.program);
    glUniform1i(glGetUniformLocation(atlas.program, "glyphs"), 0);
    atlas.colourLocation = glGetUniformLocation(atlas.program, "colour");
    atlas.runLocation = glGetUniformLocation(atlas.program, "run");
    const GLint windowToClip = glGetUniformLocation(atlas.program, "windowToClip");
    glUniform2f(windowToClip, 2.0f / static_cast<float>(std::max(1, atlas.maxViewport[0])),
                2.0f / static_cast<float>(std::max(1, atlas.maxViewport[1])));

    glGenVertexArrays(1, &atlas.vertexArray);
    glBindVertexArray(atlas.vertexArray);
    glGenBuffers(1, &atlas.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, atlas.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof vertices, nullptr, GL_STREAM_DRAW);
    constexpr GLsizei STRIDE = FLOATS_PER_VERTEX * sizeof(float);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, STRIDE, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, STRIDE,
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);

    composeGlyphImage();
    atlas.glyphTexture = makeTexture(GLYPH_TEXTURE_WIDTH, GLYPH_TEXTURE_HEIGHT, glyphImage);
}

// The unpack settings a texture upload depends on that OpenGL 3 core and ES 3 both have, and
// the values the uploads use: tightly packed bytes, nothing skipped.
constexpr GLenum UNPACK_NAMES[] = {GL_UNPACK_ROW_LENGTH,   GL_UNPACK_SKIP_ROWS,
                                   GL_UNPACK_SKIP_PIXELS,  GL_UNPACK_ALIGNMENT,
                                   GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_IMAGES};
constexpr GLint UNPACK_VALUES[] = {0, 0, 0, 1, 0, 0};
constexpr int UNPACK_COUNT = sizeof UNPACK_NAMES / sizeof UNPACK_NAMES[0];
constexpr int MAX_CLIP_DISTANCES = 8;

// The clip distances the context has, as many as the caller's record holds.
int clipDistanceCount(const AtlasObjects& atlas) {
    return std::clamp(int{atlas.clipDistances}, 0, MAX_CLIP_DISTANCES);
}

// Everything an atlas output changes, as the caller left it.
struct AtlasCallerState {
    GLint program = 0;
    GLint vertexArray = 0;
    GLint arrayBuffer = 0;
    GLint unpackBuffer = 0;
    GLint activeTexture = GL_TEXTURE0;
    GLint texture = 0;  // unit 0's 2D texture
    GLint viewport[4] = {};
    GLint unpack[UNPACK_COUNT] = {};
    GLboolean depthTest = GL_FALSE;
    GLboolean depthWrites = GL_TRUE;
    GLboolean blend = GL_FALSE;
    GLint blendSource[2] = {};       // colour and alpha
    GLint blendDestination[2] = {};  // colour and alpha
    GLint blendEquation[2] = {};     // colour and alpha
    GLboolean cullFace = GL_FALSE;
    GLboolean polygonOffsetFill = GL_FALSE;
    GLint polygonMode[2] = {GL_FILL, GL_FILL};  // front and back; desktop only
    GLboolean alphaTest = GL_FALSE;             // fixed-function contexts only
    GLboolean polygonStipple = GL_FALSE;        // fixed-function contexts only
    // The pixel transfer that reaches the glyph textures' uploads (their one channel is red);
    // fixed-function contexts only.
    GLfloat redScale = 1.0f;
    GLfloat redBias = 0.0f;
    GLboolean mapColour = GL_FALSE;
    GLboolean clipDistance[MAX_CLIP_DISTANCES] = {};
};

// What a batch of quads is drawn with.
struct BatchKey {
    GLuint texture = 0;
    float colour[4] = {};
    bool decoration = false;  // writes no depth
    bool coverage = false;    // a loaded font's coverage, blended over what is there
};

bool operator==(const BatchKey& a, const BatchKey& b) {
    return a.texture == b.texture && std::equal(a.colour, a.colour + 4, b.colour) &&
           a.decoration == b.decoration && a.coverage == b.coverage;
}

// The output under way: its context's objects, the caller's state and the batch.
struct AtlasOutput {
    AtlasObjects* atlas = nullptr;
    bool fixedFunction = false;
    bool depthTest = false;
    AtlasCallerState caller;
    BatchKey batch;
    int firstQuad = 0;  // where its batch starts in `vertices`: after what a batch holds
    int quads = 0;
    GLuint boundTexture = 0;
    bool blendForced = false;
    bool depthWrites = true;  // as the caller left them
    bool holding = false;     // its quads go to the batch, drawn later
    ContextFonts* fonts = nullptr;
};
AtlasOutput output;

// The outputs a batch holds (textoverlayBeginBatch to textoverlayEndBatch): their quads, in
// `vertices` from the front, in segments of one key each, drawn in order at the end of the
// batch, or when the batch is full or an output needs it drawn first. Built-in fonts only,
// whose quads need no upload; an output's quads, colour and depth are fixed when it is made.
// Half of `vertices` is left to the outputs drawn at once (in another context) meanwhile.
constexpr int HELD_CAPACITY = QUAD_CAPACITY / 2;
constexpr int SEGMENT_CAPACITY = 256;
struct HeldSegment {
    BatchKey key;
    int firstQuad = 0;
    int quads = 0;
};
struct HeldOutputs {
    bool open = false;
    ContextKey context;  // whose outputs it holds
    bool depthTest = false;
    int quads = 0;
    int segments = 0;
};
HeldSegment heldSegments[SEGMENT_CAPACITY];
HeldOutputs held;

// Puts the batched quads' vertices into the vertex buffer and returns the first vertex's
// index there. The buffer is written as a ring: each batch goes after the one before, mapped
// without waiting for the draws still reading the earlier ones, so an output never waits for
// the renderer to finish the previous output's quads; where a batch would run past the end,
// the buffer's old contents are given up (the driver keeps them for the draws that read them)
// and the ring starts again at the front. A web build, which cannot map buffers, replaces the
// front of the buffer.
GLint writeVertices([[maybe_unused]] AtlasObjects& atlas, int firstQuad, int quads) {
    const auto bytes = static_cast<GLsizeiptr>(quads) * FLOATS_PER_QUAD * sizeof(float);
    const float* source = &vertices[firstQuad * FLOATS_PER_QUAD];
#ifdef __EMSCRIPTEN__
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, source);
    return 0;
#else
    GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT;
    constexpr auto VERTEX_BYTES = static_cast<GLintptr>(FLOATS_PER_VERTEX * sizeof(float));
    GLintptr offset = atlas.ringVertex * VERTEX_BYTES;
    if (static_cast<std::size_t>(offset) + static_cast<std::size_t>(bytes) > sizeof vertices) {
        offset = 0;
        access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
    }
    void* mapped = glMapBufferRange(GL_ARRAY_BUFFER, offset, bytes, access);
    if (mapped != nullptr) {
        std::memcpy(mapped, source, static_cast<std::size_t>(bytes));
        glUnmapBuffer(GL_ARRAY_BUFFER);
    } else {  // the driver would not map it: written in place, waiting if it must
        glBufferSubData(GL_ARRAY_BUFFER, offset, bytes, source);
    }
    const auto first = static_cast<GLint>(offset / VERTEX_BYTES);
    atlas.ringVertex = static_cast<std::uint16_t>(first + quads * 6);
    return first;
#endif
}

// Draws `quads` quads of `vertices` from `firstQuad` with the key's texture, colour, blending
// and depth writes.
void drawQuads(const BatchKey& key, int firstQuad, int quads) {
    if (output.boundTexture != key.texture) {
        glBindTexture(GL_TEXTURE_2D, key.texture);
        output.boundTexture = key.texture;
    }
    glUniform4fv(output.atlas->colourLocation, 1, key.colour);
    const AtlasCallerState& caller = output.caller;
    if (key.coverage && !output.blendForced) {
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        output.blendForced = true;
    } else if (!key.coverage && output.blendForced) {
        // Built-in glyphs and boxes blend as the caller's bitmaps would.
        glBlendFuncSeparate(static_cast<GLenum>(caller.blendSource[0]),
                            static_cast<GLenum>(caller.blendDestination[0]),
                            static_cast<GLenum>(caller.blendSource[1]),
                            static_cast<GLenum>(caller.blendDestination[1]));
        glBlendEquationSeparate(static_cast<GLenum>(caller.blendEquation[0]),
                                static_cast<GLenum>(caller.blendEquation[1]));
        if (caller.blend != GL_TRUE) {
            glDisable(GL_BLEND);
        }
        output.blendForced = false;
    }
    const bool depthWrites = caller.depthWrites == GL_TRUE && !key.decoration;
    if (depthWrites != output.depthWrites) {
        glDepthMask(depthWrites ? GL_TRUE : GL_FALSE);
        output.depthWrites = depthWrites;
    }
    const GLint first = writeVertices(*output.atlas, firstQuad, quads);
    glDrawArrays(GL_TRIANGLES, first, quads * 6);
}

// Draws the batched quads.
void flushBatch() {
    if (output.quads > 0) {
        drawQuads(output.batch, output.firstQuad, output.quads);
        output.quads = 0;
    }
}

bool setUpOutput(ContextFonts& fonts, bool depthTest);
void restoreAfterOutput();

// Draws what the batch holds, in one backup, setup and restore, in the context of `fonts`
// (current), and empties it; an output under way goes on after.
void drawHeld(ContextFonts& fonts) {
    const int segments = held.segments;
    held.quads = 0;
    held.segments = 0;
    if (segments == 0) {
        return;
    }
    const AtlasOutput holdingOutput = output;
    if (setUpOutput(fonts, held.depthTest)) {
        for (int i = 0; i < segments; ++i) {
            drawQuads(heldSegments[i].key, heldSegments[i].firstQuad, heldSegments[i].quads);
        }
        restoreAfterOutput();
    }
    output = holdingOutput;
}

// Adds a quad's first vertex slot in the batch with `key`, drawing what the batch holds first
// where it is full; returns the quad's index in `vertices`.
int holdQuad(const BatchKey& key) {
    const bool sameKey = held.segments > 0 && key == heldSegments[held.segments - 1].key;
    if (held.quads == HELD_CAPACITY || (!sameKey && held.segments == SEGMENT_CAPACITY)) {
        drawHeld(*output.fonts);
    }
    if (held.segments == 0 || !(key == heldSegments[held.segments - 1].key)) {
        heldSegments[held.segments++] = HeldSegment{key, held.quads, 0};
    }
    ++heldSegments[held.segments - 1].quads;
    return held.quads++;
}

// Adds a quad of window pixels from (left, bottom), `width` by `height`, showing the texels
// from (s, t) over `texelWidth` by `texelHeight`, at depth `z` in normalised device
// coordinates.
void addQuad(const BatchKey& key, float left, float bottom, float width, float height, float s,
             float t, float texelWidth, float texelHeight, float z) {
    int quad = 0;
    if (output.holding) {
        quad = holdQuad(key);
    } else {
        if (output.quads > 0 && !(key == output.batch)) {
            flushBatch();
        }
        if (output.firstQuad + output.quads == QUAD_CAPACITY) {
            flushBatch();
        }
        output.batch = key;
        quad = output.firstQuad + output.quads++;
    }
    const float right = left + width;
    const float top = bottom + height;
    const float corners[6][4] = {
        {left, bottom, s, t},
        {right, bottom, s + texelWidth, t},
        {right, top, s + texelWidth, t + texelHeight},
        {left, bottom, s, t},
        {right, top, s + texelWidth, t + texelHeight},
        {left, top, s, t + texelHeight},
    };
    float* vertex = &vertices[quad * FLOATS_PER_QUAD];
    for (const auto& corner : corners) {
        vertex[0] = corner[0];
        vertex[1] = corner[1];
        vertex[2] = z;
        vertex[3] = corner[2];
        vertex[4] = corner[3];
        vertex += FLOATS_PER_VERTEX;
    }
}

BatchKey keyFor(GLuint texture, const float colour[4], bool decoration, bool coverage) {
    BatchKey key;
    key.texture = texture;
    std::copy(colour, colour + 4, key.colour);
    key.decoration = decoration;
    key.coverage = coverage;
    return key;
}

// The depth a window depth takes in normalised device coordinates; the depth range maps it
// back as it maps glWindowPos's.
float deviceDepth(float depth) {
    return 2.0f * depth - 1.0f;
}

// Adds a built-in font's glyphs from `start`, each at the column its glBitmap would take,
// the positions added up one advance at a time in single precision as OpenGL moves the
// raster position; returns where it ends.
float addBuiltinGlyphs(const BatchKey& key, const AtlasLine& line, float startX, float startY) {
    const int scale = line.scale;
    const int height = glyphHeight(line.font);
    const auto bottom = static_cast<float>(bitmapColumn(startY) - 2 * scale);
    const float z = deviceDepth(line.start[2]);
    float x = startX;
    for (int i = 0; i < line.count; ++i) {
        const char32_t code = line.codes[i];
        const int cell = glyphCell(line.font, code);
        if (!blankCell[cell]) {
            addQuad(key, static_cast<float>(bitmapColumn(x)), bottom,
                    static_cast<float>(CELL_WIDTH * scale), static_cast<float>(height * scale),
                    static_cast<float>(cellColumn(cell)), static_cast<float>(cellRow(cell)),
                    static_cast<float>(CELL_WIDTH), static_cast<float>(height), z);
        }
        x += glyphAdvance(line.font, code) * static_cast<float>(scale);
    }
    return x;
}

// A built-in font's line at scale 1 with at least RUN_MIN_GLYPHS glyphs is drawn as one quad
// per run of up to RUN_CAPACITY glyphs (and per copy), its glyphs' bits given to the shader as
// uniforms: the renderer then sets up a few large quads instead of one per glyph,
// which is where a long line's time went, and nothing is uploaded into a texture the previous
// output's draw may still read (a software renderer would wait for that draw to finish). Each
// pixel shows the bit the glyphs' own quads would show there, so the pixels are the same.
constexpr int RUN_MIN_GLYPHS = 8;
GLint runEntries[RUN_CAPACITY];  // each glyph's column from the run's left edge * 1024 + cell
GLint runBits[RUN_VECTORS][4];   // what the shader takes: the length and step, then the bits

// A run of glyphs as the shader takes them.
struct GlyphRun {
    int length = 0;      // entries in runEntries
    int leftColumn = 0;  // the window column of the first entry's cell
    int width = 0;       // from there to the right edge of the last entry's cell
    int step = 0;        // the columns from each entry to the next, if all alike and no two
                         // cells overlap; else 0
};

// Collects the glyphs of `line` from glyph `first` that one run holds, from the first that
// sets a pixel to the last, at the columns addBuiltinGlyphs gives them; moves `first` and the
// pen `x` past them.
GlyphRun collectRun(const AtlasLine& line, int& first, float& x) {
    GlyphRun run;
    int entries = 0;  // with the blank glyphs after the last that sets a pixel
    for (; first < line.count; ++first) {
        const char32_t code = line.codes[first];
        const int cell = glyphCell(line.font, code);
        const bool inked = !blankCell[cell];
        if (inked || entries > 0) {
            if (entries == RUN_CAPACITY) {
                break;
            }
            const int column = bitmapColumn(x);
            if (entries == 0) {
                run.leftColumn = column;
            }
            const int offset = column - run.leftColumn;
            runEntries[entries++] = offset * 1024 + cell;
            if (inked) {
                run.length = entries;
                run.width = offset + CELL_WIDTH;
            }
        }
        x += glyphAdvance(line.font, code);
    }
    run.step = run.length > 1 ? runEntries[1] >> 10 : CELL_WIDTH;
    for (int i = 0; i < run.length; ++i) {
        if (runEntries[i] >> 10 != i * run.step) {
            run.step = 0;
        }
    }
    if (run.step < CELL_WIDTH) {
        run.step = 0;
    }
    return run;
}

// Whether `line` is drawn in runs: scale 1, enough glyphs, not into a batch (whose draws have
// no run entries of their own), and, where the style draws moved copies, all of them in one run
// (so that every copy lies under all the text).
bool drawsBuiltinRuns(const AtlasLine& line, int moveCount) {
    if (line.scale != 1 || line.count < RUN_MIN_GLYPHS || output.holding) {
        return false;
    }
    if (moveCount == 0) {
        return true;
    }
    int firstInked = -1;
    int lastInked = -1;
    for (int i = 0; i < line.count; ++i) {
        if (!blankCell[glyphCell(line.font, line.codes[i])]) {
            firstInked = firstInked < 0 ? i : firstInked;
            lastInked = i;
        }
    }
    return lastInked - firstInked < RUN_CAPACITY;
}

// Adds a run's copy moved by `move` with `key`: one quad over the run, or, where its glyphs
// are not evenly spaced, one quad per glyph as addBuiltinGlyphs makes them.
void addRunCopy(const BatchKey& key, const GlyphRun& run, const int move[2], float bottom,
                float rows, float z) {
    const auto left = static_cast<float>(run.leftColumn + move[0]);
    if (run.step > 0) {
        const auto width = static_cast<float>(run.width);
        addQuad(key, left, bottom + static_cast<float>(move[1]), width, rows, 0.0f, -RUN_ROWS,
                width, rows, z);
        return;
    }
    for (int i = 0; i < run.length; ++i) {
        const int entry = runEntries[i];
        const int cell = entry & 1023;
        if (!blankCell[cell]) {
            addQuad(key, left + static_cast<float>(entry >> 10),
                    bottom + static_cast<float>(move[1]), CELL_WIDTH, rows,
                    static_cast<float>(cellColumn(cell)), static_cast<float>(cellRow(cell)),
                    CELL_WIDTH, rows, z);
        }
    }
}

// Draws a built-in font's line in runs: for each run, the moved copies of `moves` in the
// style's colour, then the glyphs; returns where the pen ends.
float addBuiltinRuns(const AtlasLine& line, const int (*moves)[2], int moveCount) {
    AtlasObjects& atlas = *output.atlas;
    const float z = deviceDepth(line.start[2]);
    const auto bottom = static_cast<float>(bitmapColumn(line.start[1]) - 2);
    const auto rows = static_cast<float>(glyphHeight(line.font));
    const int stay[2] = {0, 0};
    float x = line.start[0];
    int next = 0;
    while (next < line.count) {
        const GlyphRun run = collectRun(line, next, x);
        if (run.length == 0) {
            continue;
        }
        if (run.step > 0) {
            flushBatch();  // the quads batched so far read the entries as they are
            runBits[0][0] = run.length;
            runBits[0][1] = run.step;
            for (int i = 0; i < run.length; ++i) {
                const GLint* bits = cellBits[runEntries[i] & 1023];
                std::copy(bits, bits + 4, runBits[1 + i]);
            }
            glUniform4iv(atlas.runLocation, 1 + run.length, &runBits[0][0]);
        }
        for (int m = 0; m < moveCount; ++m) {
            addRunCopy(keyFor(atlas.glyphTexture, line.styleColour, true, false), run, moves[m],
                       bottom, rows, z);
        }
        addRunCopy(keyFor(atlas.glyphTexture, line.colour, false, false), run, stay, bottom, rows,
                   z);
    }
    return x;
}

// The moves of a halo's eight copies, or a shadow's one.
constexpr int HALO_MOVES[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                  {1, 0},   {-1, 1}, {0, 1},  {1, 1}};

// Puts a composed part of a loaded font's line into the line texture, grown when too small;
// false if the renderer cannot hold it.
bool uploadLinePart(const ComposedLine& part, int stride) {
    AtlasObjects& atlas = *output.atlas;
    if (part.width > atlas.maxTextureSize || part.rows > atlas.maxTextureSize) {
        return false;
    }
    flushBatch();  // the quads batched so far show the texture as it is
    if (output.boundTexture != atlas.lineTexture || atlas.lineTexture == 0) {
        if (atlas.lineTexture == 0) {
            atlas.lineTexture = makeTexture(1, 1, nullptr);
        }
        glBindTexture(GL_TEXTURE_2D, atlas.lineTexture);
        output.boundTexture = atlas.lineTexture;
    }
    if (part.width > atlas.lineTextureWidth || part.rows > atlas.lineTextureRows) {
        // Grown in steps, so that lines of one font soon stop reallocating it.
        const int largest = atlas.maxTextureSize;
        atlas.lineTextureWidth = static_cast<std::uint16_t>(std::min(
            std::max(int{atlas.lineTextureWidth}, (part.width + 255) / 256 * 256), largest));
        atlas.lineTextureRows = static_cast<std::uint16_t>(
            std::min(std::max(int{atlas.lineTextureRows}, (part.rows + 63) / 64 * 64), largest));
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.lineTextureWidth, atlas.lineTextureRows, 0,
                     GL_RED, GL_UNSIGNED_BYTE, nullptr);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, stride);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, part.width, part.rows, GL_RED, GL_UNSIGNED_BYTE,
                    part.pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return true;
}

// The line, copies and colour a loaded font's glyphs are being added for.
struct PlacedQuads {
    const AtlasLine* line = nullptr;
    const int (*moves)[2] = nullptr;
    int moveCount = 0;
    bool decoration = false;
    int pen = 0;  // pixels from the line's start to the part's
    float z = 0.0f;
};

// Adds a loaded font's glyph as quads, one per copy, from the context's glyph pages (packed
// there on first use), or, for a glyph larger than a page, from the line texture.
void addPlacedGlyph(const PlacedGlyph& glyph, void* context) {
    const PlacedQuads& quads = *static_cast<const PlacedQuads*>(context);
    AtlasObjects& atlas = *output.atlas;
    PageSpot spot;
    bool bound = false;
    if (findPageGlyph(*atlas.glyphPages, glyph, flushBatch, spot, bound)) {
        if (bound) {
            output.boundTexture = spot.texture;
        }
        spot.s += glyph.firstColumn;
        spot.t += glyph.firstRow;
    } else {
        ComposedLine part;
        part.pixels = glyph.pixels + glyph.firstRow * glyph.width + glyph.firstColumn;
        part.width = glyph.shownWidth;
        part.rows = glyph.shownRows;
        if (!uploadLinePart(part, glyph.width)) {
            return;
        }
        spot = {atlas.lineTexture, 0, 0};
    }
    const AtlasLine& line = *quads.line;
    const auto scale = static_cast<float>(line.scale);
    const auto width = static_cast<float>(glyph.shownWidth);
    const auto rows = static_cast<float>(glyph.shownRows);
    const BatchKey key = keyFor(spot.texture, quads.decoration ? line.styleColour : line.colour,
                                quads.decoration, true);
    for (int m = 0; m < quads.moveCount; ++m) {
        // The image's rows go down from its top texel: the quad's bottom edge shows its last.
        addQuad(
            key,
            static_cast<float>(bitmapColumn(line.start[0] + static_cast<float>(quads.moves[m][0])) +
                               (quads.pen + glyph.x) * line.scale),
            static_cast<float>(bitmapColumn(line.start[1] + static_cast<float>(quads.moves[m][1])) +
                               glyph.y * line.scale),
            width * scale, rows * scale, static_cast<float>(spot.s),
            static_cast<float>(spot.t) + rows, width, -rows, quads.z);
    }
}

// Adds the composed parts of a loaded font's line from `next` up to `end` (moving `next` and
// `pen` past them), as addLoadedLine draws them.
void addComposedParts(const AtlasLine& line, bool decoration, const int (*moves)[2], int moveCount,
                      int end, int& next, int& pen, unsigned int& previousIndex) {
    AtlasObjects& atlas = *output.atlas;
    const bool halo = decoration && line.style == TEXTOVERLAY_STYLE_HALO && line.scale == 1;
    const int stride = composedImageStride(line.font);
    const float z = deviceDepth(line.start[2]);
    const auto scale = static_cast<float>(line.scale);
    while (next < end) {
        const ComposedLine part =
            composeLoadedLine(line.font, line.codes, end, next, previousIndex);
        if (part.width > 0 && halo) {
            ComposedLine widened = part;
            widened.pixels = loadedHaloOf(part, stride);
            widened.width = part.width + 2;
            widened.rows = part.rows + 2;
            if (uploadLinePart(widened, widened.width)) {
                addQuad(keyFor(atlas.lineTexture, line.styleColour, true, true),
                        static_cast<float>(bitmapColumn(line.start[0]) + pen + part.originX - 1),
                        static_cast<float>(bitmapColumn(line.start[1]) - part.originY - 1),
                        static_cast<float>(widened.width), static_cast<float>(widened.rows), 0.0f,
                        0.0f, static_cast<float>(widened.width), static_cast<float>(widened.rows),
                        z);
            }
        } else if (part.width > 0 && uploadLinePart(part, stride)) {
            const BatchKey key = keyFor(
                atlas.lineTexture, decoration ? line.styleColour : line.colour, decoration, true);
            for (int m = 0; m < moveCount; ++m) {
                const float moved[2] = {line.start[0] + static_cast<float>(moves[m][0]),
                                        line.start[1] + static_cast<float>(moves[m][1])};
                addQuad(
                    key,
                    static_cast<float>(bitmapColumn(moved[0]) + (pen + part.originX) * line.scale),
                    static_cast<float>(bitmapColumn(moved[1]) - part.originY * line.scale),
                    static_cast<float>(part.width) * scale, static_cast<float>(part.rows) * scale,
                    0.0f, 0.0f, static_cast<float>(part.width), static_cast<float>(part.rows), z);
            }
        }
        pen += part.penAdvance;
    }
}

// Adds a loaded font's line from `start` as the bitmap path draws it with glDrawPixels, each
// pixel a square of the scale, with the decorations of `moves` in the style's colour when
// `decoration` is set; returns where the pen ends. The glyphs are quads, one per glyph and
// copy, from the glyph pages; a run of glyphs whose ink meets is composed into one image (it
// keeps the larger coverage, where quads would blend twice), and so is a halo at scale 1 (one
// image of the composed part, widened, as the bitmap path draws it).
float addLoadedLine(const AtlasLine& line, bool decoration, const int (*moves)[2], int moveCount) {
    AtlasObjects& atlas = *output.atlas;
    if (atlas.glyphPages == nullptr) {
        atlas.glyphPages = makeGlyphPages(std::min(GLYPH_PAGE_SIZE, int{atlas.maxTextureSize}));
    }
    int next = 0;
    int pen = 0;
    unsigned int previousIndex = 0;
    if (decoration && line.style == TEXTOVERLAY_STYLE_HALO && line.scale == 1) {
        addComposedParts(line, decoration, moves, moveCount, line.count, next, pen, previousIndex);
        return line.start[0] + static_cast<float>(pen * line.scale);
    }
    PlacedQuads quads{&line, moves, moveCount, decoration, 0, deviceDepth(line.start[2])};
    while (next < line.count) {
        int runEnd = 0;
        const int runStart =
            loadedOverlapRun(line.font, line.codes, line.count, next, previousIndex, runEnd);
        while (next < runStart) {
            quads.pen = pen;
            pen += placeLoadedGlyphs(line.font, line.codes, runStart, next, previousIndex,
                                     addPlacedGlyph, &quads);
        }
        addComposedParts(line, decoration, moves, moveCount, runEnd, next, pen, previousIndex);
    }
    return line.start[0] + static_cast<float>(pen * line.scale);
}

// Saves everything an output may change.
void saveCallerState(AtlasCallerState& caller, bool fixedFunction, const AtlasObjects& atlas) {
    glGetIntegerv(GL_CURRENT_PROGRAM, &caller.program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &caller.vertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &caller.arrayBuffer);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &caller.unpackBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &caller.activeTexture);
    glGetIntegerv(GL_VIEWPORT, caller.viewport);
    for (int i = 0; i < UNPACK_COUNT; ++i) {
        glGetIntegerv(UNPACK_NAMES[i], &caller.unpack[i]);
    }
    caller.depthTest = glIsEnabled(GL_DEPTH_TEST);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &caller.depthWrites);
    caller.blend = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_BLEND_SRC_RGB, &caller.blendSource[0]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &caller.blendSource[1]);
    glGetIntegerv(GL_BLEND_DST_RGB, &caller.blendDestination[0]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &caller.blendDestination[1]);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &caller.blendEquation[0]);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &caller.blendEquation[1]);
    caller.cullFace = glIsEnabled(GL_CULL_FACE);
    caller.polygonOffsetFill = glIsEnabled(GL_POLYGON_OFFSET_FILL);
    if (!atlas.es) {
        glGetIntegerv(GL_POLYGON_MODE, caller.polygonMode);
    }
    if (fixedFunction) {
        caller.alphaTest = glIsEnabled(GL_ALPHA_TEST);
        caller.polygonStipple = glIsEnabled(GL_POLYGON_STIPPLE);
        glGetFloatv(GL_RED_SCALE, &caller.redScale);
        glGetFloatv(GL_RED_BIAS, &caller.redBias);
        glGetBooleanv(GL_MAP_COLOR, &caller.mapColour);
    }
    for (int i = 0; i < clipDistanceCount(atlas); ++i) {
        caller.clipDistance[i] = glIsEnabled(GL_CLIP_DISTANCE0 + i);
    }
}

void setEnabled(GLenum capability, bool on) {
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

// Turns off what applies to polygons but not to bitmaps, and what would tint or cut them.
void useOutputSwitches(const AtlasCallerState& caller, bool depthTest, const AtlasObjects& atlas) {
    if ((caller.depthTest == GL_TRUE) != depthTest) {
        setEnabled(GL_DEPTH_TEST, depthTest);
    }
    if (caller.cullFace == GL_TRUE) {
        glDisable(GL_CULL_FACE);
    }
    if (caller.polygonOffsetFill == GL_TRUE) {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    if (caller.polygonMode[0] != GL_FILL || caller.polygonMode[1] != GL_FILL) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    if (caller.alphaTest == GL_TRUE) {
        glDisable(GL_ALPHA_TEST);
    }
    if (caller.polygonStipple == GL_TRUE) {
        glDisable(GL_POLYGON_STIPPLE);
    }
    if (caller.redScale != 1.0f) {
        glPixelTransferf(GL_RED_SCALE, 1.0f);
    }
    if (caller.redBias != 0.0f) {
        glPixelTransferf(GL_RED_BIAS, 0.0f);
    }
    if (caller.mapColour == GL_TRUE) {
        glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
    }
    for (int i = 0; i < clipDistanceCount(atlas); ++i) {
        if (caller.clipDistance[i] == GL_TRUE) {
            glDisable(GL_CLIP_DISTANCE0 + i);
        }
    }
}

void restoreCallerState(const AtlasCallerState& caller, const AtlasObjects& atlas) {
    for (int i = 0; i < clipDistanceCount(atlas); ++i) {
        if (caller.clipDistance[i] == GL_TRUE) {
            glEnable(GL_CLIP_DISTANCE0 + i);
        }
    }
    if (caller.mapColour == GL_TRUE) {
        glPixelTransferi(GL_MAP_COLOR, GL_TRUE);
    }
    if (caller.redBias != 0.0f) {
        glPixelTransferf(GL_RED_BIAS, caller.redBias);
    }
    if (caller.redScale != 1.0f) {
        glPixelTransferf(GL_RED_SCALE, caller.redScale);
    }
    if (caller.polygonStipple == GL_TRUE) {
        glEnable(GL_POLYGON_STIPPLE);
    }
    if (caller.alphaTest == GL_TRUE) {
        glEnable(GL_ALPHA_TEST);
    }
    if (caller.polygonMode[0] != GL_FILL || caller.polygonMode[1] != GL_FILL) {
        if (caller.polygonMode[0] == caller.polygonMode[1]) {
            glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(caller.polygonMode[0]));
        } else {  // only a context with the fixed-function pipeline has them apart
            glPolygonMode(GL_FRONT, static_cast<GLenum>(caller.polygonMode[0]));
            glPolygonMode(GL_BACK, static_cast<GLenum>(caller.polygonMode[1]));
        }
    }
    if (caller.polygonOffsetFill == GL_TRUE) {
        glEnable(GL_POLYGON_OFFSET_FILL);
    }
    if (caller.cullFace == GL_TRUE) {
        glEnable(GL_CULL_FACE);
    }
    setEnabled(GL_DEPTH_TEST, caller.depthTest == GL_TRUE);
    glViewport(caller.viewport[0], caller.viewport[1], caller.viewport[2], caller.viewport[3]);
    for (int i = 0; i < UNPACK_COUNT; ++i) {
        if (caller.unpack[i] != UNPACK_VALUES[i]) {
            glPixelStorei(UNPACK_NAMES[i], caller.unpack[i]);
        }
    }
    if (caller.unpackBuffer != 0) {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(caller.unpackBuffer));
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(caller.texture));
    glActiveTexture(static_cast<GLenum>(caller.activeTexture));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(caller.arrayBuffer));
    glBindVertexArray(static_cast<GLuint>(caller.vertexArray));
    glUseProgram(static_cast<GLuint>(caller.program));
}

float colourGiven[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const char* lastError = "";

}  // namespace

void releaseAtlas(AtlasObjects& atlas) {
    if (atlas.program != 0) {
        glDeleteProgram(atlas.program);
    }
    if (atlas.vertexArray != 0) {
        glDeleteVertexArrays(1, &atlas.vertexArray);
    }
    if (atlas.vertexBuffer != 0) {
        glDeleteBuffers(1, &atlas.vertexBuffer);
    }
    if (atlas.glyphPages != nullptr) {
        deletePageTextures(*atlas.glyphPages);
    }
    const GLuint textures[2] = {atlas.glyphTexture, atlas.lineTexture};
    for (const GLuint texture : textures) {
        if (texture != 0) {
            glDeleteTextures(1, &texture);
        }
    }
    atlas = AtlasObjects{};
}

namespace {

// Saves the caller's state and sets the output's own, as beginAtlasOutput says.
bool setUpOutput(ContextFonts& fonts, bool depthTest) {
    AtlasObjects& atlas = fonts.atlas;
    if (atlas.failed) {
        setLastError("the context refused the text's shader program");
        return false;
    }
    output = AtlasOutput{};
    output.atlas = &atlas;
    output.fonts = &fonts;
    output.firstQuad = held.quads;
    output.fixedFunction = hasFixedFunction(fonts.kind);
    output.depthTest = depthTest;

    // Save the caller's state (the ES flag and the clip distances it reads come with the
    // objects, and are read first).
    if (!atlas.made) {
        atlas.es = currentContextVersion().es;
        if (!atlas.es) {
            GLint clipDistances = 0;
            glGetIntegerv(GL_MAX_CLIP_DISTANCES, &clipDistances);
            atlas.clipDistances =
                static_cast<std::int8_t>(std::clamp(clipDistances, 0, MAX_CLIP_DISTANCES));
        }
    }
    AtlasCallerState& caller = output.caller;
    saveCallerState(caller, output.fixedFunction, atlas);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &caller.texture);

    // Set up the output's own state.
    if (caller.unpackBuffer != 0) {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    }
    for (int i = 0; i < UNPACK_COUNT; ++i) {
        if (caller.unpack[i] != UNPACK_VALUES[i]) {
            glPixelStorei(UNPACK_NAMES[i], UNPACK_VALUES[i]);
        }
    }
    // The glyph textures are made under the output's pixel transfer.
    useOutputSwitches(caller, depthTest, atlas);
    if (!atlas.made) {
        makeAtlas(atlas);
        if (atlas.failed) {
            restoreCallerState(caller, atlas);
            setLastError("the context refused the text's shader program");
            return false;
        }
    }
    glUseProgram(atlas.program);
    glBindVertexArray(atlas.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, atlas.vertexBuffer);
    glViewport(0, 0, atlas.maxViewport[0], atlas.maxViewport[1]);
    output.boundTexture = static_cast<GLuint>(caller.texture);
    output.depthWrites = caller.depthWrites == GL_TRUE;
    return true;
}

// Draws what is still batched and puts the caller's state back.
void restoreAfterOutput() {
    flushBatch();
    AtlasCallerState& caller = output.caller;
    if (output.blendForced) {
        glBlendFuncSeparate(static_cast<GLenum>(caller.blendSource[0]),
                            static_cast<GLenum>(caller.blendDestination[0]),
                            static_cast<GLenum>(caller.blendSource[1]),
                            static_cast<GLenum>(caller.blendDestination[1]));
        glBlendEquationSeparate(static_cast<GLenum>(caller.blendEquation[0]),
                                static_cast<GLenum>(caller.blendEquation[1]));
        setEnabled(GL_BLEND, caller.blend == GL_TRUE);
    }
    if (output.depthWrites != (caller.depthWrites == GL_TRUE)) {
        glDepthMask(caller.depthWrites);
    }
    restoreCallerState(caller, *output.atlas);
    output = AtlasOutput{};
}

}  // namespace

bool beginAtlasOutput(ContextFonts& fonts, const ContextKey& context, bool depthTest, bool loaded) {
    if (held.open) {
        const bool sameContext = held.quads == 0 || held.context == context;
        if (!loaded && fonts.atlas.made && !fonts.atlas.failed && sameContext) {
            if (held.quads > 0 && held.depthTest != depthTest) {
                drawHeld(fonts);
            }
            held.context = context;
            held.depthTest = depthTest;
            output = AtlasOutput{};
            output.atlas = &fonts.atlas;
            output.fonts = &fonts;
            output.holding = true;
            return true;
        }
        if (sameContext) {
            drawHeld(fonts);  // what the batch holds comes before this output
        }
    }
    return setUpOutput(fonts, depthTest);
}

float drawAtlasLine(const AtlasLine& line) {
    const bool loaded = isLoadedFont(line.font);
    const GLuint glyphTexture = output.atlas->glyphTexture;
    if (line.style == TEXTOVERLAY_STYLE_BOX) {
        const int cell = solidCell();
        addQuad(keyFor(glyphTexture, line.styleColour, true, false),
                static_cast<float>(line.box[0]), static_cast<float>(line.box[1]),
                static_cast<float>(line.box[2]), static_cast<float>(line.box[3]),
                static_cast<float>(cellColumn(cell)) + 0.5f,
                static_cast<float>(cellRow(cell)) + 0.5f, 0.0f, 0.0f, deviceDepth(line.start[2]));
    }
    // A halo's copies moved a pixel each way, a shadow's a glyph pixel right and down.
    const int shadowMove[1][2] = {{line.scale, -line.scale}};
    const int(*moves)[2] = line.style == TEXTOVERLAY_STYLE_HALO     ? HALO_MOVES
                           : line.style == TEXTOVERLAY_STYLE_SHADOW ? shadowMove
                                                                    : nullptr;
    const int moveCount = line.style == TEXTOVERLAY_STYLE_HALO     ? 8
                          : line.style == TEXTOVERLAY_STYLE_SHADOW ? 1
                                                                   : 0;
    const int stay[1][2] = {{0, 0}};
    if (loaded) {
        if (moveCount > 0) {
            addLoadedLine(line, true, moves, moveCount);
        }
        return addLoadedLine(line, false, stay, 1);
    }
    if (drawsBuiltinRuns(line, moveCount)) {
        return addBuiltinRuns(line, moves, moveCount);
    }
    for (int m = 0; m < moveCount; ++m) {
        addBuiltinGlyphs(keyFor(glyphTexture, line.styleColour, true, false), line,
                         line.start[0] + static_cast<float>(moves[m][0]),
                         line.start[1] + static_cast<float>(moves[m][1]));
    }
    return addBuiltinGlyphs(keyFor(glyphTexture, line.colour, false, false), line, line.start[0],
                            line.start[1]);
}

void endAtlasOutput() {
    if (output.holding) {
        output = AtlasOutput{};
        return;
    }
    restoreAfterOutput();
}

void openAtlasBatch() {
    held.open = true;
}

void closeAtlasBatch(ContextFonts* fonts, const ContextKey& context) {
    if (held.quads > 0) {
        if (fonts != nullptr && held.context == context) {
            drawHeld(*fonts);
        } else {
            setLastError("the batch's context is not current at its end: it drew nothing");
        }
    }
    held = HeldOutputs{};
}

void forgetAtlasBatch(const ContextKey& context) {
    if (held.quads > 0 && held.context == context) {
        held.quads = 0;
        held.segments = 0;
    }
}

const float* givenColour() {
    return colourGiven;
}

void setLastError(const char* reason) {
    lastError = reason != nullptr ? reason : "";
}

}  // namespace textoverlay_detail

using namespace textoverlay_detail;

extern "C" {

void textoverlaySetColour(const float rgba[4]) {
    for (int i = 0; i < 4; ++i) {
        const float value = rgba != nullptr ? rgba[i] : 1.0f;
        colourGiven[i] = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    }
}

const char* textoverlayLastError(void) {
    return lastError;
}

}  // extern "C"
