// Helpers shared by the rendering tests: a real GLUT window on the (virtual) X display, the
// event pump, pixel read-back, stdout capture, OpenGL state snapshots and feedback capture.
#pragma once

#include <GL/freeglut.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Xlib's connection, named here without pulling Xlib's macros into every test.
typedef struct _XDisplay Display;

namespace testsupport {

// Waits (up to five seconds) until the X display accepts a connection, and keeps that one
// open for the rest of the process; returns it (null when the display never answered).
Display* waitForDisplay();

// Calls glutInit once per process, with a command line of its own, once the display answers.
void initGlutOnce();

// Opens a double-buffered RGB window with a depth buffer, makes it current and waits until
// the X server has mapped it at its size. Returns the GLUT window id.
int openTestWindow(const char* title, int width, int height);

// Lets GLUT handle what is pending, repeatedly, for about `milliseconds`.
void pumpEvents(int milliseconds);

// Lets GLUT handle events until `done` holds or `timeoutMilliseconds` pass; returns `done()`.
bool pumpUntil(const std::function<bool()>& done, int timeoutMilliseconds = 5000);

// Asks for a new size of the current window and waits until GLUT reports it.
bool resizeCurrentWindow(int width, int height);

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb&) const = default;
};
std::string toString(const Rgb& colour);
// True when each channel differs by at most `tolerance`.
bool nearColour(const Rgb& a, const Rgb& b, int tolerance = 1);
// The 8-bit value a renderer stores for a colour channel of `value` (0 to 1).
int channel(float value);
Rgb rgbOf(const float (&rgba)[4]);

// How much of the fixed light a shade of the viewer's purple material shows: the colour is
// 0.04 of ambient light plus (0.5, 0.2, 0.6) times the returned fraction, from 0 (facing away)
// to 1 (facing the light). Returns -1 for a colour the lit material never takes.
double purpleLightFraction(const Rgb& colour);
inline bool isLitPurple(const Rgb& colour) {
    return purpleLightFraction(colour) >= 0.0;
}

// The first pixel within one pixel of (x, y) whose colour is not `background`, if any;
// `pixelAt` reads a pixel at integer coordinates.
std::optional<Rgb> drawnPixelNear(const std::function<Rgb(int, int)>& pixelAt, double x, double y,
                                  const Rgb& background);

// Reads one pixel of the back buffer (window coordinates, origin lower left).
Rgb readBackPixel(int x, int y);
// Reads the whole back buffer of a width by height window, rows bottom first.
std::vector<Rgb> readBackBuffer(int width, int height);

// A rectangle of the back buffer as a picture, top row first: `#` where the colour differs
// from `background`, `.` elsewhere. Pixels outside the window read as `.`.
std::vector<std::string> readPicture(int x, int y, int width, int height, const Rgb& background);
// The same, with `#` only where the pixel has exactly the colour `colour`.
std::vector<std::string> readPictureOfColour(int x, int y, int width, int height,
                                             const Rgb& colour);
// The picture's rows on lines of their own, for failure messages.
std::string pictureText(const std::vector<std::string>& picture);

// The smallest rectangle holding every pixel of a width by height window that differs from
// `background` (window coordinates, inclusive); `empty` when there is none.
struct PixelBox {
    bool empty = true;
    int left = 0;
    int bottom = 0;
    int right = 0;
    int top = 0;
};
PixelBox inkBox(int width, int height, const Rgb& background);
std::string toString(const PixelBox& box);

// Redirects standard output (the file descriptor, so printf output counts) into a
// temporary file until `finish` returns what was written.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    std::string finish();

private:
    int savedDescriptor_ = -1;
    std::FILE* file_ = nullptr;
};

// What a routine must leave as it found it.
struct GlStateSnapshot {
    int matrixMode = 0;
    int modelviewDepth = 0;
    int projectionDepth = 0;
    int attribDepth = 0;
    int listBase = 0;
    bool depthTest = false;
    bool lighting = false;
    float projection[16] = {};
    float modelview[16] = {};
    float colour[4] = {};
    bool operator==(const GlStateSnapshot&) const = default;
};
GlStateSnapshot snapshotGlState();
std::string describe(const GlStateSnapshot& state);

// The first pending OpenGL error code, 0 for none, as a readable string for messages.
std::string glErrorName(GLenum error);

// A vertex reported in feedback mode: window coordinates, depth and colour.
struct FeedbackVertex {
    float x = 0;
    float y = 0;
    float z = 0;
    float rgba[4] = {};
};
// One primitive reported in feedback mode: the token (GL_LINE_TOKEN, GL_BITMAP_TOKEN...)
// and its vertices.
struct FeedbackRecord {
    GLenum token = 0;
    std::vector<FeedbackVertex> vertices;
};
// Runs `draw` in feedback mode (GL_3D_COLOR) and returns what OpenGL reported.
std::vector<FeedbackRecord> captureFeedback(const std::function<void()>& draw);
// Only the records of one kind; lines gather GL_LINE_TOKEN and GL_LINE_RESET_TOKEN.
std::vector<FeedbackRecord> linesOf(const std::vector<FeedbackRecord>& records);
std::vector<FeedbackRecord> bitmapsOf(const std::vector<FeedbackRecord>& records);

}  // namespace testsupport

// Fails the current test when an OpenGL error is pending, naming it.
#define EXPECT_NO_GL_ERROR()                                                      \
    do {                                                                          \
        const GLenum pendingError = glGetError();                                 \
        EXPECT_EQ(pendingError, static_cast<GLenum>(GL_NO_ERROR))                 \
            << "pending OpenGL error " << testsupport::glErrorName(pendingError); \
    } while (false)
