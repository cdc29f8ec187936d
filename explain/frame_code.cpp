// The main window's frame as C code: the calls that set its viewport, projection, model-view
// matrix and lighting, with every number written so that it reads back as the same value.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

#include "explain/explain.h"

namespace {

// Appends to a fixed buffer, dropping what does not fit.
struct CodeText {
    char* text = nullptr;
    int size = 0;
    int length = 0;
};

void add(CodeText& code, const char* piece) {
    const int room = code.size - 1 - code.length;
    const int count = std::min(room, static_cast<int>(std::strlen(piece)));
    if (count > 0) {
        std::memcpy(code.text + code.length, piece, static_cast<size_t>(count));
        code.length += count;
    }
    code.text[code.length] = '\0';
}

// A number as printf's %.9g writes it in the C locale, whatever the process's locale: nine
// significant digits, enough for a float to read back exactly; never "-0".
void addNumber(CodeText& code, double value) {
    if (value == 0.0) {
        value = 0.0;  // no "-0": a negative zero is written as the zero it equals
    }
    char digits[40];
#if defined(__EMSCRIPTEN__)
    // The web's C++ library has no to_chars for floating point; its printf knows only the C
    // locale, and to_chars' general form with a precision is printf's %g.
    std::snprintf(digits, sizeof digits, "%.9g", value);
#else
    const auto result =
        std::to_chars(digits, digits + sizeof digits - 1, value, std::chars_format::general, 9);
    *result.ptr = '\0';
#endif
    add(code, digits);
}

// name(a, b, ...);
void addCall(CodeText& code, const char* name, const double* arguments, int count) {
    add(code, name);
    add(code, "(");
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            add(code, ", ");
        }
        addNumber(code, arguments[i]);
    }
    add(code, ");\n");
}

}  // namespace

int formatFrameCode(const ToravelState& state, const FrameSetup& frame, char* text, int size) {
    if (size <= 0) {
        return 0;
    }
    CodeText code{text, size, 0};
    text[0] = '\0';
    const CameraSetup& issued = frame.issued;
    const double viewport[4] = {
        static_cast<double>(frame.viewport.x), static_cast<double>(frame.viewport.y),
        static_cast<double>(frame.viewport.width), static_cast<double>(frame.viewport.height)};
    addCall(code, "glViewport", viewport, 4);
    add(code, "glMatrixMode(GL_PROJECTION);\nglLoadIdentity();\n");
    switch (issued.projection) {
        case Projection::Orthographic:
        case Projection::Frustum: {
            const double arguments[6] = {issued.left, issued.right, issued.bottom,
                                         issued.top,  issued.zNear, issued.zFar};
            addCall(code, issued.projection == Projection::Frustum ? "glFrustum" : "glOrtho",
                    arguments, 6);
            break;
        }
        case Projection::Perspective: {
            const double arguments[4] = {issued.fieldOfView, issued.aspect, issued.zNear,
                                         issued.zFar};
            addCall(code, "gluPerspective", arguments, 4);
            break;
        }
    }
    add(code, "glMatrixMode(GL_MODELVIEW);\nglLoadIdentity();\n");
    if (issued.lookAt) {
        const double lookAt[9] = {issued.eye[0],    issued.eye[1],    issued.eye[2],
                                  issued.centre[0], issued.centre[1], issued.centre[2],
                                  issued.up[0],     issued.up[1],     issued.up[2]};
        addCall(code, "gluLookAt", lookAt, 9);
    } else if (issued.eyeDistance != 0.0f) {
        const double eye[3] = {0.0, 0.0, -static_cast<double>(issued.eyeDistance)};
        addCall(code, "glTranslatef", eye, 3);
    }
    const Vector3& t = state.view.translation;
    const double move[3] = {t.x, t.y, t.z};
    addCall(code, "glTranslatef", move, 3);
    const double turnX[4] = {state.view.angleX, 1.0, 0.0, 0.0};
    addCall(code, "glRotatef", turnX, 4);
    const double turnY[4] = {state.view.angleY, 0.0, 1.0, 0.0};
    addCall(code, "glRotatef", turnY, 4);
    const double scale[3] = {state.view.scale, state.view.scale, state.view.scale};
    addCall(code, "glScalef", scale, 3);
    add(code,
        state.view.lightingOn != 0 ? "glEnable(GL_LIGHTING);\n" : "glDisable(GL_LIGHTING);\n");
    return code.length;
}

void printFrameCode() {
    // One press, one write: into a pipe the whole code goes or none of it, never a part.
    static char text[1024];
    static_assert(sizeof text <= PIPE_BUF, "the code must fit one write that a pipe never splits");
    formatFrameCode(toravel, frameSetup(currentWindowRenderer(), toravel), text, sizeof text);
    const int error = writeWithoutWaiting(STDOUT_FILENO, text);
    if (error == 0 || toravel.explain->state.frameCodeDropSaid) {
        return;
    }
    // Said once: a reader that never reads would otherwise get a line on standard error at
    // every press. A line that cannot go either is tried again at the next drop.
    char line[160] =
        "toravel-viewer: standard output is not being read; the code of w is dropped whenever "
        "it cannot be written at once\n";
    if (error != EAGAIN && error != EPIPE) {
        std::snprintf(line, sizeof line,
                      "toravel-viewer: cannot write the code of w: %s; it is dropped\n",
                      std::strerror(error));
    }
    toravel.explain->state.frameCodeDropSaid = writeLineWithoutBlocking(STDERR_FILENO, line);
}
