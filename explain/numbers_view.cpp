// The numbers window: what the main window's picture is made of, one item a line.
#include <GL/glut.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <numbers>

#include "explain/explain.h"

namespace {

constexpr const char* KIND_NAMES[] = {"orthographic", "frustum", "perspective"};
constexpr float LINE_HEIGHT = 15.0f;
constexpr float MARGIN = 10.0f;
constexpr float colorHeading[4] = {0.45f, 0.85f, 1.0f, 1.0f};
constexpr float colorValue[4] = {0.95f, 0.95f, 0.95f, 1.0f};
constexpr float numbersBackground[4] = {0.12f, 0.12f, 0.15f, 1.0f};

NumbersLine& addLine(NumbersText& text, bool heading, char greekSymbol, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

NumbersLine& addLine(NumbersText& text, bool heading, char greekSymbol, const char* format, ...) {
    NumbersLine& line = text.lines[std::min(text.count, NUMBERS_LINE_COUNT - 1)];
    text.count = std::min(text.count + 1, NUMBERS_LINE_COUNT);
    line.heading = heading;
    line.greekSymbol = greekSymbol;
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line.text, sizeof line.text, format, arguments);
    va_end(arguments);
    return line;
}

// The vertical field of view of a frustum or perspective set-up, in degrees.
double fieldOfView(const CameraSetup& setup) {
    if (setup.projection == Projection::Perspective) {
        return setup.fieldOfView;
    }
    return 2.0 * std::atan(setup.halfSize / setup.zNear) * 180.0 / std::numbers::pi;
}

// The matrices OpenGL holds while the main window draws its model, made here by the frame's
// own calls on this context's matrices, which are put back afterwards.
void frameMatrices(const CameraSetup& setup, double projection[16], double modelview[16]) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    {  // this window's projection
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        {  // this window's model-view matrix
            applyCameraSetup(setup);
            applyModelTransform();
            glGetDoublev(GL_PROJECTION_MATRIX, projection);
            glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        }
        glPopMatrix();  // this window's model-view matrix
        glMatrixMode(GL_PROJECTION);
    }
    glPopMatrix();  // this window's projection
    glMatrixMode(GL_MODELVIEW);
}

void addMatrix(NumbersText& text, const char* name, const double matrix[16]) {
    addLine(text, true, 0, "%s", name);
    for (int row = 0; row < 4; ++row) {
        addLine(text, false, 0, "%10.4f%10.4f%10.4f%10.4f", matrix[row], matrix[4 + row],
                matrix[8 + row], matrix[12 + row]);
    }
}

}  // namespace

void describeMainFrame(NumbersText& text) {
    text.count = 0;
    const int mode = viewState.cameraMode;
    const CameraSetup& setup = cameraSetups[mode];
    const char* kind = KIND_NAMES[static_cast<int>(setup.projection)];
    if (setup.eyeDistance == 0.0f) {
        addLine(text, true, 0, "set-up %d: %s, no eye distance", mode, kind);
    } else {
        addLine(text, true, 0, "set-up %d: %s, eye at %g", mode, kind, setup.eyeDistance);
    }
    NumbersLine& call = addLine(text, false, 0, "%s", "");
    formatProjectionCall(setup, call.text, sizeof call.text);
    if (setup.projection == Projection::Orthographic) {
        addLine(text, false, 0, "parallel rays: %g by %g units, aspect ratio 1",
                2.0 * setup.halfSize, 2.0 * setup.halfSize);
    } else {
        addLine(text, false, 'q', " = %.2f degrees vertical, aspect ratio 1", fieldOfView(setup));
    }

    const int width = windowSize.width;
    const int height = windowSize.height;
    if (width == height || width <= 0 || height <= 0) {
        addLine(text, false, 0, "window %d x %d: not stretched", width, height);
    } else if (width > height) {
        addLine(text, false, 0, "window %d x %d: stretched %.2f : 1 wide", width, height,
                static_cast<double>(width) / height);
    } else {
        addLine(text, false, 0, "window %d x %d: stretched %.2f : 1 tall", width, height,
                static_cast<double>(height) / width);
    }

    double projection[16];
    double modelview[16];
    frameMatrices(setup, projection, modelview);
    addMatrix(text, "projection matrix", projection);
    addMatrix(text, "model-view matrix", modelview);

    const Vector3& t = viewState.translation;
    addLine(text, false, 0, "move (%.2f, %.2f, %.2f)", t.x, t.y, t.z);
    addLine(text, false, 0, "turns %.1f about x, %.1f about y", viewState.angleX, viewState.angleY);
    addLine(text, false, 0, "scale %.4g", viewState.scale);
    addLine(text, false, 0, "lighting %s", viewState.lightingOn != 0 ? "on" : "off");
}

void drawNumbersView() {
    static NumbersText text;
    describeMainFrame(text);

    const int width = std::max(1, explainState.numbersWidth);
    const int height = std::max(1, explainState.numbersHeight);
    glClearColor(numbersBackground[0], numbersBackground[1], numbersBackground[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);

    for (int i = 0; i < text.count; ++i) {
        const NumbersLine& line = text.lines[i];
        const float baseline = static_cast<float>(height) - MARGIN - LINE_HEIGHT * (i + 1) + 4.0f;
        float x = MARGIN;
        glColor4fv(line.heading ? colorHeading : colorValue);
        if (line.greekSymbol != 0) {
            textoverlaySetAnchor(x, baseline, 0.0f);
            textoverlayDraw(TEXTOVERLAY_FONT_GREEK, 0, "%c", line.greekSymbol);
            x += 10.0f;
        }
        textoverlaySetAnchor(x, baseline, 0.0f);
        textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 0, "%s", line.text);
    }
}
