// The explaining windows: opening them beside the main window, following its frames, and
// their input, which acts on the main window except for the outside camera's own drag and
// wheel.
#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>

#include "explain/explain.h"

ExplainState explainState;

namespace {

// Placed to the right of the largest main window (400 by 300 from (50, 50)), one above the
// other, so that none covers another.
constexpr int OUTSIDE_X = 500;
constexpr int OUTSIDE_Y = 50;
constexpr int NUMBERS_X = 500;
constexpr int NUMBERS_Y = 500;

// The size a window's last frame was drawn at.
struct DrawnSize {
    int width = 0;
    int height = 0;
};
DrawnSize mainDrawn;
DrawnSize outsideDrawn;
DrawnSize numbersDrawn;

// Called after a window's frame. With several windows drawing in turn, Mesa's software
// renderer can present the first frame after a resize at the window's old size; one more
// frame, once, puts the whole picture up.
void redrawOnceMoreAfterResize(int window, int width, int height, DrawnSize& drawn) {
    if (drawn.width != width || drawn.height != height) {
        drawn = {width, height};
        glutPostWindowRedisplay(window);
    }
}

void onMainClosed() {
    glutLeaveMainLoop();  // main returns, and the program ends with status 0
}

// Runs `callback` with the main window current, so its redisplays and resizes go there.
template <typename Callback>
void onMainWindow(Callback callback) {
    const int here = glutGetWindow();
    glutSetWindow(explainState.mainWindow);
    callback();
    glutSetWindow(here);
}

}  // namespace

void startExplainViews() {
    explainState.mainWindow = glutGetWindow();
    glutKeyboardFunc(onExplainKeyboard);
    glutSpecialFunc(onExplainSpecialKey);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    glutCloseFunc(onMainClosed);

    glutInitWindowSize(explainState.outsideWidth, explainState.outsideHeight);
    glutInitWindowPosition(OUTSIDE_X, OUTSIDE_Y);
    explainState.outsideWindow = glutCreateWindow("Toravel OpenGL: outside");
    initLighting();
    glutDisplayFunc(onOutsideDisplay);
    glutReshapeFunc(onOutsideReshape);
    glutKeyboardFunc(onExplainKeyboard);
    glutSpecialFunc(onExplainSpecialKey);
    glutMouseFunc(onOutsideMouse);
    glutMotionFunc(onOutsideMotion);
    glutPassiveMotionFunc(onOutsidePassiveMotion);
    glutMouseWheelFunc(onOutsideWheel);
    glutCloseFunc(onExplainWindowClosed);

    glutInitWindowSize(explainState.numbersWidth, explainState.numbersHeight);
    glutInitWindowPosition(NUMBERS_X, NUMBERS_Y);
    explainState.numbersWindow = glutCreateWindow("Toravel OpenGL: numbers");
    glutDisplayFunc(onNumbersDisplay);
    glutReshapeFunc(onNumbersReshape);
    glutKeyboardFunc(onExplainKeyboard);
    glutSpecialFunc(onExplainSpecialKey);
    glutMouseFunc(onNumbersMouse);
    glutMotionFunc(onNumbersMotion);
    glutPassiveMotionFunc(onNumbersPassiveMotion);
    glutCloseFunc(onExplainWindowClosed);

    glutSetWindow(explainState.mainWindow);
}

void explainViewsFollow() {
    redrawOnceMoreAfterResize(explainState.mainWindow, windowSize.width, windowSize.height,
                              mainDrawn);
    if (explainState.outsideWindow != 0) {
        glutPostWindowRedisplay(explainState.outsideWindow);
    }
    if (explainState.numbersWindow != 0) {
        glutPostWindowRedisplay(explainState.numbersWindow);
    }
}

void onOutsideDisplay() {
    drawOutsideView();
    glutSwapBuffers();
    redrawOnceMoreAfterResize(explainState.outsideWindow, explainState.outsideWidth,
                              explainState.outsideHeight, outsideDrawn);
}

void onNumbersDisplay() {
    drawNumbersView();
    glutSwapBuffers();
    redrawOnceMoreAfterResize(explainState.numbersWindow, explainState.numbersWidth,
                              explainState.numbersHeight, numbersDrawn);
}

void onOutsideReshape(int width, int height) {
    explainState.outsideWidth = width;
    explainState.outsideHeight = height;
}

void onNumbersReshape(int width, int height) {
    explainState.numbersWidth = width;
    explainState.numbersHeight = height;
}

void onOutsideMouse(int button, int state, int x, int y) {
    OutsideOrbit& orbit = explainState.orbit;
    DragState* drag = button == GLUT_LEFT_BUTTON    ? &orbit.turn
                      : button == GLUT_RIGHT_BUTTON ? &orbit.move
                                                    : nullptr;
    if (drag == nullptr) {
        return;
    }
    drag->dragging = state == GLUT_DOWN ? 1 : 0;
    drag->lastX = x;
    drag->lastY = y;
}

void onOutsideMotion(int x, int y) {
    OutsideOrbit& orbit = explainState.orbit;
    double dx = 0.0;
    double dy = 0.0;
    if (followDrag(orbit.turn.dragging, orbit.turn.lastX, orbit.turn.lastY, x, y, dx, dy)) {
        // Dragging right turns the camera to the right around the scene, dragging down
        // lowers it.
        orbit.yaw = static_cast<float>(std::fmod(orbit.yaw - dx * ORBIT_DEGREES_PER_PIXEL, 360.0));
        orbit.pitch = std::clamp(static_cast<float>(orbit.pitch + dy * ORBIT_DEGREES_PER_PIXEL),
                                 -PITCH_LIMIT, PITCH_LIMIT);
        glutPostRedisplay();
    }
    if (followDrag(orbit.move.dragging, orbit.move.lastX, orbit.move.lastY, x, y, dx, dy)) {
        // The scene follows the pointer.
        panOutsideView(-dx, dy);
        glutPostRedisplay();
    }
}

void onOutsideWheel(int /*wheel*/, int direction, int x, int y) {
    // Rolling away from the user moves the camera nearer, toward the point under the pointer.
    OutsideOrbit& orbit = explainState.orbit;
    const int steps =
        std::clamp(orbit.zoomSteps + (direction > 0 ? -1 : 1), ZOOM_STEPS_IN, ZOOM_STEPS_OUT);
    if (steps == orbit.zoomSteps) {
        return;
    }
    zoomOutsideView(steps, x, y);
    glutPostRedisplay();
}

void onOutsidePassiveMotion(int x, int y) {
    explainState.orbit.turn.dragging = 0;  // no button is held: any drag here is over
    explainState.orbit.move.dragging = 0;
    forwardPassiveMotion(x, y);
}

void onExplainWindowClosed() {
    const int closed = glutGetWindow();
    if (closed == explainState.outsideWindow) {
        explainState.outsideWindow = 0;
    }
    if (closed == explainState.numbersWindow) {
        explainState.numbersWindow = 0;
    }
}

void forwardKeyboard(unsigned char key, int x, int y) {
    onMainWindow([&] { onKeyboard(key, x, y); });
}

void forwardSpecialKey(int key, int x, int y) {
    onMainWindow([&] { onSpecialKey(key, x, y); });
}

void forwardMouse(int button, int state, int x, int y) {
    onMainWindow([&] { onMouse(button, state, x, y); });
}

void forwardMotion(int x, int y) {
    onMainWindow([&] { onMotion(x, y); });
}

void forwardPassiveMotion(int x, int y) {
    onMainWindow([&] { onPassiveMotion(x, y); });
}
