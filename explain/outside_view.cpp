// The outside view: the main window's scene in the main eye's coordinates, seen by a camera of
// its own, with the eye and the current viewing volume drawn as lines.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "explain/explain.h"

namespace {

// A sphere around the model's cube (corners at 1.13), axes and their labels, in model units.
constexpr double MODEL_RADIUS = 1.2;

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

void vertex(Renderer& renderer, const double point[3]) {
    rendererVertex(renderer, point[0], point[1], point[2]);
}

double dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Where the model is and how far it reaches, in the main eye's coordinates.
void modelSphere(const ToravelState& state, const CameraSetup& camera, double centre[3],
                 double& radius) {
    const Vector3& t = state.view.translation;
    double placement[16];
    eyePlacementMatrix(camera, placement);
    const Homogeneous at = transformPoint(placement, {t.x, t.y, t.z, 1.0});
    centre[0] = at.x;
    centre[1] = at.y;
    centre[2] = at.z;
    // The cube and its labelled axes reach MODEL_RADIUS; a larger model reaches its box's
    // farthest corner. The grid, 400 units wide, counts only where the volume holds it (see
    // visibleGridBox): the axes alone here.
    const ModelBox box = modelBox(state.view.model);
    if (state.view.model == ModelKind::Grid) {
        radius = MODEL_RADIUS * state.view.scale;
        return;
    }
    double farthest = 0.0;
    for (int corner = 0; corner < 8; ++corner) {
        const ModelPoint at = boxCorner(box, corner);
        farthest = std::max(farthest, std::sqrt(at.x * at.x + at.y * at.y + at.z * at.z));
    }
    radius = std::max(MODEL_RADIUS, farthest) * state.view.scale;
}

// The outside view stands in the model's world, whose axes the eye placement turns: its frame
// is the main eye's coordinates turned back by the placement's turn, the eye still at the
// origin, so that its orbit keeps the world's up wherever the eye looks. (The translate turns
// nothing: the frame is then the eye's coordinates, exactly.) A vector of the eye's
// coordinates in that frame, by the turn's transpose, and back.
void turnToWorld(const double placement[16], const double in[3], double out[3]) {
    for (int axis = 0; axis < 3; ++axis) {
        out[axis] = placement[4 * axis] * in[0] + placement[4 * axis + 1] * in[1] +
                    placement[4 * axis + 2] * in[2];
    }
}

void turnToEye(const double placement[16], const double in[3], double out[3]) {
    for (int axis = 0; axis < 3; ++axis) {
        out[axis] =
            placement[axis] * in[0] + placement[4 + axis] * in[1] + placement[8 + axis] * in[2];
    }
}

// The box, in the main eye's coordinates, around the part of the grid inside the viewing
// volume; false when none of it is there.
bool visibleGridBox(const ToravelState& state, const CameraSetup& setup, double low[3],
                    double high[3]) {
    double projection[16];
    double modelview[16];
    frameMatrices(currentWindowRenderer(), state, setup, projection, modelview);
    ModelEdge edges[MODEL_EDGE_MAX];
    const int count = modelEdges(ModelKind::Grid, edges);
    bool found = false;
    for (int i = 0; i < count; ++i) {
        if (edges[i].part != EdgePart::GridLine) {
            continue;
        }
        const Homogeneous eyeFrom = transformPoint(modelview, edges[i].from);
        const Homogeneous eyeTo = transformPoint(modelview, edges[i].to);
        double from = 0.0;
        double to = 1.0;
        if (!insideClipVolume(transformPoint(projection, eyeFrom),
                              transformPoint(projection, eyeTo), from, to)) {
            continue;
        }
        for (const double t : {from, to}) {
            const Homogeneous at = pointBetween(eyeFrom, eyeTo, t);
            const double point[3] = {at.x / at.w, at.y / at.w, at.z / at.w};
            for (int axis = 0; axis < 3; ++axis) {
                low[axis] = found ? std::min(low[axis], point[axis]) : point[axis];
                high[axis] = found ? std::max(high[axis], point[axis]) : point[axis];
            }
        }
        found = true;
    }
    return found;
}

// The camera's axes: towards the viewer from the point looked at, to the right, and up.
void orbitAxes(const OutsideOrbit& orbit, double back[3], double right[3], double up[3]) {
    const double yaw = radians(orbit.yaw);
    const double pitch = radians(orbit.pitch);
    back[0] = std::sin(yaw) * std::cos(pitch);
    back[1] = std::sin(pitch);
    back[2] = std::cos(yaw) * std::cos(pitch);
    right[0] = std::cos(yaw);
    right[1] = 0.0;
    right[2] = -std::sin(yaw);
    up[0] = back[1] * right[2] - back[2] * right[1];
    up[1] = back[2] * right[0] - back[0] * right[2];
    up[2] = back[0] * right[1] - back[1] * right[0];
}

void drawRectangle(Renderer& renderer, const double corners[8][3], int first,
                   const float colour[4]) {
    rendererColour(renderer, colour);
    rendererBegin(renderer, RenderPrimitive::LineLoop);
    for (int i = first; i < first + 4; ++i) {
        vertex(renderer, corners[i]);
    }
    rendererEnd(renderer);
}

// The eye: a small cross at the origin of the main eye's coordinates, and its viewing
// direction, down the negative z axis, as an arrow that ends before the near plane.
void drawEye(Renderer& renderer, double size) {
    rendererColour(renderer, colorEye);
    rendererBegin(renderer, RenderPrimitive::Lines);
    rendererVertex(renderer, -size, 0.0, 0.0);
    rendererVertex(renderer, size, 0.0, 0.0);
    rendererVertex(renderer, 0.0, -size, 0.0);
    rendererVertex(renderer, 0.0, size, 0.0);
    rendererVertex(renderer, 0.0, 0.0, size);
    rendererVertex(renderer, 0.0, 0.0, -4.0 * size);
    // The arrow's head, at the tip of the viewing direction.
    rendererVertex(renderer, 0.0, 0.0, -4.0 * size);
    rendererVertex(renderer, 0.6 * size, 0.0, -3.0 * size);
    rendererVertex(renderer, 0.0, 0.0, -4.0 * size);
    rendererVertex(renderer, -0.6 * size, 0.0, -3.0 * size);
    rendererEnd(renderer);
}

// The near and far rectangles (first, so that they keep their colour where other lines meet
// them), the volume's edges from one to the other and, for a perspective volume, the lines
// from the eye to the near corners that the edges continue.
void drawVolume(Renderer& renderer, const CameraSetup& setup, const double corners[8][3]) {
    drawRectangle(renderer, corners, 0, colorNearPlane);
    drawRectangle(renderer, corners, 4, colorFarPlane);
    rendererColour(renderer, colorVolumeEdge);
    rendererBegin(renderer, RenderPrimitive::Lines);
    for (int i = 0; i < 4; ++i) {
        vertex(renderer, corners[i]);
        vertex(renderer, corners[i + 4]);
    }
    rendererEnd(renderer);
    if (setup.projection != Projection::Orthographic) {
        rendererEnable(renderer, RenderCapability::LineStipple, true);
        rendererLineStipple(renderer, 2, 0x3333);
        rendererBegin(renderer, RenderPrimitive::Lines);
        for (int i = 0; i < 4; ++i) {
            rendererVertex(renderer, 0.0, 0.0, 0.0);
            vertex(renderer, corners[i]);
        }
        rendererEnd(renderer);
        rendererEnable(renderer, RenderCapability::LineStipple, false);
    }
}

// The six planes of the viewing volume, each (a, b, c, d) with a x + b y + c z + d >= 0 inside,
// in the main eye's coordinates.
void volumePlanes(const CameraSetup& camera, double planes[6][4]) {
    const double n = camera.zNear;
    const double f = camera.zFar;
    if (camera.projection == Projection::Orthographic) {
        const double sides[4][4] = {{1, 0, 0, -camera.left},
                                    {-1, 0, 0, camera.right},
                                    {0, 1, 0, -camera.bottom},
                                    {0, -1, 0, camera.top}};
        std::copy(&sides[0][0], &sides[0][0] + 16, &planes[0][0]);
    } else {
        // Through the eye and an edge of the near rectangle.
        const CrossSection s = crossSectionAt(camera, n);
        const double sides[4][4] = {
            {n, 0, s.left, 0}, {-n, 0, -s.right, 0}, {0, n, s.bottom, 0}, {0, -n, -s.top, 0}};
        std::copy(&sides[0][0], &sides[0][0] + 16, &planes[0][0]);
    }
    const double depths[2][4] = {{0, 0, -1, -n}, {0, 0, 1, f}};
    std::copy(&depths[0][0], &depths[0][0] + 8, &planes[4][0]);
}

// The model as the main window draws it, with light enough to stand out from the dark ground
// lit or not: the part outside the viewing volume faint, the part inside in full.
void drawModelInVolume(Renderer& renderer, const ToravelState& state, const CameraSetup& camera) {
    static constexpr float purple[4] = {0.5f, 0.2f, 0.6f, 1.0f};
    static constexpr float brightAmbient[4] = {1.6f, 1.6f, 1.6f, 1.0f};
    double planes[6][4];
    volumePlanes(camera, planes);

    rendererPushState(renderer, RENDER_LIGHTING_BIT | RENDER_COLOUR_BUFFER_BIT |
                                    RENDER_DEPTH_BUFFER_BIT | RENDER_ENABLE_BIT |
                                    RENDER_CURRENT_BIT);
    {  // the outside view's lighting, blending and clip planes
        rendererMaterialAmbient(renderer, purple);
        rendererModelAmbient(renderer, brightAmbient);

        // Faint everywhere, without depth, so the full part drawn next covers it.
        rendererEnable(renderer, RenderCapability::Blend, true);
        rendererBlendConstantAlpha(renderer, OUTSIDE_PART_OPACITY);
        rendererDepthWrites(renderer, false);
        rendererPushMatrix(renderer);
        {  // the eye placement
            applyEyePlacement(renderer, camera);
            drawModel(renderer, state);
        }
        rendererPopMatrix(renderer);  // the main eye's coordinates
        rendererEnable(renderer, RenderCapability::Blend, false);
        rendererDepthWrites(renderer, true);

        for (int i = 0; i < 6; ++i) {
            rendererClipPlane(renderer, i, planes[i]);
            rendererEnable(renderer, clipPlaneCapability(i), true);
        }
        rendererPushMatrix(renderer);
        {  // the eye placement
            applyEyePlacement(renderer, camera);
            drawModel(renderer, state);
        }
        rendererPopMatrix(renderer);  // the main eye's coordinates
    }
    rendererPopState(
        renderer);  // lighting, blending, depth writes, clip planes and colour as they were
}

// Where a point of the scene falls in the window, with the current matrices and viewport.
void windowPoint(Renderer& renderer, const double point[3], double out[2]) {
    double modelview[16];
    double projection[16];
    int viewport[4];
    rendererGetMatrix(renderer, RenderMatrix::ModelView, modelview);
    rendererGetMatrix(renderer, RenderMatrix::Projection, projection);
    rendererGetViewport(renderer, viewport);
    double window[3] = {};
    projectToWindow(modelview, projection, viewport, point, window);
    out[0] = window[0];
    out[1] = window[1];
}

// The outside view's labels, in the order they matter: the probed corner's label stays
// whatever else goes.
enum OutsideLabel { PROBE_LABEL, EYE_LABEL, NEAR_LABEL, FAR_LABEL, OUTSIDE_LABEL_COUNT };

// A label's text and colour, kept beside its request until it is drawn.
struct LabelText {
    char text[48] = {};
    const float* colour = colorEye;
};

// Asks for a label of `text` beside the window points `anchors`, its box its ink and plate.
void requestLabel(LabelScene& scene, LabelText texts[], OutsideLabel which, const char* text,
                  const float colour[4], const double (*anchors)[2], int anchorCount) {
    const TextoverlayFont font = explainText().font;  // measured at the scale it is drawn with
    const TextoverlayExtent extent = textoverlayTextExtent(font);
    LabelRequest& request = scene.labels[which];
    request.anchorCount = std::clamp(anchorCount, 1, LABEL_ANCHOR_MAX);
    for (int i = 0; i < request.anchorCount; ++i) {
        request.anchors[i][0] = anchors[i][0];
        request.anchors[i][1] = anchors[i][1];
    }
    request.width = textoverlayTextWidth(font, "%s", text) + 2 * LABEL_PADDING;
    request.height = extent.ascent + extent.descent + 2 * LABEL_PADDING;
    request.priority = which;
    request.kept = which == PROBE_LABEL;
    std::snprintf(texts[which].text, sizeof texts[which].text, "%s", text);
    texts[which].colour = colour;
    scene.labelCount = std::max(scene.labelCount, which + 1);
}

// The window points of the four corners of a rectangle of the volume, farthest from the
// model's picture first: the places there are the likeliest to be clear of it.
void cornersAwayFromModel(Renderer& renderer, const double corners[8][3], int first,
                          const double modelCentre[2], double sorted[4][2]) {
    double at[4][2];
    int order[4] = {0, 1, 2, 3};
    double distance[4] = {};
    for (int i = 0; i < 4; ++i) {
        windowPoint(renderer, corners[first + i], at[i]);
        distance[i] = std::hypot(at[i][0] - modelCentre[0], at[i][1] - modelCentre[1]);
    }
    std::sort(order, order + 4, [&](int a, int b) {
        return distance[a] != distance[b] ? distance[a] > distance[b] : a < b;
    });
    for (int i = 0; i < 4; ++i) {
        sorted[i][0] = at[order[i]][0];
        sorted[i][1] = at[order[i]][1];
    }
}

// The rectangle of the window that the model's picture takes: its box with the axes (which
// reach AXIS_REACH with their letters) projected, and the letters' glyphs beyond their anchors.
LabelRect modelPicture(Renderer& renderer, const ToravelState& state, const CameraSetup& setup) {
    constexpr double AXIS_REACH = 1.1;
    const ModelBox box = modelBox(state.view.model);
    double low[3];
    double high[3];
    for (int axis = 0; axis < 3; ++axis) {
        low[axis] = std::min(box.low[axis], 0.0);
        high[axis] = std::max(box.high[axis], AXIS_REACH);
    }
    LabelRect picture{1.0e30, 1.0e30, -1.0e30, -1.0e30};
    rendererPushMatrix(renderer);
    {  // the model's frame
        applyEyePlacement(renderer, setup);
        applyModelTransform(renderer, state);
        for (int corner = 0; corner < 8; ++corner) {
            const double point[3] = {(corner & 1) != 0 ? high[0] : low[0],
                                     (corner & 2) != 0 ? high[1] : low[1],
                                     (corner & 4) != 0 ? high[2] : low[2]};
            double at[2];
            windowPoint(renderer, point, at);
            picture.left = std::min(picture.left, at[0]);
            picture.bottom = std::min(picture.bottom, at[1]);
            picture.right = std::max(picture.right, at[0]);
            picture.top = std::max(picture.top, at[1]);
        }
    }
    rendererPopMatrix(renderer);  // the main eye's coordinates
    // A letter's glyph reaches 8 pixels right of its anchor, 11 above and 2 below.
    return {picture.left - 2.0, picture.bottom - 2.0, picture.right + 8.0, picture.top + 11.0};
}

// Draws the placed labels over the picture, in window pixels: the leader lines of the labels
// that had to move away from their points, then each label's plate and text.
void drawLabels(Renderer& renderer, const LabelScene& scene, const PlacedLabel placed[],
                const LabelText texts[]) {
    const TextoverlayFont font = explainText().font;
    const TextoverlayExtent extent = textoverlayTextExtent(font);
    rendererMatrixMode(renderer, RenderMatrix::Projection);
    rendererPushMatrix(renderer);
    {  // the window's pixels
        rendererLoadIdentity(renderer);
        rendererOrtho(renderer, 0.0, scene.width, 0.0, scene.height, -1.0, 1.0);
        rendererMatrixMode(renderer, RenderMatrix::ModelView);
        rendererPushMatrix(renderer);
        {  // no placement
            rendererLoadIdentity(renderer);
            rendererPushState(renderer, RENDER_ENABLE_BIT | RENDER_CURRENT_BIT);
            {  // flat colours over everything
                rendererEnable(renderer, RenderCapability::Lighting, false);
                rendererEnable(renderer, RenderCapability::DepthTest, false);
                // The lines first, so that no line crosses a plate.
                rendererBegin(renderer, RenderPrimitive::Lines);
                for (int i = 0; i < scene.labelCount; ++i) {
                    if (placed[i].shown && placed[i].leader) {
                        rendererColour(renderer, texts[i].colour);
                        rendererVertex(renderer, placed[i].leaderFrom[0], placed[i].leaderFrom[1],
                                       0.0);
                        rendererVertex(renderer, placed[i].leaderTo[0], placed[i].leaderTo[1], 0.0);
                    }
                }
                rendererEnd(renderer);
                for (int i = 0; i < scene.labelCount; ++i) {
                    const PlacedLabel& label = placed[i];
                    if (!label.shown) {
                        continue;
                    }
                    rendererColour(renderer, colorLabelPlate);
                    rendererRect(renderer, label.box.left, label.box.bottom, label.box.right,
                                 label.box.top);
                    rendererColour(renderer, texts[i].colour);
                    // The ink's top row, counted down from the window's top.
                    const double inkTop =
                        label.box.bottom + LABEL_PADDING + extent.ascent + extent.descent;
                    rendererTextColour(renderer);
                    textoverlayDrawAt(static_cast<float>(label.box.left + LABEL_PADDING),
                                      static_cast<float>(scene.height - inkTop), font, "%s",
                                      texts[i].text);
                }
            }
            rendererPopState(renderer);  // lighting, depth test and colour as they were
        }
        rendererPopMatrix(renderer);  // the outside camera's placement
        rendererMatrixMode(renderer, RenderMatrix::Projection);
    }
    rendererPopMatrix(renderer);  // the outside camera's projection
    rendererMatrixMode(renderer, RenderMatrix::ModelView);
}

}  // namespace

void viewingVolumeCorners(const CameraSetup& setup, double corners[8][3]) {
    const double depths[2] = {setup.zNear, setup.zFar};
    for (int plane = 0; plane < 2; ++plane) {
        const CrossSection s = crossSectionAt(setup, depths[plane]);
        const double z = -depths[plane];
        const double xs[4] = {s.left, s.right, s.right, s.left};
        const double ys[4] = {s.bottom, s.bottom, s.top, s.top};
        for (int i = 0; i < 4; ++i) {
            corners[4 * plane + i][0] = xs[i];
            corners[4 * plane + i][1] = ys[i];
            corners[4 * plane + i][2] = z;
        }
    }
}

void drawViewingVolume(Renderer& renderer, const CameraSetup& setup) {
    double corners[8][3];
    viewingVolumeCorners(setup, corners);
    drawVolume(renderer, setup, corners);
}

OutsideCamera orbitCameraAround(const double low[3], const double high[3],
                                const OutsideOrbit& orbit, double aspect) {
    OutsideCamera camera;
    double radius = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        camera.target[axis] = (low[axis] + high[axis]) / 2.0 + orbit.pan[axis];
        radius += (high[axis] - low[axis]) * (high[axis] - low[axis]) / 4.0;
    }
    radius = std::sqrt(radius);
    // The sphere around the box fills the narrower of the two angles of view.
    const double halfAngle = std::atan(std::tan(radians(camera.fieldOfView / 2.0)) *
                                       std::min(1.0, aspect > 0.0 ? aspect : 1.0));
    const double distance =
        std::pow(ZOOM_STEP, orbit.zoomSteps) * radius / std::sin(halfAngle) * 1.05;
    double back[3];
    double right[3];
    double up[3];
    orbitAxes(orbit, back, right, up);
    for (int axis = 0; axis < 3; ++axis) {
        camera.eye[axis] = camera.target[axis] + distance * back[axis];
        camera.up[axis] = up[axis];
    }
    camera.distance = distance;
    // The pan may move the sphere off the line of sight: its reach counts from the eye.
    double offset = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        const double d = (low[axis] + high[axis]) / 2.0 - camera.eye[axis];
        offset += d * d;
    }
    offset = std::sqrt(offset);
    camera.zFar = (offset + radius) * 1.01 + 0.01;
    camera.zNear = std::max((offset - radius) * 0.99 - 0.01, camera.zFar * 1.0e-5);
    return camera;
}

namespace {

// The points the outside view frames, in the outside frame: the volume's corners and the
// model's centre and reach.
void framedPoints(const ToravelState& state, const CameraSetup& setup, const double placement[16],
                  double corners[8][3], double centre[3], double& modelRadius) {
    viewingVolumeCorners(setup, corners);
    for (int i = 0; i < 8; ++i) {
        const double eyeCorner[3] = {corners[i][0], corners[i][1], corners[i][2]};
        turnToWorld(placement, eyeCorner, corners[i]);
    }
    double eyeCentre[3];
    modelSphere(state, setup, eyeCentre, modelRadius);
    turnToWorld(placement, eyeCentre, centre);
}

}  // namespace

void outsideFramedBox(const ToravelState& state, const CameraSetup& setup, OutsideFraming framing,
                      double low[3], double high[3]) {
    double placement[16];
    eyePlacementMatrix(setup, placement);
    double corners[8][3];
    double centre[3];
    double modelRadius = 0.0;
    framedPoints(state, setup, placement, corners, centre, modelRadius);
    for (int axis = 0; axis < 3; ++axis) {
        low[axis] = std::min(0.0, centre[axis] - modelRadius);
        high[axis] = std::max(0.0, centre[axis] + modelRadius);
    }
    const int framedCorners = framing == OutsideFraming::WholeVolume ? 8 : 4;
    for (int i = 0; i < framedCorners; ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], corners[i][axis]);
            high[axis] = std::max(high[axis], corners[i][axis]);
        }
    }
    double gridLow[3];
    double gridHigh[3];
    if (state.view.model == ModelKind::Grid && visibleGridBox(state, setup, gridLow, gridHigh)) {
        // The box's corners, from the main eye's coordinates to the outside frame.
        for (int corner = 0; corner < 8; ++corner) {
            const double eyePoint[3] = {(corner & 1) != 0 ? gridHigh[0] : gridLow[0],
                                        (corner & 2) != 0 ? gridHigh[1] : gridLow[1],
                                        (corner & 4) != 0 ? gridHigh[2] : gridLow[2]};
            double point[3];
            turnToWorld(placement, eyePoint, point);
            for (int axis = 0; axis < 3; ++axis) {
                low[axis] = std::min(low[axis], point[axis]);
                high[axis] = std::max(high[axis], point[axis]);
            }
        }
    }
}

OutsideCamera outsideCamera(const ToravelState& state, const CameraSetup& setup,
                            const OutsideOrbit& orbit, OutsideFraming framing, double aspect) {
    // Framed in the outside frame, then handed back in the main eye's coordinates.
    double placement[16];
    eyePlacementMatrix(setup, placement);
    double low[3];
    double high[3];
    outsideFramedBox(state, setup, framing, low, high);
    double corners[8][3];
    double centre[3];
    double modelRadius = 0.0;
    framedPoints(state, setup, placement, corners, centre, modelRadius);

    OutsideCamera camera = orbitCameraAround(low, high, orbit, aspect);
    double back[3];
    double right[3];
    double up[3];
    orbitAxes(orbit, back, right, up);
    const double distance = camera.distance;

    // Near and far planes around everything drawn: the whole volume, the eye, the model and,
    // for the grid, what is framed (the grid beyond it is cut off, not drawn to its horizon).
    double nearest = distance;
    double farthest = distance;
    auto reach = [&](const double point[3], double extent) {
        const double offset[3] = {point[0] - camera.eye[0], point[1] - camera.eye[1],
                                  point[2] - camera.eye[2]};
        const double depth = -dot(offset, back);
        nearest = std::min(nearest, depth - extent);
        farthest = std::max(farthest, depth + extent);
    };
    for (const auto& corner : corners) {
        reach(corner, 0.0);
    }
    const double eye[3] = {0.0, 0.0, 0.0};
    reach(eye, 0.0);
    reach(centre, modelRadius);
    for (int corner = 0; state.view.model == ModelKind::Grid && corner < 8; ++corner) {
        const double point[3] = {(corner & 1) != 0 ? high[0] : low[0],
                                 (corner & 2) != 0 ? high[1] : low[1],
                                 (corner & 4) != 0 ? high[2] : low[2]};
        reach(point, 0.0);
    }
    camera.zFar = farthest * 1.01 + 0.01;
    camera.zNear = std::max(nearest * 0.99 - 0.01, camera.zFar * 1.0e-5);
    const OutsideCamera framed = camera;
    turnToEye(placement, framed.eye, camera.eye);
    turnToEye(placement, framed.target, camera.target);
    turnToEye(placement, framed.up, camera.up);
    return camera;
}

void beginOrbitView(Renderer& renderer, const OutsideCamera& camera, int width, int height) {
    rendererClearColour(renderer, outsideBackground[0], outsideBackground[1], outsideBackground[2],
                        1.0f);
    rendererClear(renderer, true, true);
    rendererViewport(renderer, 0, 0, width, height);
    rendererMatrixMode(renderer, RenderMatrix::Projection);
    rendererLoadIdentity(renderer);
    rendererPerspective(renderer, camera.fieldOfView, static_cast<double>(width) / height,
                        camera.zNear, camera.zFar);
    rendererMatrixMode(renderer, RenderMatrix::ModelView);
    rendererLoadIdentity(renderer);
    rendererLookAt(renderer, camera.eye, camera.target, camera.up);
}

void drawOutsideView(Renderer& renderer, const ToravelState& state, const FrameSetup& frame) {
    const CameraSetup& setup = frame.issued;
    const int width = std::max(1, state.explain->state.outsideWidth);
    const int height = std::max(1, state.explain->state.outsideHeight);
    const double aspect = static_cast<double>(width) / height;
    const OutsideCamera camera = outsideCamera(state, setup, state.explain->state.orbit,
                                               state.explain->state.framing, aspect);

    beginOrbitView(renderer, camera, width, height);

    drawModelInVolume(renderer, state, setup);

    double corners[8][3];
    viewingVolumeCorners(setup, corners);
    rendererEnable(renderer, RenderCapability::Lighting, false);
    drawVolume(renderer, setup, corners);
    // Sized from the eye-to-near distance, so the arrow ends before the near plane; a near
    // plane behind the eye (orthographic only) gives a tenth of the volume's depth instead.
    const double eyeToNear = setup.zNear > 0.0 ? setup.zNear : 0.1 * (setup.zFar - setup.zNear);
    drawEye(renderer, 0.2 * eyeToNear);
    if (state.explain->state.probe >= 0) {
        rendererPushMatrix(renderer);
        {  // the model's frame, for the probe's mark
            applyEyePlacement(renderer, setup);
            applyModelTransform(renderer, state);
            drawProbeMark(renderer, probedPoint(state));
        }
        rendererPopMatrix(renderer);  // the main eye's coordinates
    }

    // The labels stand beside what they name, off the window's edges and one another, and
    // off the model's picture while they can.
    LabelScene scene;
    scene.width = width;
    scene.height = height;
    scene.obstacles[0] = {modelPicture(renderer, state, setup), true};
    scene.obstacleCount = 1;
    const LabelRect& model = scene.obstacles[0].box;
    const double modelCentre[2] = {(model.left + model.right) / 2.0,
                                   (model.bottom + model.top) / 2.0};
    LabelText texts[OUTSIDE_LABEL_COUNT];
    char text[48];
    if (state.explain->state.probe >= 0) {
        double probeAt[1][2];
        rendererPushMatrix(renderer);
        {  // the model's frame, where the probed point is
            applyEyePlacement(renderer, setup);
            applyModelTransform(renderer, state);
            const Homogeneous probed = probedPoint(state);
            const double point[3] = {probed.x, probed.y, probed.z};
            windowPoint(renderer, point, probeAt[0]);
        }
        rendererPopMatrix(renderer);  // the main eye's coordinates
        probeName(state, text, sizeof text);
        requestLabel(scene, texts, PROBE_LABEL, text, colorProbe, probeAt, 1);
    }
    const double origin[3] = {0.0, 0.0, 0.0};
    double eyeAt[1][2];
    windowPoint(renderer, origin, eyeAt[0]);
    requestLabel(scene, texts, EYE_LABEL, "eye", colorEye, eyeAt, 1);
    double sorted[4][2];
    std::snprintf(text, sizeof text, "near %g", setup.zNear);
    cornersAwayFromModel(renderer, corners, 0, modelCentre, sorted);
    requestLabel(scene, texts, NEAR_LABEL, text, colorNearPlane, sorted, 4);
    std::snprintf(text, sizeof text, "far %g", setup.zFar);
    cornersAwayFromModel(renderer, corners, 4, modelCentre, sorted);
    requestLabel(scene, texts, FAR_LABEL, text, colorFarPlane, sorted, 4);
    if (state.explain->state.probe < 0) {
        scene.labels[PROBE_LABEL].anchorCount = 0;  // no probe, no point: no label
    }
    PlacedLabel placed[LABEL_COUNT_MAX];
    layOutLabels(scene, placed);
    drawLabels(renderer, scene, placed, texts);
}

namespace {

// The outside camera as it stands, its axes, and the size of a pixel at the point it looks at.
struct OutsideFrame {
    double right[3] = {};
    double up[3] = {};
    double pixel = 0.0;
    double aspect = 1.0;
};

OutsideFrame outsideFrame(ToravelState& state, ExplainWindow view, const FrameSetup& main) {
    const OrbitWindow window = orbitWindow(state, view);
    const int width = std::max(1, window.width);
    const int height = std::max(1, window.height);
    OutsideFrame frame;
    frame.aspect = static_cast<double>(width) / height;
    const OutsideCamera camera = orbitWindowCamera(state, view, main, frame.aspect);
    double back[3];
    orbitAxes(*window.orbit, back, frame.right, frame.up);
    const double distance =
        std::sqrt((camera.eye[0] - camera.target[0]) * (camera.eye[0] - camera.target[0]) +
                  (camera.eye[1] - camera.target[1]) * (camera.eye[1] - camera.target[1]) +
                  (camera.eye[2] - camera.target[2]) * (camera.eye[2] - camera.target[2]));
    frame.pixel = 2.0 * distance * std::tan(radians(camera.fieldOfView / 2.0)) / height;
    return frame;
}

}  // namespace

void panOutsideView(ToravelState& state, ExplainWindow view, const FrameSetup& main, double right,
                    double up) {
    const OutsideFrame frame = outsideFrame(state, view, main);
    OutsideOrbit& orbit = *orbitWindow(state, view).orbit;
    for (int axis = 0; axis < 3; ++axis) {
        orbit.pan[axis] += (right * frame.right[axis] + up * frame.up[axis]) * frame.pixel;
    }
}

void zoomOutsideView(ToravelState& state, ExplainWindow view, const FrameSetup& main, int zoomSteps,
                     int x, int y) {
    const OutsideFrame frame = outsideFrame(state, view, main);
    const OrbitWindow window = orbitWindow(state, view);
    OutsideOrbit& orbit = *window.orbit;
    // The pointer's offset from the window's centre, in pixels right and up; the point there,
    // at the depth of the point looked at, stays under the pointer when the distance shrinks
    // by `ratio` and the point looked at moves toward it by 1 - ratio of that offset.
    const double right = x - window.width / 2.0;
    const double up = window.height / 2.0 - y;
    const double ratio = std::pow(ZOOM_STEP, zoomSteps - orbit.zoomSteps);
    orbit.zoomSteps = zoomSteps;
    for (int axis = 0; axis < 3; ++axis) {
        orbit.pan[axis] +=
            (1.0 - ratio) * (right * frame.right[axis] + up * frame.up[axis]) * frame.pixel;
    }
}

OrbitWindow orbitWindow(ToravelState& state, ExplainWindow view) {
    if (view == ExplainWindow::Clip) {
        return {&state.explain->state.clipOrbit, state.explain->state.clipWidth,
                state.explain->state.clipHeight};
    }
    return {&state.explain->state.orbit, state.explain->state.outsideWidth,
            state.explain->state.outsideHeight};
}

OutsideCamera orbitWindowCamera(const ToravelState& state, ExplainWindow view,
                                const FrameSetup& frame, double aspect) {
    if (view == ExplainWindow::Clip) {
        return clipViewCamera(state, frame, aspect);
    }
    return outsideCamera(state, frame.issued, state.explain->state.orbit,
                         state.explain->state.framing, aspect);
}
