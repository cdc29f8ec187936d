// The clip-space view: the model as the main window's matrices put it, transformed and clipped
// on the CPU, in one of its stages: the main eye's coordinates with the viewing volume; clip
// coordinates before the divide, as a flat plot of x, y or z against w, where what is inside
// for that axis fills the wedge -w to w (each point has bounds of its own there, so no fixed
// box would be true); and normalised device coordinates after the divide, in the box from -1
// to 1. The part of the model that the main window clips is drawn dashed and dimmed. Its text
// keeps to the window: the heading wraps, and labels that would run past an edge, over the
// heading or over one another are left out, the less important first.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "explain/explain.h"

namespace {

constexpr float colorHeadingText[4] = {0.95f, 0.95f, 0.95f, 1.0f};
constexpr float colorLesson[4] = {1.0f, 0.85f, 0.3f, 1.0f};
constexpr float colorCornerW[4] = {0.7f, 0.9f, 1.0f, 1.0f};
constexpr float colorAxisLine[4] = {0.6f, 0.6f, 0.6f, 1.0f};
constexpr float colorTickLabel[4] = {0.8f, 0.8f, 0.6f, 1.0f};
constexpr float colorWedge[4] = {71.0f / 255.0f, 71.0f / 255.0f, 71.0f / 255.0f, 1.0f};
constexpr int TEXT_LINE_HEIGHT = 16;
constexpr int TICK_LENGTH = 3;  // pixels, outward from a plot's axis

// Where a point given in eye and clip coordinates is drawn in the stage shown. Device
// coordinates are drawn with z turned around, so that the orbit's "behind the eye" direction
// looks from the eye's side there too: the near face toward the viewer. A plot of clip
// coordinates takes window pixels.
void stagePoint(ClipStage stage, const WedgePlot& plot, const Homogeneous& eye,
                const Homogeneous& clip, double out[3]) {
    out[0] = out[1] = out[2] = 0.0;
    switch (stage) {
        case ClipStage::EyeSpace:
            out[0] = eye.x;
            out[1] = eye.y;
            out[2] = eye.z;
            return;
        case ClipStage::ClipSpaceX:
        case ClipStage::ClipSpaceY:
        case ClipStage::ClipSpaceZ:
            wedgePlotPixel(plot, clipCoordinate(clip, static_cast<int>(stage) - 1), clip.w, out);
            return;
        case ClipStage::DeviceCoordinates:
            // Only called in front of the eye, where w >= W_MIN.
            out[0] = clip.x / clip.w;
            out[1] = clip.y / clip.w;
            out[2] = -clip.z / clip.w;
            return;
    }
}

// Draws the piece of an edge between the fractions `from` and `to`.
void drawPiece(Renderer& renderer, ClipStage stage, const WedgePlot& plot, const Homogeneous eye[2],
               const Homogeneous clip[2], double from, double to) {
    if (!(to > from)) {
        return;
    }
    double a[3];
    double b[3];
    stagePoint(stage, plot, pointBetween(eye[0], eye[1], from),
               pointBetween(clip[0], clip[1], from), a);
    stagePoint(stage, plot, pointBetween(eye[0], eye[1], to), pointBetween(clip[0], clip[1], to),
               b);
    rendererVertex(renderer, (a)[0], (a)[1], (a)[2]);
    rendererVertex(renderer, (b)[0], (b)[1], (b)[2]);
}

// The model's edges: inside the clip volume in full colour, outside it dashed and dimmed. In
// device coordinates only the part in front of the eye exists.
void drawModelEdges(Renderer& renderer, const ToravelState& state, ClipStage stage,
                    const WedgePlot& plot, const FrameSetup& frame) {
    ModelEdge edges[MODEL_EDGE_MAX];
    const int count = modelEdges(state.view.model, edges);
    for (int pass = 0; pass < 2; ++pass) {
        const bool inside = pass == 1;
        if (!inside) {
            rendererEnable(renderer, RenderCapability::LineStipple, true);
            rendererLineStipple(renderer, 2, 0x3333);
        }
        rendererBegin(renderer, RenderPrimitive::Lines);
        for (int i = 0; i < count; ++i) {
            const ModelEdge& edge = edges[i];
            const Homogeneous eye[2] = {transformPoint(frame.modelView, edge.from),
                                        transformPoint(frame.modelView, edge.to)};
            const Homogeneous clip[2] = {transformPoint(frame.projection, eye[0]),
                                         transformPoint(frame.projection, eye[1])};
            double first = 0.0;
            double last = 1.0;
            if (stage == ClipStage::DeviceCoordinates &&
                !inFrontOfEye(clip[0], clip[1], first, last)) {
                continue;
            }
            double from = 0.0;
            double to = 0.0;
            const bool some = insideClipVolume(clip[0], clip[1], from, to);
            if (inside) {
                rendererColour(renderer, edge.colour);
                if (some) {
                    drawPiece(renderer, stage, plot, eye, clip, from, to);
                }
                continue;
            }
            const float dim[4] = {edge.colour[0] * OUTSIDE_PART_OPACITY +
                                      outsideBackground[0] * (1 - OUTSIDE_PART_OPACITY),
                                  edge.colour[1] * OUTSIDE_PART_OPACITY +
                                      outsideBackground[1] * (1 - OUTSIDE_PART_OPACITY),
                                  edge.colour[2] * OUTSIDE_PART_OPACITY +
                                      outsideBackground[2] * (1 - OUTSIDE_PART_OPACITY),
                                  1.0f};
            rendererColour(renderer, dim);
            if (!some) {
                drawPiece(renderer, stage, plot, eye, clip, first, last);
            } else {
                drawPiece(renderer, stage, plot, eye, clip, first, std::min(from, last));
                drawPiece(renderer, stage, plot, eye, clip, std::max(to, first), last);
            }
        }
        rendererEnd(renderer);
        if (!inside) {
            rendererEnable(renderer, RenderCapability::LineStipple, false);
        }
    }
}

// The box from -1 to 1 on each axis, where the clip volume lands after the divide, its near face (z
// = -1) in the near plane's colour and its far face in the far plane's, drawn with z turned around
// as the stages draw it.
void drawUnitBox(Renderer& renderer) {
    const double corners[8][3] = {{-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1},
                                  {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}};
    const float* faces[2] = {colorNearPlane, colorFarPlane};
    for (int face = 0; face < 2; ++face) {
        rendererColour(renderer, faces[face]);
        rendererBegin(renderer, RenderPrimitive::LineLoop);
        for (int i = 0; i < 4; ++i) {
            rendererVertex(renderer, (corners[4 * face + i])[0], (corners[4 * face + i])[1],
                           (corners[4 * face + i])[2]);
        }
        rendererEnd(renderer);
    }
    rendererColour(renderer, colorVolumeEdge);
    rendererBegin(renderer, RenderPrimitive::Lines);
    for (int i = 0; i < 4; ++i) {
        rendererVertex(renderer, (corners[i])[0], (corners[i])[1], (corners[i])[2]);
        rendererVertex(renderer, (corners[i + 4])[0], (corners[i + 4])[1], (corners[i + 4])[2]);
    }
    rendererEnd(renderer);
}

// The labels of a frame already placed, where the next ones must not go, and the room they
// have: the window less its edge pixels and the heading.
constexpr int MAX_LABELS = 64;
struct PlacedLabels {
    LabelBox room{};
    LabelBox boxes[MAX_LABELS];
    int count = 0;
};

// Where a label goes from its anchor: beside a point (right or left of it, below or above), below
// a mark of a horizontal axis, or left of a mark of a vertical one.
enum class LabelSide { Beside, Below, Left };

// The labels' character width and the height of their boxes at the text's size: the compact
// font's cells at size 1, the text's ink above.
int labelCharacterWidth(const ExplainText& font) {
    return font.step == 0 ? COMPACT_CHARACTER_WIDTH : font.characterWidth;
}
int labelHeight(const ExplainText& font) {
    return font.step == 0 ? COMPACT_LINE_HEIGHT : font.ascent + font.descent;
}

// Writes `text` in the compact font (at size 1, else in the text's) at the first clear place on its
// side of the anchor (window pixels from the lower left), in `colour`; leaves it out where no place
// is clear.
void placeLabel(Renderer& renderer, PlacedLabels& labels, double anchorX, double anchorY,
                LabelSide side, const float colour[4], const char* text) {
    const int length = static_cast<int>(std::strlen(text));
    const ExplainText font = explainText();
    const int wide = labelCharacterWidth(font) * length;
    const int high = labelHeight(font);
    const int x = static_cast<int>(std::lround(anchorX));
    const int y = static_cast<int>(std::lround(anchorY));
    LabelBox candidates[4];
    int candidateCount = 0;
    auto add = [&](int left, int bottom) {
        candidates[candidateCount++] = {left, bottom, left + wide, bottom + high};
    };
    switch (side) {
        case LabelSide::Beside:
            add(x + 4, y - 4 - high);
            add(x + 4, y + 4);
            add(x - 4 - wide, y - 4 - high);
            add(x - 4 - wide, y + 4);
            break;
        case LabelSide::Below:
            add(x - wide / 2, y - TICK_LENGTH - 2 - high);
            break;
        case LabelSide::Left:
            add(x - TICK_LENGTH - 2 - wide, y - high / 2);
            break;
    }
    if (labels.count == MAX_LABELS) {
        return;
    }
    const int chosen =
        clearPlace(candidates, candidateCount, labels.room, labels.boxes, labels.count);
    if (chosen < 0) {
        return;
    }
    const LabelBox& box = candidates[chosen];
    labels.boxes[labels.count++] = box;
    rendererColour(renderer, colour);
    if (font.step == 0) {
        drawCompactText(renderer, static_cast<float>(box.left), static_cast<float>(box.bottom), 0,
                        text, length);
    } else {
        drawExplainText(renderer, font, static_cast<float>(box.left),
                        static_cast<float>(box.bottom + font.descent), 0, text, length);
    }
}

// A point's clip coordinates for the current frame.
Homogeneous clipOf(const FrameSetup& frame, const Homogeneous& object) {
    return transformPoint(frame.projection, transformPoint(frame.modelView, object));
}

// The probed corner's mark where the stage puts it; none in device coordinates for a corner
// behind the eye, which has none.
void drawProbeInStage(Renderer& renderer, const ToravelState& state, ClipStage stage,
                      const WedgePlot& plot, const FrameSetup& frame) {
    PointStages stages;
    if (!probedStages(state, stages, frame) ||
        (stage == ClipStage::DeviceCoordinates && stages.behindEye)) {
        return;
    }
    double at[3];
    stagePoint(stage, plot, stages.eye, stages.clip, at);
    drawProbeMark(renderer, {at[0], at[1], at[2], 1.0});
}

// The values a stage's plot shows: the parts of the model the main window shows (all of it
// where it shows none), one clip coordinate against w.
WedgePlot wedgePlotValues(const ToravelState& state, int axis, const FrameSetup& frame) {
    ModelEdge edges[MODEL_EDGE_MAX];
    const int count = modelEdges(state.view.model, edges);
    double across[2 * MODEL_EDGE_MAX];
    double w[2 * MODEL_EDGE_MAX];
    int points = 0;
    for (int pass = 0; pass < 2 && points == 0; ++pass) {
        for (int i = 0; i < count; ++i) {
            const Homogeneous a = clipOf(frame, edges[i].from);
            const Homogeneous b = clipOf(frame, edges[i].to);
            double from = 0.0;
            double to = 1.0;
            if (pass == 0 && !insideClipVolume(a, b, from, to)) {
                continue;
            }
            for (const double t : {from, to}) {
                const Homogeneous p = pointBetween(a, b, t);
                across[points] = clipCoordinate(p, axis);
                w[points++] = p.w;
            }
        }
    }
    return frameWedgePlot(across, w, points);
}

// A plot of one clip coordinate across and w up: the wedge -w to w where that coordinate is
// inside, its sides, the model's edges with each vertex at (coordinate, w), the probe, axes
// with round marks, and each corner's w where it has room (`cornerW`: not for a parallel
// projection, whose heading says that w is 1 everywhere). Drawn in window pixels.
void drawWedgeStage(Renderer& renderer, const ToravelState& state, ClipStage stage,
                    const FrameSetup& frame, bool cornerW, int width, int height,
                    PlacedLabels& labels) {
    static constexpr const char* NAMES[3] = {"x", "y", "z"};
    const int axis = static_cast<int>(stage) - 1;
    WedgePlot plot = wedgePlotValues(state, axis, frame);
    // Room below for the marks' values, left for w's, above for w's name, right for the other.
    const ExplainText font = explainText();
    const int labelWidth = labelCharacterWidth(font);
    const int labelHigh = labelHeight(font);
    plot.bottom = labels.room.bottom + labelHigh + TICK_LENGTH + 4;
    plot.top = labels.room.top - labelHigh - 4;
    const AxisTicks wTicks = axisTicks(plot.wLow, plot.wHigh,
                                       std::max(2, static_cast<int>(plot.top - plot.bottom) / 24));
    int columns = 1;
    for (int i = 0; i < wTicks.count; ++i) {
        columns = std::max(
            columns,
            static_cast<int>(std::strlen(formatNumber("%.4g", tickValue(wTicks, i)).text)));
    }
    plot.left = labels.room.left + labelWidth * columns + TICK_LENGTH + 4;
    plot.right = labels.room.right - labelWidth - 6;
    if (plot.right - plot.left < 24 || plot.top - plot.bottom < 24) {
        return;  // no room for a plot
    }
    const AxisTicks acrossTicks =
        axisTicks(plot.acrossLow, plot.acrossHigh,
                  std::max(2, static_cast<int>(plot.right - plot.left) / 40));

    rendererMatrixMode(renderer, RenderMatrix::Projection);
    rendererLoadIdentity(renderer);
    rendererOrtho(renderer, 0.0, width, 0.0, height, -1.0, 1.0);
    rendererMatrixMode(renderer, RenderMatrix::ModelView);
    rendererLoadIdentity(renderer);

    // Inside the plot only: what lies beyond its values runs off its edges.
    rendererScissor(renderer, static_cast<int>(plot.left), static_cast<int>(plot.bottom),
                    static_cast<int>(plot.right - plot.left) + 1,
                    static_cast<int>(plot.top - plot.bottom) + 1);
    rendererEnable(renderer, RenderCapability::ScissorTest, true);
    double tip[3] = {};
    double low[3] = {};
    double high[3] = {};
    wedgePlotPixel(plot, 0.0, 0.0, tip);
    wedgePlotPixel(plot, -plot.wHigh, plot.wHigh, low);
    wedgePlotPixel(plot, plot.wHigh, plot.wHigh, high);
    rendererColour(renderer, colorWedge);
    rendererBegin(renderer, RenderPrimitive::Triangles);
    rendererVertex(renderer, (tip)[0], (tip)[1], 0.0);
    rendererVertex(renderer, (low)[0], (low)[1], 0.0);
    rendererVertex(renderer, (high)[0], (high)[1], 0.0);
    rendererEnd(renderer);
    // The sides: for z the near plane (z = -w) and the far one (z = w).
    rendererBegin(renderer, RenderPrimitive::Lines);
    rendererColour(renderer, axis == 2 ? colorNearPlane : colorVolumeEdge);
    rendererVertex(renderer, (tip)[0], (tip)[1], 0.0);
    rendererVertex(renderer, (low)[0], (low)[1], 0.0);
    rendererColour(renderer, axis == 2 ? colorFarPlane : colorVolumeEdge);
    rendererVertex(renderer, (tip)[0], (tip)[1], 0.0);
    rendererVertex(renderer, (high)[0], (high)[1], 0.0);
    rendererEnd(renderer);
    drawModelEdges(renderer, state, stage, plot, frame);
    drawProbeInStage(renderer, state, stage, plot, frame);
    rendererEnable(renderer, RenderCapability::ScissorTest, false);

    // The axes along the plot's left and bottom edges, their marks outward.
    rendererColour(renderer, colorAxisLine);
    rendererBegin(renderer, RenderPrimitive::Lines);
    rendererVertex(renderer, plot.left + 0.5, plot.bottom + 0.5, 0.0);
    rendererVertex(renderer, plot.left + 0.5, plot.top + 0.5, 0.0);
    rendererVertex(renderer, plot.left + 0.5, plot.bottom + 0.5, 0.0);
    rendererVertex(renderer, plot.right + 0.5, plot.bottom + 0.5, 0.0);
    double at[3] = {};
    for (int i = 0; i < wTicks.count; ++i) {
        wedgePlotPixel(plot, 0.0, tickValue(wTicks, i), at);
        rendererVertex(renderer, plot.left - TICK_LENGTH, std::floor(at[1]) + 0.5, 0.0);
        rendererVertex(renderer, plot.left + 0.5, std::floor(at[1]) + 0.5, 0.0);
    }
    for (int i = 0; i < acrossTicks.count; ++i) {
        wedgePlotPixel(plot, tickValue(acrossTicks, i), 0.0, at);
        rendererVertex(renderer, std::floor(at[0]) + 0.5, plot.bottom - TICK_LENGTH, 0.0);
        rendererVertex(renderer, std::floor(at[0]) + 0.5, plot.bottom + 0.5, 0.0);
    }
    rendererEnd(renderer);

    // The labels, the more important first: the axes' names, their values, the corners' w.
    placeLabel(renderer, labels, plot.right + 2, plot.bottom + 4 + labelHigh, LabelSide::Beside,
               colorTickLabel, NAMES[axis]);
    placeLabel(renderer, labels, plot.left - 1, plot.top + 4 + labelHigh / 2, LabelSide::Left,
               colorTickLabel, "w");
    for (int i = 0; i < wTicks.count; ++i) {
        wedgePlotPixel(plot, 0.0, tickValue(wTicks, i), at);
        placeLabel(renderer, labels, plot.left, at[1], LabelSide::Left, colorTickLabel,
                   formatNumber("%.4g", tickValue(wTicks, i)).text);
    }
    for (int i = 0; i < acrossTicks.count; ++i) {
        wedgePlotPixel(plot, tickValue(acrossTicks, i), 0.0, at);
        placeLabel(renderer, labels, at[0], plot.bottom, LabelSide::Below, colorTickLabel,
                   formatNumber("%.4g", tickValue(acrossTicks, i)).text);
    }
    // The probed point's w before the corners'.
    const bool probedCorner = state.explain->state.probeSpot == ProbeSpot::Corner;
    for (int k = -1; cornerW && k < PROBE_CORNER_COUNT; ++k) {
        if ((k < 0 && state.explain->state.probe < 0) ||
            (k >= 0 && probedCorner && k == state.explain->state.probe)) {
            continue;
        }
        const Homogeneous clip = clipOf(frame, k < 0 ? probedPoint(state) : probeCorner(state, k));
        wedgePlotPixel(plot, clipCoordinate(clip, axis), clip.w, at);
        if (at[0] >= plot.left && at[0] <= plot.right && at[1] >= plot.bottom &&
            at[1] <= plot.top) {
            char text[40];
            std::snprintf(text, sizeof text, "w %s", formatNumber("%.3g", clip.w).text);
            placeLabel(renderer, labels, at[0], at[1], LabelSide::Beside, colorCornerW, text);
        }
    }
}

// The device box's axes: its edges from the near face's lower left corner, x, y and z from -1
// to 1 with a mark every half, the whole values and the names written beside them where they
// have room. Drawn with z turned around, as the stage draws the box.
void drawDeviceAxes(Renderer& renderer, PlacedLabels& labels, int width, int height) {
    double projection[16];
    double modelview[16];
    rendererGetMatrix(renderer, RenderMatrix::Projection, projection);
    rendererGetMatrix(renderer, RenderMatrix::ModelView, modelview);
    const ViewportRect viewport{0, 0, width, height};
    struct DeviceAxis {
        const char* name;
        double direction[3];  // from the corner, as drawn
        double outward[3];    // where its marks point
    };
    static constexpr DeviceAxis AXES[3] = {{"x", {1.0, 0.0, 0.0}, {0.0, -1.0, 0.0}},
                                           {"y", {0.0, 1.0, 0.0}, {-1.0, 0.0, 0.0}},
                                           {"z", {0.0, 0.0, -1.0}, {-1.0, 0.0, 0.0}}};
    constexpr double CORNER[3] = {-1.0, -1.0, 1.0};  // device (-1, -1, -1)
    constexpr double MARK = 0.06;
    const AxisTicks ticks = axisTicks(-1.0, 1.0, 5);
    // The point `along` a value's way down an axis, moved `out` along its marks.
    auto axisPoint = [&](const DeviceAxis& axis, double value, double out) {
        return Homogeneous{CORNER[0] + (value + 1.0) * axis.direction[0] + out * axis.outward[0],
                           CORNER[1] + (value + 1.0) * axis.direction[1] + out * axis.outward[1],
                           CORNER[2] + (value + 1.0) * axis.direction[2] + out * axis.outward[2],
                           1.0};
    };
    rendererColour(renderer, colorAxisLine);
    rendererBegin(renderer, RenderPrimitive::Lines);
    for (const DeviceAxis& axis : AXES) {
        for (int i = 0; i < ticks.count; ++i) {
            const Homogeneous on = axisPoint(axis, tickValue(ticks, i), 0.0);
            const Homogeneous off = axisPoint(axis, tickValue(ticks, i), MARK);
            rendererVertex(renderer, on.x, on.y, on.z);
            rendererVertex(renderer, off.x, off.y, off.z);
        }
    }
    rendererEnd(renderer);
    // The names first, then -1, 1 and 0 on each axis.
    for (int round = 0; round < 4; ++round) {
        static constexpr double VALUES[4] = {1.3, -1.0, 1.0, 0.0};
        for (const DeviceAxis& axis : AXES) {
            const PointStages at =
                pointStages(modelview, projection, viewport,
                            axisPoint(axis, VALUES[round], round == 0 ? 0.0 : 2.0 * MARK));
            if (!at.behindEye) {
                placeLabel(renderer, labels, at.window[0], at.window[1], LabelSide::Beside,
                           colorTickLabel,
                           round == 0 ? axis.name : formatNumber("%g", VALUES[round]).text);
            }
        }
    }
}

// Writes the stage's lines from the window's top left, each in the normal font where it fits the
// window's width, else in the compact font, continued on the next rows as it needs; a line or
// row that would run past the window's right or bottom edge is left out. Returns how far down
// the written rows reach; with `draw` false, only that.
int drawStageLines(Renderer& renderer, const char* const lines[], const float* const colours[],
                   int count, int width, int height, bool draw) {
    constexpr int LEFT = 6;
    constexpr int NORMAL_INK = 8;  // the normal font's last glyph ends 2 pixels before its advance
    // Above size 1 the text's font, wrapped in it too where a line is too long.
    const ExplainText font = explainText();
    const bool sized = font.step > 0;
    const int lineHeight = sized ? textPixels(font, TEXT_LINE_HEIGHT) : TEXT_LINE_HEIGHT;
    const int lastInk = sized ? font.characterWidth : NORMAL_INK;
    const int wrapWidth = sized ? font.characterWidth : COMPACT_CHARACTER_WIDTH;
    const int wrapHeight = sized ? lineHeight : COMPACT_LINE_HEIGHT;
    int top = 4;
    int reach = 0;
    for (int i = 0; i < count; ++i) {
        rendererColour(renderer, colours[i]);
        const int length = static_cast<int>(std::strlen(lines[i]));
        if (LEFT + font.characterWidth * (length - 1) + lastInk <= width) {
            if (top + lineHeight <= height) {
                if (draw) {
                    rendererTextColour(renderer);
                    textoverlayDrawAt(LEFT, static_cast<float>(top), font.font, "%s", lines[i]);
                }
                reach = top + lineHeight;
            }
            top += lineHeight;
            continue;
        }
        TextRow rows[4];
        const int columns = (width - 2 * LEFT) / wrapWidth;
        const int rowCount = wrapText(lines[i], length, columns, 0, rows, 4);
        for (int r = 0; r < rowCount && r < 4; ++r) {
            const int indent = r == 0 ? 0 : COMPACT_INDENT;
            if (columns > WRAP_WORD_ROOM + COMPACT_INDENT && top + wrapHeight <= height) {
                const float left = static_cast<float>(LEFT + indent * wrapWidth);
                if (draw && sized) {
                    rendererTextColour(renderer);
                    textoverlayDrawAt(left, static_cast<float>(top), font.font, "%.*s",
                                      rows[r].length, lines[i] + rows[r].first);
                } else if (draw) {
                    drawCompactText(renderer, left,
                                    static_cast<float>(height - top - COMPACT_LINE_HEIGHT + 1), 0,
                                    lines[i] + rows[r].first, rows[r].length);
                }
                reach = top + wrapHeight;
            }
            top += wrapHeight;
        }
    }
    return reach;
}

// The stage's name, what it shows, and, for a parallel projection, that w stays 1. Returns how
// far down the heading reaches; with `draw` false, only that.
int drawStageText(Renderer& renderer, ClipStage stage, const CameraSetup& issued, int width,
                  int height, bool draw) {
    static constexpr const char* TITLES[CLIP_STAGE_COUNT][2] = {
        {"eye space, viewing volume", "dashed: clipped away"},
        {"clip space: x against w", "inside: -w <= x <= w"},
        {"clip space: y against w", "inside: -w <= y <= w"},
        {"clip space: z against w", "inside: -w <= z <= w"},
        {"device coords: divided by w", "box -1 to 1: what shows"},
    };
    const int index = static_cast<int>(stage);
    const char* const lines[] = {TITLES[index][0], TITLES[index][1],
                                 "orthographic: w = 1 everywhere"};
    const float* const colours[] = {colorHeadingText, colorHeadingText, colorLesson};
    return drawStageLines(renderer, lines, colours,
                          issued.projection == Projection::Orthographic ? 3 : 2, width, height,
                          draw);
}

}  // namespace

int clearPlace(const LabelBox candidates[], int candidateCount, const LabelBox& room,
               const LabelBox placed[], int placedCount) {
    for (int i = 0; i < candidateCount; ++i) {
        const LabelBox& box = candidates[i];
        bool clear = box.left >= room.left && box.bottom >= room.bottom &&
                     box.right <= room.right && box.top <= room.top;
        for (int k = 0; clear && k < placedCount; ++k) {
            const LabelBox& other = placed[k];
            clear = box.right <= other.left || other.right <= box.left || box.top <= other.bottom ||
                    other.top <= box.bottom;
        }
        if (clear) {
            return i;
        }
    }
    return -1;
}

OutsideCamera clipViewCamera(const ToravelState& state, const FrameSetup& frame, double aspect) {
    const CameraSetup& issued = frame.issued;
    const OutsideOrbit& orbit = state.explain->state.clipOrbit;
    if (state.explain->state.clipStage == ClipStage::EyeSpace) {
        return outsideCamera(state, issued, orbit, OutsideFraming::EyeNearAndModel, aspect);
    }
    // The device box with a margin for what the window clips just beyond it. (The plots of clip
    // coordinates are flat and frame themselves; the orbit keeps this camera for them.)
    const double low[3] = {-1.25, -1.25, -1.25};
    const double high[3] = {1.25, 1.25, 1.25};
    return orbitCameraAround(low, high, orbit, aspect);
}

void drawClipView(Renderer& renderer, const ToravelState& state, const FrameSetup& frame) {
    const CameraSetup& issued = frame.issued;
    const int width = std::max(1, state.explain->state.clipWidth);
    const int height = std::max(1, state.explain->state.clipHeight);
    const double aspect = static_cast<double>(width) / height;
    const ClipStage stage = state.explain->state.clipStage;
    const OutsideCamera camera = clipViewCamera(state, frame, aspect);

    beginOrbitView(renderer, camera, width, height);
    rendererEnable(renderer, RenderCapability::Lighting, false);
    rendererEnable(renderer, RenderCapability::DepthTest, false);

    // Labels keep off the window's edge pixels and a pixel clear of the heading.
    PlacedLabels labels;
    labels.room = {1, 1, width - 1,
                   height - 1 - drawStageText(renderer, stage, issued, width, height, false)};
    switch (stage) {
        case ClipStage::EyeSpace:
            drawViewingVolume(renderer, issued);
            drawModelEdges(renderer, state, stage, {}, frame);
            drawProbeInStage(renderer, state, stage, {}, frame);
            break;
        case ClipStage::ClipSpaceX:
        case ClipStage::ClipSpaceY:
        case ClipStage::ClipSpaceZ:
            drawWedgeStage(renderer, state, stage, frame,
                           issued.projection != Projection::Orthographic, width, height, labels);
            break;
        case ClipStage::DeviceCoordinates:
            drawUnitBox(renderer);
            drawModelEdges(renderer, state, stage, {}, frame);
            drawProbeInStage(renderer, state, stage, {}, frame);
            drawDeviceAxes(renderer, labels, width, height);
            break;
    }
    drawStageText(renderer, stage, issued, width, height, true);
}
