// `toravel-viewer --explain` as a user runs it: three windows on the X server, driven with
// real key presses, pointer moves and window-manager requests through XTEST.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/gl_test_support.h"
#include "support/viewer_process.h"

using namespace testsupport;

namespace {

constexpr const char* OUTSIDE_TITLE = "Toravel OpenGL: outside";
constexpr const char* NUMBERS_TITLE = "Toravel OpenGL: numbers";

// The viewer started with --explain, and its two explaining windows once they show a frame.
struct ExplainedViewer {
    ViewerProcess viewer{{"--explain"}};
    Window outside = 0;
    Window numbers = 0;

    ExplainedViewer() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((outside == 0 || numbers == 0) && std::chrono::steady_clock::now() < deadline) {
            outside = viewer.findWindow(OUTSIDE_TITLE);
            numbers = viewer.findWindow(NUMBERS_TITLE);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Ready once both show their background in a corner.
        for (const Window window : {outside, numbers}) {
            viewer.waitForPicture(
                [](const WindowImage& image) {
                    return image.width > 0 && !(image.at(0, 0) == Rgb{}) &&
                           !(image.at(image.width - 1, image.height - 1) == Rgb{});
                },
                5000);
            (void)window;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

    bool started() const {
        return viewer.started() && outside != 0 && numbers != 0;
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
        const WindowImage main = viewer.capture();
        const WindowImage outside = viewer.capture(run.outside);
        const WindowImage numbers = viewer.capture(run.numbers);
        viewer.pressKey(XK_space, false, c.focus);
        EXPECT_GT(differingPixels(viewer.waitForChange(main), main), 0)
            << "space in the " << c.typedIn << ": the main window did not change";
        EXPECT_GT(differingPixels(viewer.waitForChange(outside, 5000, run.outside), outside), 0)
            << "space in the " << c.typedIn << ": the outside window did not change";
        EXPECT_GT(differingPixels(viewer.waitForChange(numbers, 5000, run.numbers), numbers), 0)
            << "space in the " << c.typedIn << ": the numbers window did not change";
    }
    EXPECT_EQ(viewer.output(), "");
}

TEST(ExplainEndToEnd, SevenSpacesBringBackTheFirstPicturesOfAllThreeWindows) {
    ExplainedViewer run;
    ASSERT_TRUE(run.started());
    ViewerProcess& viewer = run.viewer;
    const WindowImage main = viewer.capture();
    const WindowImage outside = viewer.capture(run.outside);
    const WindowImage numbers = viewer.capture(run.numbers);
    WindowImage previous = numbers;
    for (int press = 1; press <= 7; ++press) {
        viewer.pressKey(XK_space, false, press % 2 == 0 ? run.numbers : viewer.window());
        previous = viewer.waitForChange(previous, 5000, run.numbers);
    }
    EXPECT_TRUE(viewer.waitForImage(main)) << "main window";
    EXPECT_TRUE(viewer.waitForImage(outside, 5000, run.outside)) << "outside window";
    EXPECT_TRUE(viewer.waitForImage(numbers, 5000, run.numbers)) << "numbers window";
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
            const WindowImage explained = run.viewer.capture();
            const WindowImage alone = plain.capture();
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
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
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
    const WindowImage main = viewer.capture();
    const WindowImage outside = viewer.capture(run.outside);
    viewer.pressKey(XK_space, false, run.outside);
    EXPECT_GT(differingPixels(viewer.waitForChange(main), main), 0);
    EXPECT_GT(differingPixels(viewer.waitForChange(outside, 5000, run.outside), outside), 0);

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
    const WindowImage main = viewer.capture();
    const WindowImage outside = viewer.capture(run.outside);
    const WindowImage numbers = viewer.capture(run.numbers);
    viewer.movePointer(200, 200, run.outside);
    viewer.pressButton(Button1);
    viewer.movePointer(260, 230, run.outside);
    viewer.releaseButton(Button1);
    EXPECT_GT(differingPixels(viewer.waitForChange(outside, 5000, run.outside), outside), 0)
        << "the outside camera did not move";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(differingPixels(viewer.capture(), main), 0) << "the model turned";
    EXPECT_EQ(differingPixels(viewer.capture(run.numbers), numbers), 0);
}
