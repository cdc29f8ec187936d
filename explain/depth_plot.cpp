// The depth-precision plot: how the main window's projection spends the depth range 0 to 1 on
// the distances from near to far. A perspective spends half of it before 2 far near /
// (far + near), which is close to near when far is much larger; an orthographic projection
// spends it evenly.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "explain/explain.h"

namespace {

constexpr int SAMPLES = 160;
// How far below 0 a depth computed at the near plane may come out by round-off.
constexpr double DEPTH_ROUND_OFF = 1e-6;
constexpr float colorAxis[4] = {0.75f, 0.75f, 0.75f, 1.0f};
constexpr float colorCurve[4] = {0.45f, 0.85f, 1.0f, 1.0f};
constexpr float colorSpan[4] = {0.26f, 0.26f, 0.4f, 1.0f};
constexpr float colorHalf[4] = {1.0f, 0.6f, 0.2f, 1.0f};

void text(Renderer& renderer, const ExplainText& font, float x, float baseline,
          const float colour[4], const char* line) {
    rendererColour(renderer, colour);
    drawExplainText(renderer, font, x, baseline, 0, line, static_cast<int>(std::strlen(line)));
}

// A plot's area in the numbers window's pixels, y up.
struct PlotBox {
    float x0 = 0.0f;
    float x1 = 0.0f;
    float y0 = 0.0f;
    float y1 = 0.0f;
};

// Window depth against the distance from `from` to `to` across the box, the depths `low` to
// `high` from its floor to its top.
void drawCurve(Renderer& renderer, const double projection[16], double from, double to,
               const PlotBox& box, double low, double high) {
    rendererColour(renderer, colorCurve);
    rendererBegin(renderer, RenderPrimitive::LineStrip);
    for (int i = 0; i <= SAMPLES; ++i) {
        const double distance = from + (to - from) * i / SAMPLES;
        const double depth = windowDepthAt(projection, distance);
        // Between near and far the depth is 0 to 1, but the matrix read back from GL in float
        // puts the near plane's a hair below 0 (-6e-8): that is 0, clamped below. Only the
        // answer for a point behind the eye, -1, is no depth and is left out.
        if (depth > -DEPTH_ROUND_OFF) {
            const double along = (std::clamp(depth, 0.0, 1.0) - low) / (high - low);
            rendererVertex(
                renderer, static_cast<float>(box.x0 + (box.x1 - box.x0) * i / SAMPLES),
                static_cast<float>(box.y0 + std::clamp(along, 0.0, 1.0) * (box.y1 - box.y0)), 0.0);
        }
    }
    rendererEnd(renderer);
}

float textWidth(const ExplainText& font, const char* line) {
    return static_cast<float>(std::strlen(line) * font.characterWidth);
}

}  // namespace

void drawDepthPlot(Renderer& renderer, const ToravelState& state, const FrameSetup& frame,
                   int width, int height) {
    const CameraSetup& issued = frame.issued;
    const double* projection = frame.projection;
    const double* modelview = frame.modelView;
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
    // Below the plot, the zoom on the model's span: its line of text, its plot, its title.
    const float zoomY0 = static_cast<float>(font.margin) + lineHeight + at(4.0);
    const float zoomY1 = zoomY0 + at(DEPTH_ZOOM_HEIGHT);
    const float bottom = zoomY1 + lineHeight + at(4.0);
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
        const double distance = -transformPoint(modelview, probeCorner(state, corner)).z;
        nearest = corner == 0 ? distance : std::min(nearest, distance);
        farthest = corner == 0 ? distance : std::max(farthest, distance);
    }
    nearest = std::max(nearest, zNear);
    farthest = std::min(farthest, zFar);
    if (farthest > nearest) {
        rendererColour(renderer, colorSpan);
        rendererRect(renderer, xOf(nearest), y0, xOf(farthest), y1);
    }

    rendererColour(renderer, colorAxis);
    rendererBegin(renderer, RenderPrimitive::Lines);
    rendererVertex(renderer, x0, y0, 0.0);
    rendererVertex(renderer, x1, y0, 0.0);
    rendererVertex(renderer, x0, y0, 0.0);
    rendererVertex(renderer, x0, y1, 0.0);
    for (const double depth : {0.5, 1.0}) {
        rendererVertex(renderer, x0 - at(4.0), yOf(depth), 0.0);
        rendererVertex(renderer, x0, yOf(depth), 0.0);
    }
    rendererVertex(renderer, x1, y0, 0.0);
    rendererVertex(renderer, x1, y0 - at(4.0), 0.0);
    rendererEnd(renderer);

    // Where half the depth range is used: depth 0.5 at 2 f n / (f + n) for a perspective.
    char line[48];
    if (issued.projection == Projection::Orthographic) {
        text(renderer, font, left, bottom + at(2.0), colorHalf, "linear, w = 1");
    } else {
        const double half = 2.0 * zFar * zNear / (zFar + zNear);
        rendererColour(renderer, colorHalf);
        rendererEnable(renderer, RenderCapability::LineStipple, true);
        rendererLineStipple(renderer, 1, 0x0F0F);
        rendererBegin(renderer, RenderPrimitive::Lines);
        rendererVertex(renderer, xOf(half), y0, 0.0);
        rendererVertex(renderer, xOf(half), yOf(0.5), 0.0);
        rendererVertex(renderer, x0, yOf(0.5), 0.0);
        rendererVertex(renderer, xOf(half), yOf(0.5), 0.0);
        rendererEnd(renderer);
        rendererEnable(renderer, RenderCapability::LineStipple, false);
        std::snprintf(line, sizeof line, "2fn/(f+n) %.3g", half);
        text(renderer, font, left, bottom + at(2.0), colorHalf, line);
    }

    drawCurve(renderer, projection, zNear, zFar, {x0, x1, y0, y1}, 0.0, 1.0);

    // The probed corner on the curve, when it lies between near and far.
    PointStages probed;
    if (probedStages(state, probed, frame) && !probed.behindEye && -probed.eye.z >= zNear &&
        -probed.eye.z <= zFar) {
        drawProbeMark(renderer, {xOf(-probed.eye.z), yOf(probed.window[2]), 0.0, 1.0});
    }

    // The axes' values and names.
    text(renderer, font, left, yOf(1.0) - at(4.0), colorAxis, "1");
    text(renderer, font, left, yOf(0.5) - at(4.0), colorAxis, "0.5");
    text(renderer, font, left, y0 - at(4.0), colorAxis, "0");
    std::snprintf(line, sizeof line, "%.3g", zNear);
    text(renderer, font, x0, y0 - lineHeight, colorAxis, line);
    std::snprintf(line, sizeof line, "%.3g", zFar);
    text(renderer, font, std::max(x0 + textWidth(font, "0 "), x1 - textWidth(font, line)),
         y0 - lineHeight, colorAxis, line);
    text(renderer, font, x0, y0 - 2.0f * lineHeight, colorAxis, "eye distance");
    text(renderer, font, left, top - lineHeight + at(4.0), colorAxis, "window depth");

    // The zoom: the same curve between the model's nearest and farthest distances, filling the
    // zoom's height, so that it stays readable however near the near plane comes; and how many
    // depth steps the model's span takes.
    if (!(farthest > nearest)) {
        text(renderer, font, left, zoomY1 + at(4.0), colorAxis, "zoom: model unseen");
        return;
    }
    const double from = windowDepthAt(projection, nearest);
    const double to = windowDepthAt(projection, farthest);
    const PlotBox zoom{x0, x1, zoomY0, zoomY1};
    rendererColour(renderer, colorSpan);
    rendererRect(renderer, zoom.x0, zoom.y0, zoom.x1, zoom.y1);
    rendererColour(renderer, colorAxis);
    rendererBegin(renderer, RenderPrimitive::LineLoop);
    rendererVertex(renderer, zoom.x0, zoom.y0, 0.0);
    rendererVertex(renderer, zoom.x1, zoom.y0, 0.0);
    rendererVertex(renderer, zoom.x1, zoom.y1, 0.0);
    rendererVertex(renderer, zoom.x0, zoom.y1, 0.0);
    rendererEnd(renderer);
    if (to > from) {
        drawCurve(renderer, projection, nearest, farthest, zoom, from, to);
    }
    // The panel's labels stay within its least width: the distances only where they fit.
    constexpr int LABEL_ROOM = DEPTH_PLOT_LEAST_WIDTH / NUMBERS_CHARACTER_WIDTH;
    if (std::snprintf(line, sizeof line, "zoom %.3g-%.3g", nearest, farthest) > LABEL_ROOM) {
        std::snprintf(line, sizeof line, "zoom on model");
    }
    text(renderer, font, left, zoomY1 + at(4.0), colorAxis, line);
    const double middle = (nearest + farthest) / 2.0;
    const DepthStep step = depthStepAt(projection, state.depthBuffer.bits, middle);
    // At most 2^32 steps of a buffer, or 2^24 of floats below 1: 10 digits and " steps".
    std::snprintf(line, sizeof line, "%.0f steps", std::max(0.0, to - from) / step.window);
    text(renderer, font, left, static_cast<float>(font.margin) + at(2.0), colorCurve, line);
}

DepthStep depthStepAt(const double projection[16], int bits, double distance) {
    // Window depth d = (z_ndc + 1) / 2 with z_ndc = (p10 z + p14) / (p11 z + p15) at eye
    // z = -distance; its slope against the distance is (p11 p14 - p10 p15) / (2 w^2): for a
    // perspective f n / ((f - n) s^2), for a parallel projection 1 / (f - n).
    const double w = projection[15] - projection[11] * distance;
    const double slope =
        (projection[11] * projection[14] - projection[10] * projection[15]) / (2.0 * w * w);
    const auto depth = static_cast<float>(windowDepthAt(projection, distance));
    const double buffer = std::ldexp(1.0, -bits);
    const double floats =
        2.0 * (std::nextafter(depth, std::numeric_limits<float>::infinity()) - depth);
    DepthStep step;
    step.floatSets = floats > buffer;
    step.window = std::max(buffer, floats);
    step.eye = step.window / slope;
    return step;
}

double squaresGapAlongSight(const double modelview[16]) {
    // The front square lies in the model's plane z = 0 through `front`, the back one through
    // `back`; both have the normal `normal` (the matrix turns and scales alike in every
    // direction). The line of sight through `front` meets the planes at t = 1 and at
    // t = (back . normal) / (front . normal); the eye z between them is the gap seen.
    const Homogeneous front = transformPoint(modelview, {0.0, 0.0, 0.0, 1.0});
    const Homogeneous back = transformPoint(modelview, {0.0, 0.0, -SQUARES_DEPTH_GAP, 1.0});
    const Homogeneous normal = transformPoint(modelview, {0.0, 0.0, 1.0, 0.0});
    const double facing = front.x * normal.x + front.y * normal.y + front.z * normal.z;
    const double across = back.x * normal.x + back.y * normal.y + back.z * normal.z;
    const double length =
        std::sqrt(front.x * front.x + front.y * front.y + front.z * front.z) *
        std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    if (!(std::abs(facing) > 1e-9 * length)) {
        return 0.0;
    }
    return std::abs((across / facing - 1.0) * front.z);
}

void describeDepthStep(NumbersText& text, const CameraSetup& issued, const double projection[16],
                       const double modelview[16], int bits) {
    const double distance = -transformPoint(modelview, {0.0, 0.0, 0.0, 1.0}).z;
    const DepthStep step = depthStepAt(projection, bits, distance);
    addNumbersLine(text, false, "depth buffer %d bits: %s", bits,
                   step.floatSets ? "float precision sets the step" : "it sets the step");
    const double gap = squaresGapAlongSight(modelview);
    if (distance < issued.zNear || distance > issued.zFar) {
        addNumbersLine(text, false, "squares at %.3g: outside near to far, not drawn", distance);
    } else if (gap == 0.0) {
        addNumbersLine(text, false, "squares at %.3g: edge-on, no gap to see", distance);
    } else {
        // Depths less than a buffer step apart come out equal, and the square drawn second
        // loses: the colours mix. Float round-off swaps only some of the depths within its
        // step, where the rounding falls that way.
        const bool fight = step.eye >= gap;
        addNumbersLine(text, false, "step at %.3g: %.2g %s gap %.2g: they %s", distance, step.eye,
                       fight ? ">" : "<", gap,
                       !fight           ? "do not fight"
                       : step.floatSets ? "may fight"
                                        : "fight");
    }
}
