// The overlay in a program on EGL alone, with no X display: Mesa's surfaceless platform,
// desktop OpenGL contexts drawing into framebuffer objects or pbuffers, two contexts with
// fonts of their own, a context the program names itself, and contexts without display lists
// (OpenGL ES 3, a core profile), which draw with the glyph textures and the matrices given.
#define EGL_NO_X11
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/label_glyphs.h"
#include "textoverlay/textoverlay.h"

using namespace testsupport;

namespace {

constexpr int HEIGHT = 40;
// The normal font's ascent: a text drawn at pixel row y of the viewport has its baseline this
// far below it (plus the row itself).
constexpr int ASCENT = 11;
// Glyph pictures have 13 rows, the glyph's origin at the left of the third from the bottom.
constexpr int PICTURE_ROWS = 13;
constexpr int ROWS_BELOW_BASELINE = 2;

EGLDisplay display = EGL_NO_DISPLAY;
EGLConfig config = nullptr;

// What a context draws into: a framebuffer object of its own with a colour buffer (a
// renderbuffer or a texture) and a depth renderbuffer, or the current surface.
enum class Target { Surface, Renderbuffer, Texture };

struct Canvas {
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depth = 0;
};

// A context of `api` with `attributes`, sharing nothing; EGL_NO_CONTEXT if EGL refuses it.
EGLContext createContext(EGLenum api, const EGLint* attributes) {
    if (eglBindAPI(api) != EGL_TRUE) {
        return EGL_NO_CONTEXT;
    }
    return eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
}

EGLContext createCompatibilityContext() {
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    return createContext(EGL_OPENGL_API, attributes);
}

// Makes `canvas.context` current with a pbuffer of `surfaceWidth` by HEIGHT (none when 0: the
// context is surfaceless), gives it a framebuffer object of `width` by HEIGHT unless `target`
// is the surface, and clears it to black.
void prepareCanvas(Canvas& canvas, int surfaceWidth, Target target, int width) {
    if (surfaceWidth > 0) {
        const EGLint attributes[] = {EGL_WIDTH, surfaceWidth, EGL_HEIGHT, HEIGHT, EGL_NONE};
        canvas.surface = eglCreatePbufferSurface(display, config, attributes);
        ASSERT_NE(canvas.surface, EGL_NO_SURFACE) << "eglCreatePbufferSurface: " << eglGetError();
    }
    ASSERT_EQ(eglMakeCurrent(display, canvas.surface, canvas.surface, canvas.context), EGL_TRUE)
        << "eglMakeCurrent: " << eglGetError();
    if (target != Target::Surface) {
        glGenFramebuffers(1, &canvas.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, canvas.framebuffer);
        if (target == Target::Renderbuffer) {
            glGenRenderbuffers(1, &canvas.colour);
            glBindRenderbuffer(GL_RENDERBUFFER, canvas.colour);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, HEIGHT);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      canvas.colour);
        } else {
            glGenTextures(1, &canvas.colour);
            glBindTexture(GL_TEXTURE_2D, canvas.colour);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, HEIGHT, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                   canvas.colour, 0);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glGenRenderbuffers(1, &canvas.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, canvas.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, HEIGHT);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  canvas.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER),
                  static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    }
    glViewport(0, 0, width, HEIGHT);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A pixel frame over the viewport's `width` by HEIGHT (legacy calls: compatibility contexts
// only), drawing in white.
void usePixelFrame(int width) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, HEIGHT, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1, 1, 1);
}

// Gives the canvas's fonts back (in a context with lists), then its objects, then the context.
void destroyCanvas(Canvas& canvas, bool releaseFonts) {
    eglMakeCurrent(display, canvas.surface, canvas.surface, canvas.context);
    if (releaseFonts) {
        textoverlayReleaseFonts();
    }
    if (canvas.framebuffer != 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &canvas.framebuffer);
        GLint isTexture = glIsTexture(canvas.colour);
        if (isTexture == GL_TRUE) {
            glDeleteTextures(1, &canvas.colour);
        } else {
            glDeleteRenderbuffers(1, &canvas.colour);
        }
        glDeleteRenderbuffers(1, &canvas.depth);
    }
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (canvas.surface != EGL_NO_SURFACE) {
        eglDestroySurface(display, canvas.surface);
    }
    eglDestroyContext(display, canvas.context);
    canvas = Canvas{};
}

// The picture of the PICTURE_ROWS rows from `top` down and the 8 columns from `left` on, top
// row first, '#' where red is set; '?' for a row outside the readable area.
std::vector<std::string> readGlyph(int left, int top) {
    std::vector<std::string> rows;
    for (int y = top; y > top - PICTURE_ROWS; --y) {
        unsigned char pixels[8 * 4] = {};
        glReadPixels(left, y, 8, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        std::string row;
        for (int x = 0; x < 8; ++x) {
            row += pixels[4 * x] != 0 ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

// The glyph whose origin (its pen position on the baseline) is at window pixel (x, baseline).
std::vector<std::string> glyphAt(int x, int baseline) {
    return readGlyph(x, baseline - ROWS_BELOW_BASELINE + PICTURE_ROWS - 1);
}

std::string pictureText(const std::vector<std::string>& picture) {
    std::string text;
    for (const std::string& row : picture) {
        text += "\n    " + row;
    }
    return text;
}

// The red, green and blue bytes of one pixel.
std::vector<int> pixelAt(int x, int y) {
    unsigned char pixel[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return {pixel[0], pixel[1], pixel[2]};
}

class EglContextsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // No X display at all: the program has EGL and nothing else.
        unsetenv("DISPLAY");
        display =
            eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        ASSERT_NE(display, EGL_NO_DISPLAY);
        EGLint major = 0;
        EGLint minor = 0;
        ASSERT_EQ(eglInitialize(display, &major, &minor), EGL_TRUE)
            << "eglInitialize: " << eglGetError();
        const EGLint wanted[] = {EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT | EGL_OPENGL_ES3_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_NONE};
        EGLint count = 0;
        ASSERT_EQ(eglChooseConfig(display, wanted, &config, 1, &count), EGL_TRUE);
        ASSERT_EQ(count, 1) << "no pbuffer configuration for OpenGL and OpenGL ES 3";
    }
    static void TearDownTestSuite() {
        if (display != EGL_NO_DISPLAY) {
            eglTerminate(display);
        }
    }
    void SetUp() override {
        ASSERT_EQ(std::getenv("DISPLAY"), nullptr);
        *textoverlayStateRecord() = TextoverlayState{};
        textoverlayUseContext(nullptr);
    }
};

}  // namespace

TEST_F(EglContextsTest, LabelsDrawInAFramebufferObjectOfASurfacelessContext) {
    constexpr int WIDTH = 120;
    Canvas canvas;
    canvas.context = createCompatibilityContext();
    ASSERT_NE(canvas.context, EGL_NO_CONTEXT) << "eglCreateContext: " << eglGetError();
    prepareCanvas(canvas, 0, Target::Renderbuffer, WIDTH);
    usePixelFrame(WIDTH);
    EXPECT_EQ(textoverlayFontBase(TEXTOVERLAY_FONT_NORMAL), 0u) << "no fonts before an output";

    // At a pixel: the first line's top at row 5 from the top, so its baseline at
    // HEIGHT - 5 - ASCENT; glyphs 10 pixels apart.
    const int pixelX = 10;
    const int pixelY = 5;
    textoverlayDrawAt(static_cast<float>(pixelX), static_cast<float>(pixelY),
                      TEXTOVERLAY_FONT_NORMAL, "xyz");
    const int atBaseline = HEIGHT - pixelY - ASCENT;
    const std::vector<std::vector<std::string>> expected = {glyphPictureX, glyphPictureY,
                                                            glyphPictureZ};
    for (int i = 0; i < 3; ++i) {
        const std::vector<std::string> drawn = glyphAt(pixelX + 10 * i, atBaseline);
        EXPECT_EQ(drawn, expected[i]) << "glyph " << i << " at a pixel" << pictureText(drawn);
    }

    // At an anchor of the pixel frame, starting there with the baseline on it, moved by a
    // one-shot offset 5 pixels right and 3 down, depth-tested.
    glEnable(GL_DEPTH_TEST);
    textoverlaySetAnchor(70.0f, 11.0f, 0.0f);
    textoverlaySetOffset(5.0f, 3.0f);
    textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 1, "%s", "zx");
    glDisable(GL_DEPTH_TEST);
    EXPECT_EQ(textoverlayAnchor(nullptr), 1);
    const std::vector<std::string> anchoredZ = glyphAt(70 + 5, 11 - 3);
    const std::vector<std::string> anchoredX = glyphAt(70 + 5 + 10, 11 - 3);
    EXPECT_EQ(anchoredZ, glyphPictureZ) << pictureText(anchoredZ);
    EXPECT_EQ(anchoredX, glyphPictureX) << pictureText(anchoredX);

    EXPECT_NE(textoverlayFontBase(TEXTOVERLAY_FONT_NORMAL), 0u) << "the fonts were built";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Nothing of GLX came into the process for it.
    EXPECT_EQ(dlopen("libGLX.so.0", RTLD_LAZY | RTLD_NOLOAD), nullptr) << "libGLX is loaded";
    EXPECT_EQ(dlopen("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD), nullptr) << "libGL is loaded";
    destroyCanvas(canvas, true);
}

TEST_F(EglContextsTest, LongLabelsKeepEveryGlyphInsideWhatTheContextDrawsInto) {
    // 30 glyphs from x = 2 in a viewport 40 wide: they reach far enough past it for the
    // output to ask how wide the drawing is, and glyph k, at 2 + 10k, shows whole where
    // 2 + 10k + 8 <= that width. A box behind the line covers the same columns.
    const struct {
        const char* name;
        int surfaceWidth;  // 0: surfaceless
        Target target;
        int width;  // of the pbuffer or the framebuffer object
    } cases[] = {
        {"a pbuffer 200 wide", 200, Target::Surface, 200},
        {"a renderbuffer 320 wide bound in a pbuffer 40 wide", 40, Target::Renderbuffer, 320},
        {"a texture 320 wide bound in a pbuffer 40 wide", 40, Target::Texture, 320},
        {"a renderbuffer 160 wide, surfaceless", 0, Target::Renderbuffer, 160},
    };
    constexpr int GLYPHS = 30;
    constexpr int START = 2;
    constexpr int BASELINE = 20;
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas;
        canvas.context = createCompatibilityContext();
        ASSERT_NE(canvas.context, EGL_NO_CONTEXT);
        prepareCanvas(canvas, c.surfaceWidth, c.target, c.width);
        glViewport(0, 0, 40, HEIGHT);
        usePixelFrame(40);

        textoverlaySetTextStyle(TEXTOVERLAY_STYLE_BOX, blue, 0);
        textoverlaySetAnchor(static_cast<float>(START), static_cast<float>(BASELINE), 0.0f);
        textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 0, "%s", std::string(GLYPHS, 'x').c_str());
        textoverlaySetTextStyle(TEXTOVERLAY_STYLE_PLAIN, nullptr, 0);
        float raster[4] = {};
        glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
        EXPECT_EQ(raster[0], static_cast<float>(START + 10 * GLYPHS)) << "the pen ends there";

        const int lastWhole = std::min(GLYPHS - 1, (c.width - START - 8) / 10);
        const int lastX = START + 10 * lastWhole;
        std::printf("%s: last whole glyph %d at x = %d\n", c.name, lastWhole, lastX);
        const std::vector<std::string> drawn = glyphAt(lastX, BASELINE);
        EXPECT_EQ(drawn, glyphPictureX) << "glyph " << lastWhole << pictureText(drawn);
        // The column between the x's strokes on the baseline row: the box's, not the glyph's.
        const std::vector<int> boxPixel = pixelAt(lastX + 4, BASELINE);
        EXPECT_EQ(boxPixel, (std::vector<int>{0, 0, 255})) << "the box at x = " << lastX + 4;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        destroyCanvas(canvas, true);
    }
}

TEST_F(EglContextsTest, TwoContextsHaveFontsOfTheirOwnAndANamedContextIsOneMore) {
    constexpr int WIDTH = 60;
    Canvas first;
    Canvas second;
    first.context = createCompatibilityContext();
    second.context = createCompatibilityContext();
    ASSERT_NE(first.context, EGL_NO_CONTEXT);
    ASSERT_NE(second.context, EGL_NO_CONTEXT);
    prepareCanvas(second, 0, Target::Renderbuffer, WIDTH);
    prepareCanvas(first, 0, Target::Renderbuffer, WIDTH);

    // Draws "x" at (20, 20) of a cleared pixel frame and reads it back.
    const auto drawX = [] {
        glClear(GL_COLOR_BUFFER_BIT);
        usePixelFrame(WIDTH);
        textoverlaySetAnchor(20.0f, 20.0f, 0.0f);
        textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 0, "x");
        return glyphAt(20, 20);
    };
    const auto makeCurrent = [](const Canvas& canvas) {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, canvas.context);
    };

    EXPECT_EQ(drawX(), glyphPictureX) << "first context";
    const unsigned int firstBase = textoverlayFontBase(TEXTOVERLAY_FONT_NORMAL);
    EXPECT_NE(firstBase, 0u);

    makeCurrent(second);
    EXPECT_EQ(textoverlayFontBase(TEXTOVERLAY_FONT_NORMAL), 0u) << "the second has none yet";
    EXPECT_EQ(drawX(), glyphPictureX) << "second context";
    const unsigned int secondBase = textoverlayFontBase(TEXTOVERLAY_FONT_NORMAL);
    EXPECT_NE(secondBase, 0u);
    EXPECT_EQ(glIsList(secondBase + 'x'), GL_TRUE) << "the second context's own list";

    makeCurrent(first);
    EXPECT_EQ(textoverlayFontBase(TEXTOVERLAY_FONT_NORMAL), firstBase) << "kept its fonts";
    EXPECT_EQ(drawX(), glyphPictureX) << "first context again";

    // The program names the first context itself: a key the library has no fonts for, over
    // whatever EGL says, until it names none again.
    int ownKey = 0;
    textoverlayUseContext(&ownKey);
    EXPECT_EQ(textoverlayFontBase(TEXTOVERLAY_FONT_NORMAL), 0u) << "a new key has no fonts";
    EXPECT_EQ(drawX(), glyphPictureX) << "the named context";
    const unsigned int namedBase = textoverlayFontBase(TEXTOVERLAY_FONT_NORMAL);
    EXPECT_NE(namedBase, 0u);
    EXPECT_NE(namedBase, firstBase) << "fonts of their own, in the same OpenGL context";
    makeCurrent(second);
    EXPECT_EQ(textoverlayFontBase(TEXTOVERLAY_FONT_NORMAL), namedBase)
        << "the named key stands whatever EGL has current";
    // With nothing current, the named key draws nothing and changes nothing.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    textoverlaySetAnchor(20.0f, 20.0f, 0.0f);
    EXPECT_EQ(textoverlayAnchor(nullptr), 0);
    textoverlayDrawAt(2.0f, 2.0f, TEXTOVERLAY_FONT_NORMAL, "x");
    textoverlayBuildFonts();
    makeCurrent(first);
    textoverlayReleaseFonts();
    EXPECT_EQ(glIsList(namedBase + 'x'), GL_FALSE) << "the named key's lists are released";
    textoverlayUseContext(nullptr);
    EXPECT_EQ(textoverlayFontBase(TEXTOVERLAY_FONT_NORMAL), firstBase) << "EGL's context again";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    destroyCanvas(second, true);
    destroyCanvas(first, true);
}

TEST_F(EglContextsTest, ContextsWithoutDisplayListsDrawLabelsWithGivenMatricesAndNoError) {
    constexpr int WIDTH = 120;
    const EGLint es3[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    const EGLint core[] = {EGL_CONTEXT_MAJOR_VERSION,
                           3,
                           EGL_CONTEXT_MINOR_VERSION,
                           3,
                           EGL_CONTEXT_OPENGL_PROFILE_MASK,
                           EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                           EGL_NONE};
    const struct {
        const char* name;
        EGLenum api;
        const EGLint* attributes;
    } cases[] = {{"OpenGL ES 3", EGL_OPENGL_ES_API, es3},
                 {"OpenGL 3.3 core", EGL_OPENGL_API, core}};
    // The pixel frame over the viewport, column-major: x and y from 0..WIDTH and 0..HEIGHT to
    // -1..1, z kept.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float pixelFrame[16] = {2.0f / WIDTH, 0,  0, 0, 0, 2.0f / HEIGHT, 0, 0, 0, 0, 1, 0,
                                  -1,           -1, 0, 1};
    const float white[4] = {1, 1, 1, 1};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas;
        canvas.context = createContext(c.api, c.attributes);
        ASSERT_NE(canvas.context, EGL_NO_CONTEXT) << "eglCreateContext: " << eglGetError();
        prepareCanvas(canvas, 0, Target::Renderbuffer, WIDTH);
        textoverlaySetColour(white);

        // Without matrices the context has none to project an anchor with: invalid, with a
        // reason, nothing drawn.
        textoverlaySetMatrices(nullptr, nullptr);
        textoverlaySetAnchor(70.0f, 11.0f, 0.0f);
        EXPECT_EQ(textoverlayAnchor(nullptr), 0);
        EXPECT_STRNE(textoverlayLastError(), "") << "no reason given";
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        // At a pixel, as in a compatibility context.
        textoverlayDrawAt(10.0f, 5.0f, TEXTOVERLAY_FONT_NORMAL, "xyz");
        const int atBaseline = HEIGHT - 5 - ASCENT;
        const std::vector<std::vector<std::string>> expected = {glyphPictureX, glyphPictureY,
                                                                glyphPictureZ};
        for (int i = 0; i < 3; ++i) {
            const std::vector<std::string> drawn = glyphAt(10 + 10 * i, atBaseline);
            EXPECT_EQ(drawn, expected[i]) << "glyph " << i << " at a pixel" << pictureText(drawn);
        }

        // At an anchor of the pixel frame given as matrices, moved 5 right and 3 down.
        textoverlaySetMatrices(identity, pixelFrame);
        textoverlaySetAnchor(70.0f, 11.0f, 0.0f);
        float position[4] = {};
        EXPECT_EQ(textoverlayAnchor(position), 1) << textoverlayLastError();
        EXPECT_FLOAT_EQ(position[0], 70.0f);
        EXPECT_FLOAT_EQ(position[1], 11.0f);
        textoverlaySetOffset(5.0f, 3.0f);
        textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 1, "%s", "zx");
        const std::vector<std::string> anchoredZ = glyphAt(70 + 5, 11 - 3);
        const std::vector<std::string> anchoredX = glyphAt(70 + 5 + 10, 11 - 3);
        EXPECT_EQ(anchoredZ, glyphPictureZ) << pictureText(anchoredZ);
        EXPECT_EQ(anchoredX, glyphPictureX) << pictureText(anchoredX);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        textoverlaySetMatrices(nullptr, nullptr);
        textoverlayReleaseFonts();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        destroyCanvas(canvas, false);
    }
    // Nothing of GLX came into the process for them.
    EXPECT_EQ(dlopen("libGLX.so.0", RTLD_LAZY | RTLD_NOLOAD), nullptr) << "libGLX is loaded";
}
