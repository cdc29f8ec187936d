// Where `toravel-viewer --explain` puts its windows on screens of several sizes, with and without
// a window manager. Each screen is a private virtual X server of its own size (with openbox on
// it, or nothing); the real program starts there with -geometry at each corner. The windows'
// real rectangles, read from the X server with the frames the window manager reports, must keep
// the rules: no explaining window covers the main window at its largest, each lies wholly on the
// screen, none covers another, and the numbers window's text stops short of its edges. k then
// grows the numbers window, and the same must hold.
// gtest first: Xlib's macros (None, Bool) would otherwise reach its templates.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
// clang-format on
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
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

constexpr const char* TITLES[] = {"Toravel OpenGL", "Toravel OpenGL: outside",
                                  "Toravel OpenGL: numbers", "Toravel OpenGL: clip space"};
// The colour each window clears to: the main window's grey, the views' dark grey, the numbers'
// blue-grey.
constexpr Rgb GROUNDS[] = {{153, 153, 153}, {51, 51, 51}, {31, 31, 38}, {51, 51, 51}};
constexpr int MAIN = 0;
constexpr int NUMBERS = 2;
constexpr int WINDOW_COUNT = 4;

struct Screen {
    int width;
    int height;
};

// A rectangle on the screen.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

std::string describe(const Rect& r) {
    char text[64];
    std::snprintf(text, sizeof text, "%dx%d+%d+%d", r.width, r.height, r.x, r.y);
    return text;
}

// The window of the program with this title, anywhere in the tree (a window manager puts it in
// a frame of its own); 0 when there is none.
// What the window manager says it adds around a window: left, right, top, bottom.
Rect framedRect(Display* display, Window window, const Rect& client) {
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    long sides[4] = {};
    if (XGetWindowProperty(display, window, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                           &count, &left, &data) == Success &&
        data != nullptr) {
        if (count == 4 && format == 32) {
            std::memcpy(sides, data, sizeof sides);
        }
        XFree(data);
    }
    return {client.x - static_cast<int>(sides[0]), client.y - static_cast<int>(sides[2]),
            client.width + static_cast<int>(sides[0] + sides[1]),
            client.height + static_cast<int>(sides[2] + sides[3])};
}

bool viewable(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

Rect rectOf(const ViewerProcess& viewer, Window window) {
    const WindowGeometry g = viewer.geometry(window);
    return {g.x, g.y, g.width, g.height};
}

// The colour of a pixel of a window, read from the X server; black where it cannot be read.
Rgb pixelOf(Display* display, Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return {};
    }
    const unsigned long value = XGetPixel(image, 0, 0);
    const Rgb pixel{static_cast<int>((value & image->red_mask) >> 16),
                    static_cast<int>((value & image->green_mask) >> 8),
                    static_cast<int>(value & image->blue_mask)};
    XDestroyImage(image);
    return pixel;
}

// Whether each corner of the window that lies on the screen shows the window's own ground: a
// frame drawn at its present size and place, not what another window left there.
bool cornersShow(Display* display, Window window, const Rect& at, const Rgb& ground,
                 const Screen& screen) {
    for (const int x : {0, at.width - 1}) {
        for (const int y : {0, at.height - 1}) {
            const bool onScreen = at.x + x >= 0 && at.x + x < screen.width && at.y + y >= 0 &&
                                  at.y + y < screen.height;
            if (onScreen && !(pixelOf(display, window, x, y) == ground)) {
                return false;
            }
        }
    }
    return at.width > 0;
}

// Waits until the window is mapped, shows a frame drawn at its present size and place (its
// corners in its own ground) and reads the same, picture and place, in the next frame the
// program reports; returns its rectangle, empty on time-out.
Rect waitSettled(const ViewerProcess& viewer, Display* display, Window window, const Rgb& ground,
                 const Screen& screen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto left = [&] {
        return static_cast<int>(
            std::max<long>(1, std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count()));
    };
    while (std::chrono::steady_clock::now() < deadline) {
        if (!viewable(display, window)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        const Rect before = rectOf(viewer, window);
        if (viewer.waitForFrame(window, left()) &&
            cornersShow(display, window, before, ground, screen)) {
            const WindowImage first = viewer.capture(window);
            if (viewer.waitForFrame(window, left()) && viewer.capture(window) == first &&
                rectOf(viewer, window) == before) {
                return before;
            }
        }
    }
    return {};
}

// Pixels of the picture's outer ring, `width` wide, that differ from its ground.
int inkAtTheEdges(const WindowImage& picture, int width, const Rgb& ground) {
    int ink = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const bool edge =
                x < width || y < width || x >= picture.width - width || y >= picture.height - width;
            ink += edge && !(picture.at(x, y) == ground) ? 1 : 0;
        }
    }
    return ink;
}

// Waits until every explaining window has drawn where it is and none has moved meanwhile, or
// the deadline passes.
void waitAllSettled(const ViewerProcess& viewer, Display* display, const Window windows[],
                    const Screen& screen, std::chrono::steady_clock::time_point deadline) {
    for (bool settled = false; !settled && std::chrono::steady_clock::now() < deadline;) {
        Rect first[WINDOW_COUNT];
        settled = true;
        for (int i = 1; i < WINDOW_COUNT; ++i) {
            first[i] = waitSettled(viewer, display, windows[i], GROUNDS[i], screen);
            settled = settled && first[i] != Rect{};
        }
        for (int i = 1; i < WINDOW_COUNT; ++i) {
            settled = settled && rectOf(viewer, windows[i]) == first[i];
        }
    }
}

// Checks the rules on the windows as the X server has them: the main window's frame at its
// largest (400 by 300 from its place) and each explaining window's frame apart, every explaining
// frame on the screen, the numbers window's text clear of its edges. `natural` also asks for
// the natural sizes.
void expectTheRules(const std::string& where, const Screen& screen, Display* display,
                    const ViewerProcess& viewer, const Window windows[], bool probe, bool natural) {
    Rect clients[WINDOW_COUNT];
    Rect frames[WINDOW_COUNT];
    std::string observed = where + ":";
    for (int i = 0; i < WINDOW_COUNT; ++i) {
        clients[i] = rectOf(viewer, windows[i]);
        observed += ' ';
        observed += describe(clients[i]);
    }
    Rect largest = clients[MAIN];
    largest.width = std::max(largest.width, 400);
    largest.height = std::max(largest.height, 300);
    frames[MAIN] = framedRect(display, windows[MAIN], largest);
    for (int i = 1; i < WINDOW_COUNT; ++i) {
        frames[i] = framedRect(display, windows[i], clients[i]);
        const Rect& f = frames[i];
        EXPECT_TRUE(f.x >= 0 && f.y >= 0 && f.x + f.width <= screen.width &&
                    f.y + f.height <= screen.height)
            << observed << ": " << TITLES[i] << " framed " << describe(f) << " leaves the screen";
        for (int j = 0; j < i; ++j) {
            EXPECT_FALSE(overlap(f, frames[j]))
                << observed << ": " << TITLES[i] << " framed " << describe(f) << " covers "
                << TITLES[j] << " framed " << describe(frames[j])
                << (j == MAIN ? " (the main window at its largest)" : "");
        }
    }
    std::printf("%s\n", observed.c_str());
    const WindowImage numbers = viewer.capture(windows[NUMBERS]);
    EXPECT_GT(numbers.width, 0) << observed << ": the numbers window cannot be read";
    EXPECT_EQ(inkAtTheEdges(numbers, 4, GROUNDS[NUMBERS]), 0)
        << observed << ": the numbers window's text reaches its edge";
    if (natural) {
        EXPECT_EQ(describe({0, 0, clients[1].width, clients[1].height}), "400x400+0+0") << observed;
        EXPECT_EQ(describe({0, 0, clients[2].width, clients[2].height}),
                  probe ? "780x435+0+0" : "780x330+0+0")
            << observed;
        EXPECT_EQ(describe({0, 0, clients[3].width, clients[3].height}), "300x300+0+0") << observed;
    }
}

// Runs the program on each screen with each -geometry, checks the rules, presses k and checks
// them again.
void placeOnScreens(bool withManager) {
    const struct {
        Screen screen;
        std::vector<std::vector<std::string>> geometries;
        bool natural;  // room for every window at its natural size beside the default place
    } cases[] = {
        {{800, 600},
         {{},
          {"-geometry", "200x200+0+0"},
          {"-geometry", "200x200-0+0"},
          {"-geometry", "200x200+0-0"},
          {"-geometry", "200x200-0-0"}},
         false},
        {{1024, 768}, {{}, {"-geometry", "200x200-0-0"}}, false},
        {{1366, 768}, {{}, {"-geometry", "200x200+0-0"}}, false},
        {{1280, 1024}, {{}}, !withManager},
    };
    for (const auto& c : cases) {
        PrivateDisplay x(c.screen.width, c.screen.height, withManager);
        ASSERT_NE(x.display, nullptr) << "no private X server of " << c.screen.width << "x"
                                      << c.screen.height << (withManager ? " with openbox" : "");
        for (const std::vector<std::string>& geometry : c.geometries) {
            std::vector<std::string> arguments = {"--explain", "-display", x.name};
            arguments.insert(arguments.end(), geometry.begin(), geometry.end());
            StartOptions options;
            options.display = x.display;
            options.waitForWindow = false;  // found below, in a window manager's frame
            ViewerProcess viewer(arguments, options);
            const std::string where = std::to_string(c.screen.width) + "x" +
                                      std::to_string(c.screen.height) +
                                      (geometry.empty() ? std::string() : " " + geometry[1]) +
                                      (withManager ? ", openbox" : "");
            Window windows[WINDOW_COUNT] = {};
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            for (int i = 0; i < WINDOW_COUNT; ++i) {
                while (windows[i] == 0 && std::chrono::steady_clock::now() < deadline) {
                    windows[i] =
                        findTitledWindow(x.display, DefaultRootWindow(x.display), TITLES[i]);
                    if (windows[i] == 0) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    }
                }
                ASSERT_NE(windows[i], 0u) << where << ": no window " << TITLES[i];
                EXPECT_NE(waitSettled(viewer, x.display, windows[i], GROUNDS[i], c.screen), Rect{})
                    << where << ": " << TITLES[i] << " never settled";
            }
            expectTheRules(where, c.screen, x.display, viewer, windows, false,
                           c.natural && geometry.empty());

            // k: the probe's lines grow the numbers window, and the windows are placed again.
            const Rect before = rectOf(viewer, windows[NUMBERS]);
            viewer.pressKey(XK_k, false, windows[MAIN]);
            const auto grown = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (rectOf(viewer, windows[NUMBERS]) == before &&
                   std::chrono::steady_clock::now() < grown) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_NE(rectOf(viewer, windows[NUMBERS]), before)
                << where << ": k left the numbers window at " << describe(before);
            // The others may move too.
            waitAllSettled(viewer, x.display, windows, c.screen, grown);
            expectTheRules(where + ", probe", c.screen, x.display, viewer, windows, true,
                           c.natural && geometry.empty());
            EXPECT_TRUE(viewer.running()) << where << ": " << viewer.errorOutput();
            EXPECT_EQ(viewer.output(), "") << where;
            EXPECT_EQ(viewer.errorOutput(), "") << where;
        }
    }
}

}  // namespace

TEST(PlacementEndToEnd, WithoutAWindowManagerTheWindowsKeepTheRulesOnEveryScreen) {
    placeOnScreens(false);
}

TEST(PlacementEndToEnd, UnderOpenboxTheFramedWindowsKeepTheRulesOnEveryScreen) {
    placeOnScreens(true);
}

namespace {

// Runs the program on a 1024 by 768 screen, without a window manager and under openbox, steps
// the text up to its largest size and checks the rules.
void keepTheRulesAtTheLargestTextSize() {
    const Screen screen{1024, 768};
    for (const bool withManager : {false, true}) {
        PrivateDisplay x(screen.width, screen.height, withManager);
        ASSERT_NE(x.display, nullptr)
            << "no private X server of 1024x768" << (withManager ? " with openbox" : "");
        StartOptions options;
        options.display = x.display;
        options.waitForWindow = false;  // found below, in a window manager's frame
        ViewerProcess viewer({"--explain", "-display", x.name}, options);
        const std::string where = std::string("1024x768") + (withManager ? ", openbox" : "");
        Window windows[WINDOW_COUNT] = {};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int i = 0; i < WINDOW_COUNT; ++i) {
            while (windows[i] == 0 && std::chrono::steady_clock::now() < deadline) {
                windows[i] = findTitledWindow(x.display, DefaultRootWindow(x.display), TITLES[i]);
                if (windows[i] == 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
            ASSERT_NE(windows[i], 0u) << where << ": no window " << TITLES[i];
            EXPECT_NE(waitSettled(viewer, x.display, windows[i], GROUNDS[i], screen), Rect{})
                << where << ": " << TITLES[i] << " never settled";
        }
        // Four steps up, to three times the text, each seen in the numbers window's picture.
        WindowImage before = viewer.capture(windows[NUMBERS]);
        for (int press = 0; press < 4; ++press) {
            viewer.pressKey(XK_bracketright, false, windows[NUMBERS]);
            before = viewer.waitForChange(before, 20000, windows[NUMBERS]);
        }
        waitAllSettled(viewer, x.display, windows, screen,
                       std::chrono::steady_clock::now() + std::chrono::seconds(30));
        expectTheRules(where + ", text size 3", screen, x.display, viewer, windows, false, false);
        EXPECT_TRUE(viewer.running()) << where << ": " << viewer.errorOutput();
        EXPECT_EQ(viewer.output(), "") << where;
        EXPECT_EQ(viewer.errorOutput(), "") << where;
    }
}

}  // namespace

TEST(PlacementEndToEnd, AtTheLargestTextSizeTheWindowsKeepTheRulesOnA1024By768Screen) {
    keepTheRulesAtTheLargestTextSize();
}
