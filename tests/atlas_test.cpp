// Text in contexts without the fixed-function pipeline: the same texts drawn in a compatibility
// context (display lists and bitmaps) and in OpenGL 3.3 core, forward-compatible and ES 3.0
// contexts (the glyph atlas) set the same pixels; anchors projected from given matrices land
// where the test's own projection puts them; an anchor without matrices says why it is
// invalid; and an output leaves the caller's state as it was, with no OpenGL error.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "textoverlay/textoverlay.h"

extern char** environ;

namespace {

constexpr int WIDTH = 240;
constexpr int HEIGHT = 100;
constexpr GLenum NO_ERROR = GL_NO_ERROR;

// The kinds of context a test draws in.
enum class Api { Compatibility, Core, ForwardCompatible, Es };

const char* apiName(Api api) {
    switch (api) {
        case Api::Compatibility:
            return "compatibility";
        case Api::Core:
            return "3.3 core";
        case Api::ForwardCompatible:
            return "3.3 core, forward-compatible";
        case Api::Es:
            return "ES 3.0";
    }
    return "";
}

// A GLFW window of WIDTH by HEIGHT with a context of `api` and a 24-bit depth buffer, made
// current; nullptr if GLFW cannot make it.
GLFWwindow* openWindow(Api api) {
    // GLFW keeps window hints from one glfwCreateWindow to the next, so they are reset first.
    // Without this, a compatibility window opened after an ES or core one would inherit that
    // window's client API, version and profile.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    // The depth cases and readDepth rely on a 24-bit depth buffer. Each depth step then shows as
    // 256 in readDepth's unsigned integers.
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    // Compatibility asks for no version, so the driver's default context is made. In the reference
    // process the version override turns that into OpenGL 2.1.
    if (api == Api::Core || api == Api::ForwardCompatible) {
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        // The plain core kind sets the flag to false explicitly, so the two core kinds differ only
        // in this hint.
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT,
                       api == Api::ForwardCompatible ? GLFW_TRUE : GLFW_FALSE);
    } else if (api == Api::Es) {
        // ES 3.0 goes through GLFW's ES client API. On a system without it, glfwCreateWindow fails
        // and the callers skip the ES cases.
        glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    }
    // The window's title is the context kind's name, the same name used in every message.
    GLFWwindow* window = glfwCreateWindow(WIDTH, HEIGHT, apiName(api), nullptr, nullptr);
    if (window != nullptr) {
        // Every later OpenGL call in a test goes to the context made current here. The caller
        // destroys the window before it opens the next one.
        glfwMakeContextCurrent(window);
    }
    return window;
}

// The back buffer, RGBA, bottom row first.
std::vector<unsigned char> readPicture() {
    std::vector<unsigned char> pixels(static_cast<size_t>(WIDTH) * HEIGHT * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Everything drawn so far is finished before it is read.
    glFinish();
    // The window's origin is its bottom left, so row 0 of the picture is the window's bottom row.
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// How many pixels of two pictures differ in any channel by more than `tolerance`.
int differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                    int tolerance) {
    // The count is of pixels, not channels. Two pictures of different sizes are compared only over
    // the pixels both hold.
    int count = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        for (size_t c = 0; c < 4; ++c) {
            // Take a tolerance of 0: any change counts. Take a tolerance of 1: a channel of 200
            // against 201 passes, while 200 against 202 counts the pixel.
            if (std::abs(int{a[i + c]} - int{b[i + c]}) > tolerance) {
                ++count;
                // One channel over the tolerance is enough. A pixel that is off in all four
                // channels still counts once.
                break;
            }
        }
    }
    return count;
}

// Column-major matrices, as OpenGL keeps them.
struct Matrix {
    // Each Matrix starts as the identity, which translation relies on when it fills only the last
    // column.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// gluPerspective's matrix.
Matrix perspective(double fovyDegrees, double aspect, double zNear, double zFar) {
    // f is the cotangent of half the field of view. For 60 degrees, tan 30° = 0.57735, so f =
    // 1.7320508.
    const double f = 1.0 / std::tan(fovyDegrees * M_PI / 360.0);
    Matrix p;
    // With the window's aspect of 240 / 100 = 2.4, m[0] = 1.7320508 / 2.4 = 0.7216878.
    p.m[0] = static_cast<float>(f / aspect);
    p.m[5] = static_cast<float>(f);
    // With near 1 and far 10 this is 11 / -9 = -1.2222222. m[14] below is 20 / -9 = -2.2222222.
    p.m[10] = static_cast<float>((zFar + zNear) / (zNear - zFar));
    p.m[11] = -1.0f;
    p.m[14] = static_cast<float>(2.0 * zFar * zNear / (zNear - zFar));
    // The default identity leaves a 1 here, and the perspective matrix needs a 0.
    p.m[15] = 0.0f;
    return p;
}

// The translation is in column 3, elements 12 to 14, as column-major storage keeps it.
Matrix translation(float x, float y, float z) {
    Matrix t;
    t.m[12] = x;
    t.m[13] = y;
    t.m[14] = z;
    return t;
}

// The test's camera: 60 degrees, the window's aspect, near 1, far 10, eye 4 units back.
const Matrix PROJECTION = perspective(60.0, double{WIDTH} / HEIGHT, 1.0, 10.0);
// Moves the scene 4 units from the eye: model z 0 lands at eye z -4, between the near plane (1)
// and the far plane (10).
const Matrix MODEL_VIEW = translation(0.0f, 0.0f, -4.0f);

// Where the test's camera puts a point, in double precision: window x, y and depth with the
// whole window as viewport and the depth range 0 to 1.
void projectByHand(const float point[3], double window[3]) {
    // The model-view matrix only translates, so eye x and y equal the model's, and eye z is the
    // model z minus 4.
    const double eyeZ = double{point[2]} - 4.0;
    const double f = 1.0 / std::tan(60.0 * M_PI / 360.0);
    const double aspect = double{WIDTH} / HEIGHT;
    const double clipX = f / aspect * point[0];
    const double clipY = f * point[1];
    // For the origin, eyeZ = -4 and clipZ = -1.2222 × -4 - 2.2222 = 2.6667. clipW is 4, so the
    // depth is (0.6667 + 1) / 2 = 0.8333.
    const double clipZ = (10.0 + 1.0) / (1.0 - 10.0) * eyeZ + 2.0 * 10.0 * 1.0 / (1.0 - 10.0);
    const double clipW = -eyeZ;
    // For the origin, clipX is 0, so window x = (0 + 1) × 240 / 2 = 120. Window y comes to 50 the
    // same way.
    window[0] = (clipX / clipW + 1.0) * WIDTH / 2.0;
    window[1] = (clipY / clipW + 1.0) * HEIGHT / 2.0;
    // This maps normalised depth -1..1 onto 0..1, the default depth range the anchor tests leave
    // in place.
    window[2] = (clipZ / clipW + 1.0) / 2.0;
}

// How a case places its text.
enum class Place { AtPixel, AtDepth, Anchored };

// One text drawn the same way in every context.
struct TextCase {
    const char* name;
    const char* text;
    TextoverlayFont font = TEXTOVERLAY_FONT_NORMAL;
    int scale = 1;
    float x = 4.0f;  // a pixel from the top left, or with the anchor an offset
    float y = 6.0f;
    Place place = Place::AtPixel;
    float depth = 0.0f;    // AtDepth
    float anchor[3] = {};  // Anchored, model coordinates
    int alignment = 3;     // Anchored
    int depthTest = 0;     // Anchored
    int style = TEXTOVERLAY_STYLE_PLAIN;
    bool smallViewport = false;  // the caller's viewport only the left third of the window
    bool scissor = false;        // the caller's scissor box on, the window's middle
    bool blend = false;          // the caller blends (alpha 0.5 text)
    int loaded = 0;              // 0 the font above, else the loaded font of this number
};

// The fonts the loaded cases draw in, loaded in this order by every process that draws them;
// 0 where they cannot be loaded.
constexpr const char* DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Index 0 is never filled. TextCase::loaded uses 0 for "the built-in font", so the three loaded
// fonts sit at 1 to 3 and fontOf indexes the array directly with `loaded`.
TextoverlayFont loadedFonts[4] = {};

bool loadTheFonts() {
    // The fonts are loaded once per process: after a successful first load, later calls from other
    // tests reuse the same handles. If the first load failed, entry 1 is still 0, and all three
    // are loaded again on the next call.
    if (loadedFonts[1] == 0) {
        loadedFonts[1] = textoverlayLoadFont(DEJAVU_SANS, 15);
        loadedFonts[2] = textoverlayLoadFontRendered(DEJAVU_SANS, 13, TEXTOVERLAY_RENDER_ONE_BIT);
        loadedFonts[3] = textoverlayLoadFont(DEJAVU_SANS, 64);
    }
    // Every one of the three loads must give a number at or above TEXTOVERLAY_FONT_LOADED_FIRST.
    // One failure makes the whole set count as missing, and the tests that need them stop at their
    // ASSERT.
    return loadedFonts[1] >= TEXTOVERLAY_FONT_LOADED_FIRST &&
           loadedFonts[2] >= TEXTOVERLAY_FONT_LOADED_FIRST &&
           loadedFonts[3] >= TEXTOVERLAY_FONT_LOADED_FIRST;
}

// More glyphs than the glyph textures hold at once: at 64 pixels DejaVu Sans's glyphs take
// about 40 by 50 texels and shelves about 70 rows, some 12 glyphs to a shelf and 7 shelves to a
// 512-texel page, about 85 glyphs a page and 340 in the four pages; this line has the 94
// printable ASCII codes and every code from U+00A1 to U+04FF (1119 codes, about 1000 of them
// glyphs of the font), so its glyphs fill every page and pages are cleared and packed again
// during the output. The second line, in the window, comes after them: its glyphs are packed
// again in a cleared page.
const std::string MANY_GLYPHS = [] {
    // Built once at static initialisation. LOADED_CASES keeps a pointer into it through c_str(),
    // so it must be defined before that table.
    std::string text;
    // Writes a code point as UTF-8. Codes below 0x80 take one byte; the others reaching it take
    // two, a 110xxxxx lead byte and a 10xxxxxx continuation byte. For example 0x4FF gives 0xD3
    // 0xBF. Only codes below 0x800 are passed in.
    const auto append = [&text](char32_t code) {
        if (code < 0x80) {
            text += static_cast<char>(code);
        } else {
            text += static_cast<char>(0xC0 | code >> 6);
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    };
    // 0x21 to 0x7E are the 94 printable ASCII codes; the space is left out.
    for (char32_t code = 0x21; code <= 0x7E; ++code) {
        append(code);
    }
    // 0x4FF - 0xA1 + 1 = 1119 codes, each appended as two bytes.
    for (char32_t code = 0xA1; code <= 0x4FF; ++code) {
        append(code);
    }
    // The newline starts the second line. Its glyphs are drawn only after the first line has
    // refilled every page.
    return text + "\nWave fox \xC3\x84";
}();

// Declared here because drawCase calls it; it is defined after drawCase.
TextoverlayFont fontOf(const struct TextCase& c);

// The geometry the text meets: a dark red rectangle at window depth 0.5 over columns 60 to 139
// and rows 20 to 79, made with a scissored clear so that every context makes it alike.
constexpr int RECT_LEFT = 60;
constexpr int RECT_BOTTOM = 20;
constexpr int RECT_WIDTH = 80;
constexpr int RECT_HEIGHT = 60;
// This depth lies between the AtDepth cases' 0.3 and 0.7, so one of those texts draws in front of
// the rectangle and the other is hidden behind it.
constexpr float RECT_DEPTH = 0.5f;

void drawGeometry() {
    // The viewport is reset because a case with smallViewport leaves it at the left third.
    glViewport(0, 0, WIDTH, HEIGHT);
    // The scissor test is turned off so the first clear covers the whole window.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
    // glClearDepthf rather than glClearDepth, so the same call serves the ES context too.
    glClearDepthf(1.0f);
    // Clears obey the depth write mask. Had a caller left depth writes off, the old depths would
    // survive this clear.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The scissored clear writes colour and depth 0.5 inside the rectangle only. It needs no
    // shader or vertex data, so every kind of context makes the same pixels and depths.
    glEnable(GL_SCISSOR_TEST);
    glScissor(RECT_LEFT, RECT_BOTTOM, RECT_WIDTH, RECT_HEIGHT);
    glClearColor(0.5f, 0.0f, 0.0f, 1.0f);
    glClearDepthf(RECT_DEPTH);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    // The clear depth is put back to the far value for any clear that follows.
    glClearDepthf(1.0f);
}

// Sets the text colour as the context takes it.
void useTextColour(Api api, const float colour[4]) {
    // In the compatibility context the colour is given as the current OpenGL colour. The other
    // contexts take it through the library's own colour setting.
    if (api == Api::Compatibility) {
        glColor4fv(colour);
    } else {
        textoverlaySetColour(colour);
    }
}

// Draws the case (the geometry, then the text when `withText`) and reads the picture back.
std::vector<unsigned char> drawCase(Api api, const TextCase& c, bool withText) {
    // The geometry comes first, so the text draws over it and depth-tested text meets the
    // rectangle's depth of 0.5.
    drawGeometry();
    // Alpha is 0.5 only in blended cases, where the text then mixes half and half with what lies
    // under it.
    const float colour[4] = {1.0f, 0.9f, 0.2f, c.blend ? 0.5f : 1.0f};
    const float styleColour[4] = {0.0f, 0.6f, 0.0f, 1.0f};
    useTextColour(api, colour);
    textoverlaySetTextScale(c.scale);
    textoverlaySetTextStyle(c.style, styleColour, 2);
    textoverlaySetAlignment(c.alignment);
    if (c.smallViewport) {
        // WIDTH / 3 is 80 columns. Text that runs past it tests whether the output is cut at the
        // viewport or at the window edge.
        glViewport(0, 0, WIDTH / 3, HEIGHT);
    }
    if (c.scissor) {
        glEnable(GL_SCISSOR_TEST);
        // The box covers columns 50 to 149 and rows 10 to 59, so text starting at column 30 is cut
        // on its left.
        glScissor(50, 10, 100, 50);
    }
    if (c.blend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    // Both calls for a case set the same state. The picture without text differs from the one with
    // it only in the text's own pixels, which the tests count.
    if (withText) {
        switch (c.place) {
            case Place::AtPixel:
                textoverlayDrawAt(c.x, c.y, fontOf(c), "%s", c.text);
                break;
            case Place::AtDepth:
                textoverlayDrawAtDepth(c.x, c.y, c.depth, fontOf(c), "%s", c.text);
                break;
            case Place::Anchored:
                // The matrices are set just for this output and cleared after it, so later AtPixel
                // and AtDepth cases run with none set.
                textoverlaySetMatrices(MODEL_VIEW.m, PROJECTION.m);
                textoverlaySetAnchor(c.anchor[0], c.anchor[1], c.anchor[2]);
                textoverlaySetOffset(c.x, c.y);
                textoverlayDraw(fontOf(c), c.depthTest, "%s", c.text);
                textoverlaySetMatrices(nullptr, nullptr);
                break;
        }
    }
    // Blending, scissor, style and scale are undone before the read, so each case starts from the
    // same state.
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    textoverlaySetTextStyle(TEXTOVERLAY_STYLE_PLAIN, nullptr, 0);
    textoverlaySetTextScale(1);
    return readPicture();
}

TextoverlayFont fontOf(const TextCase& c) {
    // A nonzero `loaded` picks that loaded font. For example, loaded 3 is the 64-pixel load,
    // whatever `font` says.
    return c.loaded != 0 ? loadedFonts[c.loaded] : c.font;
}

// Thirty copies make a line of 300 digits. At 10 pixels each it reaches 3000 pixels, as the case's
// own comment counts.
#define TEN_DIGITS "0123456789"
// Fields a case leaves out keep TextCase's defaults: the normal font at pixel (4, 6), scale 1,
// plain style.
const TextCase TEXT_CASES[] = {
    {.name = "normal font", .text = "Toravel 0123 {xyz} #!"},
    {.name = "small font at scale 2",
     .text = "1.5e+3 -0.25 fix",
     .font = TEXTOVERLAY_FONT_SMALL,
     .scale = 2},
    {.name = "greek font", .text = "abc ABC pqr", .font = TEXTOVERLAY_FONT_GREEK},
    {.name = "marks at scale 3", .text = "FfTt", .font = TEXTOVERLAY_FONT_MARKS, .scale = 3},
    {.name = "wide glyphs",
     .text = "\xC3\xA9\xC2\xB1\xCE\xB1\xCE\xB2 \xE2\x89\xA4\xE2\x82\xAC"
             "\xE2\x88\x9E\xE2\x80\xA6\xE2\x86\x92 \xE4\xB8\x80"},
    {.name = "wide glyphs at scale 4 in the small font",
     .text = "\xC3\xA9\xCE\xB1 7",
     .font = TEXTOVERLAY_FONT_SMALL,
     .scale = 4},
    {.name = "three lines with a tab", .text = "line one\n\tline two\nthree", .y = 20.0f},
    {.name = "past a small viewport to the window edge",
     .text = "this line runs past the viewport and the window",
     .smallViewport = true},
    {.name = "cut by the scissor box",
     .text = "scissored text runs on",
     .x = 30.0f,
     .y = 40.0f,
     .scissor = true},
    {.name = "blended over the rectangle",
     .text = "half transparent",
     .x = 50.0f,
     .y = 30.0f,
     .blend = true},
    {.name = "at depth 0.3, in front of the rectangle",
     .text = "in front",
     .x = 40.0f,
     .y = 40.0f,
     .place = Place::AtDepth,
     .depth = 0.3f},
    {.name = "at depth 0.7, behind the rectangle",
     .text = "behind it",
     .x = 40.0f,
     .y = 40.0f,
     .place = Place::AtDepth,
     .depth = 0.7f},
    {.name = "anchored, centred, in front",
     .text = "centred\nlabel",
     .x = 0.0f,
     .y = 0.0f,
     .place = Place::Anchored,
     .anchor = {0.2f, 0.1f, 2.5f},
     .alignment = 0,
     .depthTest = 1},
    {.name = "anchored, ending at it, behind",
     .text = "ends here",
     .x = 0.0f,
     .y = 0.0f,
     .place = Place::Anchored,
     .anchor = {0.5f, -0.2f, -2.0f},
     .alignment = 1,
     .depthTest = 1},
    {.name = "anchored, offset, scale 2",
     .text = "offset",
     .scale = 2,
     .x = 5.0f,
     .y = -3.0f,
     .place = Place::Anchored,
     .anchor = {-1.0f, 0.3f, 0.0f}},
    {.name = "halo", .text = "halo text", .x = 50.0f, .y = 30.0f, .style = TEXTOVERLAY_STYLE_HALO},
    {.name = "box", .text = "boxed\ntwo", .x = 50.0f, .y = 30.0f, .style = TEXTOVERLAY_STYLE_BOX},
    {.name = "shadow, one image for the line",
     .text = "shadowed line",
     .x = 20.0f,
     .y = 30.0f,
     .style = TEXTOVERLAY_STYLE_SHADOW},
    // 300 glyphs reach 3000 pixels: the line is composed into more than one image.
    {.name = "300 glyphs, in several images",
     .text = TEN_DIGITS TEN_DIGITS TEN_DIGITS TEN_DIGITS TEN_DIGITS TEN_DIGITS TEN_DIGITS TEN_DIGITS
         TEN_DIGITS TEN_DIGITS TEN_DIGITS TEN_DIGITS TEN_DIGITS TEN_DIGITS TEN_DIGITS TEN_DIGITS
             TEN_DIGITS TEN_DIGITS TEN_DIGITS TEN_DIGITS TEN_DIGITS TEN_DIGITS TEN_DIGITS TEN_DIGITS
                 TEN_DIGITS TEN_DIGITS TEN_DIGITS TEN_DIGITS TEN_DIGITS TEN_DIGITS,
     .x = 3.0f,
     .y = 70.0f},
    {.name = "small font, uneven advances",
     .text = "fifty fine files, 1.5e+3",
     .font = TEXTOVERLAY_FONT_SMALL},
    {.name = "marks, eight columns apart",
     .text = "FfTtFfTtFf",
     .font = TEXTOVERLAY_FONT_MARKS,
     .y = 30.0f},
    {.name = "a line from a fractional column",
     .text = "starts between pixels, ten apart",
     .x = 2.37f,
     .y = 50.0f},
    {.name = "halo, line of spaces and glyphs",
     .text = "  spaced   out  ",
     .x = 7.5f,
     .y = 30.0f,
     .style = TEXTOVERLAY_STYLE_HALO},
    {.name = "shadow at scale 2",
     .text = "shadow",
     .scale = 2,
     .x = 50.0f,
     .y = 30.0f,
     .style = TEXTOVERLAY_STYLE_SHADOW},
};

// Loaded fonts: anti-aliased and one-bit, scaled, blended, depth-tested, decorated.
const TextCase LOADED_CASES[] = {
    {.name = "anti-aliased", .text = "Toravel \xC3\x84\xC3\x96 quick fox", .loaded = 1},
    {.name = "one-bit, two lines", .text = "One bit\nsecond line", .y = 20.0f, .loaded = 2},
    {.name = "anti-aliased at scale 2",
     .text = "Wave",
     .scale = 2,
     .x = 50.0f,
     .y = 30.0f,
     .loaded = 1},
    {.name = "anti-aliased, half transparent",
     .text = "half transparent",
     .x = 50.0f,
     .y = 30.0f,
     .blend = true,
     .loaded = 1},
    {.name = "anchored behind the rectangle",
     .text = "far away, partly hidden",
     .x = 0.0f,
     .y = 0.0f,
     .place = Place::Anchored,
     .anchor = {-0.5f, -0.2f, -2.0f},
     .depthTest = 1,
     .loaded = 1},
    {.name = "at depth 0.3, in front",
     .text = "in front",
     .x = 60.0f,
     .y = 40.0f,
     .place = Place::AtDepth,
     .depth = 0.3f,
     .loaded = 2},
    {.name = "halo",
     .text = "halo",
     .x = 50.0f,
     .y = 30.0f,
     .style = TEXTOVERLAY_STYLE_HALO,
     .loaded = 1},
    {.name = "box",
     .text = "boxed",
     .x = 50.0f,
     .y = 30.0f,
     .style = TEXTOVERLAY_STYLE_BOX,
     .loaded = 1},
    {.name = "past a small viewport, cut by the scissor box",
     .text = "a loaded line past the viewport",
     .x = 10.0f,
     .y = 45.0f,
     .smallViewport = true,
     .scissor = true,
     .loaded = 1},
    {.name = "more glyphs than the glyph pages hold",
     .text = MANY_GLYPHS.c_str(),
     .x = 4.0f,
     .y = 10.0f,
     .loaded = 3},
};

// Every test in the suite shares one GLFW initialisation. Each test opens and destroys its own
// windows.
class AtlasTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // If GLFW cannot start, the suite's setup fails and no test runs.
        ASSERT_EQ(glfwInit(), GLFW_TRUE) << "GLFW cannot reach the X display";
    }
    static void TearDownTestSuite() {
        // glfwTerminate also destroys any window a failed assertion left open.
        glfwTerminate();
    }
    // Each test starts from the library's default state. Its state record is overwritten with a
    // value-initialised one, so nothing an earlier test set carries over.
    void SetUp() override {
        *textoverlayStateRecord() = TextoverlayState{};
    }
};

// The pictures of every case in a context of `api`, with and without the text; no OpenGL error
// after any case.
struct CasePictures {
    // Read after the case's text was drawn; it is compared with other contexts' pictures of the
    // same case.
    std::vector<unsigned char> withText;
    // The same setup with no text. Subtracting it from withText gives the count of text pixels.
    std::vector<unsigned char> withoutText;
    std::vector<GLuint> depth;  // with the text; desktop contexts only (ES cannot read it)
};

// The depth buffer, as unsigned integers (a 24-bit buffer's step is 256 of them).
std::vector<GLuint> readDepth() {
    // Holds one value per pixel, WIDTH × HEIGHT = 24000 of them.
    std::vector<GLuint> depth(static_cast<size_t>(WIDTH) * HEIGHT);
    // Each depth value is a 4-byte GLuint, so rows need no padding at alignment 4 either.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, depth.data());
    return depth;
}

template <size_t N>
std::vector<CasePictures> drawEveryCase(Api api, const TextCase (&cases)[N]) {
    // Stays empty when the context cannot be made. The callers take an empty result as "skip this
    // API".
    std::vector<CasePictures> pictures;
    GLFWwindow* window = openWindow(api);
    if (window == nullptr) {
        return pictures;
    }
    // The cases are drawn in table order in one window, so the glyph textures made for earlier
    // cases stay in use for later ones.
    for (const TextCase& c : cases) {
        CasePictures picture;
        // The picture without text is drawn first. drawGeometry clears the window before each of
        // the two pictures, so neither sees the other.
        picture.withoutText = drawCase(api, c, false);
        picture.withText = drawCase(api, c, true);
        // ES cannot read the depth buffer with glReadPixels, so its depth stays empty, and the
        // depth comparisons skip it.
        if (api != Api::Es) {
            picture.depth = readDepth();
        }
        // Any OpenGL error left by the geometry, the output or the reads is charged to this case.
        EXPECT_EQ(glGetError(), NO_ERROR) << apiName(api) << ", " << c.name;
        pictures.push_back(std::move(picture));
    }
    // The fonts are released while their context is still current, so the library deletes its
    // objects in the context that made them.
    textoverlayReleaseFonts();
    EXPECT_EQ(glGetError(), NO_ERROR) << apiName(api) << ", releasing the fonts";
    glfwDestroyWindow(window);
    return pictures;
}

}  // namespace

TEST_F(AtlasTest, BuiltInFontsSetTheSamePixelsAsTheBitmaps) {
    // The compatibility context, which draws with display lists and bitmaps, gives the pictures
    // every other context must match exactly.
    const std::vector<CasePictures> reference = drawEveryCase(Api::Compatibility, TEXT_CASES);
    ASSERT_EQ(reference.size(), std::size(TEXT_CASES));
    for (const Api api : {Api::Core, Api::ForwardCompatible, Api::Es}) {
        const std::vector<CasePictures> pictures = drawEveryCase(api, TEXT_CASES);
        // Only ES may be missing. A core or forward-compatible context that cannot be made fails
        // the size assertion below.
        if (api == Api::Es && pictures.empty()) {
            std::printf("no OpenGL ES 3.0 context to be had; the ES cases are left out\n");
            continue;
        }
        ASSERT_EQ(pictures.size(), std::size(TEXT_CASES)) << apiName(api);
        for (size_t i = 0; i < pictures.size(); ++i) {
            SCOPED_TRACE(std::string(apiName(api)) + ", " + TEXT_CASES[i].name);
            // The text's pixel count in the reference. It is printed, and it must be nonzero for
            // the exact comparison to mean anything.
            const int textPixels =
                differingPixels(reference[i].withText, reference[i].withoutText, 0);
            // Tolerance 0: a single channel off by one step fails the case.
            const int differing = differingPixels(pictures[i].withText, reference[i].withText, 0);
            // The depth the glyphs wrote (or left), where the context can read it back.
            int depthDiffering = 0;
            // The loop runs zero times for ES. The reference's depth always has WIDTH × HEIGHT
            // values, because it comes from a compatibility context.
            for (size_t k = 0; k < pictures[i].depth.size(); ++k) {
                depthDiffering += pictures[i].depth[k] != reference[i].depth[k] ? 1 : 0;
            }
            std::printf(
                "%-30s %-48s text pixels %5d, differing: expected 0, observed %d; "
                "depths differing: expected 0, observed %d\n",
                apiName(api), TEXT_CASES[i].name, textPixels, differing, depthDiffering);
            EXPECT_GT(textPixels, 0) << "the bitmaps drew nothing to compare with";
            EXPECT_EQ(differing, 0);
            EXPECT_EQ(depthDiffering, 0);
        }
    }
}

namespace {

// What a batch is tried with: labels only, more labels than a batch holds at once (900 in
// colours that change at every label), built-in fonts, or a loaded font among them.
enum class BatchMix { Labels, Full, BuiltIn, Loaded };

// The outputs a batch is tried with: 60 labels at points through the rectangle's depth, depth
// tested, in two colours; but for Labels, one of them without the depth test, then texts at
// pixels (which take no depth test): a long line, a halo, a box, scale 2; with Loaded, a loaded
// font's line among the labels.
void drawBatchOutputs(Api api, BatchMix mix) {
    // Alternating colours make neighbouring labels differ in colour as well as place.
    const float colours[2][4] = {{1.0f, 0.9f, 0.2f, 1.0f}, {0.3f, 1.0f, 1.0f, 1.0f}};
    const float styleColour[4] = {0.0f, 0.6f, 0.0f, 1.0f};
    textoverlaySetMatrices(MODEL_VIEW.m, PROJECTION.m);
    // 900 labels are more than a batch holds at once, so the Full mix has to flush in the middle
    // of the batch.
    const int labels = mix == BatchMix::Full ? 900 : 60;
    for (int i = 0; i < labels; ++i) {
        useTextColour(api, colours[i % 2]);
        // x runs from -3 to 2.4 in steps of 0.6, and z from -1.5 to 1.5 in steps of 0.5. y climbs
        // from -1.5 towards 1.5 over the rows of ten. For 60 labels, i = 23 gives (-1.2, -1.5 + 3
        // × 2 / 6 = -0.5, -0.5).
        textoverlaySetAnchor(
            -3.0f + 0.6f * static_cast<float>(i % 10),
            -1.5f + 3.0f * static_cast<float>(i / 10) / static_cast<float>(labels / 10),
            -1.5f + 0.5f * static_cast<float>(i % 7));
        // Label 40 in the small font without the depth test breaks the run of alike labels, so the
        // batch must draw what it holds first.
        if (i == 40 && (mix == BatchMix::BuiltIn || mix == BatchMix::Loaded)) {
            textoverlayDraw(TEXTOVERLAY_FONT_SMALL, 0, "no depth test");
        } else {
            textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 1, "%d", i);
        }
        // An output at a pixel in a loaded font sits between labels 30 and 31, while the anchor's
        // matrices are still set.
        if (i == 30 && mix == BatchMix::Loaded) {
            textoverlayDrawAt(10.0f, 50.0f, loadedFonts[1], "a loaded font between");
        }
    }
    // Matrices are cleared before the pixel outputs, which need no anchor.
    textoverlaySetMatrices(nullptr, nullptr);
    if (mix == BatchMix::Labels || mix == BatchMix::Full) {
        // Labels and Full are made of anchored labels only.
        return;
    }
    textoverlayDrawAt(4.0f, 6.0f, TEXTOVERLAY_FONT_NORMAL, "a line of thirty-two characters.");
    // The halo, box and scale-2 outputs each change a setting between outputs, and each setting is
    // undone before the next.
    textoverlaySetTextStyle(TEXTOVERLAY_STYLE_HALO, styleColour, 2);
    textoverlayDrawAt(20.0f, 60.0f, TEXTOVERLAY_FONT_NORMAL, "haloed words");
    textoverlaySetTextStyle(TEXTOVERLAY_STYLE_BOX, styleColour, 2);
    textoverlayDrawAt(150.0f, 40.0f, TEXTOVERLAY_FONT_GREEK, "box");
    textoverlaySetTextStyle(TEXTOVERLAY_STYLE_PLAIN, nullptr, 0);
    textoverlaySetTextScale(2);
    textoverlayDrawAt(120.0f, 70.0f, TEXTOVERLAY_FONT_NORMAL, "x2");
    textoverlaySetTextScale(1);
}

}  // namespace

TEST_F(AtlasTest, ABatchSetsThePixelsOfTheSameOutputsDrawnOneByOne) {
    // Only the Loaded mix uses a loaded font, but all four mixes run in one loop.
    ASSERT_TRUE(loadTheFonts());
    for (const Api api : {Api::Compatibility, Api::Core, Api::Es}) {
        GLFWwindow* window = openWindow(api);
        // Only ES may be missing. Any other context that cannot be made fails the assertion below.
        if (window == nullptr && api == Api::Es) {
            std::printf("no OpenGL ES 3.0 context to be had; the ES case is left out\n");
            continue;
        }
        ASSERT_NE(window, nullptr) << apiName(api);
        for (const BatchMix mix :
             {BatchMix::Labels, BatchMix::Full, BatchMix::BuiltIn, BatchMix::Loaded}) {
            // The name printed in the trace and the report line.
            const char* mixName = mix == BatchMix::Labels    ? "labels"
                                  : mix == BatchMix::Full    ? "900 labels"
                                  : mix == BatchMix::BuiltIn ? "built-in fonts"
                                                             : "with a loaded font";
            SCOPED_TRACE(std::string(apiName(api)) + ", " + mixName);
            drawGeometry();
            // The rectangle alone, the baseline both text-pixel counts are measured from.
            const std::vector<unsigned char> geometry = readPicture();
            drawBatchOutputs(api, mix);
            // The same outputs drawn with no batch, the picture the batch must reproduce.
            const std::vector<unsigned char> oneByOne = readPicture();
            const std::vector<GLuint> oneByOneDepth =
                api != Api::Es ? readDepth() : std::vector<GLuint>{};

            // A fresh geometry, so the batch's picture starts from the same pixels as the
            // one-by-one picture.
            drawGeometry();
            textoverlayBeginBatch();
            drawBatchOutputs(api, mix);
            // With the glyph textures, labels alike in all but place and colour are all held
            // until the end; display lists draw at once. (In the other mixes, an output with
            // another depth test or in a loaded font has the batch draw what it holds first.)
            const int beforeTheEnd = differingPixels(readPicture(), geometry, 0);
            // The batch's remaining outputs are drawn here. Then the error check and the read
            // follow.
            textoverlayEndBatch();
            EXPECT_EQ(glGetError(), NO_ERROR);
            const std::vector<unsigned char> batched = readPicture();
            const int textPixels = differingPixels(oneByOne, geometry, 0);
            const int differing = differingPixels(batched, oneByOne, 0);
            int depthDiffering = 0;
            if (api != Api::Es) {
                const std::vector<GLuint> depth = readDepth();
                for (size_t k = 0; k < depth.size(); ++k) {
                    depthDiffering += depth[k] != oneByOneDepth[k] ? 1 : 0;
                }
            }
            // Only the shader backends with alike labels are expected to hold everything until the
            // end.
            const bool holdsAll = api != Api::Compatibility && mix == BatchMix::Labels;
            // Display lists draw at once except in the Loaded mix, whose loaded font may be held.
            const bool drawsAll = api == Api::Compatibility && mix != BatchMix::Loaded;
            std::printf(
                "%-14s %-19s text pixels %5d; drawn before the batch's end: expected "
                "%s, observed %d; differing after it: expected 0, observed %d; depths "
                "differing: expected 0, observed %d\n",
                apiName(api), mixName, textPixels,
                holdsAll   ? "0"
                : drawsAll ? "all"
                           : "some",
                beforeTheEnd, differing, depthDiffering);
            // Every mix draws at least 60 labels, so far more than 300 pixels must change. A
            // smaller count would mean nothing was drawn to compare.
            EXPECT_GT(textPixels, 300);
            if (holdsAll || drawsAll) {
                // For "some" no count is fixed, so only the two extremes are checked.
                EXPECT_EQ(beforeTheEnd, holdsAll ? 0 : textPixels);
            }
            EXPECT_EQ(differing, 0);
            EXPECT_EQ(depthDiffering, 0);
        }
        // The fonts are released before the window is destroyed, so the next context starts with
        // no glyph textures.
        textoverlayReleaseFonts();
        glfwDestroyWindow(window);
    }
}

// A batch whose context is not current at its end, or whose context's fonts are released,
// draws nothing; the first says why. Either way the next batch draws as it should.
TEST_F(AtlasTest, ABatchDrawsOnlyInItsOwnContext) {
    GLFWwindow* first = openWindow(Api::Core);
    ASSERT_NE(first, nullptr);
    // openWindow makes the context current, so the second context is current from here on.
    GLFWwindow* second = openWindow(Api::Core);  // current now
    ASSERT_NE(second, nullptr);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The colour is held by the library rather than by a context, so one call serves the outputs
    // in both windows.
    textoverlaySetColour(white);
    const auto drawLabels = [] {
        for (int i = 0; i < 5; ++i) {
            textoverlayDrawAt(4.0f + 30.0f * static_cast<float>(i), 40.0f, TEXTOVERLAY_FONT_NORMAL,
                              "%d", i);
        }
    };
    // The glyph textures are made in the first context.
    glfwMakeContextCurrent(first);
    drawGeometry();
    const std::vector<unsigned char> geometry = readPicture();
    drawLabels();  // the context's first outputs make its glyph textures
    const std::vector<unsigned char> labels = readPicture();

    // Ended with the other context current: nothing drawn in either, and the reason given.
    drawGeometry();
    // The batch is begun and filled while the first context is current.
    textoverlayBeginBatch();
    drawLabels();
    // The batch is ended below with the second context current, which is the case that must draw
    // nothing.
    glfwMakeContextCurrent(second);
    // The second window gets the same rectangle, so its picture is compared with the first
    // window's geometry.
    drawGeometry();
    textoverlayEndBatch();
    // The reason is copied at once, before any later call can replace it.
    const std::string reason = textoverlayLastError();
    // The read goes to the second context, the current one.
    const int inSecond = differingPixels(readPicture(), geometry, 0);
    glfwMakeContextCurrent(first);
    // The first context must also be unchanged: the batch drew neither in it nor in the second.
    const int inFirst = differingPixels(readPicture(), geometry, 0);

    // Released: forgotten; the next batch (whose first output makes the textures again, and so
    // draws at once) draws as one by one.
    drawGeometry();
    // The second batch is begun with the first context current again.
    textoverlayBeginBatch();
    drawLabels();
    // The release while outputs are held must drop them, so textoverlayEndBatch has nothing left
    // to draw.
    textoverlayReleaseFonts();
    textoverlayEndBatch();
    const int afterRelease = differingPixels(readPicture(), geometry, 0);
    // The textures were released, so this batch's first output makes them again.
    textoverlayBeginBatch();
    drawLabels();
    textoverlayEndBatch();
    // The picture is compared with the one-by-one labels, not with the geometry.
    const int nextBatch = differingPixels(readPicture(), labels, 0);
    std::printf(
        "pixels drawn: ended in another context %d and %d, expected 0 and 0 (\"%s\"); "
        "released %d, expected 0; the next batch differing from one by one %d, "
        "expected 0 of %d\n",
        inFirst, inSecond, reason.c_str(), afterRelease, nextBatch,
        differingPixels(labels, geometry, 0));
    EXPECT_EQ(inFirst, 0);
    EXPECT_EQ(inSecond, 0);
    // Only the word "batch" is required in the reason, not its exact text.
    EXPECT_NE(reason.find("batch"), std::string::npos);
    EXPECT_EQ(afterRelease, 0);
    EXPECT_EQ(nextBatch, 0);
    EXPECT_GT(differingPixels(labels, geometry, 0), 100);
    EXPECT_EQ(glGetError(), NO_ERROR);
    // Each context's fonts are released while it is current.
    textoverlayReleaseFonts();
    glfwMakeContextCurrent(second);
    textoverlayReleaseFonts();
    glfwDestroyWindow(second);
    glfwDestroyWindow(first);
}

// With matrices given, the anchor must match the test's own double-precision projection, and the
// glyph must start at the anchor's pixel.
TEST_F(AtlasTest, AnchorsAtGivenMatricesLandWhereTheProjectionPutsThem) {
    // The x of the normal font, top row first, from its row 10 down to its row 2 (the
    // baseline), as the font's table has it.
    const std::vector<std::string> pictureX = {
        "##....##", ".##..##.", "..####..", "...##...", "..####..", ".##..##.", "##....##",
    };
    // The three points lie at eye z -4, -3.5 and -5.5, all between the near and far planes.
    const float points[][3] = {{0.0f, 0.0f, 0.0f}, {-1.5f, 0.8f, 0.5f}, {1.8f, -0.9f, -1.5f}};
    // The core context projects with the given matrices. The compatibility context must give the
    // same result when matrices are given.
    for (const Api api : {Api::Core, Api::Compatibility}) {
        GLFWwindow* window = openWindow(api);
        ASSERT_NE(window, nullptr) << apiName(api);
        // The whole window is the viewport, as projectByHand assumes.
        glViewport(0, 0, WIDTH, HEIGHT);
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        useTextColour(api, white);
        textoverlaySetMatrices(MODEL_VIEW.m, PROJECTION.m);
        for (const auto& point : points) {
            SCOPED_TRACE(std::string(apiName(api)) + ", point " + std::to_string(point[0]) + " " +
                         std::to_string(point[1]) + " " + std::to_string(point[2]));
            // Depth is cleared to 1, so the depth-tested glyph below always passes.
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            double expected[3];
            projectByHand(point, expected);
            textoverlaySetAnchor(point[0], point[1], point[2]);
            float observed[4] = {};
            // On a valid anchor, textoverlayAnchor returns 1 and fills window x, window y, window
            // depth and clip w.
            ASSERT_EQ(textoverlayAnchor(observed), 1);
            std::printf("%s: anchor expected (%.4f, %.4f, %.6f), observed (%.4f, %.4f, %.6f)\n",
                        apiName(api), expected[0], expected[1], expected[2], observed[0],
                        observed[1], observed[2]);
            // Positions must agree within a thousandth of a pixel, and depth within 1e-5.
            EXPECT_NEAR(observed[0], expected[0], 1e-3);
            EXPECT_NEAR(observed[1], expected[1], 1e-3);
            EXPECT_NEAR(observed[2], expected[2], 1e-5);
            // For the point at z -1.5, clip w is 5.5.
            EXPECT_NEAR(observed[3], 4.0 - point[2], 1e-5) << "clip w is the eye distance";
            // A valid anchor leaves no message behind.
            EXPECT_STREQ(textoverlayLastError(), "");
            textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 1, "x");
            EXPECT_EQ(glGetError(), NO_ERROR);

            // The glyph's rows from the baseline's row up, at the anchor's pixel.
            const std::vector<unsigned char> picture = readPicture();
            // The glyph's lower left corner is at the pixel holding the anchor. For the origin
            // that is column 120 and row 50.
            const int left = static_cast<int>(std::floor(expected[0]));
            const int baseline = static_cast<int>(std::floor(expected[1]));
            std::vector<std::string> rows;
            // Seven rows, baseline + 6 first, so the rows line up top-first with pictureX.
            for (int y = baseline + 6; y >= baseline; --y) {
                std::string row;
                for (int x = left; x < left + 8; ++x) {
                    // The red channel of white text on a black clear is nonzero exactly where the
                    // glyph is drawn.
                    row += picture[4 * (static_cast<size_t>(y) * WIDTH + x)] != 0 ? '#' : '.';
                }
                rows.push_back(row);
            }
            EXPECT_EQ(rows, pictureX);
        }
        // Behind the far plane: invalid, and it says so.
        textoverlaySetAnchor(0.0f, 0.0f, -7.0f);
        // At z -7 the eye z is -11, past the far plane at 10. The call also accepts a null output.
        EXPECT_EQ(textoverlayAnchor(nullptr), 0);
        EXPECT_NE(std::string(textoverlayLastError()).find("outside the view volume"),
                  std::string::npos);
        // The matrices are cleared before the fonts are released and the window destroyed.
        textoverlaySetMatrices(nullptr, nullptr);
        textoverlayReleaseFonts();
        glfwDestroyWindow(window);
    }
}

// The anchor projected from given matrices must agree with the raster position OpenGL computes
// from its own matrices.
TEST_F(AtlasTest, GivenMatricesAgreeWithTheRasterPosition) {
    GLFWwindow* window = openWindow(Api::Compatibility);
    ASSERT_NE(window, nullptr);
    // A viewport offset to (10, 5) and 210 by 80 pixels, with the depth range 0.2 to 0.9. This
    // tests that both ways map through the caller's viewport and depth range.
    glViewport(10, 5, WIDTH - 30, HEIGHT - 20);
    glDepthRange(0.2, 0.9);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(PROJECTION.m);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(MODEL_VIEW.m);
    // The rotation makes the model-view matrix more than a translation. The result is read back as
    // OpenGL holds it.
    glRotatef(30.0f, 1.0f, 2.0f, 0.5f);
    Matrix modelView;
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView.m);
    // The points include ones near or beyond the view volume's edges, so validity is compared as
    // well as position.
    const float points[][3] = {
        {0.3f, 0.2f, 0.1f}, {-1.0f, 0.5f, 1.5f}, {0.0f, 0.0f, 3.5f}, {4.0f, 0.0f, 0.0f}};
    for (const auto& point : points) {
        // With no matrices set, a compatibility context places the anchor by the raster position.
        textoverlaySetAnchor(point[0], point[1], point[2]);
        float byRaster[4] = {};
        const int validByRaster = textoverlayAnchor(byRaster);
        // The same point again, through the given matrices.
        textoverlaySetMatrices(modelView.m, PROJECTION.m);
        textoverlaySetAnchor(point[0], point[1], point[2]);
        float byMatrices[4] = {};
        const int validByMatrices = textoverlayAnchor(byMatrices);
        // The matrices are cleared, so the next point's first anchor again goes by the raster
        // position.
        textoverlaySetMatrices(nullptr, nullptr);
        std::printf(
            "point (%g, %g, %g): raster %d (%.4f, %.4f, %.6f), matrices %d (%.4f, "
            "%.4f, %.6f)\n",
            point[0], point[1], point[2], validByRaster, byRaster[0], byRaster[1], byRaster[2],
            validByMatrices, byMatrices[0], byMatrices[1], byMatrices[2]);
        EXPECT_EQ(validByMatrices, validByRaster);
        if (validByRaster != 0) {
            for (int i = 0; i < 4; ++i) {
                // The tolerance grows with the value: for x = 150 it is 0.15 pixels, and for
                // values below 1 it is 0.001.
                EXPECT_NEAR(byMatrices[i], byRaster[i], 1e-3f * std::max(1.0f, byRaster[i]));
            }
        }
    }
    EXPECT_EQ(glGetError(), NO_ERROR);
    textoverlayReleaseFonts();
    glfwDestroyWindow(window);
}

TEST_F(AtlasTest, AnAnchorWithoutMatricesInACoreContextIsInvalidAndSaysWhy) {
    for (const Api api : {Api::Core, Api::ForwardCompatible}) {
        SCOPED_TRACE(apiName(api));
        GLFWwindow* window = openWindow(api);
        ASSERT_NE(window, nullptr);
        glViewport(0, 0, WIDTH, HEIGHT);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        const std::vector<unsigned char> before = readPicture();
        // Building the fonts in a core context must raise no error and make no display lists.
        textoverlayBuildFonts();
        EXPECT_EQ(glGetError(), NO_ERROR) << "after building the fonts";
        // A font base of 0 means no display lists were made.
        EXPECT_EQ(textoverlayFontBase(TEXTOVERLAY_FONT_NORMAL), 0u) << "no display lists";
        // Without matrices, a core context has no raster position to fall back on.
        textoverlaySetAnchor(0.0f, 0.0f, 0.0f);
        EXPECT_EQ(glGetError(), NO_ERROR) << "after the anchor";
        float position[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
        // An invalid anchor gives a return of 0.
        EXPECT_EQ(textoverlayAnchor(position), 0);
        const std::string reason = textoverlayLastError();
        std::printf("%s: last error \"%s\"\n", apiName(api), reason.c_str());
        // The reason must name the call that would supply the matrices.
        EXPECT_NE(reason.find("textoverlaySetMatrices"), std::string::npos);
        // An output at an invalid anchor draws nothing and raises no error.
        textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 1, "no place");
        EXPECT_EQ(glGetError(), NO_ERROR) << "after the output";
        EXPECT_EQ(differingPixels(readPicture(), before, 0), 0) << "nothing drawn";
        // Output at pixels needs no anchor, so it draws even with no matrices set.
        textoverlayDrawAt(2.0f, 2.0f, TEXTOVERLAY_FONT_NORMAL, "pixels need no matrices");
        EXPECT_EQ(glGetError(), NO_ERROR) << "after DrawAt";
        EXPECT_GT(differingPixels(readPicture(), before, 0), 0) << "DrawAt draws";
        textoverlayReleaseFonts();
        EXPECT_EQ(glGetError(), NO_ERROR) << "after releasing the fonts";
        glfwDestroyWindow(window);
    }
}

TEST_F(AtlasTest, AnOutputLeavesTheCallersStateAsItWas) {
    GLFWwindow* window = openWindow(Api::Core);
    ASSERT_NE(window, nullptr);
    // The caller's own program, vertex array, buffer and texture, and settings unlike the
    // output's.
    const char* vertexSource = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    const char* fragmentSource = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    const GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
    glShaderSource(vertex, 1, &vertexSource, nullptr);
    glCompileShader(vertex);
    const GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(fragment, 1, &fragmentSource, nullptr);
    glCompileShader(fragment);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(linked, GL_TRUE);
    GLuint vertexArray = 0;
    glGenVertexArrays(1, &vertexArray);
    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    GLuint textures[2] = {};
    glGenTextures(2, textures);

    // Each binding and setting below differs from what the output itself needs. If the output does
    // not restore them, the queries after it show the difference.
    glUseProgram(program);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers[1]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_DST_COLOR, GL_ZERO, GL_SRC_ALPHA);
    glBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_MAX);
    glViewport(7, 9, 50, 40);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // Clip distance 2 is switched on, and it must stay on after the output.
    glEnable(GL_CLIP_DISTANCE0 + 2);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 33);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 2);
    // Setting the state must raise no error, so every later error belongs to the outputs.
    ASSERT_EQ(glGetError(), NO_ERROR);

    // What the queries read back, as integers, before and after.
    const struct {
        const char* name;
        GLenum query;
        GLint expected;
    } values[] = {
        {"program", GL_CURRENT_PROGRAM, static_cast<GLint>(program)},
        {"vertex array", GL_VERTEX_ARRAY_BINDING, static_cast<GLint>(vertexArray)},
        {"array buffer", GL_ARRAY_BUFFER_BINDING, static_cast<GLint>(buffers[0])},
        {"unpack buffer", GL_PIXEL_UNPACK_BUFFER_BINDING, static_cast<GLint>(buffers[1])},
        {"active unit", GL_ACTIVE_TEXTURE, GL_TEXTURE3},
        {"unit 3's texture", GL_TEXTURE_BINDING_2D, static_cast<GLint>(textures[1])},
        {"blend source", GL_BLEND_SRC_RGB, GL_ONE},
        {"blend destination", GL_BLEND_DST_RGB, GL_DST_COLOR},
        {"blend alpha source", GL_BLEND_SRC_ALPHA, GL_ZERO},
        {"blend alpha destination", GL_BLEND_DST_ALPHA, GL_SRC_ALPHA},
        {"blend equation", GL_BLEND_EQUATION_RGB, GL_FUNC_SUBTRACT},
        {"blend alpha equation", GL_BLEND_EQUATION_ALPHA, GL_MAX},
        {"unpack alignment", GL_UNPACK_ALIGNMENT, 8},
        {"unpack row length", GL_UNPACK_ROW_LENGTH, 33},
        {"unpack skipped rows", GL_UNPACK_SKIP_ROWS, 2},
    };
    const struct {
        const char* name;
        GLenum capability;
    } switchesOn[] = {{"blending", GL_BLEND},
                      {"depth test", GL_DEPTH_TEST},
                      {"culling", GL_CULL_FACE},
                      {"polygon offset", GL_POLYGON_OFFSET_FILL},
                      {"clip distance 2", GL_CLIP_DISTANCE0 + 2}};

    // With identity matrices, the anchor at the origin lands at the viewport's centre and is
    // valid.
    const float matrices[2][16] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                                   {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    textoverlaySetMatrices(matrices[0], matrices[1]);
    textoverlaySetAnchor(0.0f, 0.0f, 0.0f);
    // The anchor must be valid, so the anchored output below really draws.
    ASSERT_EQ(textoverlayAnchor(nullptr), 1);
    // Each style alone, then in a batch (whose outputs draw at its end).
    for (const int pass : {0, 1, 2}) {
        // Pass 1 draws with the box style. Passes 0 and 2 are plain, pass 2 inside a batch.
        const int style = pass == 1 ? TEXTOVERLAY_STYLE_BOX : TEXTOVERLAY_STYLE_PLAIN;
        // A null style colour and width 1. Errors from these settings are checked below along with
        // the outputs.
        textoverlaySetTextStyle(style, nullptr, 1);
        if (pass == 2) {
            textoverlayBeginBatch();
        }
        textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 1, "state");
        textoverlayDrawAt(1.0f, 1.0f, TEXTOVERLAY_FONT_SMALL, "1.5");
        textoverlayDrawAt(1.0f, 20.0f, TEXTOVERLAY_FONT_NORMAL, "a longer line, in runs");
        if (pass == 2) {
            textoverlayEndBatch();
        }
        EXPECT_EQ(glGetError(), NO_ERROR) << "style " << style;
        // Unit 0's binding can only be read with unit 0 active. Unit 3 is made active again, so
        // the table's active-unit and unit-3 queries see the caller's settings.
        glActiveTexture(GL_TEXTURE0);
        GLint unitZero = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &unitZero);
        glActiveTexture(GL_TEXTURE3);
        EXPECT_EQ(unitZero, static_cast<GLint>(textures[0])) << "unit 0's texture";
        for (const auto& value : values) {
            GLint observed = -1;
            glGetIntegerv(value.query, &observed);
            EXPECT_EQ(observed, value.expected) << value.name << ", pass " << pass;
        }
        for (const auto& on : switchesOn) {
            EXPECT_EQ(glIsEnabled(on.capability), GL_TRUE) << on.name << ", style " << style;
        }
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        // The caller's viewport of (7, 9, 50, 40) must survive, though the outputs draw across the
        // window.
        EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{7, 9, 50, 40}));
        GLboolean depthWrites = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        EXPECT_EQ(depthWrites, GL_FALSE);
        GLint polygonMode[2] = {};
        glGetIntegerv(GL_POLYGON_MODE, polygonMode);
        EXPECT_EQ(polygonMode[0], GL_LINE);
        // The caller left scissoring off, and it must stay off even after outputs that clip
        // themselves.
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE) << "scissor as the caller left it";
    }
    // The library's style and matrices are reset before the caller's objects are deleted.
    textoverlaySetTextStyle(TEXTOVERLAY_STYLE_PLAIN, nullptr, 0);
    textoverlaySetMatrices(nullptr, nullptr);
    EXPECT_EQ(glGetError(), NO_ERROR);
    textoverlayReleaseFonts();
    glDeleteTextures(2, textures);
    glDeleteBuffers(2, buffers);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    glfwDestroyWindow(window);
}

// The reference for loaded fonts: run by the test below as a process of its own, whose
// contexts Mesa makes OpenGL 2.1 (it reads the override at its first context), so that loaded
// fonts draw with glDrawPixels there. Writes the pictures to the file the environment names.
TEST_F(AtlasTest, LoadedFontReferenceDrawnWithPixels) {
    // The variable is set only in the process LoadedFontsCoverWithinOneStepOfTheirPixels starts.
    const char* path = std::getenv("TEXTOVERLAY_ATLAS_REFERENCE");
    if (path == nullptr) {
        GTEST_SKIP() << "run by LoadedFontsCoverWithinOneStepOfTheirPixels";
    }
    ASSERT_TRUE(loadTheFonts());
    // A window is opened only to check that the override took effect, then destroyed before the
    // cases are drawn.
    GLFWwindow* window = openWindow(Api::Compatibility);
    ASSERT_NE(window, nullptr);
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // rfind from position 0 is 0 only if the version string starts with "2.1".
    ASSERT_EQ(version.rfind("2.1", 0), 0u) << "the context is OpenGL " << version;
    glfwDestroyWindow(window);
    // drawEveryCase opens its own window, which is also OpenGL 2.1.
    const std::vector<CasePictures> pictures = drawEveryCase(Api::Compatibility, LOADED_CASES);
    ASSERT_EQ(pictures.size(), std::size(LOADED_CASES));
    std::ofstream out(path, std::ios::binary);
    for (const CasePictures& picture : pictures) {
        out.write(reinterpret_cast<const char*>(picture.withoutText.data()),
                  static_cast<std::streamsize>(picture.withoutText.size()));
        out.write(reinterpret_cast<const char*>(picture.withText.data()),
                  static_cast<std::streamsize>(picture.withText.size()));
    }
    ASSERT_TRUE(out.good());
}

TEST_F(AtlasTest, LoadedFontsCoverWithinOneStepOfTheirPixels) {
    // In the reference process this test does nothing.
    if (std::getenv("TEXTOVERLAY_ATLAS_REFERENCE") != nullptr) {
        GTEST_SKIP() << "the reference process";
    }
    ASSERT_TRUE(loadTheFonts()) << "DejaVu Sans is needed: " << textoverlayLoadError();

    // The reference, from a process of this program with OpenGL 2.1 contexts.
    char scratch[] = "/tmp/toravel-atlas-reference.XXXXXX";
    // mkstemp replaces the Xs and creates the file. Only its name is needed: the descriptor is
    // closed, and the child opens the file by name.
    const int descriptor = mkstemp(scratch);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    std::vector<std::string> environment;
    // The child gets this process's environment. Any override already present is dropped, so the
    // one added below is the only one.
    for (char** variable = environ; *variable != nullptr; ++variable) {
        // 25 is the length of "MESA_GL_VERSION_OVERRIDE=", equals sign included.
        if (std::strncmp(*variable, "MESA_GL_VERSION_OVERRIDE=", 25) != 0) {
            environment.emplace_back(*variable);
        }
    }
    environment.emplace_back("MESA_GL_VERSION_OVERRIDE=2.1");
    environment.emplace_back(std::string("TEXTOVERLAY_ATLAS_REFERENCE=") + scratch);
    // The pointers refer to the strings in `environment`, which must outlive posix_spawn.
    std::vector<char*> environmentPointers;
    for (std::string& variable : environment) {
        environmentPointers.push_back(variable.data());
    }
    environmentPointers.push_back(nullptr);
    // The child runs only the reference test.
    std::string filter = "--gtest_filter=AtlasTest.LoadedFontReferenceDrawnWithPixels";
    // On Linux, /proc/self/exe names this program's own executable.
    std::string self = "/proc/self/exe";
    char* arguments[] = {self.data(), filter.data(), nullptr};
    pid_t child = 0;
    // posix_spawn returns 0 on success. A nonzero value is the error number.
    ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, arguments,
                          environmentPointers.data()),
              0);
    int status = 0;
    // Wait for the child to finish before reading its file.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must exit normally with status 0. A failed or skipped-by-error reference gives
    // nothing to compare.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reference process failed";
    std::ifstream in(scratch, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    // The scratch file is removed once its bytes are in memory.
    std::remove(scratch);
    const size_t pictureBytes = static_cast<size_t>(WIDTH) * HEIGHT * 4;
    // Ten cases with two pictures of 96000 bytes each make 1,920,000 bytes.
    ASSERT_EQ(bytes.size(), 2 * pictureBytes * std::size(LOADED_CASES));

    // The compatibility context is compared too. Its loaded fonts need not draw as the 2.1
    // reference's glDrawPixels does.
    for (const Api api : {Api::Core, Api::Compatibility, Api::Es}) {
        const std::vector<CasePictures> pictures = drawEveryCase(api, LOADED_CASES);
        if (api == Api::Es && pictures.empty()) {
            std::printf("no OpenGL ES 3.0 context to be had; the ES cases are left out\n");
            continue;
        }
        ASSERT_EQ(pictures.size(), std::size(LOADED_CASES)) << apiName(api);
        for (size_t i = 0; i < pictures.size(); ++i) {
            SCOPED_TRACE(std::string(apiName(api)) + ", " + LOADED_CASES[i].name);
            // Case i's two pictures start at byte 2 i × pictureBytes. The one without text comes
            // first.
            const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(2 * i * pictureBytes);
            const std::vector<unsigned char> without(first, first + pictureBytes);
            const std::vector<unsigned char> with(first + pictureBytes, first + 2 * pictureBytes);
            const int textPixels = differingPixels(with, without, 0);
            // Tolerance 1 counts pixels with a channel off by more than one step, the only kind of
            // difference that fails the case.
            const int pastOneStep = differingPixels(pictures[i].withText, with, 1);
            // Subtracting pastOneStep from this leaves the pixels off by exactly one step, which
            // are printed but allowed.
            const int differing = differingPixels(pictures[i].withText, with, 0);
            std::printf(
                "%-14s %-46s text pixels %5d, off by one step %4d, by more: expected "
                "0, observed %d\n",
                apiName(api), LOADED_CASES[i].name, textPixels, differing - pastOneStep,
                pastOneStep);
            EXPECT_GT(textPixels, 0) << "the reference drew nothing to compare with";
            EXPECT_EQ(pastOneStep, 0);
        }
    }
}

// The glyph pages keep glyphs by the font's number, which no later font gets, and are made
// afresh after textoverlayReleaseFonts: a font loaded after another was unloaded, whose glyphs
// have the same indices, and a context whose fonts were released draw exactly what a context
// whose pages never held the unloaded font draws.
TEST_F(AtlasTest, GlyphPagesForgetUnloadedFontsAndReleasedContexts) {
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Each picture is drawn on a black clear in white, at the same pixel, with the same text. Only
    // the font changes.
    const auto draw = [&white](TextoverlayFont font) {
        glViewport(0, 0, WIDTH, HEIGHT);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        textoverlaySetColour(white);
        textoverlayDrawAt(4.0f, 40.0f, font, "%s", "Wave fox");
        return readPicture();
    };
    for (const Api api : {Api::Core, Api::Compatibility}) {
        SCOPED_TRACE(apiName(api));
        GLFWwindow* window = openWindow(api);
        ASSERT_NE(window, nullptr);
        // The 15-pixel font is drawn first, so its glyphs enter the glyph pages.
        const TextoverlayFont small = textoverlayLoadFont(DEJAVU_SANS, 15);
        ASSERT_GE(small, TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();
        const std::vector<unsigned char> smallPicture = draw(small);
        // After it is unloaded, a later font may get glyphs with the same indices, and its stale
        // glyphs must not be drawn in their place.
        textoverlayUnloadFont(small);
        const TextoverlayFont large = textoverlayLoadFont(DEJAVU_SANS, 30);
        ASSERT_GE(large, TEXTOVERLAY_FONT_LOADED_FIRST) << textoverlayLoadError();
        const std::vector<unsigned char> afterUnload = draw(large);
        // Releasing the fonts makes the pages afresh for the next draw in the same context.
        textoverlayReleaseFonts();
        const std::vector<unsigned char> afterRelease = draw(large);
        textoverlayReleaseFonts();
        glfwDestroyWindow(window);

        // A new context whose pages never held the 15-pixel font gives the picture both others
        // must equal.
        GLFWwindow* fresh = openWindow(api);
        ASSERT_NE(fresh, nullptr);
        const std::vector<unsigned char> freshPicture = draw(large);
        textoverlayReleaseFonts();
        glfwDestroyWindow(fresh);
        // The 30-pixel font is unloaded, so the next context kind loads both fonts afresh.
        textoverlayUnloadFont(large);

        const int sizesDiffer = differingPixels(freshPicture, smallPicture, 0);
        std::printf(
            "%-14s the two sizes differ in %d pixels; after unloading, expected 0 "
            "differing, observed %d; after releasing, expected 0, observed %d\n",
            apiName(api), sizesDiffer, differingPixels(afterUnload, freshPicture, 0),
            differingPixels(afterRelease, freshPicture, 0));
        // If the two sizes drew alike, a stale 15-pixel glyph could not be told from a 30-pixel
        // one.
        EXPECT_GT(sizesDiffer, 0)
            << "15 and 30 pixels draw alike: the test would see no stale glyph";
        EXPECT_EQ(differingPixels(afterUnload, freshPicture, 0), 0);
        EXPECT_EQ(differingPixels(afterRelease, freshPicture, 0), 0);
    }
}

TEST_F(AtlasTest, NoCallLeavesAnErrorInACoreContext) {
    ASSERT_TRUE(loadTheFonts()) << textoverlayLoadError();
    GLFWwindow* window = openWindow(Api::Core);
    ASSERT_NE(window, nullptr);
    glViewport(0, 0, WIDTH, HEIGHT);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The calls run in order, and each is checked for an OpenGL error right after it. Later calls
    // rely on earlier ones: the anchor on the matrices, the last draws on the release.
    const struct {
        const char* name;
        void (*call)();
    } calls[] = {
        {"BuildFonts", [] { textoverlayBuildFonts(); }},
        {"FontBase", [] { (void)textoverlayFontBase(TEXTOVERLAY_FONT_NORMAL); }},
        {"SetAnchor without matrices", [] { textoverlaySetAnchor(0.0f, 0.0f, 0.0f); }},
        {"Draw at an invalid anchor", [] { textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 1, "x"); }},
        {"SetMatrices",
         [] {
             // Static, so the matrices live beyond the lambda, which has no captures and converts
             // to a plain function pointer.
             static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
             textoverlaySetMatrices(identity, identity);
         }},
        {"SetAnchor", [] { textoverlaySetAnchor(-0.5f, 0.0f, 0.0f); }},
        {"Anchor", [] { (void)textoverlayAnchor(nullptr); }},
        {"SetColour",
         [] {
             static const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
             textoverlaySetColour(green);
         }},
        {"SetAlignment", [] { textoverlaySetAlignment(0); }},
        {"SetOffset", [] { textoverlaySetOffset(1.0f, 2.0f); }},
        {"SetDepthOffset", [] { textoverlaySetDepthOffset(-0.01f); }},
        {"Draw", [] { textoverlayDraw(TEXTOVERLAY_FONT_GREEK, 1, "abc %d", 7); }},
        {"RenderBuffer", [] { textoverlayRenderBuffer(0, TEXTOVERLAY_FONT_SMALL); }},
        {"DrawAt", [] { textoverlayDrawAt(2.0f, 2.0f, TEXTOVERLAY_FONT_MARKS, "Ff"); }},
        {"DrawAtDepth",
         [] { textoverlayDrawAtDepth(2.0f, 30.0f, 0.5f, TEXTOVERLAY_FONT_NORMAL, "d"); }},
        {"TextWidth", [] { (void)textoverlayTextWidth(TEXTOVERLAY_FONT_NORMAL, "width"); }},
        {"TextExtent", [] { (void)textoverlayTextExtent(TEXTOVERLAY_FONT_NORMAL); }},
        {"SetTextScale", [] { textoverlaySetTextScale(3); }},
        {"SetTextStyle", [] { textoverlaySetTextStyle(TEXTOVERLAY_STYLE_HALO, nullptr, 0); }},
        {"Draw in a loaded font", [] { textoverlayDraw(loadedFonts[1], 1, "loaded"); }},
        {"DrawAt in a one-bit font",
         [] { textoverlayDrawAt(5.0f, 50.0f, loadedFonts[2], "one bit"); }},
        {"LastError", [] { (void)textoverlayLastError(); }},
        {"SetMatrices to none", [] { textoverlaySetMatrices(nullptr, nullptr); }},
        {"ReleaseFonts", [] { textoverlayReleaseFonts(); }},
        {"Draw after the release", [] { textoverlayDrawAt(5.0f, 5.0f, 1, "again"); }},
        {"ReleaseFonts again", [] { textoverlayReleaseFonts(); }},
    };
    for (const auto& c : calls) {
        c.call();
        EXPECT_EQ(glGetError(), NO_ERROR) << "after " << c.name;
    }
    // Style and scale are reset, because the table left the halo style and scale 3 in the
    // library's state.
    textoverlaySetTextStyle(TEXTOVERLAY_STYLE_PLAIN, nullptr, 0);
    textoverlaySetTextScale(1);
    glfwDestroyWindow(window);
}
