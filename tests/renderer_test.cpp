// The renderer's two backends draw the same pictures: each scene of the table is drawn through
// the renderer's calls with the fixed-function backend in a GLUT window's compatibility context
// and with the shader backend in GLFW windows with OpenGL 3.3 core, forward-compatible and
// OpenGL ES 3.0 contexts, on the same X display, and the pictures are read back and compared.
// Text and bitmaps must match pixel for pixel; lines, points and fills may differ in at most 1%
// of the pixels and no lit pixel may lie more than one pixel from a pixel of its colour in the
// other picture. The renderer's CPU matrices are compared with those OpenGL keeps for the same
// calls.
#define GL_GLEXT_PROTOTYPES  // framebuffer objects, OpenGL 3.0
#include <GL/freeglut.h>
#include <GL/glext.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "renderer/renderer.h"
#include "support/gl_test_support.h"
#include "textoverlay/textoverlay.h"

using namespace testsupport;

namespace {

constexpr int SIZE = 160;
constexpr float BACKGROUND[4] = {0.2f, 0.2f, 0.2f, 1.0f};

// The pattern of a scene's lines: twelve spokes (separate segments) in colours from red to
// blue, a spiral (a strip) and a heptagon (a loop), each vertex with its own colour and a
// normal that turns with its angle, at depths from -0.5 to 0.5.
void drawFigures(Renderer& r) {
    constexpr double PI = 3.14159265358979323846;
    rendererBegin(r, RenderPrimitive::Lines);
    for (int i = 0; i < 12; ++i) {
        const double a = 2 * PI * i / 12 + 0.1;
        const float colour[4] = {1.0f - i / 12.0f, 0.3f + i / 30.0f, i / 12.0f, 1.0f};
        rendererColour(r, colour);
        rendererNormal(r, std::cos(a), std::sin(a), 0.4);
        rendererVertex(r, 0.15 * std::cos(a), 0.15 * std::sin(a), 0.5);
        const float end[4] = {colour[2], colour[0], 0.9f, 1.0f};
        rendererColour(r, end);
        rendererNormal(r, -std::sin(a), std::cos(a), 0.8);
        rendererVertex(r, 0.55 * std::cos(a), 0.55 * std::sin(a), -0.5);
    }
    rendererEnd(r);
    rendererBegin(r, RenderPrimitive::LineStrip);
    for (int i = 0; i <= 40; ++i) {
        const double a = 4 * PI * i / 40;
        const double radius = 0.6 + 0.012 * i;
        const float colour[4] = {0.9f, 0.9f - i / 50.0f, 0.2f + i / 60.0f, 1.0f};
        rendererColour(r, colour);
        rendererNormal(r, std::cos(a), 0.3, std::sin(a));
        rendererVertex(r, radius * std::cos(a), radius * std::sin(a), 0.3 * std::sin(3 * a));
    }
    rendererEnd(r);
    rendererBegin(r, RenderPrimitive::LineLoop);
    for (int i = 0; i < 7; ++i) {
        const double a = 2 * PI * i / 7 + 0.3;
        const float colour[4] = {0.3f, 1.0f - i / 9.0f, 0.5f + i / 16.0f, 1.0f};
        rendererColour(r, colour);
        rendererNormal(r, 0.2, std::sin(a), std::cos(a));
        rendererVertex(r, 0.35 * std::cos(a), 0.35 * std::sin(a), 0.2 * std::cos(a));
    }
    rendererEnd(r);
}

// Clears the window and sets an orthographic view of -1.2 to 1.2, or a perspective one with the
// model 4 units away.
void setView(Renderer& r, bool perspective) {
    rendererViewport(r, 0, 0, SIZE, SIZE);
    rendererClearColour(r, BACKGROUND[0], BACKGROUND[1], BACKGROUND[2], BACKGROUND[3]);
    rendererClear(r, true, true);
    rendererMatrixMode(r, RenderMatrix::Projection);
    rendererLoadIdentity(r);
    if (perspective) {
        rendererPerspective(r, 40, 1, 1, 10);
    } else {
        rendererOrtho(r, -1.2, 1.2, -1.2, 1.2, -5, 5);
    }
    rendererMatrixMode(r, RenderMatrix::ModelView);
    rendererLoadIdentity(r);
    if (perspective) {
        rendererTranslate(r, 0, 0, -4);
    }
}

// One directional light from the upper right front, the viewer's purple material.
void light(Renderer& r, bool normalize) {
    const float position[4] = {1.0f, 1.5f, 2.0f, 0.0f};
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    const float diffuse[4] = {0.5f, 0.2f, 0.6f, 1.0f};
    const float scene[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    rendererLightPosition(r, position);  // with the model-view at the identity: eye coordinates
    rendererMaterialAmbient(r, ambient);
    rendererMaterialDiffuse(r, diffuse);
    rendererModelAmbient(r, scene);
    rendererEnable(r, RenderCapability::Normalize, normalize);
    rendererEnable(r, RenderCapability::Lighting, true);
    rendererEnable(r, RenderCapability::Light0, true);
}

void turn(Renderer& r, double aboutX, double aboutY) {
    rendererRotate(r, aboutX, 1, 0, 0);
    rendererRotate(r, aboutY, 0, 1, 0);
}

void dashed(Renderer& r, bool perspective, int factor, std::uint16_t pattern) {
    setView(r, perspective);
    turn(r, 25, -30);
    rendererLineStipple(r, factor, pattern);
    rendererEnable(r, RenderCapability::LineStipple, true);
    drawFigures(r);
    const float white[4] = {1, 1, 1, 1};
    rendererColour(r, white);
    rendererWireCube(r, 1.9);
}

void wireCube(Renderer& r, double aboutX, double aboutY) {
    setView(r, true);
    light(r, true);
    rendererEnable(r, RenderCapability::DepthTest, true);
    turn(r, aboutX, aboutY);
    rendererWireCube(r, 1.3);
}

// The bitmaps: an arrow, a box, a cross and a bar, 12 rows each, a byte a row.
constexpr unsigned char ARROW[12] = {0x18, 0x18, 0x18, 0x18, 0x18, 0xFF,
                                     0x7E, 0x3C, 0x18, 0x00, 0x00, 0x00};
constexpr unsigned char BOX[12] = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81,
                                   0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
constexpr unsigned char CROSS[12] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24,
                                     0x42, 0x81, 0x00, 0x00, 0x00, 0x00};
constexpr unsigned char BAR[12] = {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F,
                                   0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0};

enum class Match { Lines, Exact };

struct Scene {
    const char* name;
    Match match;
    void (*draw)(Renderer&);
};

const Scene scenes[] = {
    {"coloured lines", Match::Lines,
     [](Renderer& r) {
         setView(r, false);
         drawFigures(r);
     }},
    {"lit lines, turned and scaled, normalised", Match::Lines,
     [](Renderer& r) {
         setView(r, true);
         light(r, true);
         turn(r, 30, 50);
         rendererScale(r, 1.4, 0.7, 1.2);
         drawFigures(r);
     }},
    {"lit lines, scaled, not normalised", Match::Lines,
     [](Renderer& r) {
         setView(r, false);
         light(r, false);
         turn(r, -20, 35);
         rendererScale(r, 1.5, 1.5, 0.8);
         drawFigures(r);
     }},
    {"lighting on, the light off: the scene's ambient alone", Match::Lines,
     [](Renderer& r) {
         setView(r, true);
         light(r, true);
         rendererEnable(r, RenderCapability::Light0, false);
         turn(r, 30, 50);
         drawFigures(r);
     }},
    {"dashed 1 x 0x3333 in perspective", Match::Lines,
     [](Renderer& r) { dashed(r, true, 1, 0x3333); }},
    {"dashed 2 x 0x0F0F in perspective", Match::Lines,
     [](Renderer& r) { dashed(r, true, 2, 0x0F0F); }},
    {"dashed 1 x 0x3333 orthographic", Match::Lines,
     [](Renderer& r) { dashed(r, false, 1, 0x3333); }},
    {"dashed 2 x 0x0F0F orthographic", Match::Lines,
     [](Renderer& r) { dashed(r, false, 2, 0x0F0F); }},
    {"clip planes cutting lines", Match::Lines,
     [](Renderer& r) {
         setView(r, true);
         turn(r, 20, 30);
         const double across[4] = {1, 0.3, 0, 0.2};
         const double slanted[4] = {-0.2, -1, 0.5, 0.45};
         rendererClipPlane(r, 0, across);
         rendererRotate(r, 40, 0, 0, 1);
         rendererClipPlane(r, 3, slanted);
         rendererEnable(r, RenderCapability::ClipPlane0, true);
         rendererEnable(r, clipPlaneCapability(3), true);
         drawFigures(r);
         rendererWireCube(r, 1.6);
     }},
    {"points of size 1 and 7, homogeneous", Match::Lines,
     [](Renderer& r) {
         setView(r, true);
         turn(r, 15, 20);
         rendererBegin(r, RenderPrimitive::Points);
         for (int i = 0; i < 60; ++i) {
             const float colour[4] = {i / 60.0f, 1.0f - i / 80.0f, 0.5f, 1.0f};
             rendererColour(r, colour);
             rendererVertex(r, -1 + i / 30.0, 0.8 * std::sin(i * 0.3), 0.1 * (i % 5));
         }
         rendererEnd(r);
         rendererPointSize(r, 7);
         rendererBegin(r, RenderPrimitive::Points);
         for (int i = 0; i < 9; ++i) {
             const float colour[4] = {1.0f, i / 9.0f, 0.2f, 1.0f};
             const double w = 0.5 + 0.25 * i;
             rendererColour(r, colour);
             rendererVertex4(r, w * (-0.9 + 0.21 * i), w * (-0.6 + 0.02 * i * i), 0.0, w);
         }
         rendererEnd(r);
     }},
    {"filled rectangles, quads and triangles in a scissor box", Match::Lines,
     [](Renderer& r) {
         setView(r, false);
         rendererScissor(r, 20, 30, 110, 95);
         rendererEnable(r, RenderCapability::ScissorTest, true);
         const float red[4] = {0.9f, 0.2f, 0.1f, 1.0f};
         rendererColour(r, red);
         rendererRect(r, -1.0, -0.9, 0.4, 0.3);
         rendererBegin(r, RenderPrimitive::Quads);
         const double corners[8][2] = {{-0.3, -0.2}, {0.9, -0.5}, {1.1, 0.8},  {-0.1, 0.6},
                                       {-1.1, 0.5},  {-0.5, 0.4}, {-0.6, 1.1}, {-1.0, 0.9}};
         for (int i = 0; i < 8; ++i) {
             const float colour[4] = {0.2f + 0.1f * i, 0.9f - 0.1f * i, 0.3f, 1.0f};
             rendererColour(r, colour);
             rendererVertex(r, corners[i][0], corners[i][1], 0.0);
         }
         rendererEnd(r);
         rendererBegin(r, RenderPrimitive::Triangles);
         const double triangles[6][2] = {{0.5, -1.1}, {1.1, -0.9}, {0.7, -0.1},
                                         {-0.4, 0.7}, {0.2, 0.75}, {-0.1, 1.15}};
         for (int i = 0; i < 6; ++i) {
             const float colour[4] = {0.9f - 0.15f * i, 0.2f + 0.1f * i, 0.8f, 1.0f};
             rendererColour(r, colour);
             rendererVertex(r, triangles[i][0], triangles[i][1], 0.0);
         }
         rendererEnd(r);
     }},
    {"constant alpha over lines, depth writes off", Match::Lines,
     [](Renderer& r) {
         setView(r, false);
         rendererEnable(r, RenderCapability::DepthTest, true);
         drawFigures(r);
         rendererDepthWrites(r, false);
         rendererBlendConstantAlpha(r, 0.4f);
         rendererEnable(r, RenderCapability::Blend, true);
         const float green[4] = {0.1f, 0.9f, 0.3f, 1.0f};
         rendererColour(r, green);
         rendererRect(r, -0.8, -0.8, 0.8, 0.2);
         drawFigures(r);  // blended over the same lines, passing the depth test nowhere twice
     }},
    {"strip, loop and segments longer than one draw", Match::Lines,
     [](Renderer& r) {
         setView(r, false);
         // 20000 vertices, past the vertex store, so each primitive is drawn in parts: most of
         // them one point (lines of no length, drawing nothing), the visible ones about vertex
         // 16384, where the first part ends, and a loop's closing line after the last part.
         auto vertex = [&r](int i, double x, double y) {
             const float colour[4] = {0.3f + (i % 7) / 10.0f, 0.9f - (i % 5) / 8.0f, 0.5f, 1.0f};
             rendererColour(r, colour);
             rendererVertex(r, x, y, 0.0);
         };
         constexpr int COUNT = 20000;
         constexpr int SEAM = 16384;
         rendererBegin(r, RenderPrimitive::LineStrip);
         for (int i = 0; i < COUNT; ++i) {
             const int k = std::clamp(i - (SEAM - 5), 0, 10);
             vertex(i, -1.0 + 0.18 * k, -0.9 + (k % 2 == 0 ? 0.0 : 0.3));
         }
         rendererEnd(r);
         rendererBegin(r, RenderPrimitive::LineLoop);
         for (int i = 0; i < COUNT; ++i) {
             vertex(i, i == 0 ? -0.9 : 0.9, i < COUNT - 3 ? 0.9 : 0.1);
         }
         rendererEnd(r);
         rendererBegin(r, RenderPrimitive::Lines);
         for (int i = 0; i < COUNT; ++i) {
             const bool shown = i >= SEAM - 6 && i < SEAM + 6;
             const double y = shown ? -0.4 + 0.1 * (i / 2 - (SEAM - 6) / 2) : 0.0;
             vertex(i, shown ? (i % 2 == 0 ? -0.8 : 0.7) : 0.0, y);
         }
         rendererEnd(r);
     }},
    {"wire cube lit, turned 0, 0", Match::Lines, [](Renderer& r) { wireCube(r, 0, 0); }},
    {"wire cube lit, turned 20, 40", Match::Lines, [](Renderer& r) { wireCube(r, 20, 40); }},
    {"wire cube lit, turned -35, -70", Match::Lines, [](Renderer& r) { wireCube(r, -35, -70); }},
    {"wire teapot lit", Match::Lines,
     [](Renderer& r) {
         setView(r, true);
         light(r, true);
         rendererEnable(r, RenderCapability::DepthTest, true);
         turn(r, 20, 40);
         rendererWireTeapot(r, 1.2);
     }},
    // Grey at a half step of 255, where a colour rounded off itself shows: an unlit line of
    // one colour is that colour at every pixel in both.
    {"unlit grid of one grey in perspective", Match::Exact,
     [](Renderer& r) {
         setView(r, true);
         rendererEnable(r, RenderCapability::DepthTest, true);
         turn(r, -60, 35);
         const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
         rendererColour(r, grey);
         rendererBegin(r, RenderPrimitive::Lines);
         for (int i = -5; i <= 5; ++i) {
             rendererVertex(r, i * 0.2, -1.0, 0.0);
             rendererVertex(r, i * 0.2, 1.0, 0.0);
             rendererVertex(r, -1.0, i * 0.2, 0.0);
             rendererVertex(r, 1.0, i * 0.2, 0.0);
         }
         rendererEnd(r);
     }},
    {"window bitmaps", Match::Exact,
     [](Renderer& r) {
         setView(r, true);
         rendererEnable(r, RenderCapability::DepthTest, true);
         drawFigures(r);
         const float yellow[4] = {1.0f, 0.9f, 0.1f, 1.0f};
         rendererColour(r, yellow);
         const unsigned char* pictures[] = {ARROW, BOX, CROSS, BAR, BOX};
         rendererWindowBitmaps(r, 10.3f, 20.7f, 12, 9.5f, pictures, 5);
         rendererWindowBitmaps(r, -3.0f, 150.2f, 12, 8.0f, pictures, 4);  // past the edges
     }},
    {"text anchored at a point of the model", Match::Exact,
     [](Renderer& r) {
         setView(r, true);
         turn(r, 20, 30);
         const float yellow[4] = {1.0f, 0.9f, 0.1f, 1.0f};
         rendererColour(r, yellow);
         rendererTextAnchor(r, -0.6, 0.3, 0.2);
         textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 0, "anchored (x)");
         const float cyan[4] = {0.2f, 0.9f, 0.9f, 1.0f};
         rendererColour(r, cyan);
         rendererTextAnchor(r, 0.1, -0.5, -0.4);
         textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 0, "second");
     }},
};

// An RGBA picture of the window, bottom row first.
using Picture = std::vector<std::uint8_t>;

Picture readPicture() {
    Picture picture(static_cast<std::size_t>(SIZE) * SIZE * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    return picture;
}

// Draws every scene with a renderer of `backend` in the current context, each from the state
// the renderer starts with and between a push and a pop of every part of the state, so that
// nothing of one scene reaches the next.
std::vector<Picture> drawScenes(RendererBackend backend) {
    std::vector<Picture> pictures;
    Renderer renderer;
    if (!rendererStart(renderer, backend)) {
        return pictures;
    }
    for (const Scene& scene : scenes) {
        rendererPushState(renderer, ~0u);
        { scene.draw(renderer); }
        rendererPopState(renderer);  // every part of the state
        rendererFlush(renderer);
        pictures.push_back(readPicture());
        const int error = rendererError(renderer);
        EXPECT_EQ(error, 0) << scene.name << ": OpenGL error 0x" << std::hex << error;
    }
    rendererStop(renderer);
    return pictures;
}

std::uint32_t pixelAt(const Picture& picture, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * SIZE + x) * 4;
    return picture[at] | picture[at + 1] << 8 | picture[at + 2] << 16;
}

// How two pictures differ: the pixels of another colour, the pixels lit (not the background)
// in each, and the lit pixels of either with no pixel of their own colour within one pixel in
// the other.
struct Comparison {
    int differing = 0;
    int litFixed = 0;
    int litShaders = 0;
    int farFromOther = 0;
};

// Colours the same but for rounding and for one pixel's step along a line: each channel within
// 8 of 255. The fixed pipeline interpolates a clipped or dashed line's colour between the ends
// it cuts (which can round a channel differently) and may end a dash a pixel later, where the
// scenes' lines change colour by less than 8 a pixel; a wrong light, normal or colour changes
// them by far more.
bool sameColour(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int difference =
            static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
        if (difference < -8 || difference > 8) {
            return false;
        }
    }
    return true;
}

bool colourNear(const Picture& picture, int x, int y, std::uint32_t colour) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx;
            const int ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < SIZE && ny < SIZE &&
                sameColour(pixelAt(picture, nx, ny), colour)) {
                return true;
            }
        }
    }
    return false;
}

Comparison compare(const Picture& fixed, const Picture& shaders) {
    const std::uint32_t background = static_cast<std::uint32_t>(channel(BACKGROUND[0])) |
                                     static_cast<std::uint32_t>(channel(BACKGROUND[1])) << 8 |
                                     static_cast<std::uint32_t>(channel(BACKGROUND[2])) << 16;
    Comparison result;
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            const std::uint32_t a = pixelAt(fixed, x, y);
            const std::uint32_t b = pixelAt(shaders, x, y);
            result.differing += a != b ? 1 : 0;
            result.litFixed += a != background ? 1 : 0;
            result.litShaders += b != background ? 1 : 0;
            result.farFromOther += a != background && !colourNear(shaders, x, y, a) ? 1 : 0;
            result.farFromOther += b != background && !colourNear(fixed, x, y, b) ? 1 : 0;
        }
    }
    return result;
}

enum class Api { Core, ForwardCompatible, Es };

const char* apiName(Api api) {
    switch (api) {
        case Api::Core:
            return "3.3 core";
        case Api::ForwardCompatible:
            return "3.3 core, forward-compatible";
        case Api::Es:
            return "ES 3.0";
    }
    return "";
}

// A GLFW window of SIZE by SIZE with a context of `api`, 8 bits a colour and a depth buffer,
// made current; nullptr if GLFW cannot make it.
GLFWwindow* openShaderWindow(Api api) {
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    if (api == Api::Es) {
        glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    } else {
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT,
                       api == Api::ForwardCompatible ? GLFW_TRUE : GLFW_FALSE);
    }
    GLFWwindow* window = glfwCreateWindow(SIZE, SIZE, apiName(api), nullptr, nullptr);
    if (window != nullptr) {
        glfwMakeContextCurrent(window);
    }
    return window;
}

// The fixed backend's pictures, drawn once in a GLUT window's compatibility context.
const std::vector<Picture>& fixedPictures() {
    static const std::vector<Picture> pictures = [] {
        openTestWindow("fixed renderer", SIZE, SIZE);
        textoverlaySetMatrices(nullptr, nullptr);  // the context's own matrices
        return drawScenes(RendererBackend::Fixed);
    }();
    return pictures;
}

class RendererBackends : public ::testing::TestWithParam<Api> {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(glfwInit(), GLFW_TRUE) << "GLFW cannot reach the X display";
    }
    static void TearDownTestSuite() {
        glfwTerminate();
    }
};

TEST_P(RendererBackends, ShadersDrawWhatTheFixedPipelineDraws) {
    const std::vector<Picture>& fixed = fixedPictures();
    ASSERT_EQ(fixed.size(), std::size(scenes));
    GLFWwindow* window = openShaderWindow(GetParam());
    ASSERT_NE(window, nullptr) << "no " << apiName(GetParam()) << " context";
    const std::vector<Picture> shaders = drawScenes(RendererBackend::Shaders);
    glfwDestroyWindow(window);
    ASSERT_EQ(shaders.size(), std::size(scenes));
    for (std::size_t i = 0; i < std::size(scenes); ++i) {
        const Scene& scene = scenes[i];
        const Comparison c = compare(fixed[i], shaders[i]);
        const int allowed = scene.match == Match::Exact ? 0 : SIZE * SIZE / 100;
        std::printf(
            "%s, %s: lit %d (fixed) and %d (shaders); %d differ (at most %d expected); %d lit "
            "pixels with none of their colour within one pixel in the other (0 expected)\n",
            apiName(GetParam()), scene.name, c.litFixed, c.litShaders, c.differing, allowed,
            c.farFromOther);
        EXPECT_GT(c.litFixed, 0) << scene.name << " draws nothing";
        EXPECT_LE(c.differing, allowed) << scene.name;
        EXPECT_EQ(c.farFromOther, 0) << scene.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Contexts, RendererBackends,
                         ::testing::Values(Api::Core, Api::ForwardCompatible, Api::Es),
                         [](const ::testing::TestParamInfo<Api>& info) {
                             return info.param == Api::Core ? std::string("Core")
                                    : info.param == Api::Es ? std::string("Es")
                                                            : std::string("ForwardCompatible");
                         });

// The matrix calls, in sequences the viewer and the explaining views make: the shader
// renderer's CPU copy of each stack's top against the matrix OpenGL keeps for the same calls
// through the fixed backend, within single precision (OpenGL keeps floats), and its
// single-precision copy equal to OpenGL's floats.
TEST(RendererMatrices, CpuMatricesAreOpenGLs) {
    openTestWindow("renderer matrices", 64, 64);
    struct Sequence {
        const char* name;
        void (*calls)(Renderer&);
    };
    static const Sequence sequences[] = {
        {"orthographic, moved, turned, scaled",
         [](Renderer& r) {
             rendererMatrixMode(r, RenderMatrix::Projection);
             rendererLoadIdentity(r);
             rendererOrtho(r, -1.2, 1.2, -1.2, 1.2, -5, 5);
             rendererMatrixMode(r, RenderMatrix::ModelView);
             rendererLoadIdentity(r);
             rendererTranslate(r, 0.3, -0.2, -1.5);
             rendererRotate(r, 33, 1, 1, 0);
             rendererScale(r, 1.01, 0.5, 2);
         }},
        {"frustum, eye placed by lookAt",
         [](Renderer& r) {
             rendererMatrixMode(r, RenderMatrix::Projection);
             rendererLoadIdentity(r);
             rendererFrustum(r, -0.125, 0.425, -0.225, 0.325, 0.5, 10);
             rendererMatrixMode(r, RenderMatrix::ModelView);
             rendererLoadIdentity(r);
             const double eye[3] = {0, 5, 0.001};
             const double centre[3] = {0, 0, 0};
             const double up[3] = {0, 1, 0};
             rendererLookAt(r, eye, centre, up);
             rendererRotate(r, -70, 0, 1, 0);
         }},
        {"frustum, eye moved back, model turned about x then y and scaled alike",
         [](Renderer& r) {
             rendererMatrixMode(r, RenderMatrix::Projection);
             rendererLoadIdentity(r);
             rendererFrustum(r, -0.555, 0.555, -0.555, 0.555, 2, 10);
             rendererMatrixMode(r, RenderMatrix::ModelView);
             rendererLoadIdentity(r);
             rendererTranslate(r, 0, 0, -5);
             rendererTranslate(r, 0.1, -0.3, 0.7);
             rendererRotate(r, -35, 1, 0, 0);
             rendererRotate(r, 250, 0, 1, 0);
             rendererScale(r, 1.3, 1.3, 1.3);
         }},
        {"perspective, pushed, turned and popped, then multiplied and loaded",
         [](Renderer& r) {
             rendererMatrixMode(r, RenderMatrix::Projection);
             rendererLoadIdentity(r);
             rendererPerspective(r, 66, 1.5, 0.5, 10);
             rendererMatrixMode(r, RenderMatrix::ModelView);
             rendererLoadIdentity(r);
             rendererTranslate(r, 0, 0, -2.5);
             rendererPushMatrix(r);
             {
                 rendererRotate(r, 80, 0, 0, 1);
                 rendererScale(r, 3, 3, 3);
             }
             rendererPopMatrix(r);  // back to the translation alone
             const double shear[16] = {1, 0.2, 0, 0, 0.1, 1, 0, 0, 0, 0.3, 1, 0, 0.5, 0, 0, 1};
             rendererMultMatrix(r, shear);
             rendererMatrixMode(r, RenderMatrix::Projection);
             rendererPushMatrix(r);
             { rendererLoadMatrix(r, shear); }
             rendererPopMatrix(r);  // back to the perspective
             rendererMatrixMode(r, RenderMatrix::ModelView);
         }},
    };
    Renderer fixed;
    Renderer shaders;
    ASSERT_TRUE(rendererStart(fixed, RendererBackend::Fixed));
    ASSERT_TRUE(rendererStart(shaders, RendererBackend::Shaders));
    for (const Sequence& sequence : sequences) {
        sequence.calls(fixed);
        sequence.calls(shaders);
        for (const RenderMatrix which : {RenderMatrix::ModelView, RenderMatrix::Projection}) {
            double expected[16];
            double observed[16];
            rendererGetMatrix(fixed, which, expected);
            rendererGetMatrix(shaders, which, observed);
            double worst = 0.0;
            for (int i = 0; i < 16; ++i) {
                worst = std::max(worst, std::fabs(observed[i] - expected[i]) /
                                            std::max(1.0, std::fabs(expected[i])));
            }
            std::printf(
                "%s, %s: largest difference %.3g of OpenGL's values (single precision "
                "allows 1e-6)\n",
                sequence.name, which == RenderMatrix::ModelView ? "model-view" : "projection",
                worst);
            EXPECT_LT(worst, 1e-6) << sequence.name;
            // The single-precision copy the shader backend draws with: OpenGL's own floats, bit
            // for bit, since it is computed as OpenGL computes them.
            float opengl[16];
            glGetFloatv(
                which == RenderMatrix::ModelView ? GL_MODELVIEW_MATRIX : GL_PROJECTION_MATRIX,
                opengl);
            const RenderMatrixStack& stack =
                which == RenderMatrix::ModelView ? shaders.modelView : shaders.projection;
            int unequal = 0;
            for (int i = 0; i < 16; ++i) {
                if (std::memcmp(&stack.single[stack.top][i], &opengl[i], sizeof(float)) != 0) {
                    std::printf("  element %d: OpenGL %.9g, single-precision copy %.9g\n", i,
                                opengl[i], stack.single[stack.top][i]);
                    ++unequal;
                }
            }
            EXPECT_EQ(unequal, 0) << sequence.name;
        }
    }
    rendererStop(shaders);
    rendererStop(fixed);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// What the shader renderer starts with and asks of OpenGL in a compatibility context, where the
// fixed one reads OpenGL's own values: the window's viewport, and the default framebuffer's
// depth bits (asked of the framebuffer, as a core context must), also with a framebuffer
// object bound, which it leaves bound.
TEST(RendererQueries, ViewportAndDepthBitsAreTheWindows) {
    openTestWindow("renderer queries", 72, 48);
    Renderer fixed;
    Renderer shaders;
    ASSERT_TRUE(rendererStart(fixed, RendererBackend::Fixed));
    ASSERT_TRUE(rendererStart(shaders, RendererBackend::Shaders));
    int expected[4];
    int observed[4];
    rendererGetViewport(fixed, expected);
    rendererGetViewport(shaders, observed);
    std::printf("viewport: OpenGL's %d %d %d %d, the shader renderer's %d %d %d %d\n", expected[0],
                expected[1], expected[2], expected[3], observed[0], observed[1], observed[2],
                observed[3]);
    EXPECT_EQ(expected[2], 72);
    EXPECT_EQ(expected[3], 48);
    EXPECT_TRUE(std::equal(expected, expected + 4, observed));
    const int bits = rendererDepthBits(fixed);
    std::printf("depth bits: GL_DEPTH_BITS %d, the shader renderer's %d\n", bits,
                rendererDepthBits(shaders));
    EXPECT_GT(bits, 0);
    EXPECT_EQ(rendererDepthBits(shaders), bits);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    EXPECT_EQ(rendererDepthBits(shaders), bits);
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(framebuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    rendererStop(shaders);
    rendererStop(fixed);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
