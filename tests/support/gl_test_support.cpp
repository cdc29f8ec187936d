// Helpers shared by the rendering tests.
#include "gl_test_support.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

namespace testsupport {

namespace {

// Registered as the test window's display callback: freeglut stops with an error when it handles a
// window that has no display callback, and the tests draw and read back on their own, so this one
// does nothing.
void ignoreDisplay() {}

}  // namespace

// The connection waitForDisplay keeps open for the whole process.
Display* displayKeeper = nullptr;

// The loop ends on the first successful XOpenDisplay or after 250 tries 20 ms apart, about five
// seconds plus the time of the calls. A second call finds displayKeeper set, makes no attempt and
// returns the same connection.
Display* waitForDisplay() {
    // An X server started without -noreset resets when its last client leaves and refuses
    // connections while it does: a test that starts at that moment waits for it. The
    // connection stays open until the process ends, so the server cannot reset under the test.
    for (int attempt = 0; attempt < 250 && displayKeeper == nullptr; ++attempt) {
        displayKeeper = XOpenDisplay(nullptr);
        if (displayKeeper == nullptr) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return displayKeeper;
}

// glutGet(GLUT_INIT_STATE) is nonzero once glutInit has run, so later calls return at once.
// waitForDisplay comes first so glutInit finds the server accepting connections. glutInit takes a
// writable argc and argv, hence the static char arrays rather than string literals.
void initGlutOnce() {
    if (glutGet(GLUT_INIT_STATE) != 0) {
        return;
    }
    waitForDisplay();
    static char programName[] = "tests";
    static char* arguments[] = {programName, nullptr};
    int argumentCount = 1;
    glutInit(&argumentCount, arguments);
    // Closing a window must not end the test process.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
}

// The display mode, size and position set here apply to the window created next, so they must come
// before glutCreateWindow, which also makes the new window current. The result of the size wait is
// ignored. The further 20 ms pump lets events still queued after it be handled.
int openTestWindow(const char* title, int width, int height) {
    initGlutOnce();
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    glutInitWindowPosition(50, 50);
    const int window = glutCreateWindow(title);
    glutDisplayFunc(ignoreDisplay);
    pumpUntil([&] {
        return glutGet(GLUT_WINDOW_WIDTH) == width && glutGet(GLUT_WINDOW_HEIGHT) == height;
    });
    pumpEvents(20);
    return window;
}

// A do-while, so even a zero duration handles pending events once. Each round sleeps 1 ms, so a
// call lasts at least `milliseconds`, usually slightly more.
void pumpEvents(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        glutMainLoopEvent();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < end);
}

// The condition is checked before the deadline, so a condition already true returns true without
// handling any event, and one that becomes true on the last round still counts. The result is
// false only when time ran out with `done` still false.
bool pumpUntil(const std::function<bool()>& done, int timeoutMilliseconds) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        glutMainLoopEvent();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Returns whether GLUT reported the requested size within the default five seconds; the extra 50
// ms pump runs whatever the outcome.
bool resizeCurrentWindow(int width, int height) {
    glutReshapeWindow(width, height);
    const bool resized = pumpUntil([&] {
        return glutGet(GLUT_WINDOW_WIDTH) == width && glutGet(GLUT_WINDOW_HEIGHT) == height;
    });
    // The X server knows the new size before GLUT has handed it to the reshape callback.
    pumpEvents(50);
    return resized;
}

std::string toString(const Rgb& colour) {
    std::ostringstream out;
    out << "(" << colour.r << ", " << colour.g << ", " << colour.b << ")";
    return out.str();
}

// Bounds are inclusive on each channel: (10, 10, 10) and (12, 9, 10) are near with tolerance 2 but
// not with the default 1.
bool nearColour(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// std::lround rounds halves away from zero: 0.5 gives 127.5 and so 128, and 1.0 gives 255. Values
// outside 0 to 1 are not clamped.
int channel(float value) {
    return static_cast<int>(std::lround(value * 255.0f));
}

Rgb rgbOf(const float (&rgba)[4]) {
    return {channel(rgba[0]), channel(rgba[1]), channel(rgba[2])};
}

// The fraction comes from blue, the channel with the largest factor, by inverting 0.04 + 0.6 k.
// The other two channels are then rebuilt from k, and all three must match within 2. For (74, 36,
// 87), k = (87/255 - 0.04) / 0.6 ≈ 0.502, which predicts (74, 36, 87), so about 0.502 is returned.
// Blue below the ambient share clamps k to 0. Blue 255 gives k = 1.6, which is rejected as above
// 1.
double purpleLightFraction(const Rgb& colour) {
    const double k = std::max(0.0, (colour.b / 255.0 - 0.04) / 0.6);
    const Rgb expected{channel(static_cast<float>(0.04 + 0.5 * k)),
                       channel(static_cast<float>(0.04 + 0.2 * k)),
                       channel(static_cast<float>(0.04 + 0.6 * k))};
    return k <= 1.0 && nearColour(colour, expected, 2) ? k : -1.0;
}

// Searches the 3 by 3 block around the pixel containing (x, y), rows from dy = -1 upward and left
// to right within a row, so the lowest leftmost differing pixel wins. floor keeps negative
// coordinates right: x = -0.5 starts at column -2, not -1. A pixel within 1 of `background` on
// every channel counts as background.
std::optional<Rgb> drawnPixelNear(const std::function<Rgb(int, int)>& pixelAt, double x, double y,
                                  const Rgb& background) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const Rgb pixel =
                pixelAt(static_cast<int>(std::floor(x)) + dx, static_cast<int>(std::floor(y)) + dy);
            if (!nearColour(pixel, background, 1)) {
                return pixel;
            }
        }
    }
    return std::nullopt;
}

// Reads from GL_BACK, so the caller inspects the frame it drew before glutSwapBuffers exchanges
// the buffers. Alpha is read but dropped.
Rgb readBackPixel(int x, int y) {
    unsigned char pixel[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return {pixel[0], pixel[1], pixel[2]};
}

// The sizes are computed in size_t, not int. Pixel (x, y) lands at index y * width + x, bottom row
// first, as glReadPixels returns rows from the lower left.
std::vector<Rgb> readBackBuffer(int width, int height) {
    std::vector<unsigned char> bytes(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    std::vector<Rgb> pixels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = {bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2]};
    }
    return pixels;
}

namespace {

// A rectangle of the back buffer as a picture, top row first, `#` where `isSet` holds.
std::vector<std::string> pictureWhere(int x, int y, int width, int height,
                                      const std::function<bool(const Rgb&)>& isSet) {
    // The whole current window is read once, whatever rectangle is asked for, and indexed as
    // readBackBuffer lays it out. The size comes from GLUT, so the rectangle is in the current
    // window's coordinates.
    const int windowWidth = glutGet(GLUT_WINDOW_WIDTH);
    const int windowHeight = glutGet(GLUT_WINDOW_HEIGHT);
    const std::vector<Rgb> pixels = readBackBuffer(windowWidth, windowHeight);
    std::vector<std::string> picture;
    // Rows run from the top of the rectangle down, so the first string is the top row. Columns
    // outside the window, such as column 0 when x = -1, give '.' without indexing the buffer.
    for (int row = height - 1; row >= 0; --row) {
        std::string line;
        for (int column = 0; column < width; ++column) {
            const int px = x + column;
            const int py = y + row;
            const bool inside = px >= 0 && py >= 0 && px < windowWidth && py < windowHeight;
            line += inside && isSet(pixels[static_cast<size_t>(py) * windowWidth + px]) ? '#' : '.';
        }
        picture.push_back(line);
    }
    return picture;
}

}  // namespace

// Comparison is exact: unlike drawnPixelNear, a pixel one step off the background counts as drawn.
// Rgb defines only ==, hence the negation.
std::vector<std::string> readPicture(int x, int y, int width, int height, const Rgb& background) {
    return pictureWhere(x, y, width, height,
                        [&](const Rgb& pixel) { return !(pixel == background); });
}

std::vector<std::string> readPictureOfColour(int x, int y, int width, int height,
                                             const Rgb& colour) {
    return pictureWhere(x, y, width, height, [&](const Rgb& pixel) { return pixel == colour; });
}

// Each row gets its own line indented by four spaces, and the text starts with a line break so it
// can follow a message on the same line.
std::string pictureText(const std::vector<std::string>& picture) {
    std::string text;
    for (const std::string& row : picture) {
        text += "\n    " + row;
    }
    return text;
}

// Comparison with `background` is exact, as in readPicture. The first differing pixel sets all
// four edges to itself and later ones widen them: with pixels at (3, 5) and (7, 2) the box runs
// from (3, 2) to (7, 5). When no pixel differs, `empty` stays true and the edges stay at 0.
PixelBox inkBox(int width, int height, const Rgb& background) {
    const std::vector<Rgb> pixels = readBackBuffer(width, height);
    PixelBox box;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (pixels[static_cast<size_t>(y) * width + x] == background) {
                continue;
            }
            if (box.empty) {
                box = {false, x, y, x, y};
            }
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.bottom = std::min(box.bottom, y);
            box.top = std::max(box.top, y);
        }
    }
    return box;
}

std::string toString(const PixelBox& box) {
    if (box.empty) {
        return "nothing drawn";
    }
    return "pixels from (" + std::to_string(box.left) + ", " + std::to_string(box.bottom) +
           ") to (" + std::to_string(box.right) + ", " + std::to_string(box.top) + ")";
}

// Flushes first so output buffered before the capture still reaches the real stdout. The original
// descriptor is duplicated so finish can put it back. dup2 then points descriptor 1 at the
// temporary file, so both stdio output and direct writes to the descriptor are caught.
StdoutCapture::StdoutCapture() {
    std::fflush(stdout);
    savedDescriptor_ = dup(STDOUT_FILENO);
    file_ = std::tmpfile();
    dup2(fileno(file_), STDOUT_FILENO);
}

// Ends the capture when the test never called finish, discarding the text.
StdoutCapture::~StdoutCapture() {
    finish();
}

// Only the first call does anything; later calls, including the destructor's, return an empty
// string because file_ is reset. The flush moves stdio's buffer into the file before descriptor 1
// is restored. The file is then read from its start and closed, which removes a tmpfile.
std::string StdoutCapture::finish() {
    if (file_ == nullptr) {
        return {};
    }
    std::fflush(stdout);
    dup2(savedDescriptor_, STDOUT_FILENO);
    close(savedDescriptor_);
    std::string text;
    std::rewind(file_);
    char chunk[256];
    size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file_)) > 0) {
        text.append(chunk, count);
    }
    std::fclose(file_);
    file_ = nullptr;
    return text;
}

// Captures the values the defaulted == compares, so two snapshots taken around a routine differ
// when it changed any of them. Floats compare exactly, and the current colour and both matrices
// count along with the stack depths.
GlStateSnapshot snapshotGlState() {
    GlStateSnapshot state;
    glGetIntegerv(GL_MATRIX_MODE, &state.matrixMode);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &state.modelviewDepth);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &state.projectionDepth);
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &state.attribDepth);
    glGetIntegerv(GL_LIST_BASE, &state.listBase);
    state.depthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    state.lighting = glIsEnabled(GL_LIGHTING) == GL_TRUE;
    glGetFloatv(GL_PROJECTION_MATRIX, state.projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, state.modelview);
    glGetFloatv(GL_CURRENT_COLOR, state.colour);
    return state;
}

// Matrix mode is printed in hex because it is an enum value. Booleans print as 0 or 1, and the
// matrices print in storage order, column-major.
std::string describe(const GlStateSnapshot& state) {
    std::ostringstream out;
    out << "matrix mode 0x" << std::hex << state.matrixMode << std::dec << ", model-view depth "
        << state.modelviewDepth << ", projection depth " << state.projectionDepth
        << ", attribute depth " << state.attribDepth << ", list base " << state.listBase
        << ", depth test " << state.depthTest << ", lighting " << state.lighting << ", colour ("
        << state.colour[0] << ", " << state.colour[1] << ", " << state.colour[2] << ", "
        << state.colour[3] << "), projection [";
    for (float value : state.projection) {
        out << " " << value;
    }
    out << " ], model-view [";
    for (float value : state.modelview) {
        out << " " << value;
    }
    out << " ]";
    return out.str();
}

// Known codes carry their decimal value so a message can be matched against either form; any other
// code prints as a bare number.
std::string glErrorName(GLenum error) {
    switch (error) {
        case GL_NO_ERROR:
            return "GL_NO_ERROR";
        case GL_INVALID_ENUM:
            return "GL_INVALID_ENUM (1280)";
        case GL_INVALID_VALUE:
            return "GL_INVALID_VALUE (1281)";
        case GL_INVALID_OPERATION:
            return "GL_INVALID_OPERATION (1282)";
        case GL_STACK_OVERFLOW:
            return "GL_STACK_OVERFLOW (1283)";
        case GL_STACK_UNDERFLOW:
            return "GL_STACK_UNDERFLOW (1284)";
        case GL_OUT_OF_MEMORY:
            return "GL_OUT_OF_MEMORY (1285)";
        default:
            return std::to_string(error);
    }
}

// One static buffer of 1 << 20 floats serves every call. glRenderMode(GL_RENDER) ends feedback and
// returns how many floats were written, which bounds the parse. Each token is stored as a float
// and read back as a GLenum. A line takes 1 + 2 × 7 = 15 floats and a triangle 1 + 1 + 3 × 7 = 23,
// because the polygon token is followed by its vertex count.
std::vector<FeedbackRecord> captureFeedback(const std::function<void()>& draw) {
    static std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);

    constexpr int VERTEX_SIZE = 7;  // x, y, z, r, g, b, a
    std::vector<FeedbackRecord> records;
    GLint at = 0;
    auto readVertex = [&] {
        FeedbackVertex vertex;
        vertex.x = buffer[at];
        vertex.y = buffer[at + 1];
        vertex.z = buffer[at + 2];
        for (int c = 0; c < 4; ++c) {
            vertex.rgba[c] = buffer[at + 3 + c];
        }
        at += VERTEX_SIZE;
        return vertex;
    };
    while (at < used) {
        FeedbackRecord record;
        record.token = static_cast<GLenum>(buffer[at++]);
        int vertexCount = 0;
        switch (record.token) {
            case GL_POINT_TOKEN:
            case GL_BITMAP_TOKEN:
            case GL_DRAW_PIXEL_TOKEN:
            case GL_COPY_PIXEL_TOKEN:
                vertexCount = 1;
                break;
            case GL_LINE_TOKEN:
            case GL_LINE_RESET_TOKEN:
                vertexCount = 2;
                break;
            case GL_POLYGON_TOKEN:
                vertexCount = static_cast<int>(buffer[at++]);
                break;
            // The pass-through value is skipped, and the record keeps no vertices.
            case GL_PASS_THROUGH_TOKEN:
                ++at;
                break;
            default:
                at = used;  // unknown token: stop rather than misread the rest
                break;
        }
        for (int v = 0; v < vertexCount; ++v) {
            record.vertices.push_back(readVertex());
        }
        // Records with no vertices, pass-through and unknown tokens included, are still appended,
        // in the order OpenGL reported them.
        records.push_back(record);
    }
    return records;
}

// Keeps the input order. Both line tokens count, because OpenGL marks the first segment after a
// stipple reset with GL_LINE_RESET_TOKEN.
std::vector<FeedbackRecord> linesOf(const std::vector<FeedbackRecord>& records) {
    std::vector<FeedbackRecord> lines;
    for (const FeedbackRecord& record : records) {
        if (record.token == GL_LINE_TOKEN || record.token == GL_LINE_RESET_TOKEN) {
            lines.push_back(record);
        }
    }
    return lines;
}

std::vector<FeedbackRecord> bitmapsOf(const std::vector<FeedbackRecord>& records) {
    std::vector<FeedbackRecord> bitmaps;
    for (const FeedbackRecord& record : records) {
        if (record.token == GL_BITMAP_TOKEN) {
            bitmaps.push_back(record);
        }
    }
    return bitmaps;
}

}  // namespace testsupport
