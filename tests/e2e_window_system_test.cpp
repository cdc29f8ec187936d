// The real program under X faults, as another X client, a careless shell or a broken display
// produce them: windows destroyed or resized from outside, -geometry values, closed standard
// descriptors, a display that never answers, lost button releases, an iconified main window.
// Each case checks how the program ends (status, the exact line on standard error, no Xlib
// report, how soon) and that no frame reported an OpenGL error.
#include <GL/freeglut.h>
#include <X11/keysym.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/gl_test_support.h"
#include "support/private_display.h"
#include "support/viewer_process.h"

using namespace testsupport;

namespace {

constexpr const char* MAIN_TITLE = "Toravel OpenGL";
constexpr const char* OUTSIDE_TITLE = "Toravel OpenGL: outside";
constexpr const char* NUMBERS_TITLE = "Toravel OpenGL: numbers";
constexpr const char* CLIP_TITLE = "Toravel OpenGL: clip space";
constexpr const char* DESTROYED_LINE =
    "toravel-viewer: the window was destroyed by another X client\n";
const Rgb background{153, 153, 153};

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// How a run of the program ended.
struct Ending {
    bool ended = false;
    int status = -1;  // exit status, or 128 + signal number
    double seconds = 0;
    std::string errorOutput;
    std::string output;
};

// A sanitized program checks its memory for leaks as it ends, with the driver still loaded,
// which takes seconds on a busy machine: every bound on an ending is five times longer there.
#ifdef TORAVEL_SANITIZED
constexpr double ENDING_SLACK = 5.0;
#else
constexpr double ENDING_SLACK = 1.0;
#endif

// `text` written `count` times in a row.
std::string repeated(const std::string& text, size_t count) {
    std::string all;
    for (size_t i = 0; i < count; ++i) {
        all += text;
    }
    return all;
}

Ending waitForEnding(ViewerProcess& viewer, int timeoutMilliseconds) {
    Ending ending;
    const auto start = Clock::now();
    int raw = 0;
    ending.ended = viewer.waitForExit(raw, static_cast<int>(timeoutMilliseconds * ENDING_SLACK));
    ending.seconds = secondsSince(start);
    if (ending.ended) {
        ending.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    ending.errorOutput = viewer.errorOutput();
    ending.output = viewer.output();
    return ending;
}

// The checks every ending shares: in time, with this status and exactly this standard error,
// no report from Xlib and no frame that reported an OpenGL error.
void expectEnding(const Ending& ending, int status, const std::string& errorOutput,
                  const std::string& what, double withinSeconds = 2.0) {
    ASSERT_TRUE(ending.ended) << what << ": still running after " << ending.seconds << " s";
    EXPECT_LE(ending.seconds, withinSeconds * ENDING_SLACK) << what;
    EXPECT_EQ(ending.status, status) << what << "; standard error: " << ending.errorOutput;
    EXPECT_EQ(ending.errorOutput, errorOutput) << what;
    EXPECT_EQ(ending.errorOutput.find("X Error"), std::string::npos) << what;
    EXPECT_EQ(ending.output, "") << what << ": a frame reported an OpenGL error";
}

// The most memory a run may hold: the program at rest holds about 120 MB, and one frame of a
// window of 32767 by 32767 would take 4 GB, a window destroyed and sized from garbage 0.4 to
// 2 GB. A sanitized program holds about 300 MB at rest (shadow memory, freed memory held back),
// so its bound is 1 GB: it still catches the frames that take gigabytes.
#ifdef TORAVEL_SANITIZED
constexpr long MEMORY_BOUND_KILOBYTES = 1024 * 1024;
#else
constexpr long MEMORY_BOUND_KILOBYTES = 300 * 1024;
#endif

// A window of the program.
enum class Target { Main, Outside, Numbers, Clip };

// The viewer, with the explaining windows when asked, once every window shows a frame.
struct RunningViewer {
    ViewerProcess viewer;
    Window outside = 0;
    Window numbers = 0;
    Window clip = 0;

    explicit RunningViewer(bool explain, const std::vector<std::string>& more = {})
        : viewer(words(explain, more)) {
        if (explain && viewer.started()) {
            outside = viewer.waitForWindow(OUTSIDE_TITLE);
            numbers = viewer.waitForWindow(NUMBERS_TITLE);
            clip = viewer.waitForWindow(CLIP_TITLE);
        }
    }

    static std::vector<std::string> words(bool explain, const std::vector<std::string>& more) {
        std::vector<std::string> all = more;
        if (explain) {
            all.insert(all.begin(), "--explain");
        }
        return all;
    }

    bool started(bool explain) const {
        return viewer.started() && (!explain || (outside != 0 && numbers != 0 && clip != 0));
    }

    // The window a case names.
    Window window(Target target) const;
};

// Which window another client destroys, and what the user does afterwards.
// Flooded: destroyed in the middle of a flood of keys into the numbers window.
enum class Moment { Visible, Hidden, Drawing, Flooded };
enum class Then { Nothing, Escape, CloseMain };

const char* name(Target target) {
    switch (target) {
        case Target::Main:
            return "main";
        case Target::Outside:
            return "outside";
        case Target::Numbers:
            return "numbers";
        case Target::Clip:
            return "clip-space";
    }
    return "";
}

Window RunningViewer::window(Target target) const {
    switch (target) {
        case Target::Main:
            return viewer.window();
        case Target::Outside:
            return outside;
        case Target::Numbers:
            return numbers;
        case Target::Clip:
            return clip;
    }
    return 0;
}
const char* name(Moment moment) {
    switch (moment) {
        case Moment::Visible:
            return "visible";
        case Moment::Hidden:
            return "hidden";
        case Moment::Drawing:
            return "drawing";
        case Moment::Flooded:
            return "flooded with keys";
    }
    return "";
}
const char* name(Then then) {
    return then == Then::Nothing ? "nothing" : then == Then::Escape ? "Esc" : "close main";
}

// The largest viewport this display's renderer draws, asked of it through a window of the
// test's own, as the program asks it.
std::pair<int, int> rendererViewportLimit() {
    static const std::pair<int, int> limit = [] {
        initGlutOnce();
        glutInitWindowPosition(1200, 950);
        const int window = openTestWindow("viewport limit", 16, 16);
        GLint dimensions[2] = {0, 0};
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dimensions);
        glutDestroyWindow(window);
        pumpEvents(50);
        // X counts sizes in 16 bits.
        return std::pair<int, int>{std::min(dimensions[0], 32767), std::min(dimensions[1], 32767)};
    }();
    return limit;
}

std::pair<int, int> screenSize() {
    Display* display = sharedDisplay();
    return {DisplayWidth(display, DefaultScreen(display)),
            DisplayHeight(display, DefaultScreen(display))};
}

}  // namespace

TEST(WindowSystemEndToEnd, AWindowDestroyedByAnotherClientEndsOrIsForgotten) {
    const struct {
        bool explain;
        Target target;
        Moment moment;
        Then then;
    } cases[] = {
        {false, Target::Main, Moment::Visible, Then::Nothing},
        {false, Target::Main, Moment::Hidden, Then::Nothing},
        {false, Target::Main, Moment::Drawing, Then::Nothing},
        {true, Target::Main, Moment::Visible, Then::Nothing},
        {true, Target::Main, Moment::Hidden, Then::Nothing},
        {true, Target::Main, Moment::Drawing, Then::Nothing},
        {true, Target::Outside, Moment::Visible, Then::Escape},
        {true, Target::Outside, Moment::Drawing, Then::CloseMain},
        {true, Target::Outside, Moment::Hidden, Then::Nothing},
        {true, Target::Numbers, Moment::Visible, Then::CloseMain},
        {true, Target::Numbers, Moment::Hidden, Then::Escape},
        {true, Target::Numbers, Moment::Drawing, Then::Escape},
        {true, Target::Outside, Moment::Flooded, Then::Escape},
        {true, Target::Clip, Moment::Flooded, Then::Escape},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.explain ? "--explain, " : "") + name(c.target) +
                                 " window destroyed while " + name(c.moment) + ", then " +
                                 name(c.then);
        RunningViewer run(c.explain);
        ASSERT_TRUE(run.started(c.explain)) << what;
        ViewerProcess& viewer = run.viewer;
        const Window target = run.window(c.target);
        if (c.moment == Moment::Hidden) {
            viewer.unmapWindow(target);
            // A frame of another window shows that the program has seen the unmap; alone, the
            // main window is hidden for the server, which is what the destroy meets.
            if (c.target != Target::Main) {
                ASSERT_TRUE(viewer.waitForFrame()) << what;
            } else if (c.explain) {
                ASSERT_TRUE(viewer.waitForFrame(run.outside)) << what;
            }
        }
        if (c.moment == Moment::Drawing) {
            // A stream of frames: every arrow press asks for one in every window.
            for (int press = 0; press < 40; ++press) {
                viewer.pressKey(XK_Left);
            }
        }
        // Each key redraws every window: the destroy comes in while they draw, with frames of
        // the destroyed window still to come.
        const auto flood = [&] {
            for (int press = 0; press < 100 && c.moment == Moment::Flooded; ++press) {
                viewer.pressKey(XK_Left, false, run.numbers);
            }
        };
        flood();
        viewer.destroyWindow(target);
        flood();
        if (c.target == Target::Main) {
            expectEnding(waitForEnding(viewer, 5000), 1, DESTROYED_LINE, what);
            continue;
        }
        // Another window is forgotten as if closed: the program goes on, and the main window
        // still follows the keys. A frame of the main window comes after the destroy is handled.
        ASSERT_TRUE(viewer.waitForFrame()) << what << ": " << viewer.errorOutput();
        ASSERT_TRUE(viewer.running()) << what << ": " << viewer.errorOutput();
        const WindowImage before = viewer.settledCapture();
        viewer.pressKey(XK_space);
        EXPECT_GT(differingPixels(viewer.waitForChange(before), before), 0)
            << what << ": the main window no longer follows the keys";
        // A window gone is never made current again: the driver would take its size from the
        // server, get garbage, and allocate gigabytes for it.
        const long peak = viewer.peakResidentKilobytes();
        std::printf("%s: peak resident memory %ld kB (bound %ld kB)\n", what.c_str(), peak,
                    MEMORY_BOUND_KILOBYTES);
        EXPECT_GT(peak, 0) << what;
        EXPECT_LT(peak, MEMORY_BOUND_KILOBYTES) << what;
        switch (c.then) {
            case Then::Nothing:
                EXPECT_TRUE(viewer.waitForFrame()) << what;
                EXPECT_TRUE(viewer.running()) << what;
                viewer.pressKey(XK_Escape);
                break;
            case Then::Escape:
                viewer.pressKey(XK_Escape);
                break;
            case Then::CloseMain:
                viewer.closeAsWindowManager(viewer.window());
                break;
        }
        expectEnding(waitForEnding(viewer, 5000), 0, "", what);
    }
}

TEST(WindowSystemEndToEnd, ALostReleaseEndsTheDragWithOrWithoutAMoveAfterIt) {
    const struct {
        bool explain;
        bool moveBetween;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto& c : cases) {
        const std::string what = std::string(c.explain ? "outside window" : "main window") +
                                 (c.moveBetween ? ", pointer moved" : ", pointer not moved");
        RunningViewer run(c.explain);
        ASSERT_TRUE(run.started(c.explain)) << what;
        ViewerProcess& viewer = run.viewer;
        // The main window's drag turns the model; the outside window's orbits its camera.
        const Window window = c.explain ? run.outside : viewer.window();
        viewer.movePointer(100, 100, window);
        viewer.pressButton(Button1);
        viewer.movePointer(110, 105, window);
        // The window goes away in the middle of the drag and the release reaches nobody.
        viewer.unmapWindow(window);
        viewer.releaseButton(Button1);
        viewer.mapWindow(window);
        if (c.moveBetween) {
            viewer.movePointer(60, 60, window);
        }
        const WindowImage before = viewer.settledCapture(window);
        ASSERT_GT(before.width, 0) << what;

        // In the outside window the right button pans by design; the middle one does nothing.
        const std::vector<unsigned int> buttons = c.explain
                                                      ? std::vector<unsigned int>{Button2}
                                                      : std::vector<unsigned int>{Button3, Button2};
        for (const unsigned int button : buttons) {
            viewer.pressButton(button);
            viewer.movePointer(140, 120, window);
            viewer.movePointer(150, 150, window);
            viewer.releaseButton(button);
            viewer.movePointer(c.moveBetween ? 60 : 110, c.moveBetween ? 60 : 105, window);
        }
        EXPECT_EQ(differingPixels(viewer.settledCapture(window), before), 0)
            << what << ": a right or middle drag after the lost release turned the picture";
        viewer.pressKey(XK_Escape);
        expectEnding(waitForEnding(viewer, 5000), 0, "", what);
    }
}

TEST(WindowSystemEndToEnd, GeometryValuesTakeTheDefaultsForWhatTheyLeaveOut) {
    const auto [screenWidth, screenHeight] = screenSize();
    const struct {
        const char* value;
        WindowGeometry expected;
    } cases[] = {
        {"300", {50, 50, 300, 200}},
        {"x300", {50, 50, 200, 300}},
        {"+300", {300, 50, 200, 200}},
        {"260x180-0-0", {screenWidth - 260, screenHeight - 180, 260, 180}},
        // Past the screen: brought back so that the whole window is on it.
        {"+99999+99999", {screenWidth - 200, screenHeight - 200, 200, 200}},
    };
    for (const auto& c : cases) {
        ViewerProcess viewer({"-geometry", c.value});
        ASSERT_TRUE(viewer.started()) << c.value;
        const WindowGeometry observed = viewer.geometry();
        EXPECT_EQ(observed.x, c.expected.x) << c.value;
        EXPECT_EQ(observed.y, c.expected.y) << c.value;
        EXPECT_EQ(observed.width, c.expected.width) << c.value;
        EXPECT_EQ(observed.height, c.expected.height) << c.value;
        const WindowImage image = viewer.waitForPicture([&](const WindowImage& picture) {
            return picture.width == c.expected.width &&
                   nearColour(picture.at(c.expected.width - 1, c.expected.height - 1), background);
        });
        EXPECT_TRUE(nearColour(image.at(c.expected.width - 1, c.expected.height - 1), background))
            << c.value << ": the frame does not fill the window";
        viewer.pressKey(XK_Escape);
        expectEnding(waitForEnding(viewer, 5000), 0, "", c.value);
    }
}

TEST(WindowSystemEndToEnd, GeometryValuesWithNoUsableSizeAreRefusedBeforeAnyWindow) {
    constexpr const char* notAGeometry = "not a geometry such as 300x250+120+80";
    constexpr const char* tooLarge = "a number past 2147483647 is too large";
    const struct {
        const char* value;   // null: -geometry is the last word, with no value
        const char* reason;  // what the line says after the value
    } cases[] = {
        {"0x0", "a window cannot have a size of zero"},
        {"0x200", "a window cannot have a size of zero"},
        {"300x0+10+10", "a window cannot have a size of zero"},
        {"huge", notAGeometry},
        {"300y200", notAGeometry},
        // Read by X as an offset of 0, a height of 4294967291 and sizes modulo 2^32.
        {"++", notAGeometry},
        {"300x-5", notAGeometry},
        {"4294967296x10", tooLarge},
        {"300x4294967297", tooLarge},
        {"+4294967296+0", tooLarge},
        {nullptr, nullptr},
    };
    for (const auto& c : cases) {
        StartOptions options;
        options.waitForWindow = false;
        std::vector<std::string> words = {"-geometry"};
        std::string line = "toravel-viewer: -geometry needs a value such as 300x250+120+80";
        if (c.value != nullptr) {
            words.emplace_back(c.value);
            line = std::string("toravel-viewer: -geometry ") + c.value + ": " + c.reason;
        }
        line += " (see --help)\n";
        const char* what = c.value != nullptr ? c.value : "no value";
        ViewerProcess viewer(words, options);
        expectEnding(waitForEnding(viewer, 5000), 2, line, what);
        EXPECT_EQ(viewer.findWindow(MAIN_TITLE), 0u) << what << ": a window opened";
    }
}

// The largest size the program gives a window, by the test's own reckoning: the screen's, or
// the renderer's largest viewport where that is less; and how its lines name that limit.
struct SizeLimit {
    int width = 0;
    int height = 0;
    std::string past;
};
SizeLimit sizeLimit() {
    const auto [limitWidth, limitHeight] = rendererViewportLimit();
    const auto [screenWidth, screenHeight] = screenSize();
    const bool screenLimits = screenWidth <= limitWidth && screenHeight <= limitHeight;
    return {std::min(screenWidth, limitWidth), std::min(screenHeight, limitHeight),
            screenLimits ? "larger than the screen" : "larger than the renderer can draw"};
}

TEST(WindowSystemEndToEnd, FirstSizesPastTheScreenAreCappedWithOneLine) {
    const SizeLimit limit = sizeLimit();
    ASSERT_GT(limit.width, 0);
    const struct {
        int width;
        int height;
    } cases[] = {{99999, 120}, {150, 70000}, {32767, 32767}, {2000, 1500}};
    for (const auto& c : cases) {
        const std::string value = std::to_string(c.width) + "x" + std::to_string(c.height);
        const int width = std::min(c.width, limit.width);
        const int height = std::min(c.height, limit.height);
        const auto start = Clock::now();
        ViewerProcess viewer({"-geometry", value + "+0+0"});
        ASSERT_TRUE(viewer.started()) << value << ": no first frame";
        std::printf("-geometry %s: %dx%d, first frame after %.2f s\n", value.c_str(),
                    viewer.geometry().width, viewer.geometry().height, secondsSince(start));
        EXPECT_TRUE(viewer.waitForSize(width, height))
            << value << ": expected " << width << " by " << height << ", observed "
            << viewer.geometry().width << " by " << viewer.geometry().height;
        const WindowImage image = viewer.settledCapture();
        EXPECT_TRUE(nearColour(image.at(width - 1, height - 1), background))
            << value << ": the frame does not fill the window";
        viewer.pressKey(XK_Escape);
        const std::string line = "toravel-viewer: a window of " + value + " is " + limit.past +
                                 "; it opens at " + std::to_string(width) + "x" +
                                 std::to_string(height) + "\n";
        expectEnding(waitForEnding(viewer, 5000), 0, line, value);
    }
}

TEST(WindowSystemEndToEnd, AResizePastTheScreenIsAnsweredWithItsSizeAndOneLine) {
    const SizeLimit limit = sizeLimit();
    const struct {
        bool explain;
        Target target;
        int width;
        int height;
    } cases[] = {
        {false, Target::Main, 32767, 32767},
        {true, Target::Main, 32767, 32767},
        {true, Target::Numbers, 30000, 200},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.explain ? "--explain, " : "") + name(c.target) +
                                 " window resized to " + std::to_string(c.width) + "x" +
                                 std::to_string(c.height);
        RunningViewer run(c.explain);
        ASSERT_TRUE(run.started(c.explain)) << what;
        ViewerProcess& viewer = run.viewer;
        const Window window = run.window(c.target);
        viewer.resizeWindow(c.width, c.height, window);
        const int width = std::min(c.width, limit.width);
        const int height = std::min(c.height, limit.height);
        viewer.waitForSize(width, height, 10000, window);
        const WindowGeometry observed = viewer.geometry(window);
        EXPECT_EQ(observed.width, width) << what;
        EXPECT_EQ(observed.height, height) << what;
        // The program goes on, and the main window, given back its own size, draws it whole.
        viewer.resizeWindow(200, 200, window);
        viewer.pressKey(XK_space);
        const WindowImage image = viewer.waitForPicture([](const WindowImage& picture) {
            return picture.width == 200 && nearColour(picture.at(199, 199), background);
        });
        EXPECT_TRUE(nearColour(image.at(199, 199), background)) << what;
        ASSERT_TRUE(viewer.running()) << what << ": " << viewer.errorOutput();
        viewer.pressKey(XK_Escape);
        const std::string line = "toravel-viewer: a window made " + std::to_string(c.width) + "x" +
                                 std::to_string(c.height) + " by another X client is " +
                                 limit.past + "; it is given " + std::to_string(width) + "x" +
                                 std::to_string(height) + "\n";
        expectEnding(waitForEnding(viewer, 5000), 0, line, what);
    }
}

// Another client makes each window of --explain in turn as large as X counts (32767 by 32767)
// while the program draws, on a private 1024 by 768 screen, without and with a window manager. The
// program draws none of them at that size: it neither crashes in the driver nor holds the gigabytes
// such a frame takes, and each window ends no larger than the screen.
void resizeEveryWindowToTheLargest(bool withManager) {
    constexpr int SCREEN_WIDTH = 1024;
    constexpr int SCREEN_HEIGHT = 768;
    constexpr int LARGEST = 32767;
    const char* titles[] = {MAIN_TITLE, OUTSIDE_TITLE, NUMBERS_TITLE, CLIP_TITLE};
    const std::string where = withManager ? "with openbox" : "without a window manager";
    PrivateDisplay x(SCREEN_WIDTH, SCREEN_HEIGHT, withManager);
    ASSERT_NE(x.display, nullptr) << "no private X server " << where;
    StartOptions options;
    options.display = x.display;
    options.waitForWindow = false;  // found below, in a window manager's frame or not
    ViewerProcess viewer({"--explain", "-display", x.name}, options);
    Window windows[4] = {};
    for (int i = 0; i < 4; ++i) {
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (windows[i] == 0 && Clock::now() < deadline) {
            windows[i] = findTitledWindow(x.display, DefaultRootWindow(x.display), titles[i]);
            if (windows[i] == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        ASSERT_NE(windows[i], 0u) << where << ": no window " << titles[i];
        ASSERT_TRUE(viewer.waitForFrame(windows[i], 30000)) << where << ": " << titles[i];
    }
    std::string lines;
    for (int i = 0; i < 4; ++i) {
        const std::string what = where + ", " + titles[i];
        // A key that has every window drawn, then the size at once: the size comes in while
        // the windows before this one draw, and this one's frame is still to be drawn.
        viewer.pressKey(XK_Left, false, windows[0]);
        viewer.resizeWindow(LARGEST, LARGEST, windows[i]);
        // Answered once the window is no larger than the screen and has drawn a frame there.
        WindowGeometry size{};
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        for (;;) {
            size = viewer.geometry(windows[i]);
            if ((size.width <= SCREEN_WIDTH && size.height <= SCREEN_HEIGHT) ||
                Clock::now() >= deadline || !viewer.running()) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(viewer.running()) << what << ": " << viewer.errorOutput();
        EXPECT_LE(size.width, SCREEN_WIDTH) << what;
        EXPECT_LE(size.height, SCREEN_HEIGHT) << what;
        EXPECT_TRUE(viewer.waitForFrame(windows[i], 30000)) << what;
        ASSERT_TRUE(viewer.running()) << what << ": " << viewer.errorOutput();
        // Without a window manager the server gives the size, and the program answers with its
        // own and a line; a window manager keeps to the largest size the window names.
        if (!withManager) {
            lines +=
                "toravel-viewer: a window made 32767x32767 by another X client is larger "
                "than the screen; it is given " +
                std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT) + "\n";
        }
    }
    const long peak = viewer.peakResidentKilobytes();
    std::printf("%s: peak resident memory %ld kB (bound %ld kB)\n", where.c_str(), peak,
                MEMORY_BOUND_KILOBYTES);
    EXPECT_GT(peak, 0) << where;
    EXPECT_LT(peak, MEMORY_BOUND_KILOBYTES) << where;
    // The main window, uncovered, still follows the keys, and Esc ends the program.
    for (int i = 1; i < 4; ++i) {
        viewer.unmapWindow(windows[i]);
    }
    viewer.resizeWindow(200, 200, windows[0]);
    const WindowImage before = viewer.settledCapture(windows[0]);
    viewer.pressKey(XK_space, false, windows[0]);
    EXPECT_GT(differingPixels(viewer.waitForChange(before, 10000, windows[0]), before), 0) << where;
    viewer.pressKey(XK_Escape, false, windows[0]);
    expectEnding(waitForEnding(viewer, 5000), 0, lines, where);
}

TEST(WindowSystemEndToEnd, TheLargestSizeGivenToAnyWindowWithoutAWindowManagerIsNeverDrawn) {
    resizeEveryWindowToTheLargest(false);
}

TEST(WindowSystemEndToEnd, TheLargestSizeGivenToAnyWindowUnderOpenboxIsNeverDrawn) {
    resizeEveryWindowToTheLargest(true);
}

TEST(WindowSystemEndToEnd, ClosedStandardDescriptorsAreOpenedOnDevNull) {
    StartOptions options;
    options.closeInput = true;
    options.closeOutput = true;
    options.closeError = true;
    ViewerProcess viewer({"--explain"}, options);
    ASSERT_TRUE(viewer.started());
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        EXPECT_EQ(viewer.descriptorTarget(descriptor), "/dev/null") << "descriptor " << descriptor;
    }
    // The X connection took another descriptor: the program still talks to the display.
    const WindowImage before = viewer.settledCapture();
    viewer.pressKey(XK_space);
    EXPECT_GT(differingPixels(viewer.waitForChange(before), before), 0);
    viewer.pressKey(XK_Escape);
    expectEnding(waitForEnding(viewer, 5000), 0, "", "descriptors 0, 1 and 2 closed");
}

TEST(WindowSystemEndToEnd, TheCodeOfWThatCannotGoAtOnceIsDroppedWithOneLine) {
    // `toravel-viewer --explain | sleep 600` and `| head -n1`: a pipe that fills because nobody
    // reads it, and one whose reader went away.
    constexpr const char* DROPPED_LINE =
        "toravel-viewer: standard output is not being read; the code of w is dropped whenever "
        "it cannot be written at once\n";
    // Every code of w holds these calls, so a press that writes writes at least this much.
    const int shortestCode =
        static_cast<int>(std::strlen("glMatrixMode(GL_PROJECTION);\n"
                                     "glLoadIdentity();\n"
                                     "glMatrixMode(GL_MODELVIEW);\n"
                                     "glLoadIdentity();\n"));
    const struct {
        const char* what;
        bool readerGone;
    } cases[] = {{"a pipe nobody reads", false}, {"a pipe whose reader went away", true}};
    for (const auto& c : cases) {
        ViewerProcess viewer({"--explain"});
        ASSERT_TRUE(viewer.started()) << c.what;
        const int capacity = viewer.outputPipeBytes();
        ASSERT_GT(capacity, 0) << c.what;
        // More presses than the pipe has room for codes: some cannot go.
        const int presses = c.readerGone ? 2 : capacity / shortestCode + 1;
        if (c.readerGone) {
            viewer.closeOutputReader();
        }
        for (int press = 0; press < presses; ++press) {
            viewer.pressKey(XK_w);
        }
        // The frame comes after the presses: the program handled every one of them.
        ASSERT_TRUE(viewer.waitForFrame())
            << c.what << ": no frame after " << presses << " presses of w"
            << (viewer.running() ? "" : "; the program ended");
        EXPECT_EQ(viewer.errorOutput(), DROPPED_LINE) << c.what;
        const WindowImage before = viewer.settledCapture();
        viewer.pressKey(XK_space);
        EXPECT_GT(differingPixels(viewer.waitForChange(before), before), 0)
            << c.what << ": space changed nothing after the presses of w";

        std::string written;
        if (!c.readerGone) {
            // What went into the pipe is whole codes, all alike (nothing changed between the
            // presses), fewer than the presses.
            written = viewer.output();
            const size_t code = written.find("glViewport(", 1);
            ASSERT_NE(code, std::string::npos) << c.what << ": fewer than two codes written";
            const size_t codes = written.size() / code;
            std::printf("%s: pipe of %d bytes, %d presses of w, %zu codes of %zu bytes written\n",
                        c.what, capacity, presses, codes, code);
            EXPECT_EQ(written, repeated(written.substr(0, code), codes)) << c.what;
            EXPECT_LT(codes, static_cast<size_t>(presses)) << c.what;
            EXPECT_LE(written.size(), static_cast<size_t>(capacity)) << c.what;
            // Read, the pipe takes the next code whole, the next set-up's.
            viewer.pressKey(XK_w);
            ASSERT_TRUE(viewer.waitForFrame()) << c.what;
            const std::string next = viewer.output().substr(written.size());
            EXPECT_EQ(next.rfind("glViewport(", 0), 0u) << c.what << ": " << next;
            EXPECT_NE(next.find("\nglFrustum("), std::string::npos) << c.what << ": " << next;
            EXPECT_TRUE(next.ends_with("glEnable(GL_LIGHTING);\n")) << c.what << ": " << next;
            written += next;
        }
        EXPECT_TRUE(viewer.running()) << c.what;
        viewer.pressKey(XK_Escape);
        const Ending ending = waitForEnding(viewer, 5000);
        ASSERT_TRUE(ending.ended) << c.what << ": still running after Esc";
        EXPECT_LE(ending.seconds, 2.0) << c.what;
        EXPECT_EQ(ending.status, 0) << c.what << "; standard error: " << ending.errorOutput;
        EXPECT_EQ(ending.errorOutput, DROPPED_LINE) << c.what << ": the drop said once";
        EXPECT_EQ(ending.output, written) << c.what << ": a frame reported an OpenGL error";
    }
}

TEST(WindowSystemEndToEnd, AConnectionKilledByAnotherClientEndsWithOneLine) {
    // Another client kills the program's connection (as xkill does), naming any of its windows.
    const struct {
        bool explain;
        Target target;
    } cases[] = {{false, Target::Main},
                 {true, Target::Main},
                 {true, Target::Outside},
                 {true, Target::Numbers}};
    for (const auto& c : cases) {
        const std::string what = std::string(c.explain ? "--explain, " : "") +
                                 "killed through the " + name(c.target) + " window";
        RunningViewer run(c.explain);
        ASSERT_TRUE(run.started(c.explain)) << what;
        const Window target = run.window(c.target);
        XKillClient(sharedDisplay(), target);
        XSync(sharedDisplay(), False);
        expectEnding(waitForEnding(run.viewer, 5000), 1,
                     "toravel-viewer: the connection to the X display was lost\n", what);
    }
}

TEST(WindowSystemEndToEnd, ADisplayThatNeverAnswersIsGivenUpWithOneLine) {
    // A port of the loopback that accepts connections and never says a word: display number
    // N listens on TCP port 6000 + N.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    int displayNumber = -1;
    for (int number = 60; number < 200 && displayNumber < 0; ++number) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(6000 + number));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            displayNumber = number;
        }
    }
    ASSERT_GE(displayNumber, 0) << "no free port";
    ASSERT_EQ(listen(listener, 8), 0);
    const std::string display = "127.0.0.1:" + std::to_string(displayNumber);

    const struct {
        std::vector<std::string> words;
        const char* limit;
        double seconds;
    } cases[] = {
        {{"-display", display}, "1", 1.0},
        {{"--explain", "-display", display}, "1.5", 1.5},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.words.size() == 3 ? "--explain, " : "") +
                                 "TORAVEL_CONNECT_TIMEOUT=" + c.limit;
        StartOptions options;
        options.waitForWindow = false;
        options.environment = {std::string("TORAVEL_CONNECT_TIMEOUT=") + c.limit};
        const auto start = Clock::now();
        ViewerProcess viewer(c.words, options);
        Ending ending = waitForEnding(viewer, 10000);
        ending.seconds = secondsSince(start);
        const std::string line =
            std::string("toravel-viewer: the X display did not answer within ") + c.limit + " s\n";
        expectEnding(ending, 1, line, what, c.seconds + 2.0);
        EXPECT_GE(ending.seconds, c.seconds - 0.05) << what << ": gave up too early";
    }
    close(listener);
}

TEST(WindowSystemEndToEnd, KeysInTheNumbersWindowRedrawItWhileTheMainWindowIsHidden) {
    RunningViewer run(true);
    ASSERT_TRUE(run.started(true));
    ViewerProcess& viewer = run.viewer;
    viewer.unmapWindow();  // as iconified: GLUT draws no frame for it
    ASSERT_TRUE(viewer.waitForFrame(run.numbers)) << "the program did not go on after the unmap";
    const struct {
        unsigned long key;
        const char* name;
    } keys[] = {{XK_space, "space"}, {XK_Return, "Enter"}, {XK_Left, "Left"}};
    for (const auto& key : keys) {
        const WindowImage numbers = viewer.settledCapture(run.numbers);
        const WindowImage outside = viewer.settledCapture(run.outside);
        viewer.pressKey(key.key, false, run.numbers);
        EXPECT_GT(differingPixels(viewer.waitForChange(numbers, 10000, run.numbers), numbers), 0)
            << key.name << ": the numbers window did not change";
        EXPECT_GT(differingPixels(viewer.waitForChange(outside, 10000, run.outside), outside), 0)
            << key.name << ": the outside window did not change";
    }
    viewer.mapWindow();
    EXPECT_TRUE(viewer.running());
    viewer.pressKey(XK_Escape, false, run.numbers);
    expectEnding(waitForEnding(viewer, 5000), 0, "", "main window hidden");
}

TEST(WindowSystemEndToEnd, ExplainingWindowsOpenBesideTheMainWindowAtItsLargest) {
    const auto [screenWidth, screenHeight] = screenSize();
    const char* placements[] = {"600x600+50+50", "+900+100", "+50+50", "-0+0", "300x200+0-0"};
    // The main window at its largest: its first size or the largest preset, 400 by 300.
    for (const char* placement : placements) {
        RunningViewer run(true, {"-geometry", placement});
        ASSERT_TRUE(run.started(true)) << placement;
        const WindowGeometry main = run.viewer.geometry();
        const WindowGeometry largest{main.x, main.y, std::max(main.width, 400),
                                     std::max(main.height, 300)};
        const WindowGeometry outside = run.viewer.geometry(run.outside);
        const WindowGeometry numbers = run.viewer.geometry(run.numbers);
        auto overlap = [](const WindowGeometry& a, const WindowGeometry& b) {
            return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
                   b.y < a.y + a.height;
        };
        auto onScreen = [&](const WindowGeometry& g) {
            return g.x >= 0 && g.y >= 0 && g.x + g.width <= screenWidth &&
                   g.y + g.height <= screenHeight;
        };
        for (const auto& [title, window] : {std::pair{"outside", outside}, {"numbers", numbers}}) {
            EXPECT_TRUE(onScreen(window))
                << placement << ": " << title << " at " << window.x << ", " << window.y;
            EXPECT_FALSE(overlap(window, largest))
                << placement << ": " << title << " at " << window.x << ", " << window.y
                << " covers the main window at its largest";
            EXPECT_TRUE(window.x >= largest.x + largest.width ||
                        window.y >= largest.y + largest.height)
                << placement << ": " << title << " is neither right of nor below the main window";
        }
        EXPECT_FALSE(overlap(outside, numbers)) << placement;
        run.viewer.pressKey(XK_Escape);
        expectEnding(waitForEnding(run.viewer, 5000), 0, "", placement);
    }
}

TEST(WindowSystemEndToEnd, HelpAndVersionThatCannotBeWrittenEndWithStatusOne) {
    const struct {
        const char* word;
        bool closed;  // standard output closed (`>&-`), else /dev/full
        const char* line;
    } cases[] = {
        {"--help", false, "toravel-viewer: cannot write the help: No space left on device\n"},
        {"--version", false, "toravel-viewer: cannot write the version: No space left on device\n"},
        {"--help", true, "toravel-viewer: cannot write the help: Bad file descriptor\n"},
        {"--version", true, "toravel-viewer: cannot write the version: Bad file descriptor\n"},
    };
    for (const auto& c : cases) {
        StartOptions options;
        options.waitForWindow = false;
        if (c.closed) {
            options.closeOutput = true;
        } else {
            options.outputPath = "/dev/full";
        }
        const std::string what = std::string(c.word) + (c.closed ? " >&-" : " >/dev/full");
        ViewerProcess viewer({c.word}, options);
        expectEnding(waitForEnding(viewer, 5000), 1, c.line, what);
    }
}

TEST(WindowSystemEndToEnd, UnknownOptionsAreNamedOnceAndGlutOptionsLeftAlone) {
    ViewerProcess viewer({"--size", "hello", "-x", "-sync", "-geometry", "+60+60", "-x", "-"});
    ASSERT_TRUE(viewer.started());
    EXPECT_EQ(viewer.geometry().x, 60) << "-geometry is GLUT's, with its value";
    viewer.pressKey(XK_Escape);
    expectEnding(waitForEnding(viewer, 5000), 0,
                 "toravel-viewer: ignoring unknown option --size (see --help)\n"
                 "toravel-viewer: ignoring unknown option -x (see --help)\n",
                 "unknown options");
}
