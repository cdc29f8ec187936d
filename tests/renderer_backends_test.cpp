// The two renderers draw the same program: the viewer run with --renderer fixed and with
// --renderer shaders, driven through the same steps with real key presses, every window
// captured after each step and the pictures compared pixel by pixel.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/geometry.h"
#include "support/gl_test_support.h"
#include "support/viewer_process.h"

using namespace testsupport;

namespace {

constexpr const char* WINDOW_TITLES[] = {"Toravel OpenGL", "Toravel OpenGL: outside",
                                         "Toravel OpenGL: numbers", "Toravel OpenGL: clip space"};
constexpr int WINDOW_COUNT = 4;

// One step of the walk: keys pressed in the main window, then every window captured.
struct Step {
    const char* name;
    std::vector<unsigned long> keys;
};

// Seven set-ups, lighting off, the two other window sizes, each model, the clip-space view's
// stages, the outside view's other framing and the keys' panels.
std::vector<Step> walk() {
    std::vector<Step> steps = {{"set-up 0", {}}};
    for (int mode = 1; mode < 7; ++mode) {
        steps.push_back({"set-up", {XK_space}});
    }
    steps.push_back({"set-up 0 again, lighting off", {XK_space, XK_Return}});
    steps.push_back({"lighting on, 400 by 150", {XK_Return, XK_R}});
    steps.push_back({"100 by 300", {XK_R}});
    steps.push_back({"200 by 200, set-up 3", {XK_R, XK_space, XK_space, XK_space}});
    for (const char* model : {"row", "grid", "teapot", "squares", "cube"}) {
        steps.push_back({model, {XK_m}});
    }
    for (const char* stage : {"clip x", "clip y", "clip z", "device", "eye"}) {
        steps.push_back({stage, {XK_c}});
    }
    steps.push_back({"whole volume framed", {XK_v}});
    steps.push_back({"probe on the next corner", {XK_k}});
    steps.push_back({"keys shown", {XK_F1}});
    return steps;
}

struct Pictures {
    std::vector<std::string> names;
    std::vector<WindowImage> images;  // WINDOW_COUNT a step
};

Pictures runWalk(const std::string& renderer) {
    Pictures pictures;
    ViewerProcess viewer({"--explain", "--renderer", renderer});
    if (!viewer.started()) {
        return pictures;
    }
    Window windows[WINDOW_COUNT] = {viewer.window()};
    for (int i = 1; i < WINDOW_COUNT; ++i) {
        windows[i] = viewer.waitForWindow(WINDOW_TITLES[i]);
        if (windows[i] == 0) {
            return pictures;
        }
    }
    for (const Step& step : walk()) {
        for (const unsigned long key : step.keys) {
            viewer.pressKey(key, key == XK_R);
        }
        for (int i = 0; i < WINDOW_COUNT; ++i) {
            pictures.names.push_back(std::string(step.name) + ", " + WINDOW_TITLES[i]);
            pictures.images.push_back(viewer.settledCapture(windows[i]));
        }
    }
    return pictures;
}

// Whether `picture` has `colour` at (x, y) or within `reach` pixels of it.
bool colourWithin(const WindowImage& picture, int x, int y, const Rgb& colour, int reach) {
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            if (picture.at(x + dx, y + dy) == colour) {
                return true;
            }
        }
    }
    return false;
}

// How two pictures of one step differ: the pixels that differ, those where a line stands in
// both at the same place in another shade (a lit edge two faces share, which either face's
// colour may win), and those where a colour has no match within one pixel in the other picture
// (a line moved further, or something drawn in one only).
struct Difference {
    int pixels = 0;
    int differing = 0;
    int otherShade = 0;
    int fight = 0;     // of those, where both show one of the nearly coplanar squares
    int lineEnds = 0;  // a pixel in one picture only, not within a pixel of its colour there
    std::string firstLineEnd;
};

// The nearly coplanar squares' colours as the window shows them: where their depths come out
// the same, either may win, and the two pipelines round depths differently.
bool isSquaresColour(const Rgb& colour) {
    const ModelGeometry& squares = modelGeometry(ModelKind::NearlyCoplanarSquares);
    for (int i = 0; i < squares.partCount; ++i) {
        const float* c = squares.parts[i].colour;
        // Within a step of the colour: 0.9 is 229.5 of 255, which either side may round.
        const auto near = [](int shown, float wanted) {
            return std::abs(static_cast<float>(shown) - wanted * 255.0f) <= 1.0f;
        };
        if (near(colour.r, c[0]) && near(colour.g, c[1]) && near(colour.b, c[2])) {
            return true;
        }
    }
    return false;
}

Difference compare(const WindowImage& a, const WindowImage& b) {
    Difference difference;
    difference.pixels = a.width * a.height;
    const Rgb background = a.at(0, a.height - 1);  // the lower left corner shows the clear colour
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const Rgb pa = a.at(x, y);
            const Rgb pb = b.at(x, y);
            if (pa == pb) {
                continue;
            }
            ++difference.differing;
            if (colourWithin(b, x, y, pa, 1) && colourWithin(a, x, y, pb, 1)) {
                continue;
            }
            // A pixel in one picture only, the other showing the background: the end of a line
            // or a dash one pixel longer where the two pipelines cut it. A line moved by more
            // than a pixel makes many such pixels, more than the few a picture may have.
            if (pa == background || pb == background) {
                if (difference.lineEnds++ == 0) {
                    difference.firstLineEnd = "(" + std::to_string(x) + ", " + std::to_string(y) +
                                              "): fixed " + toString(pa) + ", shaders " +
                                              toString(pb);
                }
                continue;
            }
            // A line in both pictures in another shade: a lit edge two faces share, which
            // either face's colour may win, or the squares' fight.
            ++difference.otherShade;
            difference.fight += isSquaresColour(pa) && isSquaresColour(pb) ? 1 : 0;
        }
    }
    return difference;
}

}  // namespace

TEST(RendererBackends, TheShaderRendererDrawsEveryWindowAsTheFixedOneDoes) {
    const Pictures fixed = runWalk("fixed");
    const Pictures shaders = runWalk("shaders");
    ASSERT_EQ(fixed.images.size(), walk().size() * WINDOW_COUNT) << "the fixed walk stopped";
    ASSERT_EQ(shaders.images.size(), fixed.images.size()) << "the shader walk stopped";
    long totalPixels = 0;
    long totalDiffering = 0;
    long totalOtherShade = 0;
    long totalFight = 0;
    long totalLineEnds = 0;
    for (size_t i = 0; i < fixed.images.size(); ++i) {
        const WindowImage& a = fixed.images[i];
        const WindowImage& b = shaders.images[i];
        ASSERT_FALSE(a.pixels.empty()) << fixed.names[i];
        ASSERT_EQ(a.width, b.width) << fixed.names[i];
        ASSERT_EQ(a.height, b.height) << fixed.names[i];
        const Difference d = compare(a, b);
        std::printf(
            "%-52s %4dx%-4d differing %5d (%.3f%%), other shade %4d (squares' fight "
            "%4d), in one only %d %s\n",
            fixed.names[i].c_str(), a.width, a.height, d.differing, 100.0 * d.differing / d.pixels,
            d.otherShade, d.fight, d.lineEnds, d.firstLineEnd.c_str());
        // The squares' fight is no line: it is counted apart.
        EXPECT_LE((d.differing - d.fight) * 100, d.pixels) << fixed.names[i] << ": more than 1%";
        EXPECT_LE(d.lineEnds, 4) << fixed.names[i] << ": a line moved by more than a pixel, "
                                 << d.firstLineEnd;
        totalPixels += d.pixels;
        totalDiffering += d.differing;
        totalOtherShade += d.otherShade;
        totalFight += d.fight;
        totalLineEnds += d.lineEnds;
    }
    std::printf(
        "all %zu pictures: %ld of %ld pixels differ (%.4f%%), %ld in another shade (%ld of them "
        "the squares' fight), %ld in one picture only\n",
        fixed.images.size(), totalDiffering, totalPixels,
        100.0 * static_cast<double>(totalDiffering) / static_cast<double>(totalPixels),
        totalOtherShade, totalFight, totalLineEnds);
}
