// The clip-space view: the model as the main window's matrices put it, transformed and clipped
// on the CPU, in one of three stages: the main eye's coordinates with the viewing volume, clip
// coordinates before the divide with each corner's w, and normalised device coordinates after
// it. The part of the model that the main window clips is drawn dashed and dimmed.
#include <GL/glu.h>
#include <GL/glut.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "explain/explain.h"

namespace {

constexpr float colorModel[4] = {0.85f, 0.6f, 1.0f, 1.0f};
constexpr float colorHeadingText[4] = {0.95f, 0.95f, 0.95f, 1.0f};
constexpr float colorLesson[4] = {1.0f, 0.85f, 0.3f, 1.0f};
constexpr float colorCornerW[4] = {0.7f, 0.9f, 1.0f, 1.0f};
constexpr int TEXT_LINE_HEIGHT = 16;

// One edge of the model in object coordinates and its colour.
struct ModelEdge {
    Homogeneous from{};
    Homogeneous to{};
    const float* colour = nullptr;
};

// Room for the most edges a model has: the grid's 400 lines and the three axes.
constexpr int MAX_MODEL_EDGES = 404;

// Adds the twelve edges of the box from `low` to `high`.
void addBoxEdges(ModelEdge edges[], int& count, const double low[3], const double high[3],
                 const float colour[4]) {
    auto corner = [&](int index) {
        return Homogeneous{(index & 1) != 0 ? high[0] : low[0], (index & 2) != 0 ? high[1] : low[1],
                           (index & 4) != 0 ? high[2] : low[2], 1.0};
    };
    for (int from = 0; from < 8; ++from) {
        for (int bit = 1; bit < 8; bit <<= 1) {
            if ((from & bit) == 0) {
                edges[count++] = {corner(from), corner(from | bit), colour};
            }
        }
    }
}

// The model's edges as the frame draws them: the axes, then the cube's twelve, the row's
// cubes, the grid's lines, the squares' sides, or the box the teapot fills.
int modelEdges(ModelEdge edges[MAX_MODEL_EDGES]) {
    int count = 0;
    const Homogeneous origin{0.0, 0.0, 0.0, 1.0};
    edges[count++] = {origin, {1.0, 0.0, 0.0, 1.0}, colorYellow};
    edges[count++] = {origin, {0.0, 1.0, 0.0, 1.0}, colorCyan};
    edges[count++] = {origin, {0.0, 0.0, 1.0, 1.0}, colorMagenta};
    const ModelBox box = modelBox(viewState.model);
    switch (viewState.model) {
        case ModelKind::CubeAndAxes:
        case ModelKind::Teapot:
            addBoxEdges(edges, count, box.low, box.high, colorModel);
            break;
        case ModelKind::RowOfCubes:
            for (int i = 0; i < ROW_CUBE_COUNT; ++i) {
                const double z = -ROW_CUBE_SPACING * i;
                const double low[3] = {box.low[0], box.low[1], z + box.low[0]};
                const double high[3] = {box.high[0], box.high[1], z + box.high[0]};
                addBoxEdges(edges, count, low, high, colorModel);
            }
            break;
        case ModelKind::Grid:
            for (int i = -100; i < 100; ++i) {
                edges[count++] = {{static_cast<double>(i), 200.0, 0.0, 1.0},
                                  {static_cast<double>(i), -200.0, 0.0, 1.0},
                                  colorGrey};
                edges[count++] = {{200.0, static_cast<double>(i), 0.0, 1.0},
                                  {-200.0, static_cast<double>(i), 0.0, 1.0},
                                  colorGrey};
            }
            break;
        case ModelKind::NearlyCoplanarSquares:
            for (int square = 0; square < 2; ++square) {
                // Each square's edge: the box's width less the second one's shift.
                const double edge = box.high[0] - box.low[0] - SQUARES_SHIFT;
                const double from = box.low[0] + square * SQUARES_SHIFT;
                const double z = -square * SQUARES_DEPTH_GAP;
                const Homogeneous corners[4] = {{from, from, z, 1.0},
                                                {from + edge, from, z, 1.0},
                                                {from + edge, from + edge, z, 1.0},
                                                {from, from + edge, z, 1.0}};
                for (int side = 0; side < 4; ++side) {
                    edges[count++] = {corners[side], corners[(side + 1) % 4], colorModel};
                }
            }
            break;
    }
    return count;
}

// The main window's matrices and viewport for the current camera.
struct FrameTransform {
    double projection[16] = {};
    double modelview[16] = {};
};

FrameTransform currentFrameTransform() {
    FrameTransform frame;
    frameMatrices(
        issuedCamera(viewState.camera, viewState.stretchFixed, windowSize.width, windowSize.height),
        frame.projection, frame.modelview);
    return frame;
}

// Where a point given in eye and clip coordinates is drawn in the stage shown. Clip and device
// coordinates are drawn with z turned around, so that the orbit's "behind the eye" direction
// looks from the eye's side there too: the near face toward the viewer.
void stagePoint(ClipStage stage, const Homogeneous& eye, const Homogeneous& clip, double out[3]) {
    out[0] = out[1] = out[2] = 0.0;
    switch (stage) {
        case ClipStage::EyeSpace:
            out[0] = eye.x;
            out[1] = eye.y;
            out[2] = eye.z;
            return;
        case ClipStage::ClipSpace:
            out[0] = clip.x;
            out[1] = clip.y;
            out[2] = -clip.z;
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
void drawPiece(ClipStage stage, const Homogeneous eye[2], const Homogeneous clip[2], double from,
               double to) {
    if (!(to > from)) {
        return;
    }
    double a[3];
    double b[3];
    stagePoint(stage, pointBetween(eye[0], eye[1], from), pointBetween(clip[0], clip[1], from), a);
    stagePoint(stage, pointBetween(eye[0], eye[1], to), pointBetween(clip[0], clip[1], to), b);
    glVertex3dv(a);
    glVertex3dv(b);
}

// The model's edges: inside the clip volume in full colour, outside it dashed and dimmed. In
// device coordinates only the part in front of the eye exists.
void drawModelEdges(ClipStage stage, const FrameTransform& frame) {
    ModelEdge edges[MAX_MODEL_EDGES];
    const int count = modelEdges(edges);
    for (int pass = 0; pass < 2; ++pass) {
        const bool inside = pass == 1;
        if (!inside) {
            glEnable(GL_LINE_STIPPLE);
            glLineStipple(2, 0x3333);
        }
        glBegin(GL_LINES);
        for (int i = 0; i < count; ++i) {
            const ModelEdge& edge = edges[i];
            const Homogeneous eye[2] = {transformPoint(frame.modelview, edge.from),
                                        transformPoint(frame.modelview, edge.to)};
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
                glColor4fv(edge.colour);
                if (some) {
                    drawPiece(stage, eye, clip, from, to);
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
            glColor4fv(dim);
            if (!some) {
                drawPiece(stage, eye, clip, first, last);
            } else {
                drawPiece(stage, eye, clip, first, std::min(from, last));
                drawPiece(stage, eye, clip, std::max(to, first), last);
            }
        }
        glEnd();
        if (!inside) {
            glDisable(GL_LINE_STIPPLE);
        }
    }
}

// The box from -1 to 1 on each axis, where the clip volume lands after the divide (and the
// clip volume's section at w = 1 before it), its near face (z = -1) in the near plane's colour
// and its far face in the far plane's, drawn with z turned around as the stages draw it.
void drawUnitBox() {
    const double corners[8][3] = {{-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1},
                                  {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}};
    const float* faces[2] = {colorNearPlane, colorFarPlane};
    for (int face = 0; face < 2; ++face) {
        glColor4fv(faces[face]);
        glBegin(GL_LINE_LOOP);
        for (int i = 0; i < 4; ++i) {
            glVertex3dv(corners[4 * face + i]);
        }
        glEnd();
    }
    glColor4fv(colorVolumeEdge);
    glBegin(GL_LINES);
    for (int i = 0; i < 4; ++i) {
        glVertex3dv(corners[i]);
        glVertex3dv(corners[i + 4]);
    }
    glEnd();
}

// Each corner's w beside it, in clip coordinates.
void drawCornerW(const FrameTransform& frame) {
    glColor4fv(colorCornerW);
    for (int corner = 0; corner < PROBE_CORNER_COUNT; ++corner) {
        const Homogeneous eye = transformPoint(frame.modelview, probeCorner(corner));
        const Homogeneous clip = transformPoint(frame.projection, eye);
        double at[3];
        stagePoint(ClipStage::ClipSpace, eye, clip, at);
        textoverlaySetAnchor(static_cast<float>(at[0]), static_cast<float>(at[1]),
                             static_cast<float>(at[2]));
        textoverlaySetOffset(4.0f, -4.0f);
        textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 0, "w %.3g", clip.w);
    }
}

// The probed corner's mark where the stage puts it; none in device coordinates for a corner
// behind the eye, which has none.
void drawProbeInStage(ClipStage stage) {
    PointStages stages;
    if (!probedStages(stages) || (stage == ClipStage::DeviceCoordinates && stages.behindEye)) {
        return;
    }
    double at[3];
    stagePoint(stage, stages.eye, stages.clip, at);
    drawProbeMark({at[0], at[1], at[2], 1.0});
}

// Writes the stage's lines from the window's top left, each in the normal font where it fits the
// window's width, else in the compact font, continued on the next rows as it needs; a line or
// row that would run past the window's right or bottom edge is left out.
void drawStageLines(const char* const lines[], const float* const colours[], int count, int width,
                    int height) {
    constexpr int LEFT = 6;
    constexpr int NORMAL_INK = 8;  // the normal font's last glyph ends 2 pixels before its advance
    int top = 4;
    for (int i = 0; i < count; ++i) {
        glColor4fv(colours[i]);
        const int length = static_cast<int>(std::strlen(lines[i]));
        if (LEFT + 10 * (length - 1) + NORMAL_INK <= width) {
            if (top + TEXT_LINE_HEIGHT <= height) {
                textoverlayDrawAt(LEFT, static_cast<float>(top), TEXTOVERLAY_FONT_NORMAL, "%s",
                                  lines[i]);
            }
            top += TEXT_LINE_HEIGHT;
            continue;
        }
        TextRow rows[4];
        const int columns = (width - 2 * LEFT) / COMPACT_CHARACTER_WIDTH;
        const int rowCount = wrapText(lines[i], length, columns, 0, rows, 4);
        for (int r = 0; r < rowCount && r < 4; ++r) {
            const int indent = r == 0 ? 0 : COMPACT_INDENT;
            if (columns > WRAP_WORD_ROOM + COMPACT_INDENT && top + COMPACT_LINE_HEIGHT <= height) {
                drawCompactText(static_cast<float>(LEFT + indent * COMPACT_CHARACTER_WIDTH),
                                static_cast<float>(height - top - COMPACT_LINE_HEIGHT + 1), 0,
                                lines[i] + rows[r].first, rows[r].length);
            }
            top += COMPACT_LINE_HEIGHT;
        }
    }
}

// The stage's name, what it shows, and, for a parallel projection, that w stays 1.
void drawStageText(ClipStage stage, const CameraSetup& issued, int width, int height) {
    static constexpr const char* TITLES[CLIP_STAGE_COUNT][2] = {
        {"eye space, viewing volume", "dashed: clipped away"},
        {"clip space, before the divide", "inside: -w <= x,y,z <= w"},
        {"device coords: divided by w", "box -1 to 1: what shows"},
    };
    const int index = static_cast<int>(stage);
    const char* const lines[] = {TITLES[index][0], TITLES[index][1],
                                 "orthographic: w = 1 everywhere"};
    const float* const colours[] = {colorHeadingText, colorHeadingText, colorLesson};
    drawStageLines(lines, colours, issued.projection == Projection::Orthographic ? 3 : 2, width,
                   height);
}

}  // namespace

ViewportRect frameViewport() {
    return {0, 0, windowSize.width, windowSize.height};
}

OutsideCamera clipViewCamera(double aspect) {
    const CameraSetup issued =
        issuedCamera(viewState.camera, viewState.stretchFixed, windowSize.width, windowSize.height);
    const OutsideOrbit& orbit = explainState.clipOrbit;
    double low[3] = {-1.0, -1.0, -1.0};
    double high[3] = {1.0, 1.0, 1.0};
    switch (explainState.clipStage) {
        case ClipStage::EyeSpace:
            return outsideCamera(issued, orbit, OutsideFraming::EyeNearAndModel, aspect);
        case ClipStage::ClipSpace: {
            // The unit box and the model's corners and axis tips where they stand before the
            // divide.
            const FrameTransform frame = currentFrameTransform();
            ModelEdge edges[MAX_MODEL_EDGES];
            const int count = modelEdges(edges);
            for (int i = 0; i < count; ++i) {
                for (const Homogeneous& end : {edges[i].from, edges[i].to}) {
                    const Homogeneous eye = transformPoint(frame.modelview, end);
                    double at[3];
                    stagePoint(ClipStage::ClipSpace, eye, transformPoint(frame.projection, eye),
                               at);
                    for (int axis = 0; axis < 3; ++axis) {
                        low[axis] = std::min(low[axis], at[axis]);
                        high[axis] = std::max(high[axis], at[axis]);
                    }
                }
            }
            return orbitCameraAround(low, high, orbit, aspect);
        }
        case ClipStage::DeviceCoordinates:
            break;
    }
    // The box with a margin for what the window clips just beyond it.
    for (int axis = 0; axis < 3; ++axis) {
        low[axis] = -1.25;
        high[axis] = 1.25;
    }
    return orbitCameraAround(low, high, orbit, aspect);
}

void drawClipView() {
    const CameraSetup issued =
        issuedCamera(viewState.camera, viewState.stretchFixed, windowSize.width, windowSize.height);
    const int width = std::max(1, explainState.clipWidth);
    const int height = std::max(1, explainState.clipHeight);
    const double aspect = static_cast<double>(width) / height;
    const ClipStage stage = explainState.clipStage;
    const FrameTransform frame = currentFrameTransform();
    const OutsideCamera camera = clipViewCamera(aspect);

    beginOrbitView(camera, width, height);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);

    if (stage == ClipStage::EyeSpace) {
        drawViewingVolume(issued);
    } else {
        drawUnitBox();
    }
    drawModelEdges(stage, frame);
    if (stage == ClipStage::ClipSpace) {
        drawCornerW(frame);
    }
    drawProbeInStage(stage);
    drawStageText(stage, issued, width, height);
}
