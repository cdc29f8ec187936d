// Every way an output may draw its glyphs (display lists for short texts, direct bitmaps for
// longer ones, glyphs past the window or the scissor box left out) against the plain way: one
// glWindowPos at the text's start and one glCallLists over all its codes. Both must set the
// same pixels and leave the raster position at the same place, under every state that decides
// what shows.
#define GL_GLEXT_PROTOTYPES  // glWindowPos, OpenGL 1.4
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/gl_test_support.h"
#include "support/text_fixture.h"
#include "textoverlay/textoverlay.h"

using namespace testsupport;

namespace {

// One output of a scene: where it is anchored (pixel frame), what it says, how it is placed.
struct Output {
    float anchor[3];
    std::string text;
    TextFont font;
    int alignment;
    int depthTest;
    float colour[3];
};

// A scene: the state and the geometry the outputs meet, then the outputs in order.
struct Scene {
    std::string name;
    std::function<void()> setUp;
    std::vector<Output> outputs;
};

// What a scene left: every pixel and the raster position.
struct Result {
    std::vector<Rgb> pixels;
    float raster[4] = {};
    GLint rasterValid = 0;
};

// A text of `length` characters cycling through letters, digits and signs.
std::string sampleText(int length) {
    static const char cycle[] = "The quick brown fox 0123456789 (x+y)*z > f(i) jumps!";
    std::string text;
    for (int i = 0; i < length; ++i) {
        text += cycle[i % (sizeof cycle - 1)];
    }
    return text;
}

int nominalWidth(TextFont font) {
    return font == FONT_SMALL ? 6 : font == FONT_MARKS ? 8 : 10;
}

// The plain way, worked out here from the overlay's documented arithmetic: the start from the
// anchor and the alignment; nothing at all if it falls outside the depth range, or, with the
// edges skipped, outside the viewport; else one glWindowPos there (valid wherever it lies) and
// one glCallLists over every code 32 to 125.
void drawPlainly(const Output& output) {
    setTextAnchor(output.anchor[0], output.anchor[1], output.anchor[2]);
    if (textState.anchorValid == 0) {
        return;
    }
    const float n = static_cast<float>(output.text.size());
    const float cw = static_cast<float>(nominalWidth(output.font));
    float x = textState.anchorPos[0];
    float y = textState.anchorPos[1];
    if (output.alignment == 0) {
        x -= n * cw / 2.0f;
        y -= 6.0f;
    } else if (output.alignment == 1) {
        x -= n * cw;
        y -= 6.0f;
    }
    // A start outside the depth range draws nothing, nor, with the edges skipped, one outside
    // the viewport.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float z = textState.anchorPos[2];
    const bool outsideViewport =
        x < static_cast<float>(viewport[0]) || x > static_cast<float>(viewport[0] + viewport[2]) ||
        y < static_cast<float>(viewport[1]) || y > static_cast<float>(viewport[1] + viewport[3]);
    if ((textoverlayEdgeMode() == TEXTOVERLAY_EDGE_SKIP && outsideViewport) || z < 0.0f ||
        z > 1.0f) {
        return;
    }
    std::vector<unsigned char> codes;
    for (const char c : output.text) {
        if (c >= 32 && c <= 125) {
            codes.push_back(static_cast<unsigned char>(c));
        }
    }
    glPushAttrib(GL_ENABLE_BIT | GL_LIST_BIT);
    output.depthTest != 0 ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    glListBase(textoverlayFontBase(output.font));
    glWindowPos3f(x, y, textState.anchorPos[2]);
    glCallLists(static_cast<GLsizei>(codes.size()), GL_UNSIGNED_BYTE, codes.data());
    glPopAttrib();
}

void drawWithTheOverlay(const Output& output) {
    setTextAnchor(output.anchor[0], output.anchor[1], output.anchor[2]);
    setTextAlignment(output.alignment);
    std::snprintf(textState.textBuffer, sizeof textState.textBuffer, "%s", output.text.c_str());
    renderText(output.depthTest, output.font);
    setTextAlignment(3);
}

}  // namespace

class TextPathsTest : public TextOverlayTest {
protected:
    static Result drawScene(const Scene& scene, bool plainly);
};

Result TextPathsTest::drawScene(const Scene& scene, bool plainly) {
    prepareCurrentWindow(WINDOW_SIZE, WINDOW_SIZE);
    glEnable(GL_DEPTH_TEST);
    scene.setUp();
    for (const Output& output : scene.outputs) {
        glColor3fv(output.colour);
        if (plainly) {
            drawPlainly(output);
        } else {
            drawWithTheOverlay(output);
        }
    }
    Result result;
    glGetFloatv(GL_CURRENT_RASTER_POSITION, result.raster);
    glGetIntegerv(GL_CURRENT_RASTER_POSITION_VALID, &result.rasterValid);
    glDisable(GL_SCISSOR_TEST);
    glScissor(0, 0, WINDOW_SIZE, WINDOW_SIZE);
    glViewport(0, 0, WINDOW_SIZE, WINDOW_SIZE);
    glFinish();
    result.pixels = readBackBuffer(WINDOW_SIZE, WINDOW_SIZE);
    return result;
}

namespace {

constexpr float yellow[3] = {1.0f, 1.0f, 0.0f};
constexpr float cyan[3] = {0.0f, 1.0f, 1.0f};
constexpr float magenta[3] = {1.0f, 0.0f, 1.0f};

Output text(float x, float y, int length, TextFont font = FONT_NORMAL, int depthTest = 1,
            const float* colour = yellow, int alignment = 3, float z = 0.0f) {
    return {{x, y, z}, sampleText(length), font,
            alignment, depthTest,          {colour[0], colour[1], colour[2]}};
}

}  // namespace

TEST_F(TextPathsTest, EveryPathDrawsThePixelsAndEndsAtTheRasterPositionOfThePlainWay) {
    window();
    drawText("%s", "");  // the window's fonts exist before the plain way reads their bases

    std::vector<Scene> scenes;
    for (const int length : {1, 10, 80, 1999}) {
        for (TextFont font = FONT_NORMAL; font <= FONT_MARKS; ++font) {
            scenes.push_back({"length " + std::to_string(length) + ", font " +
                                  std::to_string(font) + ", depth test on",
                              [] {},
                              {text(3.25f, 120.5f, length, font)}});
        }
        for (const int alignment : {0, 1}) {
            scenes.push_back(
                {"length " + std::to_string(length) + ", alignment " + std::to_string(alignment),
                 [] {},
                 {text(150.0f, 60.0f, length, FONT_NORMAL, 1, cyan, alignment)}});
        }
        scenes.push_back({"length " + std::to_string(length) + ", occluder in front",
                          [] { drawRectangle(0, 90, 120, 115, 0.5f); },
                          {text(5.5f, 100.0f, length, FONT_NORMAL, 1, yellow, 3, 0.0f)}});
        scenes.push_back({"length " + std::to_string(length) + ", occluder behind",
                          [] { drawRectangle(0, 90, 120, 115, -0.5f); },
                          {text(5.5f, 100.0f, length, FONT_NORMAL, 1, yellow, 3, 0.0f)}});
        scenes.push_back({"length " + std::to_string(length) + ", depth test off over an occluder",
                          [] { drawRectangle(0, 90, 120, 115, 0.5f); },
                          {text(5.5f, 100.0f, length, FONT_NORMAL, 0)}});
        scenes.push_back(
            {"length " + std::to_string(length) + ", hidden label, then one with the test off",
             [] { drawRectangle(0, 0, 200, 200, 0.5f); },
             {text(4.0f, 150.0f, length, FONT_NORMAL, 1, yellow),
              text(4.0f, 40.0f, length, FONT_GREEK, 0, magenta),
              text(4.0f, 80.0f, 3, FONT_NORMAL, 1, cyan)}});
        scenes.push_back({"length " + std::to_string(length) + ", scissor box",
                          [] {
                              glEnable(GL_SCISSOR_TEST);
                              glScissor(30, 20, 61, 150);
                          },
                          {text(20.75f, 100.0f, length, FONT_SMALL),
                           text(2.0f, 50.0f, length, FONT_NORMAL, 0, cyan)}});
        scenes.push_back({"length " + std::to_string(length) + ", a small scissor box, test off",
                          [] {
                              glScissor(10, 10, 20, 20);
                              glDisable(GL_SCISSOR_TEST);
                          },
                          {text(5.0f, 100.0f, length), text(5.0f, 14.0f, length, FONT_GREEK, 0)}});
        scenes.push_back({"length " + std::to_string(length) + ", viewport smaller than the window",
                          [] {
                              glViewport(20, 30, 100, 80);
                              usePixelFrame();
                          },
                          {text(10.0f, 40.0f, length, FONT_NORMAL, 1, yellow),
                           text(95.0f, 10.0f, length, FONT_MARKS, 0, magenta)}});
    }
    for (const float x : {150.0f, 185.5f, 193.0f, 199.0f, 199.9f}) {
        scenes.push_back({"10 characters across the right edge from x = " + std::to_string(x),
                          [] {},
                          {text(x, 100.0f, 10)}});
        scenes.push_back({"80 characters across the right edge from x = " + std::to_string(x),
                          [] {},
                          {text(x, 70.0f, 80, FONT_SMALL)}});
    }

    for (const int edgeMode : {TEXTOVERLAY_EDGE_CLIP, TEXTOVERLAY_EDGE_SKIP}) {
        textoverlaySetEdgeMode(edgeMode);
        for (const Scene& scene : scenes) {
            SCOPED_TRACE(scene.name + (edgeMode == TEXTOVERLAY_EDGE_SKIP ? ", edges skipped" : ""));
            const Result plain = drawScene(scene, true);
            const Result overlay = drawScene(scene, false);
            int differing = 0;
            int firstX = -1;
            int firstY = -1;
            for (size_t i = 0; i < plain.pixels.size(); ++i) {
                if (!(plain.pixels[i] == overlay.pixels[i])) {
                    if (differing++ == 0) {
                        firstX = static_cast<int>(i % WINDOW_SIZE);
                        firstY = static_cast<int>(i / WINDOW_SIZE);
                    }
                }
            }
            EXPECT_EQ(differing, 0)
                << scene.name << ": first differing pixel (" << firstX << ", " << firstY
                << "): plain "
                << (differing > 0 ? toString(plain.pixels[firstY * WINDOW_SIZE + firstX]) : "")
                << ", overlay "
                << (differing > 0 ? toString(overlay.pixels[firstY * WINDOW_SIZE + firstX]) : "");
            EXPECT_EQ(overlay.rasterValid, plain.rasterValid) << scene.name;
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(overlay.raster[i], plain.raster[i])
                    << scene.name << ": raster position component " << i;
            }
            EXPECT_NO_GL_ERROR();
        }
    }
    textoverlaySetEdgeMode(TEXTOVERLAY_EDGE_CLIP);
}
