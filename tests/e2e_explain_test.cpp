// `toravel-viewer --explain` as a user runs it: three windows on the X server, driven with
// real key presses, pointer moves and window-manager requests through XTEST.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/camera_math.h"
#include "support/gl_test_support.h"
#include "support/private_display.h"
#include "support/viewer_process.h"

using namespace testsupport;

namespace {

constexpr const char* OUTSIDE_TITLE = "Toravel OpenGL: outside";
constexpr const char* NUMBERS_TITLE = "Toravel OpenGL: numbers";
constexpr const char* CLIP_TITLE = "Toravel OpenGL: clip space";

std::vector<std::string> explainWith(std::vector<std::string> words) {
    words.insert(words.begin(), "--explain");
    return words;
}

// The viewer started with --explain (and any more words), and its explaining windows once they
// show a frame.
struct ExplainedViewer {
    ViewerProcess viewer;
    Window outside = 0;
    Window numbers = 0;
    Window clip = 0;

    // Ready once each window has drawn a frame asked for after it appeared.
    explicit ExplainedViewer(const std::vector<std::string>& more = {})
        : viewer(explainWith(more)) {
        outside = viewer.waitForWindow(OUTSIDE_TITLE);
        numbers = viewer.waitForWindow(NUMBERS_TITLE);
        clip = viewer.waitForWindow(CLIP_TITLE);
    }

    bool started() const {
        return viewer.started() && outside != 0 && numbers != 0 && clip != 0;
    }
};

bool overlap(const WindowGeometry& a, const WindowGeometry& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

std::string describe(const WindowGeometry& g) {
    return std::to_string(g.width) + " by " + std::to_string(g.height) + " at (" +
           std::to_string(g.x) + ", " + std::to_string(g.y) + ")";
}

}  // namespace

TEST(ExplainEndToEnd, OpensTheThreeTitledWindowsApart) {
    ExplainedViewer run;
    ASSERT_TRUE(run.started()) << "main " << run.viewer.window() << ", outside " << run.outside
                               << ", numbers " << run.numbers;
    const WindowGeometry main = run.viewer.geometry();
    const WindowGeometry outside = run.viewer.geometry(run.outside);
    const WindowGeometry numbers = run.viewer.geometry(run.numbers);
    EXPECT_EQ(main.x, 50);
    EXPECT_EQ(main.y, 50);
    EXPECT_GE(outside.x, 500) << describe(outside);
    EXPECT_GE(numbers.x, 500) << describe(numbers);
    EXPECT_FALSE(overlap(outside, numbers)) << describe(outside) << " and " << describe(numbers);
    // The main window at its largest, 400 by 300, still leaves both free.
    const WindowGeometry largestMain{50, 50, 400, 300};
    EXPECT_FALSE(overlap(largestMain, outside)) << describe(outside);
    EXPECT_FALSE(overlap(largestMain, numbers)) << describe(numbers);
    EXPECT_EQ(run.viewer.output(), "");
}

TEST(ExplainEndToEnd, SpaceInTheMainOrTheOutsideWindowChangesBothOtherWindows) {
    ExplainedViewer run;
    ASSERT_TRUE(run.started());
    ViewerProcess& viewer = run.viewer;
    const struct {
        const char* typedIn;
        Window focus;
    } cases[] = {{"main window", viewer.window()}, {"outside window", run.outside}};
    for (const auto& c : cases) {
        const WindowImage main = viewer.settledCapture();
        const WindowImage outside = viewer.settledCapture(run.outside);
        const WindowImage numbers = viewer.settledCapture(run.numbers);
        viewer.pressKey(XK_space, false, c.focus);
        EXPECT_GT(differingPixels(viewer.waitForChange(main), main), 0)
            << "space in the " << c.typedIn << ": the main window did not change";
        EXPECT_GT(differingPixels(viewer.waitForChange(outside, 10000, run.outside), outside), 0)
            << "space in the " << c.typedIn << ": the outside window did not change";
        EXPECT_GT(differingPixels(viewer.waitForChange(numbers, 10000, run.numbers), numbers), 0)
            << "space in the " << c.typedIn << ": the numbers window did not change";
    }
    EXPECT_EQ(viewer.output(), "");
}

TEST(ExplainEndToEnd, SevenSpacesBringBackTheFirstPicturesOfAllThreeWindows) {
    ExplainedViewer run;
    ASSERT_TRUE(run.started());
    ViewerProcess& viewer = run.viewer;
    const WindowImage main = viewer.settledCapture();
    const WindowImage outside = viewer.settledCapture(run.outside);
    const WindowImage numbers = viewer.settledCapture(run.numbers);
    WindowImage previous = numbers;
    for (int press = 1; press <= 7; ++press) {
        viewer.pressKey(XK_space, false, press % 2 == 0 ? run.numbers : viewer.window());
        previous = viewer.waitForChange(previous, 10000, run.numbers);
    }
    EXPECT_TRUE(viewer.waitForImage(main)) << "main window";
    EXPECT_TRUE(viewer.waitForImage(outside, 10000, run.outside)) << "outside window";
    EXPECT_TRUE(viewer.waitForImage(numbers, 10000, run.numbers)) << "numbers window";
}

TEST(ExplainEndToEnd, TheMainWindowShowsWhatItShowsWithoutTheOption) {
    ExplainedViewer run;
    ASSERT_TRUE(run.started());
    // The plain program's window lies lower down, clear of the others; its place does not
    // change its picture.
    ViewerProcess plain({"-geometry", "+50+560"});
    ASSERT_TRUE(plain.started());
    for (int size = 0; size < 3; ++size) {
        for (int mode = 0; mode < 7; ++mode) {
            const WindowImage explained = run.viewer.settledCapture();
            const WindowImage alone = plain.settledCapture();
            EXPECT_EQ(differingPixels(explained, alone), 0)
                << "window size preset " << size << ", set-up " << mode << ": " << explained.width
                << " by " << explained.height << " against " << alone.width << " by "
                << alone.height;
            run.viewer.pressKey(XK_space);
            plain.pressKey(XK_space);
            run.viewer.waitForChange(explained);
            plain.waitForChange(alone);
        }
        // Seven presses brought set-up 0 back; R moves both to the next size, and each shows
        // a frame of that size, grey up to its far corner.
        const int sizes[3][2] = {{400, 150}, {100, 300}, {200, 200}};
        const int width = sizes[size][0];
        const int height = sizes[size][1];
        auto resized = [&](const WindowImage& image) {
            return image.width == width && image.height == height &&
                   nearColour(image.at(width - 1, height - 1), Rgb{153, 153, 153});
        };
        run.viewer.pressKey(XK_r);
        plain.pressKey(XK_r);
        run.viewer.waitForPicture(resized);
        plain.waitForPicture(resized);
    }
    EXPECT_EQ(run.viewer.output(), "");
    EXPECT_EQ(plain.output(), "");
}

TEST(ExplainEndToEnd, ClosingTheNumbersWindowLeavesTheOthersAndClosingTheMainOneEndsIt) {
    ExplainedViewer run;
    ASSERT_TRUE(run.started());
    ViewerProcess& viewer = run.viewer;
    viewer.closeAsWindowManager(run.numbers);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (viewer.findWindow(NUMBERS_TITLE) != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(viewer.findWindow(NUMBERS_TITLE), 0u) << "the numbers window is still there";
    ASSERT_TRUE(viewer.running()) << "closing the numbers window ended the program";

    // The other two still follow the keys.
    const WindowImage main = viewer.settledCapture();
    const WindowImage outside = viewer.settledCapture(run.outside);
    viewer.pressKey(XK_space, false, run.outside);
    EXPECT_GT(differingPixels(viewer.waitForChange(main), main), 0);
    EXPECT_GT(differingPixels(viewer.waitForChange(outside, 10000, run.outside), outside), 0);

    viewer.closeAsWindowManager(viewer.window());
    int status = -1;
    ASSERT_TRUE(viewer.waitForExit(status)) << "closing the main window did not end the program";
    ASSERT_TRUE(WIFEXITED(status)) << "raw wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(viewer.output(), "");
    EXPECT_EQ(viewer.errorOutput(), "");
}

TEST(ExplainEndToEnd, EscInTheNumbersWindowEndsTheProgramWithStatusZeroAndNoOutput) {
    ExplainedViewer run;
    ASSERT_TRUE(run.started());
    run.viewer.pressKey(XK_Return, false, run.numbers);
    run.viewer.pressKey(XK_Escape, false, run.numbers);
    int status = -1;
    ASSERT_TRUE(run.viewer.waitForExit(status)) << "the viewer still runs after Esc";
    ASSERT_TRUE(WIFEXITED(status)) << "raw wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(run.viewer.output(), "");
    EXPECT_EQ(run.viewer.errorOutput(), "");
}

TEST(ExplainEndToEnd, ALeftDragInTheOutsideWindowOrbitsItsCameraOnly) {
    ExplainedViewer run;
    ASSERT_TRUE(run.started());
    ViewerProcess& viewer = run.viewer;
    const WindowImage main = viewer.settledCapture();
    const WindowImage outside = viewer.settledCapture(run.outside);
    const WindowImage numbers = viewer.settledCapture(run.numbers);
    viewer.movePointer(200, 200, run.outside);
    viewer.pressButton(Button1);
    viewer.movePointer(260, 230, run.outside);
    viewer.releaseButton(Button1);
    EXPECT_GT(differingPixels(viewer.waitForChange(outside, 10000, run.outside), outside), 0)
        << "the outside camera did not move";
    EXPECT_EQ(differingPixels(viewer.settledCapture(), main), 0) << "the model turned";
    EXPECT_EQ(differingPixels(viewer.settledCapture(run.numbers), numbers), 0);
}

namespace {

constexpr Rgb BACKGROUND{153, 153, 153};  // the main window's grey
constexpr Rgb YELLOW{255, 255, 0};        // the X axis
constexpr Rgb CYAN{0, 255, 255};          // the Y axis

// Where the numbers window writes a character: 10-pixel characters from 10 pixels in, a line
// every 15 pixels from 10 pixels down; the middle of a field of `length` characters at
// `column` of `line`.
int fieldX(int column, int length) {
    return 10 + 10 * column + 5 * length;
}
int lineY(int line) {
    return 10 + 15 * line + 7;
}

// The leftmost column holding a pixel of exactly this colour, -1 if none.
int leftmostOf(const WindowImage& image, const Rgb& colour) {
    for (int x = 0; x < image.width; ++x) {
        for (int y = 0; y < image.height; ++y) {
            if (image.at(x, y) == colour) {
                return x;
            }
        }
    }
    return -1;
}

// The smallest box around the pixels that are not `background`; width over height.
struct Ink {
    int left = 1 << 20;
    int right = -1;
    int top = 1 << 20;
    int bottom = -1;
    int count = 0;
    double ratio() const {
        return static_cast<double>(right - left + 1) / (bottom - top + 1);
    }
};
Ink inkOf(const WindowImage& image, const std::function<bool(const Rgb&)>& isInk) {
    Ink ink;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (isInk(image.at(x, y))) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ++ink.count;
            }
        }
    }
    return ink;
}

void drag(ViewerProcess& viewer, Window window, int fromX, int toX, int y) {
    viewer.movePointer(fromX, y, window);
    viewer.pressButton(Button1);
    viewer.movePointer(toX, y, window);
    viewer.releaseButton(Button1);
}

}  // namespace

TEST(ExplainEndToEnd, ADraggedFieldMovesTheMainPictureAsTheNewCallPredicts) {
    ExplainedViewer run;
    ASSERT_TRUE(run.started());
    ViewerProcess& viewer = run.viewer;
    // glOrtho(l, r, ...) puts the model's origin, where the X and Y axes start, at window x
    // (0 - l) / (r - l) * 200: with -1.2 and 1.2 at 100, with right dragged to 3.2 at 54.5.
    const WindowImage before = viewer.settledCapture();
    const double originBefore = 1.2 / 2.4 * 200;
    EXPECT_NEAR(leftmostOf(before, YELLOW) + 0.5, originBefore, 1.0);
    EXPECT_NEAR(leftmostOf(before, CYAN) + 0.5, originBefore, 1.0);

    // "glOrtho(-1.2, " is 14 characters; right, "1.2", follows. Two pixels a step of 0.1:
    // 40 pixels to the right add 2.
    const int x = fieldX(14, 3);
    const int y = lineY(1);
    viewer.movePointer(x, y, run.numbers);
    viewer.pressButton(Button1);
    viewer.movePointer(x + 20, y, run.numbers);
    // The main window follows during the drag.
    const WindowImage during = viewer.waitForChange(before);
    EXPECT_GT(differingPixels(during, before), 0) << "nothing moved while the button was held";
    viewer.movePointer(x + 40, y, run.numbers);
    viewer.releaseButton(Button1);
    const WindowImage after = viewer.waitForChange(during);
    const double originAfter = 1.2 / 4.4 * 200;
    EXPECT_NEAR(leftmostOf(after, YELLOW) + 0.5, originAfter, 1.0);
    EXPECT_NEAR(leftmostOf(after, CYAN) + 0.5, originAfter, 1.0);
    // The vertical extent stays: bottom and top did not change.
    const auto drawn = [](const Rgb& c) { return !(c == BACKGROUND); };
    EXPECT_NEAR(inkOf(after, drawn).top, inkOf(before, drawn).top, 1);

    // With Shift held, a step is a tenth: 40 pixels to the left take 20 steps of 0.01 off the
    // 3.2 now in that field, and the origin moves to 1.2 / (3 + 1.2) * 200.
    viewer.movePointer(x, y, run.numbers);
    viewer.holdKey(XK_Shift_L, true);
    viewer.pressButton(Button1);
    viewer.movePointer(x - 40, y, run.numbers);
    viewer.releaseButton(Button1);
    viewer.holdKey(XK_Shift_L, false);
    const WindowImage fine = viewer.waitForChange(after);
    EXPECT_NEAR(leftmostOf(fine, YELLOW) + 0.5, 1.2 / 4.2 * 200, 1.0);
    EXPECT_EQ(viewer.output(), "");
}

TEST(ExplainEndToEnd, PKeepsThePictureOfSetup3AndAFullRoundGivesItBack) {
    ExplainedViewer run;
    ASSERT_TRUE(run.started());
    ViewerProcess& viewer = run.viewer;
    WindowImage numbers = viewer.settledCapture(run.numbers);
    for (int press = 0; press < 3; ++press) {
        viewer.pressKey(XK_space);
        numbers = viewer.waitForChange(numbers, 10000, run.numbers);
    }
    const WindowImage frustum = viewer.settledCapture();
    const WindowImage setup4 = [&] {
        viewer.pressKey(XK_space);
        viewer.waitForChange(numbers, 10000, run.numbers);
        const WindowImage picture = viewer.waitForChange(frustum);
        return picture;
    }();
    // Back to set-up 3: six more spaces.
    for (int press = 0; press < 6; ++press) {
        viewer.pressKey(XK_space);
    }
    ASSERT_TRUE(viewer.waitForImage(frustum));
    numbers = viewer.settledCapture(run.numbers);

    viewer.pressKey(XK_p, false, run.outside);
    numbers = viewer.waitForChange(numbers, 10000, run.numbers);
    const WindowImage perspective = viewer.settledCapture();
    const int changed = differingPixels(perspective, frustum);
    const int changedBySetup4 = differingPixels(setup4, frustum);
    std::printf("p on set-up 3: %d pixels differ from the frustum's picture (set-up 4: %d)\n",
                changed, changedBySetup4);
    EXPECT_LT(changed, 40) << "the same volume as a perspective";
    EXPECT_LT(changed, changedBySetup4);

    viewer.pressKey(XK_p, false, run.numbers);
    const WindowImage orthographic = viewer.waitForChange(perspective);
    EXPECT_GT(differingPixels(orthographic, frustum), 500) << "the orthographic picture";
    viewer.pressKey(XK_p);
    EXPECT_TRUE(viewer.waitForImage(frustum)) << "a full round gives the frustum's picture back";
    EXPECT_EQ(viewer.output(), "");
}

TEST(ExplainEndToEnd, FAt400By150GivesTheCubeTheShapeItHasIn200By200) {
    ExplainedViewer run;
    ASSERT_TRUE(run.started());
    ViewerProcess& viewer = run.viewer;
    const auto drawn = [](const Rgb& c) { return !(c == BACKGROUND); };
    const Ink square = inkOf(viewer.settledCapture(), drawn);
    viewer.pressKey(XK_r);
    ASSERT_TRUE(viewer.waitForSize(400, 150));
    const WindowImage wideImage = viewer.waitForPicture([](const WindowImage& image) {
        return image.width == 400 && image.height == 150 && image.at(399, 149) == BACKGROUND;
    });
    ASSERT_EQ(wideImage.width, 400);
    EXPECT_EQ(wideImage.at(399, 149), BACKGROUND) << toString(wideImage.at(399, 149));
    const Ink wide = inkOf(wideImage, drawn);
    viewer.pressKey(XK_f, false, run.outside);
    const Ink fixed = inkOf(viewer.waitForChange(wideImage), drawn);
    std::printf("width over height: 200 by 200 %.3f, 400 by 150 %.3f, fixed %.3f\n", square.ratio(),
                wide.ratio(), fixed.ratio());
    // Stretched, the picture is 400 / 150 wider against its height than in the square window;
    // fixed, the aspect ratio follows the window and the shape comes back.
    EXPECT_NEAR(wide.ratio() / square.ratio(), (400.0 / 200.0) / (150.0 / 200.0), 0.2);
    EXPECT_NEAR(fixed.ratio() / square.ratio(), 1.0, 0.05);
    EXPECT_EQ(viewer.output(), "");
}

TEST(ExplainEndToEnd, NearAndFarDraggedPastTheirBoundsStopThereWithoutAnErrorLine) {
    ExplainedViewer run;
    ASSERT_TRUE(run.started());
    ViewerProcess& viewer = run.viewer;
    WindowImage numbers = viewer.settledCapture(run.numbers);
    for (int press = 0; press < 6; ++press) {
        viewer.pressKey(XK_space, false, run.numbers);
        numbers = viewer.waitForChange(numbers, 10000, run.numbers);
    }
    const WindowImage setup6 = viewer.settledCapture();
    const auto drawn = [](const Rgb& c) { return !(c == BACKGROUND); };
    const Rgb atBound{255, 115, 89};
    const auto isAtBound = [&](const Rgb& c) { return nearColour(c, atBound, 2); };
    EXPECT_EQ(inkOf(numbers, isAtBound).count, 0) << "no field at a bound yet";

    // gluPerspective(66, 1, 0.5, 10): near at column 22. 300 pixels to the left ask for
    // 0.5 - 150 * 0.01: near stops at 0.01, still in front of the eye. The angle of view is
    // kept, so the cube keeps its picture.
    drag(viewer, run.numbers, fieldX(22, 3), fieldX(22, 3) - 300, lineY(1));
    numbers = viewer.waitForChange(numbers, 10000, run.numbers);
    const WindowImage nearAtBound = viewer.settledCapture();
    EXPECT_GT(inkOf(numbers, isAtBound).count, 20) << "the field at its bound shows its colour";
    const int inkBefore = inkOf(setup6, drawn).count;
    const int inkAfter = inkOf(nearAtBound, drawn).count;
    EXPECT_NEAR(inkAfter, inkBefore, inkBefore / 20) << "the cube is still drawn";
    EXPECT_EQ(viewer.output(), "");

    // Now gluPerspective(66, 1, 0.01, 10): far at column 28 goes down to near + 0.01, which
    // leaves the model 2.5 units away outside the volume: the window shows its grey alone.
    drag(viewer, run.numbers, fieldX(28, 2), fieldX(28, 2) - 400, lineY(1));
    const WindowImage farAtBound = viewer.waitForChange(nearAtBound);
    EXPECT_EQ(inkOf(farAtBound, drawn).count, 0);
    viewer.pressKey(XK_minus, false, run.numbers);
    viewer.pressKey(XK_minus, false, run.numbers);
    // A frame of the main window after the presses reports any error before it is shown.
    EXPECT_TRUE(viewer.waitForFrame());
    EXPECT_EQ(viewer.output(), "") << "an edit made a call invalid";

    // Home brings the preset back.
    viewer.pressKey(XK_Home, false, run.numbers);
    EXPECT_TRUE(viewer.waitForImage(setup6));
    EXPECT_EQ(viewer.output(), "");
}

TEST(ExplainEndToEnd, WithoutTheOptionTheEditingKeysLeaveEveryPixel) {
    ViewerProcess viewer;
    ASSERT_TRUE(viewer.started());
    viewer.pressKey(XK_space);
    viewer.pressKey(XK_space);
    viewer.pressKey(XK_space);
    const WindowImage before = viewer.settledCapture();
    for (const unsigned long key : {XK_Tab, XK_equal, XK_plus, XK_minus, XK_KP_Add, XK_KP_Subtract,
                                    XK_p, XK_f, XK_v, XK_Home}) {
        viewer.pressKey(key);
    }
    viewer.pressKey(XK_plus, true);
    EXPECT_EQ(differingPixels(viewer.settledCapture(), before), 0);
    EXPECT_EQ(viewer.output(), "");
}

TEST(ExplainEndToEnd, TheOutsideViewKeepsTheModelWholeWhenScaledUpOrMovedFarAway) {
    // The ground, the near and far planes, the volume's edges and the eye, and their labels
    // with their black plates.
    const Rgb volumeColours[] = {Rgb{51, 51, 51},    Rgb{51, 204, 102},  Rgb{255, 153, 51},
                                 Rgb{204, 204, 204}, Rgb{255, 255, 255}, Rgb{0, 0, 0}};
    const auto isModel = [&](const Rgb& c) {
        for (const Rgb& volume : volumeColours) {
            if (c == volume) {
                return false;
            }
        }
        return true;
    };
    const struct {
        const char* name;
        int spaces;
        unsigned long key;
        int presses;
    } cases[] = {
        {"set-up 0, Page Up 463 times: scale 1.01^463, about 100", 0, XK_Prior, 463},
        {"set-up 1, z 160 times: 16 units farther", 1, XK_z, 160},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExplainedViewer run;
        ASSERT_TRUE(run.started());
        ViewerProcess& viewer = run.viewer;
        for (int press = 0; press < c.spaces; ++press) {
            viewer.pressKey(XK_space);
        }
        WindowImage outside = viewer.settledCapture(run.outside);
        for (int press = 0; press < c.presses; ++press) {
            viewer.pressKey(c.key);
        }
        outside = viewer.waitForChange(outside, 20000, run.outside);
        const Ink model = inkOf(outside, isModel);
        std::printf("%s: model pixels %d in (%d, %d) to (%d, %d) of %d by %d\n", c.name,
                    model.count, model.left, model.top, model.right, model.bottom, outside.width,
                    outside.height);
        EXPECT_GT(model.count, 20);
        EXPECT_GT(model.left, 1);
        EXPECT_GT(model.top, 1);
        EXPECT_LT(model.right, outside.width - 2);
        EXPECT_LT(model.bottom, outside.height - 2);
        EXPECT_EQ(viewer.output(), "");
    }
}

TEST(ExplainEndToEnd, AFieldUnderThePointerIsHighlightedAndOnlyThen) {
    ExplainedViewer run;
    ASSERT_TRUE(run.started());
    ViewerProcess& viewer = run.viewer;
    const Rgb hovered{77, 77, 107};  // the field's lighter ground
    const auto isHovered = [&](const Rgb& c) { return nearColour(c, hovered, 1); };
    viewer.movePointer(5, 5, run.numbers);
    const WindowImage away = viewer.settledCapture(run.numbers);
    EXPECT_EQ(inkOf(away, isHovered).count, 0);

    // Over "1.2", the right of glOrtho(-1.2, 1.2, ...): its ground lights up around it.
    viewer.movePointer(fieldX(14, 3), lineY(1), run.numbers);
    const Ink ground = inkOf(viewer.waitForChange(away, 10000, run.numbers), isHovered);
    EXPECT_GT(ground.count, 100);
    EXPECT_NEAR(ground.left, 10 + 10 * 14 - 1, 1);
    EXPECT_NEAR(ground.right, 10 + 10 * 17, 1);
    EXPECT_NEAR(ground.top, lineY(1) - 7, 1);

    viewer.movePointer(5, 5, run.numbers);
    EXPECT_TRUE(viewer.waitForImage(away, 10000, run.numbers));

    // Straight from the field into the main window: the highlight leaves with the pointer.
    viewer.movePointer(fieldX(14, 3), lineY(1), run.numbers);
    const WindowImage lit = viewer.waitForChange(away, 10000, run.numbers);
    EXPECT_GT(inkOf(lit, isHovered).count, 100);
    viewer.movePointer(100, 100);
    EXPECT_TRUE(viewer.waitForImage(away, 10000, run.numbers))
        << "the field stays highlighted after the pointer left the numbers window";
}

TEST(ExplainEndToEnd, TheClipSpaceWindowOpensApartFromTheOthersAndTheMainWindowsPlace) {
    ExplainedViewer run;
    ASSERT_TRUE(run.started()) << "clip-space window " << run.clip;
    const WindowGeometry clip = run.viewer.geometry(run.clip);
    const WindowGeometry largestMain{50, 50, 400, 300};
    EXPECT_EQ(clip.width, 300);
    EXPECT_EQ(clip.height, 300);
    for (const WindowGeometry& other :
         {largestMain, run.viewer.geometry(run.outside), run.viewer.geometry(run.numbers)}) {
        EXPECT_FALSE(overlap(clip, other)) << describe(clip) << " and " << describe(other);
    }
    EXPECT_EQ(run.viewer.output(), "");
}

TEST(ExplainEndToEnd, CInAnyWindowCyclesTheClipSpaceStagesAndNothingElse) {
    ExplainedViewer run;
    ASSERT_TRUE(run.started());
    ViewerProcess& viewer = run.viewer;
    const WindowImage main = viewer.settledCapture();
    const WindowImage outside = viewer.settledCapture(run.outside);
    // x, y and z against w, device coordinates, eye space: each press from another window.
    std::vector<WindowImage> stages = {viewer.settledCapture(run.clip)};
    const Window pressedIn[4] = {viewer.window(), run.numbers, run.clip, run.outside};
    for (int press = 0; press < 4; ++press) {
        SCOPED_TRACE("press " + std::to_string(press + 1));
        viewer.pressKey(XK_c, false, pressedIn[press]);
        stages.push_back(viewer.waitForChange(stages.back(), 10000, run.clip));
        for (size_t before = 0; before + 1 < stages.size(); ++before) {
            EXPECT_GT(differingPixels(stages.back(), stages[before]), 0) << "stage " << before;
        }
    }
    viewer.pressKey(XK_c, false, run.numbers);
    EXPECT_TRUE(viewer.waitForImage(stages[0], 10000, run.clip)) << "five stages, then the first";
    EXPECT_EQ(differingPixels(viewer.settledCapture(), main), 0);
    EXPECT_EQ(differingPixels(viewer.settledCapture(run.outside), outside), 0);
    EXPECT_EQ(viewer.output(), "");
}

TEST(ExplainEndToEnd, TheClipSpaceWindowOrbitsZoomsAndResetsOnItsOwn) {
    ExplainedViewer run;
    ASSERT_TRUE(run.started());
    ViewerProcess& viewer = run.viewer;
    const WindowImage main = viewer.settledCapture();
    const WindowImage outside = viewer.settledCapture(run.outside);
    // Device coordinates (the plots of clip space are flat).
    const WindowImage plot = viewer.settledCapture(run.clip);
    for (int press = 0; press < 3; ++press) {
        viewer.pressKey(XK_c, false, run.clip);
    }
    const WindowImage clip = viewer.waitForChange(plot, 10000, run.clip);
    viewer.movePointer(200, 200, run.clip);
    viewer.pressButton(Button1);
    viewer.movePointer(260, 230, run.clip);
    viewer.releaseButton(Button1);
    const WindowImage turned = viewer.waitForChange(clip, 10000, run.clip);
    EXPECT_GT(differingPixels(turned, clip), 0) << "the left drag did not orbit";
    viewer.movePointer(100, 120, run.clip);
    viewer.pressButton(Button4);
    viewer.releaseButton(Button4);
    EXPECT_GT(differingPixels(viewer.waitForChange(turned, 10000, run.clip), turned), 0)
        << "the wheel did not zoom";
    EXPECT_EQ(differingPixels(viewer.settledCapture(), main), 0) << "the model turned";
    EXPECT_EQ(differingPixels(viewer.settledCapture(run.outside), outside), 0)
        << "the outside orbit moved";
    viewer.pressKey(XK_Home, false, run.clip);
    EXPECT_TRUE(viewer.waitForImage(clip, 10000, run.clip)) << "Home did not bring the orbit back";
}

namespace {

// Whether a pixel has this colour, give or take the rounding of a channel.
bool near(const Rgb& pixel, const Rgb& colour) {
    return std::abs(pixel.r - colour.r) <= 1 && std::abs(pixel.g - colour.g) <= 1 &&
           std::abs(pixel.b - colour.b) <= 1;
}

// A straight line x = slope * y + offset through window pixels, fitted by least squares.
struct PixelLine {
    double slope = 0.0;
    double offset = 0.0;
    double at(double y) const {
        return slope * y + offset;
    }
};
PixelLine fitLine(const std::vector<std::pair<int, int>>& points) {
    double n = 0.0, sy = 0.0, sx = 0.0, syy = 0.0, sxy = 0.0;
    for (const auto& [y, x] : points) {
        n += 1.0;
        sy += y;
        sx += x;
        syy += static_cast<double>(y) * y;
        sxy += static_cast<double>(x) * y;
    }
    const double slope = (n * sxy - sx * sy) / (n * syy - sy * sy);
    return {slope, (sx - slope * sy) / n};
}

}  // namespace

// The clip stage plots x against w with the wedge -w <= x <= w. Where the main window clips
// nothing, every pixel of the model lies between the wedge's sides as drawn, and the model
// reaches across the wedge as far as the test's own arithmetic puts its vertices: its leftmost
// and rightmost ink at the least and the greatest x / w of the cube's corners and the axes' ends.
TEST(ExplainEndToEnd, TheClipStageDrawsAModelTheMainWindowDoesNotClipWithinTheWedge) {
    const Rgb WEDGE_SIDE{204, 204, 204};
    const Rgb MODEL_INK[] = {{217, 153, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    const struct {
        const char* setup;
        Matrix projection;
        double eyeDistance;
    } cases[] = {
        {"0", orthographicMatrix(-1.2, 1.2, -1.2, 1.2, -5, 5), 0.0},
        {"2", perspectiveMatrix(14.7, 1, 5, 15), 10.0},
        {"4", perspectiveMatrix(31, 1, 2, 10), 5.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("set-up ") + c.setup);
        // The vertices: the cube's corners, the origin and the axes' ends.
        const Matrix toClip = multiply(
            c.projection,
            multiply(multiply(translationMatrix(0, 0, -c.eyeDistance), rotationMatrix(20.0, 0)),
                     rotationMatrix(-35.0, 1)));
        std::vector<std::array<double, 4>> vertices = {
            {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
        for (int corner = 0; corner < 8; ++corner) {
            vertices.push_back({(corner & 1) ? 0.65 : -0.65, (corner & 2) ? 0.65 : -0.65,
                                (corner & 4) ? 0.65 : -0.65, 1.0});
        }
        double leastRatio = 1.0;
        double greatestRatio = -1.0;
        for (const auto& vertex : vertices) {
            const auto clip = transform(toClip, vertex);
            ASSERT_TRUE(clip[3] > 0 && std::abs(clip[0]) <= clip[3] &&
                        std::abs(clip[1]) <= clip[3] && std::abs(clip[2]) <= clip[3])
                << "the main window clips (" << clip[0] << ", " << clip[1] << ", " << clip[2]
                << ", " << clip[3] << ")";
            leastRatio = std::min(leastRatio, clip[0] / clip[3]);
            greatestRatio = std::max(greatestRatio, clip[0] / clip[3]);
        }

        ExplainedViewer run({"--setup", c.setup});
        ASSERT_TRUE(run.started());
        const WindowImage image = run.viewer.settledCapture(run.clip);
        ASSERT_FALSE(image.pixels.empty());
        // The wedge's sides: the leftmost and the rightmost side pixel of each row that has
        // both (a side may end a row before the other).
        std::vector<std::pair<int, int>> leftSide;
        std::vector<std::pair<int, int>> rightSide;
        for (int y = 0; y < image.height; ++y) {
            int least = image.width;
            int most = -1;
            for (int x = 0; x < image.width; ++x) {
                if (near(image.at(x, y), WEDGE_SIDE)) {
                    least = std::min(least, x);
                    most = std::max(most, x);
                }
            }
            if (most - least >= 2) {
                leftSide.emplace_back(y, least);
                rightSide.emplace_back(y, most);
            }
        }
        ASSERT_GT(leftSide.size(), 50u) << "no wedge drawn";
        const PixelLine left = fitLine(leftSide);
        const PixelLine right = fitLine(rightSide);
        // A V opening upward (X's rows count down), its sides mirror images.
        EXPECT_GT(left.slope, 0.1);
        EXPECT_NEAR(right.slope, -left.slope, 0.05 * left.slope);
        int ink = 0;
        int outside = 0;
        double leastSeen = 1.0;
        double greatestSeen = -1.0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const Rgb pixel = image.at(x, y);
                if (std::none_of(std::begin(MODEL_INK), std::end(MODEL_INK),
                                 [&](const Rgb& colour) { return near(pixel, colour); })) {
                    continue;
                }
                ++ink;
                if (x < left.at(y) - 1.5 || x > right.at(y) + 1.5) {
                    if (++outside <= 5) {
                        ADD_FAILURE()
                            << "model ink at (" << x << ", " << y << ") outside the wedge "
                            << left.at(y) << " to " << right.at(y);
                    }
                }
                const double middle = (left.at(y) + right.at(y)) / 2;
                const double half = (right.at(y) - left.at(y)) / 2;
                leastSeen = std::min(leastSeen, (x - middle) / half);
                greatestSeen = std::max(greatestSeen, (x - middle) / half);
            }
        }
        EXPECT_GT(ink, 100) << "no model drawn";
        EXPECT_EQ(outside, 0) << "of " << ink << " pixels of the model";
        // Two pixels either way at the model's narrowest half-width of the wedge.
        EXPECT_NEAR(leastSeen, leastRatio, 0.05) << "expected the leftmost x / w " << leastRatio;
        EXPECT_NEAR(greatestSeen, greatestRatio, 0.05)
            << "expected the rightmost x / w " << greatestRatio;
    }
}

// Text in the clip-space window keeps to it at any size: in every stage, at 200 by 200 and at
// 300 by 300 (the window resized by another client), no ink of text touches the window's edge
// pixels, and no label (a corner's w, an axis's mark or name) reaches into the rows of the
// heading.
TEST(ExplainEndToEnd, ClipSpaceTextKeepsOffTheEdgesAndLabelsOffTheHeading) {
    const Rgb HEADING[] = {{242, 242, 242}, {255, 217, 77}};
    const Rgb LABELS[] = {{179, 230, 255}, {204, 204, 153}};
    for (const char* setup : {"0", "3"}) {
        ExplainedViewer run({"--setup", setup});
        ASSERT_TRUE(run.started());
        ViewerProcess& viewer = run.viewer;
        for (const auto& [width, height] : {std::pair{200, 200}, std::pair{300, 300}}) {
            viewer.resizeWindow(width, height, run.clip);
            ASSERT_TRUE(viewer.waitForSize(width, height, 10000, run.clip));
            WindowImage before;
            for (int stage = 0; stage < 5; ++stage) {
                SCOPED_TRACE(std::string("set-up ") + setup + ", " + std::to_string(width) +
                             " by " + std::to_string(height) + ", " + std::to_string(stage) +
                             " presses of c");
                const WindowImage image = stage == 0
                                              ? viewer.settledCapture(run.clip)
                                              : viewer.waitForChange(before, 10000, run.clip);
                ASSERT_EQ(image.width, width);
                ASSERT_NE(image, before) << "c changed nothing";
                int headingBottom = -1;
                int labelTop = image.height;
                int labelInk = 0;
                int onEdge = 0;
                for (int y = 0; y < image.height; ++y) {
                    for (int x = 0; x < image.width; ++x) {
                        const Rgb pixel = image.at(x, y);
                        const bool heading = near(pixel, HEADING[0]) || near(pixel, HEADING[1]);
                        const bool label = near(pixel, LABELS[0]) || near(pixel, LABELS[1]);
                        if (heading) {
                            headingBottom = std::max(headingBottom, y);
                        }
                        if (label) {
                            ++labelInk;
                            labelTop = std::min(labelTop, y);
                        }
                        if ((heading || label) &&
                            (x == 0 || y == 0 || x == image.width - 1 || y == image.height - 1)) {
                            ++onEdge;
                        }
                    }
                }
                EXPECT_GE(headingBottom, 8) << "no heading";
                EXPECT_EQ(onEdge, 0) << "pixels of text on the window's edge";
                EXPECT_GT(labelTop, headingBottom)
                    << "a label reaches row " << labelTop << ", the heading row " << headingBottom;
                // The eye stage (after four presses) has no labels; the others have.
                if (stage != 4) {
                    EXPECT_GT(labelInk, 20) << "no labels";
                }
                before = image;
                viewer.pressKey(XK_c, false, run.clip);
            }
            // Back at the first stage.
            viewer.waitForChange(before, 10000, run.clip);
        }
    }
}

namespace {

constexpr Rgb PROBE_MARK{255, 115, 0};

// The middle of the probe's mark in a picture (X's rows, top first), or (-1, -1).
std::pair<double, double> markCentre(const WindowImage& image) {
    double sumX = 0.0;
    double sumY = 0.0;
    int count = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (nearColour(image.at(x, y), PROBE_MARK, 2)) {
                sumX += x + 0.5;
                sumY += y + 0.5;
                ++count;
            }
        }
    }
    return count == 0 ? std::pair{-1.0, -1.0} : std::pair{sumX / count, sumY / count};
}

// Where set-up 0 puts a corner of the cube in the 200 by 200 window at start-up, counted from
// the top left: glOrtho(-1.2, 1.2, ...) after the turns of 20 degrees about x and -35 about y.
std::pair<double, double> setup0Corner(int index) {
    const double a = 20.0 * 3.14159265358979323846 / 180.0;
    const double b = -35.0 * 3.14159265358979323846 / 180.0;
    const double x = (index & 1) ? 0.65 : -0.65;
    const double y = (index & 2) ? 0.65 : -0.65;
    const double z = (index & 4) ? 0.65 : -0.65;
    // Turned about y, then about x.
    const double x1 = std::cos(b) * x + std::sin(b) * z;
    const double z1 = -std::sin(b) * x + std::cos(b) * z;
    const double y2 = std::cos(a) * y - std::sin(a) * z1;
    return {(x1 / 1.2 + 1.0) * 100.0, 200.0 - (y2 / 1.2 + 1.0) * 100.0};
}

}  // namespace

TEST(ExplainEndToEnd, KAndAClickNearACornerMarkItInTheMainWindowWhereTheArithmeticPutsIt) {
    ExplainedViewer run;
    ASSERT_TRUE(run.started());
    ViewerProcess& viewer = run.viewer;
    const WindowImage before = viewer.settledCapture();
    ASSERT_EQ(markCentre(before).first, -1.0) << "no probe at start-up";
    viewer.pressKey(XK_k, false, run.numbers);
    const auto atFirst = markCentre(viewer.waitForChange(before));
    const auto expectedFirst = setup0Corner(0);
    EXPECT_NEAR(atFirst.first, expectedFirst.first, 1.0);
    EXPECT_NEAR(atFirst.second, expectedFirst.second, 1.0);

    // A click three pixels off corner 6 picks it, and the drag it starts turns nothing.
    const auto corner6 = setup0Corner(6);
    const WindowImage marked = viewer.settledCapture();
    viewer.movePointer(static_cast<int>(corner6.first) + 3, static_cast<int>(corner6.second));
    viewer.pressButton(Button1);
    viewer.releaseButton(Button1);
    const auto atClicked = markCentre(viewer.waitForChange(marked));
    EXPECT_NEAR(atClicked.first, corner6.first, 1.0);
    EXPECT_NEAR(atClicked.second, corner6.second, 1.0);

    // Two presses from corner 6: corner 7, then off.
    for (int i = 0; i < 2; ++i) {
        viewer.pressKey(XK_k, false, run.clip);
    }
    EXPECT_TRUE(viewer.waitForImage(before)) << "after the last corner the probe is off";
    EXPECT_EQ(viewer.output(), "");
}

// A click near the middle of an edge of the cube, where no corner is near, probes the point of
// the edge nearest the pointer: the mark stands at the foot of the perpendicular from the
// pointer to the edge that the test draws between its own corners.
TEST(ExplainEndToEnd, AClickNearAnEdgeMarksItsNearestPointOnThatEdge) {
    const struct {
        const char* name;
        int from;  // the edge's corners, as setup0Corner numbers them
        int to;
        double along;   // where the pointer goes, as a fraction of the edge
        double offset;  // and how far off it, in pixels, square to the edge
    } cases[] = {
        {"the right side, from corner 1 to 3", 1, 3, 0.5, 4.0},
        {"the top edge, from corner 2 to 3", 2, 3, 0.4, -5.0},
        {"the left side, from corner 4 to 6", 4, 6, 0.6, -4.0},
    };
    ExplainedViewer run;
    ASSERT_TRUE(run.started());
    ViewerProcess& viewer = run.viewer;
    WindowImage before = viewer.settledCapture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = setup0Corner(c.from);
        const auto b = setup0Corner(c.to);
        const double dx = b.first - a.first;
        const double dy = b.second - a.second;
        const double length = std::hypot(dx, dy);
        // The pointer's pixel, and its centre, which the program measures from.
        const int x = static_cast<int>(a.first + c.along * dx - c.offset * dy / length);
        const int y = static_cast<int>(a.second + c.along * dy + c.offset * dx / length);
        const double t = ((x + 0.5 - a.first) * dx + (y + 0.5 - a.second) * dy) / (length * length);
        const std::pair<double, double> foot{a.first + t * dx, a.second + t * dy};
        viewer.movePointer(x, y);
        viewer.pressButton(Button1);
        viewer.releaseButton(Button1);
        const WindowImage marked = viewer.waitForChange(before);
        const auto at = markCentre(marked);
        std::printf("%s: pointer (%d, %d), expected mark (%.2f, %.2f), drawn at (%.2f, %.2f)\n",
                    c.name, x, y, foot.first, foot.second, at.first, at.second);
        EXPECT_NEAR(at.first, foot.first, 2.0);
        EXPECT_NEAR(at.second, foot.second, 2.0);
        // On the edge: no farther from its line than the mark's own rounding.
        const double off =
            std::abs((at.first - a.first) * dy - (at.second - a.second) * dx) / length;
        EXPECT_LT(off, 1.5);
        before = marked;
    }
    // k goes on from a clicked point to the first corner.
    viewer.pressKey(XK_k, false, run.numbers);
    const auto first = markCentre(viewer.waitForChange(before));
    EXPECT_NEAR(first.first, setup0Corner(0).first, 1.0);
    EXPECT_NEAR(first.second, setup0Corner(0).second, 1.0);
    EXPECT_EQ(viewer.output(), "");
}

// The grid is 400 units wide; the outside view frames the eye, the volume and the part of the
// grid they hold, not all of it drawn into a few pixels: no solid patch of the grid's grey, its
// ground shows between the lines, and the eye's cross stands clear (white pixels away from
// every black label plate).
TEST(ExplainEndToEnd, WithTheGridTheOutsideViewShowsItsGroundAndTheEye) {
    const Rgb ground{51, 51, 51};
    const Rgb white{255, 255, 255};
    // The grid's grey, in full or faint where the volume does not hold it.
    const auto grey = [](const Rgb& p) {
        return p.r == p.g && p.g == p.b && p.r >= 60 && p.r <= 200;
    };
    for (const char* setup : {"0", "4", "6"}) {
        SCOPED_TRACE(std::string("set-up ") + setup);
        ExplainedViewer run({"--model", "grid", "--setup", setup});
        ASSERT_TRUE(run.started());
        const WindowImage outside = run.viewer.settledCapture(run.outside);
        int background = 0;
        int eye = 0;
        int solid = 0;  // grey pixels with nothing but grey around them
        for (int y = 0; y < outside.height; ++y) {
            for (int x = 0; x < outside.width; ++x) {
                background += outside.at(x, y) == ground ? 1 : 0;
                bool patch = x > 0 && y > 0 && x + 1 < outside.width && y + 1 < outside.height;
                for (int v = y - 1; patch && v <= y + 1; ++v) {
                    for (int u = x - 1; patch && u <= x + 1; ++u) {
                        patch = grey(outside.at(u, v));
                    }
                }
                solid += patch ? 1 : 0;
                if (!(outside.at(x, y) == white)) {
                    continue;
                }
                bool nearPlate = false;
                for (int v = std::max(0, y - 3); v <= std::min(outside.height - 1, y + 3); ++v) {
                    for (int u = std::max(0, x - 3); u <= std::min(outside.width - 1, x + 3); ++u) {
                        nearPlate = nearPlate || outside.at(u, v) == Rgb{0, 0, 0};
                    }
                }
                eye += nearPlate ? 0 : 1;
            }
        }
        const double share = static_cast<double>(background) / (outside.width * outside.height);
        std::printf(
            "set-up %s: %.1f%% of the outside view is its ground, %d white pixels of the "
            "eye, %d pixels of solid grey\n",
            setup, 100.0 * share, eye, solid);
        EXPECT_GT(share, 0.25) << "a grey blob";
        EXPECT_LT(solid, 200) << "the grid drawn as a grey patch";
        EXPECT_GE(eye, 8) << "no eye cross";
        EXPECT_EQ(run.viewer.output(), "");
    }
}

TEST(ExplainEndToEnd, WithoutTheOptionCKMAndWChangeNoPixelAndPrintNothing) {
    ViewerProcess viewer;
    ASSERT_TRUE(viewer.started());
    viewer.pressKey(XK_space);
    viewer.pressKey(XK_space);
    const WindowImage before = viewer.settledCapture();
    for (const unsigned long key : {XK_c, XK_k, XK_m, XK_w}) {
        viewer.pressKey(key);
        viewer.pressKey(key, true);
    }
    // A click on a corner with the left button picks nothing either.
    const auto corner = setup0Corner(6);
    viewer.movePointer(static_cast<int>(corner.first), static_cast<int>(corner.second));
    viewer.pressButton(Button1);
    viewer.releaseButton(Button1);
    EXPECT_EQ(differingPixels(viewer.settledCapture(), before), 0);
    EXPECT_EQ(viewer.output(), "");
}

TEST(ExplainEndToEnd, MChangesTheModelInEveryWindowAndFivePressesBringTheCubeBack) {
    ExplainedViewer run;
    ASSERT_TRUE(run.started());
    ViewerProcess& viewer = run.viewer;
    const WindowImage main = viewer.settledCapture();
    const WindowImage outside = viewer.settledCapture(run.outside);
    const WindowImage clip = viewer.settledCapture(run.clip);
    viewer.pressKey(XK_m, false, run.numbers);
    EXPECT_GT(differingPixels(viewer.waitForChange(main), main), 0) << "main window";
    EXPECT_GT(differingPixels(viewer.waitForChange(outside, 10000, run.outside), outside), 0)
        << "outside window";
    EXPECT_GT(differingPixels(viewer.waitForChange(clip, 10000, run.clip), clip), 0)
        << "clip-space window";
    for (int press = 1; press < 5; ++press) {
        viewer.pressKey(XK_m, false, press % 2 == 0 ? run.clip : viewer.window());
    }
    EXPECT_TRUE(viewer.waitForImage(main)) << "five presses, the cube again";
    EXPECT_TRUE(viewer.waitForImage(outside, 10000, run.outside));
    EXPECT_EQ(viewer.output(), "");
}

namespace {

constexpr Rgb AT_BOUND{255, 115, 89};  // a field that stands at a bound of its range

// The call's line of the numbers window, left of the depth plot: where a field turns red.
WindowImage callLineOf(const WindowImage& image) {
    WindowImage line;
    line.width = 570;
    line.height = 15;
    for (int y = 0; y < line.height; ++y) {
        for (int x = 0; x < line.width; ++x) {
            line.pixels.push_back(image.at(x, lineY(1) - 7 + y));
        }
    }
    return line;
}

int redPixels(const WindowImage& image) {
    return inkOf(callLineOf(image), [](const Rgb& c) { return nearColour(c, AT_BOUND, 2); }).count;
}

// Clicks the window at (x, y): a press and a release without a move between them.
void click(ViewerProcess& viewer, Window window, int x, int y) {
    viewer.movePointer(x, y, window);
    viewer.pressButton(Button1);
    viewer.releaseButton(Button1);
}

// Types the characters of `text` (digits, '-' and '.') with the focus in the window.
void typeText(ViewerProcess& viewer, Window window, const std::string& text) {
    for (const char c : text) {
        const unsigned long keysym = c == '-' ? XK_minus : c == '.' ? XK_period : XK_0 + (c - '0');
        viewer.pressKey(keysym, false, window);
    }
}

// The code w prints for the main window's frame now: w, then a frame asked for after it, by
// which time the program has written the code.
std::string frameCode(ViewerProcess& viewer) {
    const size_t before = viewer.output().size();
    viewer.pressKey(XK_w);
    viewer.waitForFrame();
    return viewer.output().substr(before);
}

}  // namespace

TEST(ExplainEndToEnd, AClickOnAFieldTypedDigitsAndEnterGiveTheCallTheTypedValue) {
    ExplainedViewer run;
    ASSERT_TRUE(run.started());
    ViewerProcess& viewer = run.viewer;
    const std::string start = frameCode(viewer);
    ASSERT_NE(start.find("glOrtho(-1.2, 1.2, -1.2, 1.2, -5, 5);"), std::string::npos) << start;
    const WindowImage main = viewer.settledCapture();

    // Right of glOrtho, "1.2" from column 14 of line 1: a click opens it; p, space, Tab and a
    // digit 0 are the entry's while it is open, not commands.
    click(viewer, run.numbers, fieldX(14, 3), lineY(1));
    for (const unsigned long key : {XK_p, XK_space, XK_Tab}) {
        viewer.pressKey(key, false, run.numbers);
    }
    typeText(viewer, run.numbers, "03.2");
    viewer.pressKey(XK_Return, false, run.numbers);
    // glOrtho(l, r, ...) puts the model's origin at window x (0 - l) / (r - l) * 200.
    const WindowImage typed = viewer.waitForChange(main);
    EXPECT_NEAR(leftmostOf(typed, YELLOW) + 0.5, 1.2 / 4.4 * 200, 1.0);
    const std::string code = frameCode(viewer);
    EXPECT_NE(code.find("glOrtho(-1.2, 3.2, -1.2, 1.2, -5, 5);"), std::string::npos) << code;

    // A value past the field's range stops at its bound, right at left + 0.01, shown red.
    ASSERT_EQ(redPixels(viewer.settledCapture(run.numbers)), 0);
    click(viewer, run.numbers, fieldX(14, 3), lineY(1));
    typeText(viewer, run.numbers, "-7");
    viewer.pressKey(XK_Return, false, run.numbers);
    const WindowImage red = viewer.waitForPicture(
        [](const WindowImage& image) { return redPixels(image) > 0; }, 10000, run.numbers);
    const Ink redInk =
        inkOf(callLineOf(red), [](const Rgb& c) { return nearColour(c, AT_BOUND, 2); });
    EXPECT_GT(redInk.count, 10) << "the clamped field is not red";
    // Left, "-1.2" from column 8, stands at its bound too now: right - 0.01.
    EXPECT_GE(redInk.left, 10 + 10 * 8 - 1) << "red left of the first field";
    EXPECT_LE(redInk.right, 10 + 10 * 19 + 1) << "red right of \"-1.19\"";
    char expected[80];
    std::snprintf(expected, sizeof expected, "glOrtho(-1.2, %.9g, -1.2, 1.2, -5, 5);", -1.2 + 0.01);
    const std::string clamped = frameCode(viewer);
    EXPECT_NE(clamped.find(expected), std::string::npos) << clamped << "expected " << expected;
    EXPECT_EQ(viewer.errorOutput(), "");
}

TEST(ExplainEndToEnd, EscWhileTypingCancelsTheEntryAndTheNextEscEndsTheProgram) {
    ExplainedViewer run;
    ASSERT_TRUE(run.started());
    ViewerProcess& viewer = run.viewer;
    const WindowImage main = viewer.settledCapture();
    const WindowImage numbers = viewer.settledCapture(run.numbers);
    click(viewer, run.numbers, fieldX(14, 3), lineY(1));
    typeText(viewer, run.numbers, "7");
    // The entry shows in the field.
    const WindowImage typing = viewer.waitForChange(numbers, 10000, run.numbers);
    EXPECT_GT(differingPixels(typing, numbers), 0);
    viewer.pressKey(XK_Escape, false, run.numbers);
    viewer.pressKey(XK_Return, false, run.numbers);  // after the entry: lighting off
    ASSERT_TRUE(viewer.waitForFrame()) << "the program did not draw after Esc";
    EXPECT_TRUE(viewer.running()) << "Esc while typing ended the program";
    const std::string code = frameCode(viewer);
    EXPECT_NE(code.find("glOrtho(-1.2, 1.2, -1.2, 1.2, -5, 5);"), std::string::npos) << code;
    EXPECT_NE(code.find("glDisable(GL_LIGHTING);"), std::string::npos) << code;
    EXPECT_GT(differingPixels(viewer.settledCapture(), main), 0) << "Enter did not switch lighting";

    viewer.pressKey(XK_Escape, false, run.numbers);
    int status = -1;
    ASSERT_TRUE(viewer.waitForExit(status)) << "the viewer still runs after Esc";
    ASSERT_TRUE(WIFEXITED(status)) << "raw wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(viewer.errorOutput(), "");
}

TEST(ExplainEndToEnd, ADragInTheNumbersWindowThatStartsOnNoFieldChangesNothing) {
    ExplainedViewer run;
    ASSERT_TRUE(run.started());
    ViewerProcess& viewer = run.viewer;
    const WindowImage main = viewer.settledCapture();
    const WindowImage outside = viewer.settledCapture(run.outside);
    // Left of the call's fields, and across the matrices' lines: 150 pixels of drag each, which
    // in the main window would turn the model by 150 degrees.
    for (const auto& [x, y] : {std::pair{4, lineY(1)}, std::pair{300, lineY(9)}}) {
        viewer.movePointer(x, y, run.numbers);
        viewer.pressButton(Button1);
        viewer.movePointer(x + 75, y + 40, run.numbers);
        viewer.movePointer(x + 150, y + 60, run.numbers);
        viewer.releaseButton(Button1);
        EXPECT_EQ(differingPixels(viewer.settledCapture(), main), 0)
            << "a drag from (" << x << ", " << y << ") changed the main window";
        EXPECT_EQ(differingPixels(viewer.settledCapture(run.outside), outside), 0);
    }
    const std::string code = frameCode(viewer);
    EXPECT_NE(code.find("glRotatef(20, 1, 0, 0);\nglRotatef(-35, 0, 1, 0);"), std::string::npos)
        << code;
}

TEST(ExplainEndToEnd, ZeroAfterMovesTurnsAndScalingGivesTheStartPictureAgain) {
    ExplainedViewer run;
    ASSERT_TRUE(run.started());
    ViewerProcess& viewer = run.viewer;
    const WindowImage main = viewer.settledCapture();
    const WindowImage outside = viewer.settledCapture(run.outside);
    viewer.pressKey(XK_X, true);
    viewer.pressKey(XK_y);
    viewer.pressKey(XK_z, false, run.outside);
    viewer.pressKey(XK_Up);
    viewer.pressKey(XK_Right, false, run.numbers);
    viewer.pressKey(XK_Page_Up);
    // A drag in the main window turns the model too.
    viewer.movePointer(60, 100);
    viewer.pressButton(Button1);
    viewer.movePointer(90, 120);
    viewer.releaseButton(Button1);
    const WindowImage moved = viewer.waitForChange(main);
    ASSERT_GT(differingPixels(moved, main), 0);
    viewer.pressKey(XK_0, false, run.numbers);
    EXPECT_TRUE(viewer.waitForImage(main)) << "0 did not give the start picture";
    EXPECT_TRUE(viewer.waitForImage(outside, 10000, run.outside));
    EXPECT_EQ(viewer.output(), "");
}

TEST(ExplainEndToEnd, OOpensWindowsClosedOrDestroyedByAnotherClientAgainInTheirPlaces) {
    ExplainedViewer run;
    ASSERT_TRUE(run.started());
    ViewerProcess& viewer = run.viewer;
    const WindowGeometry numbersPlace = viewer.geometry(run.numbers);
    const WindowGeometry clipPlace = viewer.geometry(run.clip);
    const WindowImage numbers = viewer.settledCapture(run.numbers);
    const WindowImage clip = viewer.settledCapture(run.clip);
    viewer.destroyWindow(run.numbers);
    viewer.closeAsWindowManager(run.clip);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((viewer.findWindow(NUMBERS_TITLE) != 0 || viewer.findWindow(CLIP_TITLE) != 0) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(viewer.findWindow(NUMBERS_TITLE), 0u);
    ASSERT_EQ(viewer.findWindow(CLIP_TITLE), 0u);
    ASSERT_TRUE(viewer.waitForFrame()) << "the main window draws no more";
    ASSERT_TRUE(viewer.running());

    // Twice: a window opened again can be closed and opened once more.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        viewer.pressKey(XK_o, false, round == 0 ? viewer.window() : run.outside);
        const Window numbersAgain = viewer.waitForWindow(NUMBERS_TITLE);
        const Window clipAgain = viewer.waitForWindow(CLIP_TITLE);
        ASSERT_NE(numbersAgain, 0u);
        ASSERT_NE(clipAgain, 0u);
        const WindowGeometry numbersNow = viewer.geometry(numbersAgain);
        const WindowGeometry clipNow = viewer.geometry(clipAgain);
        EXPECT_EQ(describe(numbersNow), describe(numbersPlace));
        EXPECT_EQ(describe(clipNow), describe(clipPlace));
        EXPECT_TRUE(viewer.waitForImage(numbers, 10000, numbersAgain)) << "numbers";
        EXPECT_TRUE(viewer.waitForImage(clip, 10000, clipAgain)) << "clip space";
        // They follow the keys as before.
        viewer.pressKey(XK_space, false, clipAgain);
        EXPECT_GT(differingPixels(viewer.waitForChange(numbers, 10000, numbersAgain), numbers), 0);
        viewer.pressKey(XK_space, false, numbersAgain);
        viewer.pressKey(XK_space, false, numbersAgain);
        viewer.pressKey(XK_space, false, numbersAgain);
        viewer.pressKey(XK_space, false, numbersAgain);
        viewer.pressKey(XK_space, false, numbersAgain);
        viewer.pressKey(XK_space, false, numbersAgain);  // seven: set-up 0 again
        EXPECT_TRUE(viewer.waitForImage(numbers, 10000, numbersAgain));
        if (round == 0) {
            viewer.destroyWindow(numbersAgain);
            viewer.closeAsWindowManager(clipAgain);
            const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while ((viewer.findWindow(NUMBERS_TITLE) != 0 || viewer.findWindow(CLIP_TITLE) != 0) &&
                   std::chrono::steady_clock::now() < gone) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ASSERT_EQ(viewer.findWindow(NUMBERS_TITLE), 0u);
        }
    }
    EXPECT_TRUE(viewer.running());
    EXPECT_EQ(viewer.output(), "");
}

// Started with the squares in set-up 4, every window shows what a plain start shows after
// four presses of m and four of space, and w prints the same frame; with a depth buffer asked
// for, the numbers window's lighting line goes on with the buffer's bits, and nothing else in
// it changes but the bits in the squares' depth line under it.
TEST(ExplainEndToEnd, StartOptionsGiveTheWindowsKeysReachAndTheNumbersTheDepthBits) {
    constexpr const char* LIGHTING = "lighting on";  // the text's last line, as keys leave it
    constexpr int LIGHTING_LINE = 18;                // 0-based, with no message and no probe
    constexpr int MARGIN = 10;  // the numbers window's natural layout: 10 by 15 pixel characters
    constexpr int LINE_HEIGHT = 15;
    constexpr int CHARACTER_WIDTH = 10;
    struct Pictures {
        WindowImage main;
        WindowImage outside;
        WindowImage numbers;
        WindowImage clip;
        std::string code;  // what w printed
    };
    auto picturesOf = [](ExplainedViewer& run) {
        ViewerProcess& viewer = run.viewer;
        Pictures pictures{viewer.settledCapture(), viewer.settledCapture(run.outside),
                          viewer.settledCapture(run.numbers), viewer.settledCapture(run.clip), ""};
        viewer.pressKey(XK_w);
        for (int wait = 0; wait < 100 && viewer.output().find("glScalef") == std::string::npos;
             ++wait) {
            viewer.waitForFrame();
        }
        pictures.code = viewer.output();
        return pictures;
    };

    Pictures byKeys;
    WindowImage cubeSetup4;
    {
        ExplainedViewer run;
        ASSERT_TRUE(run.started());
        ViewerProcess& viewer = run.viewer;
        for (int press = 0; press < 4; ++press) {
            viewer.pressKey(XK_space);
        }
        cubeSetup4 = viewer.settledCapture();
        for (int press = 0; press < 4; ++press) {
            viewer.pressKey(XK_m);
        }
        byKeys = picturesOf(run);
        EXPECT_EQ(viewer.errorOutput(), "");
    }
    ASSERT_GT(differingPixels(byKeys.main, cubeSetup4), 0) << "the squares look like the cube";
    ASSERT_NE(byKeys.code.find("gluPerspective(31, 1, 2, 10);\n"), std::string::npos)
        << byKeys.code;

    ExplainedViewer run{{"--model", "squares", "--setup", "4", "--depth-bits", "24"}};
    ASSERT_TRUE(run.started()) << run.viewer.errorOutput();
    const Pictures byOptions = picturesOf(run);
    EXPECT_EQ(differingPixels(byOptions.main, byKeys.main), 0) << "main window";
    EXPECT_EQ(differingPixels(byOptions.outside, byKeys.outside), 0) << "outside window";
    EXPECT_EQ(differingPixels(byOptions.clip, byKeys.clip), 0) << "clip-space window";
    EXPECT_EQ(byOptions.code, byKeys.code);

    // The numbers differ only where the lighting line goes on past its words.
    const WindowImage& with = byOptions.numbers;
    const WindowImage& without = byKeys.numbers;
    ASSERT_EQ(with.width, without.width);
    ASSERT_EQ(with.height, without.height);
    const int lineTop = MARGIN + LINE_HEIGHT * LIGHTING_LINE;
    const int lineBottom = lineTop + LINE_HEIGHT + 4;  // with the descent below its baseline
    const int lineGoesOn = MARGIN + CHARACTER_WIDTH * static_cast<int>(std::strlen(LIGHTING));
    // "depth buffer NN bits: ...": the two digits at columns 13 and 14 of the line after it.
    const int bitsLeft = MARGIN + CHARACTER_WIDTH * 13;
    const int bitsRight = bitsLeft + CHARACTER_WIDTH * 2;
    int changed = 0;
    int outsideTheLine = 0;
    int left = with.width;
    int right = -1;
    for (int y = 0; y < with.height; ++y) {
        for (int x = 0; x < with.width; ++x) {
            if (with.at(x, y) == without.at(x, y)) {
                continue;
            }
            ++changed;
            left = std::min(left, x);
            right = std::max(right, x);
            const bool inTheLine = y >= lineTop && y < lineBottom && x >= lineGoesOn;
            const bool inTheBits = y >= lineTop + LINE_HEIGHT && y < lineBottom + LINE_HEIGHT &&
                                   x >= bitsLeft && x < bitsRight;
            if (!inTheLine && !inTheBits) {
                ++outsideTheLine;
            }
        }
    }
    std::printf(
        "numbers window: %d pixels changed, from x %d to %d; expected from x %d, y %d to "
        "%d\n",
        changed, left, right, lineGoesOn, lineTop, lineBottom);
    EXPECT_GT(changed, 0) << "no depth buffer line";
    EXPECT_EQ(outsideTheLine, 0);
    // ", depth buffer: N bits": 21 characters and the digits after the lighting line's words.
    const int bits = run.viewer.depthBits();
    const int characters = static_cast<int>(std::to_string(bits).size()) + 21;
    EXPECT_LE(right, lineGoesOn + CHARACTER_WIDTH * characters);
    EXPECT_GT(right, lineGoesOn + CHARACTER_WIDTH * (characters - 1)) << "the line is shorter";
    const std::string line =
        bits == 24 ? ""
                   : "toravel-viewer: a depth buffer of 24 bits cannot be had; the window has "
                     "one of " +
                         std::to_string(bits) + " bits\n";
    EXPECT_EQ(run.viewer.errorOutput(), line);
}

namespace {

// A label of the outside view as the tests expect it: its text and colour. Its plate is black,
// LABEL_PADDING (2) pixels past its ink, which is 10 pixels a character wide and 13 high.
struct ExpectedLabel {
    std::string text;
    Rgb colour;
    bool required = true;  // false: it may be dropped where the window is crowded
};
constexpr Rgb PLATE{0, 0, 0};
constexpr int PLATE_HEIGHT = 13 + 2 * 2;
int plateWidth(const std::string& text) {
    return 10 * static_cast<int>(text.size()) + 2 * 2;
}

// The black regions of a picture, each the box around pixels joined side by side.
struct Region {
    int left = 1 << 20;
    int top = 1 << 20;
    int right = -1;
    int bottom = -1;
};
std::vector<Region> regionsOf(const WindowImage& image, const Rgb& colour) {
    std::vector<int> seen(static_cast<size_t>(image.width) * image.height, 0);
    std::vector<Region> regions;
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (seen[static_cast<size_t>(y) * image.width + x] != 0 ||
                !(image.at(x, y) == colour)) {
                continue;
            }
            Region region;
            stack.assign(1, {x, y});
            seen[static_cast<size_t>(y) * image.width + x] = 1;
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                region.left = std::min(region.left, px);
                region.right = std::max(region.right, px);
                region.top = std::min(region.top, py);
                region.bottom = std::max(region.bottom, py);
                const int next[4][2] = {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
                for (const auto& n : next) {
                    if (n[0] < 0 || n[1] < 0 || n[0] >= image.width || n[1] >= image.height) {
                        continue;
                    }
                    int& mark = seen[static_cast<size_t>(n[1]) * image.width + n[0]];
                    if (mark == 0 && image.at(n[0], n[1]) == colour) {
                        mark = 1;
                        stack.push_back({n[0], n[1]});
                    }
                }
            }
            regions.push_back(region);
        }
    }
    return regions;
}

// How many pixels of `colour` lie in the box, and how many in the ring `reach` pixels wide
// around it.
int pixelsIn(const WindowImage& image, const Rgb& colour, int left, int top, int right,
             int bottom) {
    int count = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            count += image.at(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

constexpr Rgb FRONT_SQUARE{230, 76, 76};  // (0.9, 0.3, 0.3)
constexpr Rgb BACK_SQUARE{76, 128, 242};  // (0.3, 0.5, 0.95)

// The main window's view in set-up 4 at 200 by 200, from the test's own arithmetic: the model
// turned -35 degrees about y, then 20 about x, 5 units in front of the eye; near and far do
// not move a point across the window.
WindowPoint setup4Pixel(double x, double y) {
    const Matrix modelview = multiply(translationMatrix(0, 0, -5),
                                      multiply(rotationMatrix(20, 0), rotationMatrix(-35, 1)));
    const WindowPoint point =
        projectToWindow(perspectiveMatrix(31, 1, 2, 10), modelview, {0, 0, 200, 200}, {x, y, 0});
    return {point.x, 200 - point.y, point.depth, point.insideClipVolume};  // rows top first
}

// The pixels of each square's colour inside the squares' overlap (model x and y from -0.35 to
// 0.65), 2 pixels in from its edges.
struct OverlapColours {
    int pixels = 0;
    int front = 0;
    int back = 0;
};
OverlapColours overlapColours(const WindowImage& image) {
    const WindowPoint corners[4] = {setup4Pixel(-0.35, -0.35), setup4Pixel(0.65, -0.35),
                                    setup4Pixel(0.65, 0.65), setup4Pixel(-0.35, 0.65)};
    OverlapColours colours;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // The distance of the pixel's centre from each edge, the same sign for all four
            // inside the overlap whichever way its corners turn.
            int left = 0;
            int right = 0;
            for (int i = 0; i < 4; ++i) {
                const WindowPoint& a = corners[i];
                const WindowPoint& b = corners[(i + 1) % 4];
                const double ex = b.x - a.x;
                const double ey = b.y - a.y;
                const double side =
                    (ex * (y + 0.5 - a.y) - ey * (x + 0.5 - a.x)) / std::sqrt(ex * ex + ey * ey);
                left += side >= 2.0 ? 1 : 0;
                right += side <= -2.0 ? 1 : 0;
            }
            if (left != 4 && right != 4) {
                continue;
            }
            ++colours.pixels;
            colours.front += nearColour(image.at(x, y), FRONT_SQUARE, 2) ? 1 : 0;
            colours.back += nearColour(image.at(x, y), BACK_SQUARE, 2) ? 1 : 0;
        }
    }
    return colours;
}

}  // namespace

// The outside view's labels, found as their black plates in a settled picture: each the size
// its text gives it, with its ink in its colour inside, none over another or touching the
// window's edge, and each beside a line of its colour (its object's, or the leader line that
// joins them).
TEST(ExplainEndToEnd, TheOutsideViewsLabelsStandApartInsideTheWindowBesideTheirObjects) {
    const Rgb white{255, 255, 255};
    // The near plane's (0.2, 0.8, 0.4), the far plane's (1, 0.6, 0.2), the probe's (1, 0.45, 0).
    const Rgb green{51, 204, 102};
    const Rgb orange{255, 153, 51};
    const Rgb probe{255, 115, 0};
    const struct {
        const char* name;
        std::vector<std::pair<unsigned long, int>> keys;  // each pressed that many times
        std::vector<ExpectedLabel> labels;
    } cases[] = {
        {"set-up 0", {}, {{"eye", white}, {"near -5", green}, {"far 5", orange}}},
        {"set-up 2", {{XK_space, 2}}, {{"eye", white}, {"near 5", green}, {"far 15", orange}}},
        {"the row of cubes", {{XK_m, 1}}, {{"eye", white}, {"near -5", green}, {"far 5", orange}}},
        {"the row of cubes, corner 1 probed, set-up 6",
         {{XK_m, 1}, {XK_k, 1}, {XK_space, 6}},
         {{"corner 1", probe},
          {"eye", white, false},
          {"near 0.5", green, false},
          {"far 10", orange, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExplainedViewer run;
        ASSERT_TRUE(run.started());
        ViewerProcess& viewer = run.viewer;
        WindowImage outside = viewer.settledCapture(run.outside);
        bool pressed = false;
        for (const auto& [key, times] : c.keys) {
            for (int press = 0; press < times; ++press) {
                viewer.pressKey(key, false, run.outside);
                pressed = true;
            }
        }
        if (pressed) {
            outside = viewer.waitForChange(outside, 10000, run.outside);
        }
        // The plates: the black regions, less the counters of glyphs inside them.
        const std::vector<Region> regions = regionsOf(outside, PLATE);
        std::vector<Region> plates;
        for (const Region& region : regions) {
            const bool inside = std::any_of(regions.begin(), regions.end(), [&](const Region& o) {
                return &o != &region && o.left < region.left && region.right < o.right &&
                       o.top < region.top && region.bottom < o.bottom;
            });
            if (!inside) {
                plates.push_back(region);
            }
        }
        std::vector<int> found(c.labels.size(), 0);
        for (const Region& plate : plates) {
            const int width = plate.right - plate.left + 1;
            const int height = plate.bottom - plate.top + 1;
            std::printf("%s: a plate %d by %d at (%d, %d)\n", c.name, width, height, plate.left,
                        plate.top);
            int match = -1;
            for (size_t i = 0; i < c.labels.size(); ++i) {
                const ExpectedLabel& label = c.labels[i];
                // Its ink inside, 2 pixels in from the plate's edges, in its colour.
                if (width == plateWidth(label.text) && height == PLATE_HEIGHT &&
                    pixelsIn(outside, label.colour, plate.left + 2, plate.top + 2, plate.right - 2,
                             plate.bottom - 2) > 5 * static_cast<int>(label.text.size())) {
                    match = static_cast<int>(i);
                }
            }
            ASSERT_GE(match, 0) << "a black region " << width << " by " << height << " at ("
                                << plate.left << ", " << plate.top
                                << ") is no label's plate: labels that overlap merge";
            ++found[match];
            const ExpectedLabel& label = c.labels[match];
            EXPECT_GE(plate.left, 2) << label.text;
            EXPECT_GE(plate.top, 2) << label.text;
            EXPECT_LE(plate.right, outside.width - 3) << label.text;
            EXPECT_LE(plate.bottom, outside.height - 3) << label.text;
            // Beside its object or its leader line: a pixel of its colour within 4 pixels
            // outside the plate.
            const int around =
                pixelsIn(outside, label.colour, plate.left - 4, plate.top - 4, plate.right + 4,
                         plate.bottom + 4) -
                pixelsIn(outside, label.colour, plate.left, plate.top, plate.right, plate.bottom);
            EXPECT_GT(around, 0) << label.text << ": nothing of its colour beside it";
        }
        for (size_t i = 0; i < plates.size(); ++i) {
            for (size_t j = 0; j < i; ++j) {
                const Region& a = plates[i];
                const Region& b = plates[j];
                EXPECT_FALSE(a.left <= b.right && b.left <= a.right && a.top <= b.bottom &&
                             b.top <= a.bottom)
                    << "plates at (" << a.left << ", " << a.top << ") and (" << b.left << ", "
                    << b.top << ") overlap";
            }
        }
        for (size_t i = 0; i < c.labels.size(); ++i) {
            EXPECT_LE(found[i], 1) << c.labels[i].text;
            if (c.labels[i].required) {
                EXPECT_EQ(found[i], 1) << c.labels[i].text << " is not shown";
            }
        }
        EXPECT_EQ(viewer.output(), "");
    }
}

// F1 in an explaining window lays its keys over its picture and F1 again takes them away;
// the other windows stay as they were, and F1 in the main window changes no window at all.
TEST(ExplainEndToEnd, F1ShowsAnExplainingWindowsKeysUntilPressedAgainAndDoesNothingInTheMain) {
    ExplainedViewer run;
    ASSERT_TRUE(run.started());
    ViewerProcess& viewer = run.viewer;
    const Window windows[4] = {viewer.window(), run.outside, run.numbers, run.clip};
    const char* names[4] = {"main", "outside", "numbers", "clip space"};
    WindowImage before[4];
    for (int i = 0; i < 4; ++i) {
        before[i] = viewer.settledCapture(windows[i]);
    }
    // The numbers window first, as a class meets it; the main window last.
    for (const int pressedIn : {2, 1, 3, 0}) {
        SCOPED_TRACE(std::string("F1 in the ") + names[pressedIn] + " window");
        viewer.pressKey(XK_F1, false, windows[pressedIn]);
        if (pressedIn != 0) {
            const WindowImage shown =
                viewer.waitForChange(before[pressedIn], 10000, windows[pressedIn]);
            const int changed = differingPixels(shown, before[pressedIn]);
            std::printf("F1 in the %s window: %d pixels changed\n", names[pressedIn], changed);
            EXPECT_GT(changed, 1000) << "no panel of keys";
        }
        for (int i = 0; i < 4; ++i) {
            if (i != pressedIn || pressedIn == 0) {
                EXPECT_EQ(differingPixels(viewer.settledCapture(windows[i]), before[i]), 0)
                    << "the " << names[i] << " window changed";
            }
        }
        if (pressedIn != 0) {
            viewer.pressKey(XK_F1, false, windows[pressedIn]);
            EXPECT_TRUE(viewer.waitForImage(before[pressedIn], 10000, windows[pressedIn]))
                << "a second F1 did not give the picture back";
        }
    }
    EXPECT_EQ(viewer.output(), "");
    EXPECT_EQ(viewer.errorOutput(), "");
}

// The squares 0.00015 apart, started in set-up 4 with a depth buffer of 24 or 16 bits: at the
// preset near (2) the front square covers the whole overlap. Lowered by its factor of 1.25,
// near passes the depth step over the gap seen along the line of sight (0.00015 / (cos 20 cos
// 35)): with 16 bits, 2^-16 (f - n) 5^2 / (f n) passes it at 1.28, two presses; with 24 bits,
// float precision sets the step, two spacings of floats near depth 1 (2^-23), which passes it
// only at near's bound, 0.01, 24 presses. Then both colours show across the overlap.
TEST(ExplainEndToEnd, TheSquaresFightOnceNearIsLoweredAndNotAtThePresetNear) {
    const double gapSeen = 0.00015 / (std::cos(20 / 180.0 * M_PI) * std::cos(35 / 180.0 * M_PI));
    const struct {
        int bits;
        int presses;
    } cases[] = {{16, 2}, {24, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits");
        const double n = std::max(0.01, 2.0 / std::pow(1.25, c.presses));
        const double f = 10.0;
        const double slope = f * n / ((f - n) * 25.0);
        const double step = (c.bits == 16 ? std::pow(2.0, -16) : std::pow(2.0, -23)) / slope;
        std::printf("%d bits, near %.4g after %d presses: step %.3g against the gap %.3g\n", c.bits,
                    n, c.presses, step, gapSeen);
        ASSERT_GT(step, gapSeen) << "the arithmetic says they do not fight yet";

        ExplainedViewer run{
            {"--model", "squares", "--setup", "4", "--depth-bits", std::to_string(c.bits)}};
        ASSERT_TRUE(run.started()) << run.viewer.errorOutput();
        ViewerProcess& viewer = run.viewer;
        EXPECT_EQ(viewer.depthBits(), c.bits);
        const OverlapColours preset = overlapColours(viewer.settledCapture());
        std::printf("  preset near: %d pixels in the overlap, %d front, %d back\n", preset.pixels,
                    preset.front, preset.back);
        ASSERT_GT(preset.pixels, 1000);
        // The axes cross the overlap from the model's origin; every other pixel is the front's.
        EXPECT_GT(preset.front, preset.pixels * 9 / 10);
        EXPECT_EQ(preset.back, 0);

        // Tab three times selects near (after the angle and the aspect), then - lowers it.
        WindowImage numbers = viewer.settledCapture(run.numbers);
        for (int press = 0; press < 3; ++press) {
            viewer.pressKey(XK_Tab, false, run.numbers);
        }
        numbers = viewer.waitForChange(numbers, 10000, run.numbers);
        for (int press = 0; press < c.presses; ++press) {
            viewer.pressKey(XK_minus, false, run.numbers);
        }
        const OverlapColours lowered = overlapColours(viewer.settledCapture());
        std::printf("  lowered near: %d pixels in the overlap, %d front, %d back\n", lowered.pixels,
                    lowered.front, lowered.back);
        EXPECT_EQ(lowered.pixels, preset.pixels) << "near moved the squares";
        EXPECT_GT(lowered.front, 0);
        EXPECT_GT(lowered.back, lowered.pixels / 50) << "no fight across the overlap";
        // Only the axes (in the front square's plane, so fighting it too) are neither colour.
        EXPECT_NEAR(lowered.front + lowered.back, preset.front, preset.pixels / 100);

        // Home gives the preset near back, and the front square alone.
        viewer.pressKey(XK_Home, false, run.numbers);
        const OverlapColours back = overlapColours(viewer.settledCapture());
        EXPECT_EQ(back.back, 0);
        EXPECT_EQ(viewer.output(), "");
        EXPECT_EQ(viewer.errorOutput(), "");
    }
}

// p in set-up 0, whose eye stands at the cube's centre: the eye goes back to 1.2 / tan 15 (to
// four digits), near and far with it, and the frustum keeps the volume's height there, so the
// whole cube shows: every corner inside the window by the test's arithmetic, and no ink on the
// window's edges.
TEST(ExplainEndToEnd, PInSetup0MovesTheEyeOutOfTheCubeAndShowsItWhole) {
    ExplainedViewer run;
    ASSERT_TRUE(run.started());
    ViewerProcess& viewer = run.viewer;
    const WindowImage before = viewer.settledCapture();
    viewer.pressKey(XK_p);
    const WindowImage after = viewer.waitForChange(before);

    const double eye = std::round(1.2 / std::tan(15 / 180.0 * M_PI) * 1000) / 1000;  // 4.478
    const double farPlane = 5 + eye;
    const double nearPlane = std::round(farPlane / 10 * 10000) / 10000;
    const double half = std::round(1.2 * nearPlane / eye * 1000) / 1000;
    const Matrix projection = frustumMatrix(-half, half, -half, half, nearPlane, farPlane);
    const Matrix modelview = multiply(translationMatrix(0, 0, -eye),
                                      multiply(rotationMatrix(20, 0), rotationMatrix(-35, 1)));
    double left = 200;
    double right = 0;
    double top = 200;
    double bottom = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const WindowPoint p =
            projectToWindow(projection, modelview, {0, 0, 200, 200},
                            {(corner & 1) ? 0.65 : -0.65, (corner & 2) ? 0.65 : -0.65,
                             (corner & 4) ? 0.65 : -0.65});
        EXPECT_TRUE(p.insideClipVolume) << "corner " << corner;
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, 200 - p.y);
        bottom = std::max(bottom, 200 - p.y);
    }
    const auto drawn = [](const Rgb& c) { return !(c == BACKGROUND); };
    const Ink ink = inkOf(after, drawn);
    std::printf(
        "cube's corners from x %.1f to %.1f, y %.1f to %.1f; ink from x %d to %d, y %d "
        "to %d\n",
        left, right, top, bottom, ink.left, ink.right, ink.top, ink.bottom);
    EXPECT_GT(ink.count, 0);
    EXPECT_GT(ink.left, 0);
    EXPECT_GT(ink.top, 0);
    EXPECT_LT(ink.right, 199);
    EXPECT_LT(ink.bottom, 199);
    // The cube's outline lies within the ink (the axes' tips and letters may reach past it).
    EXPECT_LE(ink.left, left + 2.0);
    EXPECT_GE(ink.right, right - 2.0);
    EXPECT_LE(ink.top, top + 2.0);
    EXPECT_GE(ink.bottom, bottom - 2.0);
    EXPECT_EQ(viewer.output(), "");
}

namespace {

// Row `line` of the numbers window's text, left of the depth plot.
WindowImage numbersLineOf(const WindowImage& image, int line) {
    WindowImage row;
    row.width = 570;
    row.height = 15;
    for (int y = 0; y < row.height; ++y) {
        for (int x = 0; x < row.width; ++x) {
            row.pixels.push_back(image.at(x, lineY(line) - 7 + y));
        }
    }
    return row;
}

// gluLookAt's nine values as the numbers window writes them, and where each field stands on
// its line: "gluLookAt(" takes ten characters, each value and ", " after it the next.
struct LookAtLine {
    std::string values[9];
    int column(int field) const {
        int at = 10;
        for (int i = 0; i < field; ++i) {
            at += static_cast<int>(values[i].size()) + 2;
        }
        return at;
    }
    std::string code() const {
        std::string call = "gluLookAt(";
        for (int i = 0; i < 9; ++i) {
            call += (i > 0 ? ", " : "") + values[i];
        }
        return call + ");";
    }
};

// Clicks field `field` of gluLookAt's line, types `value` and Enter, and waits for the numbers
// window to show it; the line then holds the typed value.
void typeLookAtField(ExplainedViewer& run, LookAtLine& line, int field, const std::string& value) {
    ViewerProcess& viewer = run.viewer;
    const WindowImage before = viewer.settledCapture(run.numbers);
    click(viewer, run.numbers,
          fieldX(line.column(field), static_cast<int>(line.values[field].size())), lineY(2));
    typeText(viewer, run.numbers, value);
    viewer.pressKey(XK_Return, false, run.numbers);
    viewer.waitForChange(before, 10000, run.numbers);
    line.values[field] = value;
}

}  // namespace

namespace {

// The height of the ink of the first line of text from the top of a window's picture that
// `inked` finds in the left `columns` columns: from the first row with such a pixel to the
// last row before one with none; 0 when there is none.
int firstLineInkHeight(const WindowImage& picture, int columns,
                       const std::function<bool(const Rgb&)>& inked) {
    int first = -1;
    for (int y = 0; y < picture.height; ++y) {
        bool any = false;
        for (int x = 0; x < std::min(columns, picture.width) && !any; ++x) {
            any = inked(picture.at(x, y));
        }
        if (any && first < 0) {
            first = y;
        } else if (!any && first >= 0) {
            return y - first;
        }
    }
    return 0;
}

// A pixel clearly off the numbers window's ground (31, 31, 38): a glyph's stroke, not the faint
// edge of an anti-aliased one.
bool offTheNumbersGround(const Rgb& c) {
    return std::abs(c.r - 31) + std::abs(c.g - 31) + std::abs(c.b - 38) > 120;
}

// A pixel of the F1 panel's heading, yellow (255, 217, 77) over the panel's near black.
bool panelHeadingInk(const Rgb& c) {
    return c.r > 150 && c.g > 120 && c.b < 110 && c.r - c.b > 90;
}

}  // namespace

TEST(ExplainEndToEnd, LAloneChangesNoPixelOfTheMainOutsideOrClipWindowAndLAgainNoneOfTheNumbers) {
    ExplainedViewer run({"--setup", "1"});
    ASSERT_TRUE(run.started());
    ViewerProcess& viewer = run.viewer;
    for (const int mode : {1, 2}) {
        SCOPED_TRACE("set-up " + std::to_string(mode));
        const WindowImage main = viewer.settledCapture();
        const WindowImage outside = viewer.settledCapture(run.outside);
        const WindowImage clip = viewer.settledCapture(run.clip);
        const WindowImage numbers = viewer.settledCapture(run.numbers);
        viewer.pressKey(XK_l, false, run.numbers);
        const WindowImage lookAt = viewer.waitForChange(numbers, 10000, run.numbers);
        EXPECT_GT(differingPixels(lookAt, numbers), 0) << "the numbers show no gluLookAt";
        EXPECT_EQ(differingPixels(viewer.settledCapture(), main), 0);
        EXPECT_EQ(differingPixels(viewer.settledCapture(run.outside), outside), 0);
        EXPECT_EQ(differingPixels(viewer.settledCapture(run.clip), clip), 0);
        const std::string code = frameCode(viewer);
        EXPECT_NE(code.find("glLoadIdentity();\ngluLookAt(0, 0, 10, 0, 0, 0, 0, 1, 0);\n"),
                  std::string::npos)
            << code;
        // Back: the translate, and the numbers' first picture, every pixel.
        viewer.pressKey(XK_l, false, run.numbers);
        EXPECT_TRUE(viewer.waitForImage(numbers, 10000, run.numbers));
        EXPECT_EQ(differingPixels(viewer.settledCapture(), main), 0);
        viewer.pressKey(XK_space);
        viewer.waitForChange(main);
    }
    EXPECT_EQ(viewer.errorOutput(), "");
}

TEST(ExplainEndToEnd, ALookAtFromAboveTypedIntoItsFieldsGivesThePictureOfTheModelTurnedAQuarter) {
    // Set-up 1: glFrustum with near 5 and far 15, the eye 10 from the model.
    ExplainedViewer run({"--setup", "1"});
    ASSERT_TRUE(run.started());
    ViewerProcess& viewer = run.viewer;
    // Unlit: the frame sets its light after the eye placement, so a look-at turns the light
    // with the world while a turn of the model does not; the lines' own colours do not change.
    const WindowImage lit = viewer.settledCapture();
    viewer.pressKey(XK_Return);
    const WindowImage start = viewer.waitForChange(lit);
    const WindowImage numbers = viewer.settledCapture(run.numbers);
    viewer.pressKey(XK_l, false, run.numbers);
    viewer.waitForChange(numbers, 10000, run.numbers);
    LookAtLine line{{"0", "0", "10", "0", "0", "0", "0", "1", "0"}};

    // Up, eye and up again, each call valid on the way: the eye 10 above the model's origin
    // looking down, the picture's up along -z.
    typeLookAtField(run, line, 1, "10");
    typeLookAtField(run, line, 8, "-1");
    typeLookAtField(run, line, 7, "0");
    typeLookAtField(run, line, 2, "0");
    const WindowImage above = viewer.settledCapture();
    EXPECT_GT(differingPixels(above, start), 0);
    const std::string code = frameCode(viewer);
    EXPECT_NE(code.find(line.code()), std::string::npos) << code << "expected " << line.code();

    // The eye typed onto the centre has no matrix: refused, the field red, the picture kept.
    const auto red = [](const WindowImage& image) {
        return inkOf(numbersLineOf(image, 2),
                     [](const Rgb& c) { return nearColour(c, AT_BOUND, 2); });
    };
    ASSERT_EQ(red(viewer.settledCapture(run.numbers)).count, 0);
    click(viewer, run.numbers, fieldX(line.column(1), 2), lineY(2));
    typeText(viewer, run.numbers, "0");
    viewer.pressKey(XK_Return, false, run.numbers);
    const WindowImage refused = viewer.waitForPicture(
        [&](const WindowImage& image) { return red(image).count > 0; }, 10000, run.numbers);
    const Ink redInk = red(refused);
    EXPECT_GT(redInk.count, 10) << "the refused field is not red";
    EXPECT_GE(redInk.left, 10 + 10 * line.column(1) - 1) << "red left of the eye's y";
    EXPECT_LE(redInk.right, 10 + 10 * (line.column(1) + 2) + 1) << "red right of the eye's y";
    EXPECT_EQ(differingPixels(viewer.settledCapture(), above), 0);
    EXPECT_NE(frameCode(viewer).find(line.code()), std::string::npos);

    // l back: no translate turns, so d is the distance from eye to centre, 10, and the model
    // stands as at the start.
    viewer.pressKey(XK_l, false, run.numbers);
    EXPECT_TRUE(viewer.waitForImage(start));
    const std::string translate = frameCode(viewer);
    EXPECT_NE(translate.find("glLoadIdentity();\nglTranslatef(0, 0, -10);\n"), std::string::npos)
        << translate;
    // Seen from (0, 10, 0) with up along -z, the model is turned 90 degrees about x before it
    // is pushed 10 away: the start's turn of 20 degrees about x, 90 more. Down adds a degree.
    for (int press = 0; press < 90; ++press) {
        viewer.pressKey(XK_Down);
    }
    const std::string turned = frameCode(viewer);
    EXPECT_NE(turned.find("glRotatef(110, 1, 0, 0);"), std::string::npos) << turned;
    const WindowImage keys = viewer.settledCapture();
    // The two ways round differ only in single-precision rounding of the same matrix.
    const int differing = differingPixels(keys, above);
    const Ink ink = inkOf(above, [](const Rgb& c) {
        return !nearColour(c, Rgb{153, 153, 153}, 2);
    });
    std::printf(
        "look-at from above against the turn by keys: %d of %d pixels differ, the "
        "picture's ink %d pixels\n",
        differing, above.width * above.height, ink.count);
    EXPECT_GT(ink.count, 500) << "no model in the picture";
    EXPECT_LE(differing, ink.count / 100);
    EXPECT_EQ(viewer.errorOutput(), "");
}

namespace {

// A value as the program keeps it (four significant digits) and as w writes it (%.9g).
std::string asWritten(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    std::snprintf(text, sizeof text, "%.9g", std::stod(text));
    return text;
}

}  // namespace

// p after l and an edited look-at keeps the volume's cross-section where the model's origin
// stands along the look-at's line of sight, not at the translate's old distance: set-up 4's
// gluPerspective(31, 1, 2, 10) with the eye typed to (0, 0, 8) and the centre to (3, 0, 0)
// sees the origin 64 / sqrt(73) = 7.49 ahead (its eye 8 from it, its centre 8.54, the old d 5).
TEST(ExplainEndToEnd, PAfterAnEditedLookAtKeepsTheCrossSectionWhereTheLookAtEyeSeesTheModel) {
    ExplainedViewer run({"--setup", "4"});
    ASSERT_TRUE(run.started());
    ViewerProcess& viewer = run.viewer;
    const WindowImage numbers = viewer.settledCapture(run.numbers);
    viewer.pressKey(XK_l, false, run.numbers);
    viewer.waitForChange(numbers, 10000, run.numbers);
    LookAtLine line{{"0", "0", "5", "0", "0", "0", "0", "1", "0"}};
    typeLookAtField(run, line, 2, "8");
    typeLookAtField(run, line, 3, "3");

    const double eye[3] = {0, 0, 8};
    const double sight[3] = {3 - eye[0], 0 - eye[1], 0 - eye[2]};
    const double sightLength =
        std::sqrt(sight[0] * sight[0] + sight[1] * sight[1] + sight[2] * sight[2]);
    const double depth = -(eye[0] * sight[0] + eye[1] * sight[1] + eye[2] * sight[2]) / sightLength;
    const double halfAngle = std::tan(31.0 / 2 / 180.0 * M_PI);
    // gluPerspective to glOrtho: the cross-section at that depth; glOrtho to glFrustum: its
    // rays through that cross-section, cut at near 2.
    const std::string side = asWritten(depth * halfAngle);
    const std::string ortho =
        "glOrtho(-" + side + ", " + side + ", -" + side + ", " + side + ", 2, 10);";
    const std::string frustumSide = asWritten(std::stod(side) * 2 / depth);
    const std::string frustum = "glFrustum(-" + frustumSide + ", " + frustumSide + ", -" +
                                frustumSide + ", " + frustumSide + ", 2, 10);";
    std::printf("the origin %.4f ahead of the eye: expected %s then %s (at the old d of 5: %s)\n",
                depth, ortho.c_str(), frustum.c_str(), asWritten(5 * halfAngle).c_str());

    for (const std::string& expected : {ortho, frustum}) {
        const WindowImage before = viewer.settledCapture(run.numbers);
        viewer.pressKey(XK_p, false, run.numbers);
        viewer.waitForChange(before, 10000, run.numbers);
        const std::string code = frameCode(viewer);
        std::printf("  observed: %s",
                    code.substr(0, code.find("glMatrixMode(GL_MODELVIEW")).c_str());
        EXPECT_NE(code.find("glLoadIdentity();\n" + expected + "\n"), std::string::npos)
            << code << "expected " << expected;
        EXPECT_NE(code.find(line.code()), std::string::npos) << "the look-at changed:\n" << code;
    }
    // The third p closes the round: the look-at's own perspective again.
    viewer.pressKey(XK_p, false, run.numbers);
    const std::string code = frameCode(viewer);
    EXPECT_NE(code.find("gluPerspective(31, 1, 2, 10);"), std::string::npos) << code;
    EXPECT_EQ(viewer.errorOutput(), "");
}

TEST(ExplainEndToEnd, BracketsStepTheTextSizeOfEveryExplainingWindowAndBackToTheSamePictures) {
    // A screen with room for the windows at two and a half times their sizes.
    PrivateDisplay x(4000, 3000, false);
    ASSERT_NE(x.display, nullptr) << "no private X server of 4000x3000";
    StartOptions options;
    options.display = x.display;
    ViewerProcess viewer({"--explain", "-display", x.name}, options);
    ASSERT_TRUE(viewer.started());
    const Window windows[4] = {viewer.window(), viewer.waitForWindow(OUTSIDE_TITLE),
                               viewer.waitForWindow(NUMBERS_TITLE),
                               viewer.waitForWindow(CLIP_TITLE)};
    const char* names[4] = {"main", "outside", "numbers", "clip space"};
    for (const Window window : windows) {
        ASSERT_NE(window, 0u);
    }
    const Window numbers = windows[2];
    WindowImage start[4];
    for (int i = 0; i < 4; ++i) {
        start[i] = viewer.settledCapture(windows[i]);
        ASSERT_GT(start[i].width, 0) << names[i];
    }
    // The F1 panel's heading at the first size.
    viewer.pressKey(XK_F1, false, numbers);
    const WindowImage panel = viewer.waitForChange(start[2], 10000, numbers);
    const int panelInk = firstLineInkHeight(panel, panel.width, panelHeadingInk);
    viewer.pressKey(XK_F1, false, numbers);
    ASSERT_TRUE(viewer.waitForImage(start[2], 10000, numbers));

    // Three steps up, typed in the main, the outside and the clip-space window: 2.5 times.
    constexpr double FACTOR = 2.5;
    const Window typedIn[3] = {windows[0], windows[1], windows[3]};
    WindowImage grown = start[2];
    for (const Window window : typedIn) {
        const int before = grown.width;
        viewer.pressKey(XK_bracketright, false, window);
        grown = viewer.waitForPicture([&](const WindowImage& p) { return p.width > before; }, 20000,
                                      numbers);
    }
    const int startInk = firstLineInkHeight(start[2], start[2].width / 2, offTheNumbersGround);
    const int grownInk = firstLineInkHeight(grown, grown.width / 2, offTheNumbersGround);
    std::printf(
        "numbers window: %dx%d, then %dx%d (expected %.0fx%.0f within 15%%); first line's "
        "ink %d, then %d rows (expected %.1f)\n",
        start[2].width, start[2].height, grown.width, grown.height, start[2].width * FACTOR,
        start[2].height * FACTOR, startInk, grownInk, startInk * FACTOR);
    ASSERT_GT(startInk, 5);
    EXPECT_NEAR(grown.width, start[2].width * FACTOR, 0.15 * start[2].width * FACTOR);
    EXPECT_NEAR(grown.height, start[2].height * FACTOR, 0.15 * start[2].height * FACTOR);
    EXPECT_NEAR(grownInk, startInk * FACTOR, 0.15 * startInk * FACTOR);
    // The views grow with it, and every window shows a new picture.
    const WindowGeometry outside = viewer.geometry(windows[1]);
    std::printf("outside window: %dx%d, then %dx%d\n", start[1].width, start[1].height,
                outside.width, outside.height);
    EXPECT_NEAR(outside.width, start[1].width * FACTOR, 0.15 * start[1].width * FACTOR);
    for (const int i : {1, 3}) {
        EXPECT_NE(viewer.settledCapture(windows[i]), start[i]) << names[i];
    }
    // The main window keeps its picture.
    EXPECT_EQ(differingPixels(viewer.settledCapture(), start[0]), 0);
    // The F1 panel follows the size.
    viewer.pressKey(XK_F1, false, numbers);
    const WindowImage grownPanel = viewer.waitForChange(grown, 10000, numbers);
    const int grownPanelInk = firstLineInkHeight(grownPanel, grownPanel.width, panelHeadingInk);
    std::printf("F1 panel's heading: ink %d, then %d rows (expected %.1f)\n", panelInk,
                grownPanelInk, panelInk * FACTOR);
    ASSERT_GT(panelInk, 5);
    EXPECT_NEAR(grownPanelInk, panelInk * FACTOR, 0.15 * panelInk * FACTOR);
    viewer.pressKey(XK_F1, false, numbers);
    ASSERT_TRUE(viewer.waitForImage(grown, 10000, numbers));

    // As many steps down, from the numbers window, give every window its first picture back.
    for (int press = 0; press < 3; ++press) {
        viewer.pressKey(XK_bracketleft, false, numbers);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(viewer.waitForImage(start[i], 20000, windows[i]))
            << "the " << names[i] << " window's first picture did not come back";
    }
    EXPECT_EQ(viewer.output(), "");
    EXPECT_EQ(viewer.errorOutput(), "");
}
