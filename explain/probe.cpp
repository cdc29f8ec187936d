// The vertex probe: one point of the model (a corner of its box, a point of an edge, a crossing
// of the grid) followed through every stage of the main window's frame, marked in every window,
// its coordinates in the numbers window.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "explain/explain.h"

namespace {

constexpr double PICK_RADIUS = 10.0;     // pixels from a corner or an edge that a click picks
constexpr float PROBE_MARK_SIZE = 7.0f;  // pixels, odd so that the mark centres on a pixel

// Every window shows the probe: a frame of each.
void probeChanged() {
    // The numbers window grows while the probe's lines are shown and shrinks back after, and
    // the others move or shrink where it needs their room.
    placeExplainWindowsAgain();
    platformRedisplayWindow(toravel.explain->state.mainWindow);
    explainViewsRedraw();
}

}  // namespace

Homogeneous probeCorner(const ToravelState& state, int index) {
    const ModelPoint corner = boxCorner(modelBox(state.view.model), index);
    return {corner.x, corner.y, corner.z, 1.0};
}

Homogeneous probedPoint(const ToravelState& state) {
    return state.explain->state.probeSpot == ProbeSpot::Corner
               ? probeCorner(state, state.explain->state.probe)
               : state.explain->state.probeAt;
}

bool probedStages(const ToravelState& state, PointStages& stages, const FrameSetup& frame) {
    if (state.explain->state.probe < 0) {
        return false;
    }
    stages = pointStages(frame.modelView, frame.projection, frame.viewport, probedPoint(state));
    return true;
}

void probeName(const ToravelState& state, char* text, int size) {
    switch (state.explain->state.probeSpot) {
        case ProbeSpot::Corner:
            std::snprintf(text, static_cast<size_t>(size), "corner %d",
                          state.explain->state.probe + 1);
            return;
        case ProbeSpot::OnEdge: {
            char edge[40];
            edgeName(state.explain->state.probeEdge, edge, sizeof edge);
            std::snprintf(text, static_cast<size_t>(size), "point on %s", edge);
            return;
        }
        case ProbeSpot::GridCrossing:
            std::snprintf(text, static_cast<size_t>(size), "crossing (%d, %d)",
                          static_cast<int>(std::lround(state.explain->state.probeAt.x)),
                          static_cast<int>(std::lround(state.explain->state.probeAt.y)));
            return;
    }
}

bool nearestOnEdge(const double modelview[16], const double projection[16],
                   const ViewportRect& viewport, const Homogeneous& from, const Homogeneous& to,
                   double x, double y, EdgePick& pick) {
    const Homogeneous a = transformPoint(projection, transformPoint(modelview, from));
    const Homogeneous b = transformPoint(projection, transformPoint(modelview, to));
    double first = 0.0;
    double last = 1.0;
    if (!insideClipVolume(a, b, first, last)) {
        return false;
    }
    // The drawn part's ends in the window; between them the line is straight there too.
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const Homogeneous p = pointBetween(a, b, first);
    const Homogeneous q = pointBetween(a, b, last);
    const PointStages atP = pointStages(identity, identity, viewport, p);
    const PointStages atQ = pointStages(identity, identity, viewport, q);
    const double dx = atQ.window[0] - atP.window[0];
    const double dy = atQ.window[1] - atP.window[1];
    const double length2 = dx * dx + dy * dy;
    double s = 0.0;  // along the drawn part in the window, 0 at p
    if (length2 > 0.0) {
        s = std::clamp(((x - atP.window[0]) * dx + (y - atP.window[1]) * dy) / length2, 0.0, 1.0);
    }
    pick.window[0] = atP.window[0] + s * dx;
    pick.window[1] = atP.window[1] + s * dy;
    pick.distance = std::hypot(pick.window[0] - x, pick.window[1] - y);
    // A fraction s of the way in the window is a fraction u of the way in clip coordinates,
    // where the divide by w weighs each end by its w: s = u q.w / ((1 - u) p.w + u q.w).
    const double u = s * p.w / ((1.0 - s) * q.w + s * p.w);
    pick.along = first + u * (last - first);
    return true;
}

int gridProbeSteps(const double modelview[16], const double projection[16],
                   Homogeneous steps[PROBE_STEP_COUNT]) {
    // The best so far, kept in order: inside the volume before outside, then nearer the eye.
    struct Ranked {
        bool outside = true;
        double distance = 0.0;
    };
    Ranked ranks[PROBE_STEP_COUNT];
    int count = 0;
    for (int y = GRID_FIRST_LINE; y <= GRID_LAST_LINE; ++y) {
        for (int x = GRID_FIRST_LINE; x <= GRID_LAST_LINE; ++x) {
            const Homogeneous crossing{static_cast<double>(x), static_cast<double>(y), 0.0, 1.0};
            const ViewportRect unit{0, 0, 1, 1};
            const PointStages stages = pointStages(modelview, projection, unit, crossing);
            const Ranked rank{stages.outsideVolume,
                              std::hypot(stages.eye.x, stages.eye.y, stages.eye.z)};
            auto before = [](const Ranked& a, const Ranked& b) {
                return a.outside != b.outside ? !a.outside : a.distance < b.distance;
            };
            if (count == PROBE_STEP_COUNT && !before(rank, ranks[count - 1])) {
                continue;
            }
            int at = count < PROBE_STEP_COUNT ? count++ : count - 1;
            for (; at > 0 && before(rank, ranks[at - 1]); --at) {
                ranks[at] = ranks[at - 1];
                steps[at] = steps[at - 1];
            }
            ranks[at] = rank;
            steps[at] = crossing;
        }
    }
    return count;
}

namespace {

// Puts the probe at step `step` of the current model: a corner of its box, or the grid's
// crossing; off past the last.
void setProbeStep(int step) {
    toravel.explain->state.probe = -1;
    toravel.explain->state.probeSpot = ProbeSpot::Corner;
    if (toravel.view.model == ModelKind::Grid) {
        const FrameSetup frame = frameSetup(currentWindowRenderer(), toravel);
        Homogeneous steps[PROBE_STEP_COUNT];
        if (step >= 0 && step < gridProbeSteps(frame.modelView, frame.projection, steps)) {
            toravel.explain->state.probe = step;
            toravel.explain->state.probeSpot = ProbeSpot::GridCrossing;
            toravel.explain->state.probeAt = steps[step];
        }
    } else if (step >= 0 && step < PROBE_CORNER_COUNT) {
        toravel.explain->state.probe = step;
    }
}

}  // namespace

void stepProbe() {
    setProbeStep(toravel.explain->state.probeSpot == ProbeSpot::OnEdge
                     ? 0
                     : toravel.explain->state.probe + 1);
    probeChanged();
}

void probeModelChanged() {
    if (toravel.explain->state.probe >= 0) {
        setProbeStep(toravel.explain->state.probeSpot == ProbeSpot::OnEdge
                         ? 0
                         : toravel.explain->state.probe);
    }
}

void drawProbeMark(Renderer& renderer, const Homogeneous& at) {
    rendererPushState(renderer, RENDER_ENABLE_BIT | RENDER_POINT_BIT | RENDER_CURRENT_BIT);
    {  // lighting and depth test off, the mark's size and colour
        rendererEnable(renderer, RenderCapability::Lighting, false);
        rendererEnable(renderer, RenderCapability::DepthTest, false);
        rendererPointSize(renderer, PROBE_MARK_SIZE);
        rendererColour(renderer, colorProbe);
        rendererBegin(renderer, RenderPrimitive::Points);
        rendererVertex4(renderer, at.x, at.y, at.z, at.w);
        rendererEnd(renderer);
    }
    rendererPopState(renderer);  // lighting, depth test, point size and colour as they were
}

void drawMainOverlay(Renderer& renderer, const ToravelState& state, const FrameSetup& /*frame*/) {
    if (state.explain->state.probe < 0) {
        return;
    }
    // The frame leaves the eye placement on the model-view matrix.
    rendererPushMatrix(renderer);
    {  // the model's frame
        applyModelTransform(renderer, state);
        drawProbeMark(renderer, probedPoint(state));
    }
    rendererPopMatrix(renderer);  // the eye placement
}

void onMainMouse(int button, int state, int x, int y) {
    if (button == PLATFORM_LEFT_BUTTON && state == PLATFORM_DOWN) {
        const FrameSetup frame = frameSetup(currentWindowRenderer(), toravel);
        const double* projection = frame.projection;
        const double* modelview = frame.modelView;
        const ViewportRect& viewport = frame.viewport;
        // The pixel's centre, with y counted up from the bottom as the window coordinates are.
        const double pointerX = x + 0.5;
        const double pointerY = viewport.height - y - 0.5;
        // A corner near the pointer first, as k names it; else the nearest point of an edge.
        int nearest = -1;
        double nearestDistance = PICK_RADIUS;
        for (int corner = 0; corner < PROBE_CORNER_COUNT; ++corner) {
            const PointStages stages =
                pointStages(modelview, projection, viewport, probeCorner(toravel, corner));
            const double distance =
                std::hypot(stages.window[0] - pointerX, stages.window[1] - pointerY);
            if (!stages.behindEye && distance <= nearestDistance) {
                nearest = corner;
                nearestDistance = distance;
            }
        }
        if (nearest >= 0) {
            toravel.explain->state.probe = nearest;
            toravel.explain->state.probeSpot = ProbeSpot::Corner;
            probeChanged();
        } else {
            ModelEdge edges[MODEL_EDGE_MAX];
            const int count = modelEdges(toravel.view.model, edges);
            int nearestEdge = -1;
            EdgePick best;
            for (int i = 0; i < count; ++i) {
                EdgePick pick;
                if (nearestOnEdge(modelview, projection, viewport, edges[i].from, edges[i].to,
                                  pointerX, pointerY, pick) &&
                    pick.distance <= nearestDistance) {
                    nearestEdge = i;
                    nearestDistance = pick.distance;
                    best = pick;
                }
            }
            if (nearestEdge >= 0) {
                toravel.explain->state.probe = std::max(toravel.explain->state.probe, 0);
                toravel.explain->state.probeSpot = ProbeSpot::OnEdge;
                toravel.explain->state.probeEdge = edges[nearestEdge];
                toravel.explain->state.probeAt =
                    pointBetween(edges[nearestEdge].from, edges[nearestEdge].to, best.along);
                probeChanged();
            }
        }
    }
    onMouse(button, state, x, y);
}

void describeProbe(const ToravelState& state, NumbersText& text, const FrameSetup& frame) {
    PointStages stages;
    if (!probedStages(state, stages, frame)) {
        return;
    }
    const Homogeneous& o = stages.object;
    const Homogeneous& e = stages.eye;
    const Homogeneous& c = stages.clip;
    if (state.explain->state.probeSpot == ProbeSpot::Corner) {
        addNumbersLine(text, true, "probe: corner %d of %d%s, k for the next",
                       state.explain->state.probe + 1, PROBE_CORNER_COUNT,
                       state.view.model == ModelKind::CubeAndAxes ? "" : " of the box");
    } else {
        char name[48];
        probeName(state, name, sizeof name);
        addNumbersLine(text, true, "probe: %s, k for the next", name);
    }
    // Every coordinate in the one form, so that the stages compare digit for digit.
    const auto at = [](double value) { return formatCoordinate(value); };
    addNumbersLine(text, false, "object (%s, %s, %s)", at(o.x).text, at(o.y).text, at(o.z).text);
    addNumbersLine(text, false, "eye    (%s, %s, %s)", at(e.x).text, at(e.y).text, at(e.z).text);
    addNumbersLine(text, false, "clip   (%s, %s, %s, w %s)", at(c.x).text, at(c.y).text,
                   at(c.z).text, at(c.w).text);
    if (stages.behindEye) {
        addNumbersLine(text, false, "%s", "behind the eye: w <= 0, never divided, no window point");
        return;
    }
    addNumbersLine(text, false, "device (%s, %s, %s)", at(stages.device[0]).text,
                   at(stages.device[1]).text, at(stages.device[2]).text);
    addNumbersLine(text, false, "window x %s px, y %s px, depth %s", at(stages.window[0]).text,
                   at(stages.window[1]).text, at(stages.window[2]).text);
    if (stages.outsideVolume) {
        addNumbersLine(text, false, "%s", "outside the volume: clipped");
    }
}
