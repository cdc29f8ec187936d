// Start-up to the first presented frame: the real viewer against a minimal GLUT program that
// opens the same window and presents one cleared frame. Each run starts the program, watches
// the X server until the window's corner shows the grey background, and ends the program.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <set>
#include <thread>

// The spawned program is given this process's environment, DISPLAY included, so it opens its
// window on the server being watched.
extern char** environ;

namespace {

// 0.6 of 255 is 153, which is 0x99 in each of the red, green and blue channels.
constexpr unsigned long BACKGROUND_PIXEL = 0x999999;  // the clear colour, 0.6 grey

// Gives the root window's direct children, or an empty set when the query fails. The list Xlib
// returns is freed once it has been copied.
std::set<Window> topLevelWindows(Display* display) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::set<Window> windows;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        windows.insert(children, children + count);
        XFree(children);
    }
    return windows;
}

// True only when the window is viewable and its top-left pixel, masked to 24 bits, equals the
// clear colour. An unmapped window or a failed read gives false.
bool showsBackground(Display* display, Window window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        attributes.map_state != IsViewable) {
        return false;
    }
    XImage* image = XGetImage(display, window, 0, 0, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return false;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return pixel == BACKGROUND_PIXEL;
}

// Seconds from starting the program to its first frame on screen; negative on failure.
double secondsToFirstFrame(Display* display, const char* program) {
    // Windows that already exist are remembered, so that only a new window bearing the title is
    // taken as the program's.
    const std::set<Window> before = topLevelWindows(display);
    char* arguments[] = {const_cast<char*>(program), nullptr};
    pid_t child = 0;
    const auto start = std::chrono::steady_clock::now();
    if (posix_spawn(&child, program, nullptr, nullptr, arguments, environ) != 0) {
        return -1.0;
    }
    double seconds = -1.0;
    Window window = 0;
    // Polls every half millisecond for at most 10 seconds from the spawn. The window is searched
    // for until found, and after that only its pixel is checked.
    const auto deadline = start + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (window == 0) {
            for (const Window candidate : topLevelWindows(display)) {
                char* name = nullptr;
                if (before.count(candidate) == 0 && XFetchName(display, candidate, &name) != 0) {
                    if (std::strcmp(name, "Toravel OpenGL") == 0) {
                        window = candidate;
                    }
                    XFree(name);
                }
            }
        }
        if (window != 0 && showsBackground(display, window)) {
            seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // The child is killed and reaped whatever the outcome, so it does not outlive the measurement.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return seconds;
}

// One display connection serves every iteration. The first iteration without a frame ends the
// benchmark with an error, and manual time reports the measured seconds, not the loop's own time.
void startupBenchmark(benchmark::State& state, const char* program) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        state.SkipWithError("no X display");
        return;
    }
    for (auto _ : state) {
        const double seconds = secondsToFirstFrame(display, program);
        if (seconds < 0) {
            state.SkipWithError("the program presented no frame");
            break;
        }
        state.SetIterationTime(seconds);
    }
    XCloseDisplay(display);
}

void BM_StartupViewer(benchmark::State& state) {
    startupBenchmark(state, TORAVEL_VIEWER_PATH);
}
BENCHMARK(BM_StartupViewer)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_StartupMinimalGlut(benchmark::State& state) {
    startupBenchmark(state, MINIMAL_GLUT_PATH);
}
BENCHMARK(BM_StartupMinimalGlut)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
