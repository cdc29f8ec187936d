// The real viewer program, started as a user starts it and driven with real X input events;
// everything is checked from outside, on the X server.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// After gtest, whose own names the X headers' None would take.
#include <GL/glx.h>

#include "support/camera_math.h"
#include "support/gl_test_support.h"
#include "support/viewer_process.h"

using namespace testsupport;

namespace {

const Rgb background{153, 153, 153};

// Window positions (origin top left, as X counts) of the middles of the cube's twelve edges
// in the first frame: orthographic view, model turned 20 degrees about X and -35 about Y.
std::vector<std::pair<double, double>> firstFrameEdgeMiddles() {
    const Matrix projection = orthographicMatrix(-1.2, 1.2, -1.2, 1.2, -5, 5);
    const Matrix modelview = multiply(rotationMatrix(20, 0), rotationMatrix(-35, 1));
    std::vector<std::pair<double, double>> middles;
    for (int a = 0; a < 8; ++a) {
        for (int axis : {1, 2, 4}) {
            if ((a & axis) != 0) {
                continue;
            }
            const int b = a | axis;
            auto coordinate = [](int corner, int bit) { return (corner & bit) ? 0.65 : -0.65; };
            const Point3 middle{(coordinate(a, 1) + coordinate(b, 1)) / 2,
                                (coordinate(a, 2) + coordinate(b, 2)) / 2,
                                (coordinate(a, 4) + coordinate(b, 4)) / 2};
            const WindowPoint p = projectToWindow(projection, modelview, {0, 0, 200, 200}, middle);
            middles.emplace_back(p.x, 200 - p.y);
        }
    }
    return middles;
}

// A point on a cube edge that no axis or label comes near, in X window coordinates.
std::pair<int, int> edgeProbe() {
    const auto middles = firstFrameEdgeMiddles();
    return {static_cast<int>(middles[0].first), static_cast<int>(middles[0].second)};
}

}  // namespace

TEST(ViewerEndToEnd, OpensTheTitledWindowAndShowsTheFirstFrame) {
    ViewerProcess viewer;
    ASSERT_TRUE(viewer.started()) << "no viewer window appeared";
    EXPECT_EQ(viewer.title(), "Toravel OpenGL");
    const WindowGeometry geometry = viewer.geometry();
    EXPECT_EQ(geometry.x, 50);
    EXPECT_EQ(geometry.y, 50);
    EXPECT_EQ(geometry.width, 200);
    EXPECT_EQ(geometry.height, 200);

    const WindowImage image = viewer.settledCapture();
    ASSERT_EQ(image.width, 200);
    for (const auto& [x, y] : {std::pair{0, 0}, {199, 0}, {0, 199}, {199, 199}}) {
        EXPECT_TRUE(nearColour(image.at(x, y), background))
            << "corner (" << x << ", " << y << "): expected " << toString(background)
            << ", observed " << toString(image.at(x, y));
    }
    auto pixelAt = [&](int x, int y) { return image.at(x, y); };
    double brightest = 0;
    for (const auto& [x, y] : firstFrameEdgeMiddles()) {
        const auto pixel = drawnPixelNear(pixelAt, x, y, background);
        ASSERT_TRUE(pixel.has_value()) << "no cube edge drawn near (" << x << ", " << y << ")";
        EXPECT_TRUE(isLitPurple(*pixel)) << "edge near (" << x << ", " << y << "): observed "
                                         << toString(*pixel) << ", expected a lit purple shade";
        brightest = std::max(brightest, purpleLightFraction(*pixel));
    }
    EXPECT_GT(brightest, 0.3) << "some edges face the light";
    EXPECT_EQ(viewer.output(), "") << "a normal start prints nothing";
}

TEST(ViewerEndToEnd, CommandLineWordsGlutDoesNotTakeChangeNothing) {
    WindowImage plain;
    {
        ViewerProcess viewer;
        ASSERT_TRUE(viewer.started());
        plain = viewer.settledCapture();
    }
    ViewerProcess viewer({"hello", "--size", "400", "-x"});
    ASSERT_TRUE(viewer.started()) << "no viewer window appeared with extra words";
    const WindowGeometry geometry = viewer.geometry();
    EXPECT_EQ(geometry.width, 200);
    EXPECT_EQ(geometry.height, 200);
    EXPECT_EQ(differingPixels(viewer.settledCapture(), plain), 0);
    EXPECT_EQ(viewer.output(), "");
}

TEST(ViewerEndToEnd, SpaceStepsTheCameraSetupsAndSevenPressesReturn) {
    ViewerProcess viewer;
    ASSERT_TRUE(viewer.started());
    const WindowImage first = viewer.settledCapture();
    WindowImage previous = first;
    for (int press = 1; press <= 6; ++press) {
        viewer.pressKey(XK_space);
        const WindowImage now = viewer.waitForChange(previous);
        EXPECT_GT(differingPixels(now, previous), 0) << "space press " << press;
        EXPECT_GT(differingPixels(now, first), 0) << "set-up " << press << " looks like set-up 0";
        previous = now;
    }
    viewer.pressKey(XK_space);
    EXPECT_TRUE(viewer.waitForImage(first)) << "the seventh press brings back set-up 0";
    EXPECT_EQ(viewer.output(), "");
}

TEST(ViewerEndToEnd, EnterSwitchesTheCubeBetweenLitAndFlatColour) {
    ViewerProcess viewer;
    ASSERT_TRUE(viewer.started());
    const WindowImage lit = viewer.settledCapture();
    const auto [x, y] = edgeProbe();
    auto pixelAt = [](const WindowImage& image) {
        return [&image](int px, int py) { return image.at(px, py); };
    };
    const auto litPixel = drawnPixelNear(pixelAt(lit), x, y, background);
    ASSERT_TRUE(litPixel && isLitPurple(*litPixel));

    viewer.pressKey(XK_Return);
    const WindowImage flat = viewer.waitForChange(lit);
    const auto flatPixel = drawnPixelNear(pixelAt(flat), x, y, background);
    ASSERT_TRUE(flatPixel.has_value());
    EXPECT_FALSE(isLitPurple(*flatPixel))
        << "with lighting off the edge shows a flat colour, observed " << toString(*flatPixel);

    viewer.pressKey(XK_Return);
    EXPECT_TRUE(viewer.waitForImage(lit)) << "a second Enter brings the lit cube back";
}

TEST(ViewerEndToEnd, RCyclesTheThreeWindowSizes) {
    ViewerProcess viewer;
    ASSERT_TRUE(viewer.started());
    const struct {
        bool capital;
        int width;
        int height;
    } presses[] = {{true, 400, 150}, {false, 100, 300}, {true, 200, 200}, {false, 400, 150}};
    for (const auto& press : presses) {
        viewer.pressKey(XK_r, press.capital);
        EXPECT_TRUE(viewer.waitForSize(press.width, press.height))
            << (press.capital ? "R" : "r") << ": expected " << press.width << " by " << press.height
            << ", observed " << viewer.geometry().width << " by " << viewer.geometry().height;
    }
    // The resized window shows a new frame of its own size, grey up to its far corner.
    const WindowImage wide = viewer.waitForPicture([](const WindowImage& image) {
        return image.width == 400 && nearColour(image.at(399, 149), background);
    });
    EXPECT_EQ(wide.width, 400);
    EXPECT_TRUE(nearColour(wide.at(399, 149), background))
        << "far corner of the wide window: " << toString(wide.at(399, 149));
}

TEST(ViewerEndToEnd, LeftDragTurnsTheModelAndRightDragDoesNot) {
    ViewerProcess viewer;
    ASSERT_TRUE(viewer.started());
    const WindowImage before = viewer.settledCapture();

    viewer.movePointer(100, 100);
    viewer.pressButton(Button3);
    viewer.movePointer(140, 120);
    viewer.releaseButton(Button3);
    EXPECT_EQ(differingPixels(viewer.settledCapture(), before), 0)
        << "a right-button drag turns nothing";

    viewer.movePointer(100, 100);
    viewer.pressButton(Button1);
    viewer.movePointer(130, 110);
    viewer.releaseButton(Button1);
    const WindowImage after = viewer.waitForChange(before);
    EXPECT_GT(differingPixels(after, before), 0) << "a left-button drag turns the model";
}

TEST(ViewerEndToEnd, EscEndsTheProgramWithStatusZeroAndNoOutput) {
    ViewerProcess viewer;
    ASSERT_TRUE(viewer.started());
    viewer.pressKey(XK_space);
    viewer.pressKey(XK_Return);
    viewer.pressKey(XK_Escape);
    int status = -1;
    ASSERT_TRUE(viewer.waitForExit(status)) << "the viewer still runs after Esc";
    ASSERT_TRUE(WIFEXITED(status)) << "raw wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(viewer.output(), "");
}

// The gallery in docs/ holds the program's pictures as they were accepted: the program run
// without options must keep them to the pixel, through every set-up, lighting off and the
// two stretched window sizes.
TEST(ViewerEndToEnd, ThePicturesStayThoseOfTheGallery) {
    ViewerProcess viewer;
    ASSERT_TRUE(viewer.started());
    auto expectGalleryPicture = [&](const WindowImage& now, const std::string& name) {
        const WindowImage expected = readPng(std::string(TORAVEL_GALLERY_DIR) + "/" + name);
        ASSERT_GT(expected.width, 0) << "cannot read " << name;
        EXPECT_EQ(differingPixels(now, expected), 0)
            << name << ": " << now.width << " by " << now.height << " window against a "
            << expected.width << " by " << expected.height << " picture";
    };
    WindowImage now = viewer.settledCapture();
    expectGalleryPicture(now, "camera-0.png");
    for (int mode = 1; mode <= 7; ++mode) {
        viewer.pressKey(XK_space);
        now = viewer.waitForChange(now);
        if (mode < 7) {
            expectGalleryPicture(now, "camera-" + std::to_string(mode) + ".png");
        }
    }
    viewer.pressKey(XK_Return);
    now = viewer.waitForChange(now);
    expectGalleryPicture(now, "lighting-off.png");
    viewer.pressKey(XK_Return);
    now = viewer.waitForChange(now);
    viewer.pressKey(XK_r);
    now = viewer.waitForPicture([](const WindowImage& image) {
        return image.width == 400 && nearColour(image.at(399, 149), background);
    });
    now = viewer.settledCapture();
    expectGalleryPicture(now, "window-400x150.png");
    viewer.pressKey(XK_r);
    now = viewer.waitForPicture([](const WindowImage& image) {
        return image.width == 100 && nearColour(image.at(99, 299), background);
    });
    now = viewer.settledCapture();
    expectGalleryPicture(now, "window-100x300.png");
    EXPECT_EQ(viewer.output(), "");
}

TEST(ViewerEndToEnd, GeometryOptionPlacesTheFirstWindow) {
    const struct {
        std::vector<std::string> words;
        WindowGeometry expected;
    } cases[] = {
        {{"-geometry", "300x250+120+80"}, {120, 80, 300, 250}},
        {{"-geometry", "260x180"}, {50, 50, 260, 180}},
        {{"-geometry", "+70+90"}, {70, 90, 200, 200}},
        {{}, {50, 50, 200, 200}},
    };
    for (const auto& c : cases) {
        const std::string command = c.words.empty() ? "no -geometry" : c.words[1];
        ViewerProcess viewer(c.words);
        ASSERT_TRUE(viewer.started()) << command;
        const WindowGeometry observed = viewer.geometry();
        EXPECT_EQ(observed.x, c.expected.x) << command;
        EXPECT_EQ(observed.y, c.expected.y) << command;
        EXPECT_EQ(observed.width, c.expected.width) << command;
        EXPECT_EQ(observed.height, c.expected.height) << command;
        EXPECT_EQ(viewer.output(), "") << command;
    }
}

TEST(ViewerEndToEnd, AWindowDestroyedByAnotherClientEndsTheProgramWithAnErrorLine) {
    ViewerProcess viewer;
    ASSERT_TRUE(viewer.started());
    viewer.destroyWindow();
    int status = -1;
    ASSERT_TRUE(viewer.waitForExit(status)) << "the viewer still runs without its window";
    ASSERT_TRUE(WIFEXITED(status)) << "raw wait status " << status;
    EXPECT_NE(WEXITSTATUS(status), 0);
    const std::string error = viewer.errorOutput();
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << "error output: " << error;
    EXPECT_NE(error.find("destroyed"), std::string::npos) << "error output: " << error;
    EXPECT_EQ(viewer.output(), "");
}

TEST(ViewerEndToEnd, ADragWhoseReleaseWasLostEndsAtTheNextMoveWithNoButton) {
    ViewerProcess viewer;
    ASSERT_TRUE(viewer.started());
    viewer.movePointer(100, 100);
    viewer.pressButton(Button1);
    viewer.movePointer(110, 105);
    // The window goes away in the middle of the drag and the release reaches nobody.
    viewer.unmapWindow();
    viewer.releaseButton(Button1);
    viewer.mapWindow();
    const WindowImage back =
        viewer.waitForPicture([](const WindowImage& image) { return image.width == 200; });
    ASSERT_EQ(back.width, 200);
    viewer.movePointer(60, 60);
    const WindowImage before = viewer.settledCapture();

    viewer.pressButton(Button3);
    viewer.movePointer(140, 120);
    viewer.movePointer(150, 150);
    viewer.releaseButton(Button3);
    EXPECT_EQ(differingPixels(viewer.settledCapture(), before), 0)
        << "a right-button drag after the lost release turned the model";
    EXPECT_EQ(viewer.output(), "");
}

namespace {

// A run of the program with these words, for the table tests below.
std::string describe(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text += text.empty() ? "[" : " [";
        text += word;
        text += "]";
    }
    return text;
}

// The settled main-window picture of the program started with these words, which must start
// and say nothing.
WindowImage startPicture(const std::vector<std::string>& words) {
    ViewerProcess viewer(words);
    EXPECT_TRUE(viewer.started()) << describe(words) << ": " << viewer.errorOutput();
    const WindowImage picture = viewer.settledCapture();
    EXPECT_EQ(viewer.errorOutput(), "") << describe(words);
    EXPECT_EQ(viewer.output(), "") << describe(words);
    return picture;
}

}  // namespace

// The start options give the pictures that a plain start reaches with real key presses:
// space for the set-ups, Z (0.1 towards the eye, which moves the model as a shorter eye
// distance does) for the eye distance.
TEST(ViewerEndToEnd, StartOptionsGiveThePicturesKeysReachFromAPlainStart) {
    constexpr int SETUP_COUNT = 7;
    constexpr int SETUP_4_NEARER = SETUP_COUNT;  // set-up 4, 5 presses of Z
    WindowImage reached[SETUP_COUNT + 1];
    {
        ViewerProcess viewer;
        ASSERT_TRUE(viewer.started());
        reached[0] = viewer.settledCapture();
        for (int mode = 1; mode < SETUP_COUNT; ++mode) {
            viewer.pressKey(XK_space);
            reached[mode] = viewer.waitForChange(reached[mode - 1]);
            ASSERT_GT(differingPixels(reached[mode], reached[mode - 1]), 0) << "set-up " << mode;
        }
        for (int press = 0; press < 5; ++press) {  // 6, then 0 to 4
            viewer.pressKey(XK_space);
        }
        ASSERT_TRUE(viewer.waitForImage(reached[4]));
        for (int press = 0; press < 5; ++press) {
            viewer.pressKey(XK_z, true);
        }
        reached[SETUP_4_NEARER] = viewer.waitForChange(reached[4]);
        ASSERT_GT(differingPixels(reached[SETUP_4_NEARER], reached[4]), 0);
    }
    const struct {
        std::vector<std::string> words;
        int reached;
    } cases[] = {
        {{"--setup", "3"}, 3},
        {{"--setup=6"}, 6},
        {{"--setup", "1", "--setup", "5"}, 5},  // the last counts
        // Set-up 4's call and eye distance over set-up 0.
        {{"--camera", "gluPerspective(31, 1, 2, 10)", "--eye-distance", "5"}, 4},
        // Set-up 4's call over set-up 3: the kind is the call's, the eye distance the set-up's.
        {{"--setup", "3", "--camera=gluPerspective(31, 1, 2, 10)"}, 4},
        {{"--camera", "glFrustum(-0.555, 0.555, -0.555, 0.555, 2, 10);", "--eye-distance=5"}, 3},
        // Set-up 0's call and no eye distance over set-up 2.
        {{"--setup", "2", "--camera", "glOrtho(-1.2, 1.2, -1.2, 1.2, -5, 5)", "--eye-distance",
          "0"},
         0},
        // The eye 0.5 nearer than set-up 4's, given before the set-up.
        {{"--eye-distance", "4.5", "--setup", "4"}, SETUP_4_NEARER},
    };
    for (const auto& c : cases) {
        const WindowImage picture = startPicture(c.words);
        const WindowImage& expected = reached[c.reached];
        ASSERT_EQ(picture.width, expected.width) << describe(c.words);
        EXPECT_EQ(differingPixels(picture, expected), 0)
            << describe(c.words) << " against the picture of the keys for case " << c.reached;
    }
}

// Without --explain, m does nothing: the model a start option chooses is compared with the main
// window of --explain (which shows what the plain program shows) after presses of m.
TEST(ViewerEndToEnd, AModelChosenAtStartIsDrawnAsTheMKeyDrawsIt) {
    WindowImage row;
    WindowImage rowSetup5;
    WindowImage teapot;
    {
        ViewerProcess viewer({"--explain"});
        ASSERT_TRUE(viewer.started());
        const WindowImage cube = viewer.settledCapture();
        viewer.pressKey(XK_m);
        row = viewer.waitForChange(cube);
        for (int press = 0; press < 5; ++press) {
            viewer.pressKey(XK_space);
        }
        rowSetup5 = viewer.waitForChange(row);
        for (int press = 0; press < 2; ++press) {  // 6, then 0
            viewer.pressKey(XK_space);
        }
        ASSERT_TRUE(viewer.waitForImage(row));
        viewer.pressKey(XK_m);  // the grid
        viewer.pressKey(XK_m);
        teapot = viewer.waitForChange(row);
        for (const WindowImage* picture : {&row, &rowSetup5, &teapot}) {
            ASSERT_GT(differingPixels(*picture, cube), 0);
        }
    }
    const struct {
        std::vector<std::string> words;
        const WindowImage& expected;
    } cases[] = {
        {{"--model", "row"}, row},
        {{"--setup", "5", "--model=row"}, rowSetup5},
        {{"--model", "teapot"}, teapot},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(differingPixels(startPicture(c.words), c.expected), 0) << describe(c.words);
    }
}

// A refused value is said in one line and ends the program with status 2 before it opens the
// display: here one that is not there, which the same words with good values show.
TEST(ViewerEndToEnd, ARefusedStartOptionEndsWithOneLineAndStatusTwoBeforeTheDisplay) {
    const std::vector<std::string> nowhere = {"-display", ":31999"};
    const struct {
        std::vector<std::string> words;
        std::string line;  // empty: the values are good, and the display is not there
    } cases[] = {
        {{"--setup", "9"}, "toravel-viewer: --setup takes a set-up from 0 to 6, not 9\n"},
        {{"--explain", "--model=cone"},
         "toravel-viewer: --model takes cube, row, grid, teapot or squares, not cone\n"},
        {{"--camera", "glFrustum(-1, 1, -1, 1, 0, 10)"},
         "toravel-viewer: --camera glFrustum(-1, 1, -1, 1, 0, 10): near must be from 0.01 to "
         "9.99, not 0\n"},
        {{"--depth-bits"}, "toravel-viewer: --depth-bits needs a value: 16, 24 or 32\n"},
        {{"--renderer", "vulkan"},
         "toravel-viewer: --renderer takes fixed or shaders, not vulkan\n"},
        {{"--setup", "3", "--model", "row"}, ""},
        {{"--renderer", "shaders"}, ""},
    };
    for (const auto& c : cases) {
        StartOptions options;
        options.waitForWindow = false;
        std::vector<std::string> words = nowhere;
        words.insert(words.end(), c.words.begin(), c.words.end());
        ViewerProcess viewer(words, options);
        int status = -1;
        ASSERT_TRUE(viewer.waitForExit(status, 10000)) << describe(words) << ": still running";
        ASSERT_TRUE(WIFEXITED(status)) << describe(words) << ": raw wait status " << status;
        const std::string errors = viewer.errorOutput();
        if (c.line.empty()) {
            EXPECT_EQ(WEXITSTATUS(status), 1) << describe(words) << ": " << errors;
            EXPECT_NE(errors.find(":31999"), std::string::npos) << errors;
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 2) << describe(words);
            EXPECT_EQ(errors, c.line) << describe(words);
        }
        EXPECT_EQ(viewer.output(), "") << describe(words);
    }
}

namespace {

// Whether the X server's GLX offers a double-buffered RGBA configuration for windows with a
// depth buffer of exactly `bits` bits.
bool serverOffersDepthBits(int bits) {
    Display* display = sharedDisplay();
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(display, DefaultScreen(display), &count);
    bool offered = false;
    for (int i = 0; i < count && !offered; ++i) {
        int depth = 0;
        int doubled = 0;
        int render = 0;
        int drawable = 0;
        glXGetFBConfigAttrib(display, configs[i], GLX_DEPTH_SIZE, &depth);
        glXGetFBConfigAttrib(display, configs[i], GLX_DOUBLEBUFFER, &doubled);
        glXGetFBConfigAttrib(display, configs[i], GLX_RENDER_TYPE, &render);
        glXGetFBConfigAttrib(display, configs[i], GLX_DRAWABLE_TYPE, &drawable);
        offered = depth == bits && doubled != 0 && (render & GLX_RGBA_BIT) != 0 &&
                  (drawable & GLX_WINDOW_BIT) != 0;
    }
    if (configs != nullptr) {
        XFree(configs);
    }
    return offered;
}

}  // namespace

// A depth buffer asked for: where the server offers one of those bits the window has it;
// otherwise the program goes on with what GLUT gives, and says so in one line unless the
// window's visual, as the X server describes it, has the bits asked for.
TEST(ViewerEndToEnd, ADepthBufferThatCannotBeHadIsSaidInOneLine) {
    WindowImage plainPicture;
    int plainBits = -1;
    {
        ViewerProcess plain;
        ASSERT_TRUE(plain.started());
        plainPicture = plain.settledCapture();
        plainBits = plain.depthBits();
    }
    for (const int bits : {16, 24, 32}) {
        const std::string word = std::to_string(bits);
        ViewerProcess viewer({"--depth-bits", word});
        ASSERT_TRUE(viewer.started()) << word << ": " << viewer.errorOutput();
        const int had = viewer.depthBits();
        ASSERT_GT(had, 0) << word;
        std::string expected;
        if (had != bits) {
            expected = "toravel-viewer: a depth buffer of " + word +
                       " bits cannot be had; the window has one of " + std::to_string(had) +
                       " bits\n";
        }
        const bool offered = serverOffersDepthBits(bits);
        std::printf("--depth-bits %d: the window has %d bits, a plain start's %d; offered: %s\n",
                    bits, had, plainBits, offered ? "yes" : "no");
        if (offered) {
            EXPECT_EQ(had, bits) << "the server offers " << word << " bits";
        }
        // A frame drawn after the start: the line, if any, was written before it.
        const WindowImage picture = viewer.settledCapture();
        EXPECT_EQ(viewer.errorOutput(), expected) << word;
        if (had == plainBits) {
            // The buffer of a plain start: its picture.
            EXPECT_EQ(differingPixels(picture, plainPicture), 0) << word;
        }
        EXPECT_EQ(viewer.output(), "") << word;
    }
}
