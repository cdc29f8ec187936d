// The vertex probe: one corner of the model's box followed through every stage of the main
// window's frame, marked in every window, its coordinates in the numbers window.
#include <GL/glut.h>

#include <cmath>

#include "explain/explain.h"

namespace {

constexpr double PICK_RADIUS = 10.0;     // pixels from a corner that a click picks it
constexpr float PROBE_MARK_SIZE = 7.0f;  // pixels, odd so that the mark centres on a pixel

// Every window shows the probe: a frame of each.
void probeChanged() {
    // The numbers window grows while the probe's lines are shown and shrinks back after, and
    // the others move or shrink where it needs their room.
    placeExplainWindowsAgain();
    glutPostWindowRedisplay(explainState.mainWindow);
    explainViewsRedraw();
}

}  // namespace

Homogeneous probeCorner(int index) {
    const ModelBox box = modelBox(viewState.model);
    return {(index & 1) != 0 ? box.high[0] : box.low[0],
            (index & 2) != 0 ? box.high[1] : box.low[1],
            (index & 4) != 0 ? box.high[2] : box.low[2], 1.0};
}

bool probedStages(PointStages& stages) {
    if (explainState.probe < 0) {
        return false;
    }
    double projection[16];
    double modelview[16];
    frameMatrices(
        issuedCamera(viewState.camera, viewState.stretchFixed, windowSize.width, windowSize.height),
        projection, modelview);
    stages = pointStages(modelview, projection, frameViewport(), probeCorner(explainState.probe));
    return true;
}

void stepProbe() {
    explainState.probe = explainState.probe + 1 >= PROBE_CORNER_COUNT ? -1 : explainState.probe + 1;
    probeChanged();
}

void drawProbeMark(const Homogeneous& at) {
    glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    {  // lighting and depth test off, the mark's size and colour
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glPointSize(PROBE_MARK_SIZE);
        glColor4fv(colorProbe);
        glBegin(GL_POINTS);
        glVertex4d(at.x, at.y, at.z, at.w);
        glEnd();
    }
    glPopAttrib();  // lighting, depth test, point size and colour as they were
}

void drawMainOverlay() {
    if (explainState.probe < 0) {
        return;
    }
    // The frame leaves the eye placement on the model-view matrix.
    glPushMatrix();
    {  // the model's frame
        applyModelTransform();
        drawProbeMark(probeCorner(explainState.probe));
    }
    glPopMatrix();  // the eye placement
}

void onMainMouse(int button, int state, int x, int y) {
    if (button == GLUT_LEFT_BUTTON && state == GLUT_DOWN) {
        double projection[16];
        double modelview[16];
        frameMatrices(issuedCamera(viewState.camera, viewState.stretchFixed, windowSize.width,
                                   windowSize.height),
                      projection, modelview);
        // The pixel's centre, with y counted up from the bottom as the window coordinates are.
        const double pointerX = x + 0.5;
        const double pointerY = windowSize.height - y - 0.5;
        int nearest = -1;
        double nearestDistance = PICK_RADIUS;
        for (int corner = 0; corner < PROBE_CORNER_COUNT; ++corner) {
            const PointStages stages =
                pointStages(modelview, projection, frameViewport(), probeCorner(corner));
            const double distance =
                std::hypot(stages.window[0] - pointerX, stages.window[1] - pointerY);
            if (!stages.behindEye && distance <= nearestDistance) {
                nearest = corner;
                nearestDistance = distance;
            }
        }
        if (nearest >= 0) {
            explainState.probe = nearest;
            probeChanged();
        }
    }
    onMouse(button, state, x, y);
}

void describeProbe(NumbersText& text) {
    PointStages stages;
    if (!probedStages(stages)) {
        return;
    }
    const Homogeneous& o = stages.object;
    const Homogeneous& e = stages.eye;
    const Homogeneous& c = stages.clip;
    addNumbersLine(text, true, "probe: corner %d of %d%s, k for the next", explainState.probe + 1,
                   PROBE_CORNER_COUNT,
                   viewState.model == ModelKind::CubeAndAxes ? "" : " of the box");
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
