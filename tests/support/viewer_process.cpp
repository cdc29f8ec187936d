// Drives the real viewer program from outside through the X server.
#include "viewer_process.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

// Starts the viewer as a child process, finds its window through the X server, and then drives and
// watches it from outside. The constructor spawns the program with standard output and error on
// pipes, then finds the window and waits for a first frame. All waits rest on one handshake:
// waitForFrame sends a numbered client message, and the program answers by writing the number of
// the frame it drew to a window property. settledCapture builds on that handshake, and
// waitForPicture, waitForChange and waitForImage build on settledCapture. pid_ and exited_ record
// whether the child was reaped, so the destructor kills and reaps only a child still unreaped.
extern char** environ;

namespace testsupport {

namespace {

constexpr const char* VIEWER_TITLE = "Toravel OpenGL";

void sleepMilliseconds(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Only the root window's direct children are listed; the set orders them by id, not by stacking.
std::set<Window> topLevelWindows(Display* display) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::set<Window> windows;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        windows.insert(children, children + count);
        XFree(children);
    }
    return windows;
}

std::string windowTitle(Display* display, Window window) {
    char* name = nullptr;
    std::string title;
    // XFetchName can succeed yet leave the name null, so both are checked; an untitled window
    // yields "".
    if (XFetchName(display, window, &name) && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

bool isViewable(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// Installed through XSetErrorHandler, which applies to every Xlib connection in the process,
// including a display passed in through StartOptions.
int ignoreXErrors(Display*, XErrorEvent*) {
    return 0;  // a window that vanished between two requests is not a test failure
}

// The process that owns a window, through the X-Resource extension; -1 when unknown.
pid_t ownerOf(Display* display, Window window) {
    // Asks only for the PID kind of client id; if several PID entries came back, the last one
    // would win.
    XResClientIdSpec ownerQuery{window, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    if (XResQueryClientIds(display, 1, &ownerQuery, &count, &values) != Success) {
        return -1;
    }
    pid_t owner = -1;
    for (long i = 0; i < count; ++i) {
        if (XResGetClientIdType(&values[i]) == XRES_CLIENT_ID_PID) {
            owner = XResGetClientPid(&values[i]);
        }
    }
    XResClientIdsDestroy(count, values);
    return owner;
}

// Reads what is there from a non-blocking descriptor.
void drain(int descriptor, std::string& into) {
    char chunk[512];
    ssize_t count = 0;
    // Stops on end of file (0), on an empty non-blocking pipe (-1 with EAGAIN), and at once on
    // descriptor -1 after closeOutputReader; what was read is appended, so earlier output is kept.
    while (descriptor >= 0 && (count = read(descriptor, chunk, sizeof chunk)) > 0) {
        into.append(chunk, static_cast<size_t>(count));
    }
}

}  // namespace

Display* sharedDisplay() {
    // One connection for the whole test process, never closed: an X server started without
    // -noreset resets when its last client leaves, and a test that closed its connection and
    // opened the next at once could meet the server in the middle of that reset.
    static Display* const display = [] {
        // The lambda runs once, on the first call; the error handler is installed only when a
        // connection was made.
        Display* kept = waitForDisplay();
        if (kept != nullptr) {
            XSetErrorHandler(ignoreXErrors);
        }
        return kept;
    }();
    return display;
}

int differingPixels(const WindowImage& a, const WindowImage& b) {
    // Different sizes count as every pixel of both pictures: a 2 by 2 against a 3 by 3 picture
    // gives 4 + 9 = 13.
    if (a.width != b.width || a.height != b.height) {
        return a.width * a.height + b.width * b.height;
    }
    int count = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        count += a.pixels[i] == b.pixels[i] ? 0 : 1;
    }
    return count;
}

WindowImage readPng(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    WindowImage image;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        return image;
    }
    // Asking for RGB makes libpng convert RGBA or other inputs, so the buffer is 3 bytes per
    // pixel, packed rows (stride 0).
    png.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr) == 0) {
        png_image_free(&png);
        return image;
    }
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        // Pixel i starts at byte 3i: pixel 2 takes bytes 6, 7 and 8.
        image.pixels[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    }
    return image;
}

ViewerProcess::ViewerProcess(const std::vector<std::string>& arguments,
                             const StartOptions& options) {
    // With no connection the constructor returns before spawning; pid_ stays -1 and started() is
    // false.
    display_ = options.display != nullptr ? options.display : sharedDisplay();
    if (display_ == nullptr) {
        return;
    }

    int outputEnds[2];
    int errorEnds[2];
    if (pipe(outputEnds) != 0) {
        return;
    }
    if (pipe(errorEnds) != 0) {
        close(outputEnds[0]);
        close(outputEnds[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With outputPath set, the output pipe is still made and read by the test but never gets data,
    // because the child's standard output is the file.
    if (!options.outputPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.outputPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    } else {
        posix_spawn_file_actions_adddup2(&actions, outputEnds[1], STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, errorEnds[1], STDERR_FILENO);
    // After the dup2 actions, the child keeps the pipe ends only as descriptors 1 and 2; closing
    // all four originals lets the test's reads see end of file once the child exits.
    for (const int end : {outputEnds[0], outputEnds[1], errorEnds[0], errorEnds[1]}) {
        posix_spawn_file_actions_addclose(&actions, end);
    }
    const bool closed[3] = {options.closeInput, options.closeOutput, options.closeError};
    // These closes run after the dup2 actions, so closeOutput or closeError leaves that descriptor
    // closed even though it was just duplicated onto.
    for (int descriptor = 0; descriptor < 3; ++descriptor) {
        if (closed[descriptor]) {
            posix_spawn_file_actions_addclose(&actions, descriptor);
        }
    }
    // The strings are all stored before any pointer is taken, so the vector's later growth cannot
    // move the buffers envp points into.
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.emplace_back(*variable);
    }
    // The program reports the frames the waits ask for.
    environment.emplace_back("TORAVEL_REPORT_FRAMES=1");
    // The test's own NAME=value words come after the inherited environment and the frame-report
    // switch.
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    // The renderer switch goes before the test's arguments; posix_spawn takes the path as given,
    // with no PATH search.
    std::vector<std::string> words = {TORAVEL_VIEWER_PATH};
    // The suite runs the end-to-end tests once more with the shader renderer.
    if (const char* renderer = std::getenv("TORAVEL_TEST_RENDERER"); renderer != nullptr) {
        words.emplace_back("--renderer");
        words.emplace_back(renderer);
    }
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const int spawned =
        posix_spawn(&pid_, TORAVEL_VIEWER_PATH, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The write ends are closed in the parent whether or not the spawn worked; the read ends are
    // kept and closed by the destructor.
    close(outputEnds[1]);
    close(errorEnds[1]);
    outputDescriptor_ = outputEnds[0];
    errorDescriptor_ = errorEnds[0];
    // Non-blocking reads let output() and errorOutput() return what is there without waiting for
    // the child to exit.
    fcntl(outputDescriptor_, F_SETFL, O_NONBLOCK);
    fcntl(errorDescriptor_, F_SETFL, O_NONBLOCK);
    if (spawned != 0) {
        pid_ = -1;
        return;
    }
    if (!options.waitForWindow) {
        return;
    }

    // The viewer's window is the top-level window with its title that this process owns; it
    // is ready once it has drawn a frame asked for.
    window_ = waitForWindow(VIEWER_TITLE, options.firstFrameMilliseconds);
    if (window_ == 0) {
        return;
    }
    // The focus goes to the window so that key events from pressKey and holdKey reach the viewer.
    XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
}

ViewerProcess::~ViewerProcess() {
    // A child already reaped by waitForExit or running() is not signalled, and -1 skips a spawn
    // that failed.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    for (const int descriptor : {outputDescriptor_, errorDescriptor_}) {
        if (descriptor >= 0) {
            close(descriptor);
        }
    }
}

Window ViewerProcess::findWindow(const std::string& title) const {
    for (Window window : topLevelWindows(display_)) {
        // Title and viewable state are checked first; the X-Resource query runs only for the
        // windows that pass both.
        if (windowTitle(display_, window) == title && isViewable(display_, window) &&
            ownerOf(display_, window) == pid_) {
            return window;
        }
    }
    return 0;
}

void ViewerProcess::destroyWindow(Window window) const {
    // A window of 0 means the main window; XSync makes the request reach the server before the
    // call returns.
    XDestroyWindow(display_, window != 0 ? window : window_);
    XSync(display_, False);
}

void ViewerProcess::unmapWindow(Window window) const {
    XUnmapWindow(display_, window != 0 ? window : window_);
    XSync(display_, False);
}

void ViewerProcess::mapWindow(Window window) const {
    XMapWindow(display_, window != 0 ? window : window_);
    XSync(display_, False);
}

void ViewerProcess::resizeWindow(int width, int height, Window window) const {
    XResizeWindow(display_, window != 0 ? window : window_, static_cast<unsigned int>(width),
                  static_cast<unsigned int>(height));
    XSync(display_, False);
}

std::string ViewerProcess::descriptorTarget(int descriptor) const {
    // readlink does not end the text with a null, so its length builds the string; a target longer
    // than 511 bytes comes back cut short.
    const std::string path = "/proc/" + std::to_string(pid_) + "/fd/" + std::to_string(descriptor);
    char target[512];
    const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

std::string ViewerProcess::title() const {
    return windowTitle(display_, window_);
}

WindowGeometry ViewerProcess::geometry(Window window) const {
    if (window == 0) {
        window = window_;
    }
    WindowGeometry geometry;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) {
        return geometry;
    }
    Window child = 0;
    // Translating the window's (0, 0) to the root gives its place on the screen; on failure all
    // four fields stay 0.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &geometry.x,
                          &geometry.y, &child);
    geometry.width = attributes.width;
    geometry.height = attributes.height;
    return geometry;
}

int ViewerProcess::depthBits(Window window) const {
    if (window == 0) {
        window = window_;
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) {
        return -1;
    }
    XVisualInfo wanted{};
    // The window's visual is looked up by id to get the XVisualInfo that glXGetConfig needs;
    // glXGetConfig returns 0 on success.
    wanted.visualid = XVisualIDFromVisual(attributes.visual);
    int count = 0;
    XVisualInfo* visual = XGetVisualInfo(display_, VisualIDMask, &wanted, &count);
    if (visual == nullptr) {
        return -1;
    }
    int bits = -1;
    if (count < 1 || glXGetConfig(display_, visual, GLX_DEPTH_SIZE, &bits) != 0) {
        bits = -1;
    }
    XFree(visual);
    return bits;
}

WindowImage ViewerProcess::capture(Window window) const {
    if (window == 0) {
        window = window_;
    }
    WindowImage image;
    const WindowGeometry size = geometry(window);
    if (size.width <= 0 || size.height <= 0) {
        return image;
    }
    XImage* x = XGetImage(display_, window, 0, 0, size.width, size.height, AllPlanes, ZPixmap);
    if (x == nullptr) {
        return image;
    }
    image.width = size.width;
    image.height = size.height;
    image.pixels.resize(static_cast<size_t>(size.width) * size.height);
    for (int row = 0; row < size.height; ++row) {
        for (int column = 0; column < size.width; ++column) {
            const unsigned long value = XGetPixel(x, column, row);
            // Each channel is masked out and shifted down: with masks 0xff0000, 0xff00 and 0xff,
            // the value 0x336699 gives red 0x33, green 0x66 and blue 0x99.
            image.pixels[static_cast<size_t>(row) * size.width + column] = {
                static_cast<int>((value & x->red_mask) >> 16),
                static_cast<int>((value & x->green_mask) >> 8),
                static_cast<int>(value & x->blue_mask)};
        }
    }
    XDestroyImage(x);
    return image;
}

bool ViewerProcess::waitForFrame(Window window, int timeoutMilliseconds) const {
    if (window == 0) {
        window = window_;
    }
    static long lastAsked = 0;  // frame numbers rise through the whole test process
    const Atom asked = XInternAtom(display_, "_TORAVEL_FRAME_ASKED", False);
    const Atom shown = XInternAtom(display_, "_TORAVEL_FRAME_SHOWN", False);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    // Each pass asks anew with a larger number; a reply to an older request is below the new
    // number and does not count.
    while (std::chrono::steady_clock::now() < deadline) {
        // The request goes to the window's owner behind every event the test caused so far.
        const long number = ++lastAsked;
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = window;
        request.xclient.message_type = asked;
        request.xclient.format = 32;
        // The request is sent straight to the window with an empty event mask, so it goes to the
        // window's creator, the viewer.
        request.xclient.data.l[0] = number;
        XSendEvent(display_, window, False, NoEventMask, &request);
        XSync(display_, False);
        // A request the program read before it knew the window is lost: asked again after a
        // second without an answer.
        const auto askAgain = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < std::min(askAgain, deadline)) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* value = nullptr;
            long drawn = 0;
            // The property is read as one 32-bit item; Xlib hands such items back as longs, so it
            // is read through a long.
            if (XGetWindowProperty(display_, window, shown, 0, 1, False, XA_CARDINAL, &type,
                                   &format, &count, &after, &value) == Success &&
                value != nullptr) {
                if (type == XA_CARDINAL && format == 32 && count == 1) {
                    drawn = *reinterpret_cast<long*>(value);
                }
                XFree(value);
            }
            // An answer at or above the number asked means a frame drawn after this request or
            // after a later one.
            if (drawn >= number) {
                return true;
            }
            sleepMilliseconds(2);
        }
    }
    return false;
}

WindowImage ViewerProcess::settledCapture(Window window, int timeoutMilliseconds) const {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    const auto left = [&] {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now())
                                    .count());
    };
    // Starts empty, so an empty first capture, such as from a window that cannot be read, equals
    // it and is returned at once.
    WindowImage last;
    // Each pass waits for a new frame before capturing: two captures of frames drawn in a row must
    // match to count as settled.
    while (left() > 0 && waitForFrame(window, left())) {
        WindowImage now = capture(window);
        if (now == last) {
            return now;
        }
        last = std::move(now);
    }
    return last;
}

WindowImage ViewerProcess::waitForPicture(const std::function<bool(const WindowImage&)>& ready,
                                          int timeoutMilliseconds, Window window) const {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    WindowImage now;
    // settledCapture gets only the time left, so the whole wait keeps the one deadline; on
    // time-out the last settled picture, or an empty one, is returned.
    for (;;) {
        const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              deadline - std::chrono::steady_clock::now())
                                              .count());
        if (left <= 0) {
            return now;
        }
        now = settledCapture(window, left);
        if (ready(now)) {
            return now;
        }
    }
}

WindowImage ViewerProcess::waitForChange(const WindowImage& before, int timeoutMilliseconds,
                                         Window window) const {
    const WindowImage now = waitForPicture(
        [&](const WindowImage& image) { return image.width > 0 && !(image == before); },
        timeoutMilliseconds, window);
    return now.width > 0 && !(now == before) ? now : before;
}

bool ViewerProcess::waitForImage(const WindowImage& expected, int timeoutMilliseconds,
                                 Window window) const {
    // The comparison is made once more because waitForPicture also returns a picture when time
    // runs out.
    return waitForPicture([&](const WindowImage& image) { return image == expected; },
                          timeoutMilliseconds, window) == expected;
}

bool ViewerProcess::waitForSize(int width, int height, int timeoutMilliseconds,
                                Window window) const {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    // The size is checked at least once, even with a timeout of 0, and then every 10 milliseconds.
    for (;;) {
        const WindowGeometry now = geometry(window);
        if (now.width == width && now.height == height) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        sleepMilliseconds(10);
    }
}

Window ViewerProcess::waitForWindow(const std::string& title, int timeoutMilliseconds) const {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    Window window = 0;
    while ((window = findWindow(title)) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return 0;
        }
        sleepMilliseconds(10);
    }
    const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          deadline - std::chrono::steady_clock::now())
                                          .count());
    // At least 1 millisecond is passed, so the frame is still asked for once even when finding the
    // window used up the time.
    return waitForFrame(window, std::max(left, 1)) ? window : 0;
}

void ViewerProcess::pressKey(unsigned long keysym, bool shifted, Window window) const {
    // The focus is set first so the fake key events reach this window; Shift goes down before the
    // key and comes up after it.
    XSetInputFocus(display_, window != 0 ? window : window_, RevertToPointerRoot, CurrentTime);
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    const KeyCode key = XKeysymToKeycode(display_, keysym);
    if (shifted) {
        XTestFakeKeyEvent(display_, shift, True, CurrentTime);
    }
    XTestFakeKeyEvent(display_, key, True, CurrentTime);
    XTestFakeKeyEvent(display_, key, False, CurrentTime);
    if (shifted) {
        XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    }
    XSync(display_, False);
}

void ViewerProcess::holdKey(unsigned long keysym, bool down) const {
    // Unlike pressKey, the focus is left where it is.
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), down ? True : False,
                      CurrentTime);
    XSync(display_, False);
}

void ViewerProcess::closeAsWindowManager(Window window) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // The WM_PROTOCOLS message carries the WM_DELETE_WINDOW atom in l[0] and a time in l[1];
    // unlike the other calls, `window` here has no default.
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

void ViewerProcess::movePointer(int x, int y, Window window) const {
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    // XTest moves the pointer in root coordinates of the default screen, so the window point is
    // translated first.
    XTranslateCoordinates(display_, window != 0 ? window : window_, DefaultRootWindow(display_), x,
                          y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, CurrentTime);
    XSync(display_, False);
}

void ViewerProcess::pressButton(unsigned int button) const {
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XSync(display_, False);
}

void ViewerProcess::releaseButton(unsigned int button) const {
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XSync(display_, False);
}

bool ViewerProcess::waitForExit(int& status, int timeoutMilliseconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    // Once the child is reaped, true is returned at once and `status` is left as it was; it is
    // filled only by the waitpid that reaps it here.
    while (!exited_) {
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            exited_ = true;
        } else if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        } else {
            sleepMilliseconds(10);
        }
    }
    return true;
}

bool ViewerProcess::running() {
    if (pid_ <= 0 || exited_) {
        return false;
    }
    int status = 0;
    // Reaping here marks the child as exited, so the destructor sends no signal, and a later
    // waitForExit returns true without a status.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return false;
    }
    return true;
}

namespace {

// A memory figure of the process in kilobytes, named by its field in /proc/PID/status; -1 when
// it cannot be read.
long statusKilobytes(pid_t pid, const char* field) {
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return -1;
    }
    // The format is such as "VmRSS: %ld kB"; a line of another field fails at its first letter,
    // and the space in the format also matches the tab after the colon, so "VmRSS:\t12345 kB"
    // gives 12345.
    const std::string format = std::string(field) + ": %ld kB";
    long kilobytes = -1;
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (std::sscanf(line, format.c_str(), &kilobytes) == 1) {
            break;
        }
    }
    std::fclose(file);
    return kilobytes;
}

}  // namespace

long ViewerProcess::residentKilobytes() const {
    return statusKilobytes(pid_, "VmRSS");
}

long ViewerProcess::peakResidentKilobytes() const {
    return statusKilobytes(pid_, "VmHWM");
}

std::string ViewerProcess::output() {
    // What was read is kept in output_, so each call returns everything read so far, not only the
    // new part.
    drain(outputDescriptor_, output_);
    return output_;
}

int ViewerProcess::outputPipeBytes() const {
    // F_GETPIPE_SZ is a Linux fcntl command that reports the pipe's capacity.
    return outputDescriptor_ >= 0 ? fcntl(outputDescriptor_, F_GETPIPE_SZ) : -1;
}

void ViewerProcess::closeOutputReader() {
    if (outputDescriptor_ >= 0) {
        close(outputDescriptor_);
        outputDescriptor_ = -1;
    }
}

std::string ViewerProcess::errorOutput() {
    // Standard error always goes to the pipe, so unlike output() this never depends on outputPath.
    drain(errorDescriptor_, errorOutput_);
    return errorOutput_;
}

}  // namespace testsupport
