// The depth-precision plot: how the main window's projection spends the depth range 0 to 1 on
// the distances from near to far. A perspective spends half of it before 2 far near /
// (far + near), which is close to near when far is much larger; an orthographic projection
// spends it evenly.
#include <GL/glut.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "explain/explain.h"

namespace {

constexpr int SAMPLES = 160;
// How far below 0 a depth computed at the near plane may come out by round-off.
constexpr double DEPTH_ROUND_OFF = 1e-6;
constexpr float colorAxis[4] = {0.75f, 0.75f, 0.75f, 1.0f};
constexpr float colorCurve[4] = {0.45f, 0.85f, 1.0f, 1.0f};
constexpr float colorSpan[4] = {0.26f, 0.26f, 0.4f, 1.0f};
constexpr float colorHalf[4] = {1.0f, 0.6f, 0.2f, 1.0f};

void text(const ExplainText& font, float x, float baseline, const float colour[4],
          const char* line) {
    glColor4fv(colour);
    drawExplainText(font, x, baseline, 0, line, static_cast<int>(std::strlen(line)));
}

float textWidth(const ExplainText& font, const char* line) {
    return static_cast<float>(std::strlen(line) * font.characterWidth);
}

}  // namespace

void drawDepthPlot(int width, int height) {
    const CameraSetup issued =
        issuedCamera(viewState.camera, viewState.stretchFixed, windowSize.width, windowSize.height);
    double projection[16];
    double modelview[16];
    frameMatrices(issued, projection, modelview);
    const double zNear = issued.zNear;
    const double zFar = issued.zFar;

    // The panel, in the numbers window's pixels with y up, and the plot's area inside it; its
    // lengths grow with the text's size (`at`).
    const ExplainText font = explainText();
    const auto at = [&font](double pixels) { return static_cast<float>(textPixels(font, pixels)); };
    const float lineHeight = static_cast<float>(font.lineHeight);
    const float left = static_cast<float>(depthPlotLeft(font));
    const float right = static_cast<float>(width - font.margin);
    const float top =
        static_cast<float>(height - font.margin) - lineHeight * DEPTH_PLOT_FIRST_LINE - at(4.0);
    const float bottom = static_cast<float>(font.margin);
    const float x0 = left + at(40.0);
    const float x1 = right - at(6.0);
    const float y0 = bottom + 3.0f * lineHeight;
    const float y1 = top - lineHeight - at(4.0);
    if (x1 - x0 < at(20.0) || y1 - y0 < at(20.0)) {
        return;  // the window is too small for a plot
    }
    auto xOf = [&](double distance) {
        return static_cast<float>(x0 + (distance - zNear) / (zFar - zNear) * (x1 - x0));
    };
    auto yOf = [&](double depth) { return static_cast<float>(y0 + depth * (y1 - y0)); };

    // The model's depth span: its box's corners, as far in front of the eye as they are.
    double nearest = 0.0;
    double farthest = 0.0;
    for (int corner = 0; corner < PROBE_CORNER_COUNT; ++corner) {
        const double distance = -transformPoint(modelview, probeCorner(corner)).z;
        nearest = corner == 0 ? distance : std::min(nearest, distance);
        farthest = corner == 0 ? distance : std::max(farthest, distance);
    }
    nearest = std::max(nearest, zNear);
    farthest = std::min(farthest, zFar);
    if (farthest > nearest) {
        glColor4fv(colorSpan);
        glRectf(xOf(nearest), y0, xOf(farthest), y1);
    }

    glColor4fv(colorAxis);
    glBegin(GL_LINES);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x0, y0);
    glVertex2f(x0, y1);
    for (const double depth : {0.5, 1.0}) {
        glVertex2f(x0 - at(4.0), yOf(depth));
        glVertex2f(x0, yOf(depth));
    }
    glVertex2f(x1, y0);
    glVertex2f(x1, y0 - at(4.0));
    glEnd();

    // Where half the depth range is used: depth 0.5 at 2 f n / (f + n) for a perspective.
    char line[48];
    if (issued.projection == Projection::Orthographic) {
        text(font, left, bottom + at(2.0), colorHalf, "linear, w = 1");
    } else {
        const double half = 2.0 * zFar * zNear / (zFar + zNear);
        glColor4fv(colorHalf);
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(1, 0x0F0F);
        glBegin(GL_LINES);
        glVertex2f(xOf(half), y0);
        glVertex2f(xOf(half), yOf(0.5));
        glVertex2f(x0, yOf(0.5));
        glVertex2f(xOf(half), yOf(0.5));
        glEnd();
        glDisable(GL_LINE_STIPPLE);
        std::snprintf(line, sizeof line, "2fn/(f+n) %.3g", half);
        text(font, left, bottom + at(2.0), colorHalf, line);
    }

    glColor4fv(colorCurve);
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i <= SAMPLES; ++i) {
        const double distance = zNear + (zFar - zNear) * i / SAMPLES;
        const double depth = windowDepthAt(projection, distance);
        // Between near and far the depth is 0 to 1, but the matrix read back from GL in float
        // puts the near plane's a hair below 0 (-6e-8): that is 0, clamped below. Only the
        // answer for a point behind the eye, -1, is no depth and is left out.
        if (depth > -DEPTH_ROUND_OFF) {
            glVertex2f(xOf(distance), yOf(std::clamp(depth, 0.0, 1.0)));
        }
    }
    glEnd();

    // The probed corner on the curve, when it lies between near and far.
    PointStages probed;
    if (probedStages(probed) && !probed.behindEye && -probed.eye.z >= zNear &&
        -probed.eye.z <= zFar) {
        drawProbeMark({xOf(-probed.eye.z), yOf(probed.window[2]), 0.0, 1.0});
    }

    // The axes' values and names.
    text(font, left, yOf(1.0) - at(4.0), colorAxis, "1");
    text(font, left, yOf(0.5) - at(4.0), colorAxis, "0.5");
    text(font, left, y0 - at(4.0), colorAxis, "0");
    std::snprintf(line, sizeof line, "%.3g", zNear);
    text(font, x0, y0 - lineHeight, colorAxis, line);
    std::snprintf(line, sizeof line, "%.3g", zFar);
    text(font, std::max(x0 + textWidth(font, "0 "), x1 - textWidth(font, line)), y0 - lineHeight,
         colorAxis, line);
    text(font, x0, y0 - 2.0f * lineHeight, colorAxis, "eye distance");
    text(font, left, top - lineHeight + at(4.0), colorAxis, "window depth");
}
