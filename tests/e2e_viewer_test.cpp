// The real viewer program, started as a user starts it and driven with real X input events;
// everything is checked from outside, on the X server.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>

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
