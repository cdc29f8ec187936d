// Drives the real viewer program from outside, as a user would: starts it, finds its window
// on the X display, reads the window's pixels from the X server and sends real input events
// through the XTEST extension.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "gl_test_support.h"

namespace testsupport {

// A picture of a window as the X server holds it, rows top first.
struct WindowImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    // Pixel at window coordinates with the origin at the top left, as X counts them; black
    // outside the picture (an empty picture has no pixels at all).
    Rgb at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return {};
        }
        return pixels[static_cast<size_t>(y) * width + x];
    }
    bool operator==(const WindowImage&) const = default;
};

// Number of pixels that differ between two pictures of the same size (all when sizes differ).
int differingPixels(const WindowImage& a, const WindowImage& b);

// Reads an 8-bit RGB or RGBA PNG file (through libpng); an empty picture when it cannot.
WindowImage readPng(const std::string& path);

struct WindowGeometry {
    int x = 0;  // position of the window's top left corner on the screen
    int y = 0;
    int width = 0;
    int height = 0;
};

// The test process's one connection to the X display (opened on first use, never closed);
// null when no display can be opened.
Display* sharedDisplay();

// How to start the viewer beyond its command line.
struct StartOptions {
    std::vector<std::string> environment;  // NAME=value words added to the test's environment
    bool closeInput = false;               // start it with descriptor 0, 1 or 2 closed
    bool closeOutput = false;
    bool closeError = false;
    std::string outputPath;              // when not empty, standard output goes to this file
    bool waitForWindow = true;           // wait until the main window shows a first frame
    int firstFrameMilliseconds = 30000;  // how long that first frame may take at most
    // The connection to drive it through (on a display of the test's own); the shared one when
    // null.
    Display* display = nullptr;
};

class ViewerProcess {
public:
    // Starts the viewer with these extra command-line words and waits until its window shows
    // a first frame. `started()` says whether that worked.
    explicit ViewerProcess(const std::vector<std::string>& arguments = {},
                           const StartOptions& options = {});
    ~ViewerProcess();
    ViewerProcess(const ViewerProcess&) = delete;
    ViewerProcess& operator=(const ViewerProcess&) = delete;

    bool started() const {
        return window_ != 0;
    }
    // The program's main window.
    Window window() const {
        return window_;
    }
    std::string title() const;
    // Where a window of the program is and how big (the main window when none is named).
    WindowGeometry geometry(Window window = 0) const;
    // A window's picture (the main window's when none is named); empty (no pixels) when it
    // cannot be read.
    WindowImage capture(Window window = 0) const;
    // The depth buffer's bits of a window's visual (the main window's when none is named), as
    // the X server's GLX describes it; -1 when it cannot say.
    int depthBits(Window window = 0) const;

    // Every wait below names its window (the main window when none is named) and judges a
    // picture only after the program reported drawing a frame that was asked for after
    // everything the test sent before: the program handled that input first.

    // Asks the window for a frame and waits until the program reports it drawn (true), or the
    // time is up (false). The program reports frames on the window's _TORAVEL_FRAME_SHOWN
    // property when started with TORAVEL_REPORT_FRAMES=1, as every ViewerProcess is.
    bool waitForFrame(Window window = 0, int timeoutMilliseconds = 10000) const;
    // The window's picture in a frame drawn after everything sent so far: two such frames in a
    // row that agree (empty when none came).
    WindowImage settledCapture(Window window = 0, int timeoutMilliseconds = 10000) const;
    // Waits for a settled picture that differs from `before`; returns it (equal to `before`
    // on time-out).
    WindowImage waitForChange(const WindowImage& before, int timeoutMilliseconds = 10000,
                              Window window = 0) const;
    // Waits until a settled picture equals `expected`; returns whether one did.
    bool waitForImage(const WindowImage& expected, int timeoutMilliseconds = 10000,
                      Window window = 0) const;
    // Waits until `ready` holds for a settled picture; returns the last one.
    WindowImage waitForPicture(const std::function<bool(const WindowImage&)>& ready,
                               int timeoutMilliseconds = 10000, Window window = 0) const;
    // Waits until the window has this size; returns whether it did.
    bool waitForSize(int width, int height, int timeoutMilliseconds = 10000,
                     Window window = 0) const;
    // Waits until the program shows a window with this title and it has drawn a frame asked
    // for; returns it, or 0 on time-out.
    Window waitForWindow(const std::string& title, int timeoutMilliseconds = 30000) const;

    // The viewable top-level window with this title that the started process owns, 0 if none.
    Window findWindow(const std::string& title) const;
    // What other X clients may do to a window of the program (the main window when none is
    // named): destroy, unmap, map or resize it.
    void destroyWindow(Window window = 0) const;
    void unmapWindow(Window window = 0) const;
    void mapWindow(Window window = 0) const;
    void resizeWindow(int width, int height, Window window = 0) const;
    // The file a descriptor of the process refers to, from /proc ("" when unknown).
    std::string descriptorTarget(int descriptor) const;

    // Presses and releases a key given by its X keysym, with Shift held when `shifted`, with
    // the focus in the given window (the main window when none is named).
    void pressKey(unsigned long keysym, bool shifted = false, Window window = 0) const;
    // Presses (down) or releases a key and leaves it so, such as Shift held through a drag.
    void holdKey(unsigned long keysym, bool down) const;
    // Asks the window to close as a window manager does (WM_DELETE_WINDOW).
    void closeAsWindowManager(Window window) const;
    // Moves the pointer to coordinates of a window (origin top left; the main window when
    // none is named).
    void movePointer(int x, int y, Window window = 0) const;
    void pressButton(unsigned int button) const;
    void releaseButton(unsigned int button) const;

    // Waits for the process to end; returns true with its exit status, false on time-out.
    bool waitForExit(int& status, int timeoutMilliseconds = 5000);
    // Whether the process is still running.
    bool running();
    // Its resident memory in kilobytes, from /proc; -1 when it cannot be read.
    long residentKilobytes() const;
    // The most it has held resident so far, in kilobytes; -1 when it cannot be read.
    long peakResidentKilobytes() const;
    // Everything the process wrote on standard output so far. Until this is called, the pipe
    // that takes standard output is not read: a process that writes enough fills it.
    std::string output();
    // The size of that pipe in bytes (F_GETPIPE_SZ); -1 once the test closed its reader.
    int outputPipeBytes() const;
    // Closes the test's end of that pipe, as a reader that went away does: the process's
    // writes there fail from now on (EPIPE, and SIGPIPE unless it holds that back).
    void closeOutputReader();
    // Everything the process wrote on standard error so far.
    std::string errorOutput();
    pid_t pid() const {
        return pid_;
    }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
    pid_t pid_ = -1;
    bool exited_ = false;
    int outputDescriptor_ = -1;
    int errorDescriptor_ = -1;
    std::string output_;
    std::string errorOutput_;
};

}  // namespace testsupport
