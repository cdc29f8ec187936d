// The overlay in SDL windows whose contexts SDL makes through EGL on X (as it does on
// Wayland), in a process that links neither EGL nor GLX: SDL opens libEGL for itself, and the
// library must find the current context there.
#define SDL_MAIN_HANDLED
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/label_glyphs.h"
#include "textoverlay/textoverlay.h"

using namespace testsupport;

namespace {

constexpr int WIDTH = 200;
constexpr int HEIGHT = 60;
// Glyph pictures have 13 rows, the glyph's origin at the left of the third from the bottom.
constexpr int PICTURE_ROWS = 13;
constexpr int ROWS_BELOW_BASELINE = 2;

struct SdlWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

// Waits for SDL to report the window shown or exposed, for at most 20 seconds.
bool waitUntilShown(SDL_Window* window) {
    const Uint32 id = SDL_GetWindowID(window);
    const Uint32 deadline = SDL_GetTicks() + 20000;
    SDL_Event event;
    while (SDL_GetTicks() < deadline) {
        if (SDL_WaitEventTimeout(&event, 100) == 0) {
            continue;
        }
        if (event.type == SDL_WINDOWEVENT && event.window.windowID == id &&
            (event.window.event == SDL_WINDOWEVENT_SHOWN ||
             event.window.event == SDL_WINDOWEVENT_EXPOSED)) {
            return true;
        }
    }
    return false;
}

// An SDL window of WIDTH by HEIGHT with a compatibility context of its own, shown, current,
// cleared to black, with a pixel frame over its viewport, drawing in white.
SdlWindow openWindow(const char* title) {
    SdlWindow made;
    made.window = SDL_CreateWindow(title, 0, 0, WIDTH, HEIGHT, SDL_WINDOW_OPENGL);
    if (made.window == nullptr || !waitUntilShown(made.window)) {
        return made;
    }
    made.context = SDL_GL_CreateContext(made.window);
    if (made.context == nullptr || SDL_GL_MakeCurrent(made.window, made.context) != 0) {
        return made;
    }
    glViewport(0, 0, WIDTH, HEIGHT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, WIDTH, 0, HEIGHT, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    return made;
}

void closeWindow(SdlWindow& window) {
    SDL_GL_MakeCurrent(window.window, window.context);
    textoverlayReleaseFonts();
    SDL_GL_DeleteContext(window.context);
    SDL_DestroyWindow(window.window);
    window = SdlWindow{};
}

// The glyph whose origin is at back-buffer pixel (x, baseline), top row first, '#' where red
// is set.
std::vector<std::string> glyphAt(int x, int baseline) {
    glReadBuffer(GL_BACK);
    std::vector<std::string> rows;
    const int top = baseline - ROWS_BELOW_BASELINE + PICTURE_ROWS - 1;
    for (int y = top; y > top - PICTURE_ROWS; --y) {
        unsigned char pixels[8 * 4] = {};
        glReadPixels(x, y, 8, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        std::string row;
        for (int column = 0; column < 8; ++column) {
            row += pixels[4 * column] != 0 ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

// The current context as EGL and as GLX have it, asked of the libraries SDL loaded; null
// where the library is not loaded or has none current.
void* currentContextOf(const char* library, const char* function) {
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
        return nullptr;
    }
    auto* getCurrent = reinterpret_cast<void* (*)()>(dlsym(handle, function));
    void* context = getCurrent != nullptr ? getCurrent() : nullptr;
    dlclose(handle);
    return context;
}

class SdlContextsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    }
    static void TearDownTestSuite() {
        SDL_Quit();
    }
    void SetUp() override {
        *textoverlayStateRecord() = TextoverlayState{};
    }
};

}  // namespace

TEST_F(SdlContextsTest, TwoEglWindowsDrawTheirLabelsWithFontsOfTheirOwn) {
    SdlWindow first = openWindow("first");
    ASSERT_NE(first.context, nullptr) << SDL_GetError();
    ASSERT_NE(currentContextOf("libEGL.so.1", "eglGetCurrentContext"), nullptr)
        << "SDL made no EGL context";
    EXPECT_EQ(currentContextOf("libGLX.so.0", "glXGetCurrentContext"), nullptr);

    textoverlaySetAnchor(20.0f, 20.0f, 0.0f);
    textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 0, "x");
    EXPECT_EQ(glyphAt(20, 20), glyphPictureX) << "first window";
    const unsigned int firstBase = textoverlayFontBase(TEXTOVERLAY_FONT_NORMAL);
    EXPECT_NE(firstBase, 0u);

    SdlWindow second = openWindow("second");
    ASSERT_NE(second.context, nullptr) << SDL_GetError();
    EXPECT_EQ(textoverlayFontBase(TEXTOVERLAY_FONT_NORMAL), 0u) << "a new context";
    // At a pixel: top at row 4 from the top, so the baseline 4 + 11 rows of ascent down.
    textoverlayDrawAt(30.0f, 4.0f, TEXTOVERLAY_FONT_NORMAL, "x");
    EXPECT_EQ(glyphAt(30, HEIGHT - 4 - 11), glyphPictureX) << "second window";
    EXPECT_NE(textoverlayFontBase(TEXTOVERLAY_FONT_NORMAL), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    SDL_GL_MakeCurrent(first.window, first.context);
    EXPECT_EQ(textoverlayFontBase(TEXTOVERLAY_FONT_NORMAL), firstBase) << "kept its fonts";
    closeWindow(second);
    closeWindow(first);
}

TEST_F(SdlContextsTest, ALongLabelKeepsItsGlyphsInsideTheWindowSurface) {
    // 30 glyphs from x = 2 in a viewport 40 wide reach far enough past it for the output to
    // ask EGL how wide the window is: glyph k, at 2 + 10k, shows whole where
    // 2 + 10k + 8 <= WIDTH.
    SdlWindow window = openWindow("long label");
    ASSERT_NE(window.context, nullptr) << SDL_GetError();
    glViewport(0, 0, 40, HEIGHT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 40, 0, HEIGHT, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    textoverlaySetAnchor(2.0f, 20.0f, 0.0f);
    textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 0, "%s", std::string(30, 'x').c_str());
    const int lastWhole = (WIDTH - 2 - 8) / 10;
    std::printf("last whole glyph %d at x = %d\n", lastWhole, 2 + 10 * lastWhole);
    EXPECT_EQ(glyphAt(2 + 10 * lastWhole, 20), glyphPictureX) << "glyph " << lastWhole;
    float raster[4] = {};
    glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
    EXPECT_EQ(raster[0], 2.0f + 10.0f * 30.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    closeWindow(window);
}
