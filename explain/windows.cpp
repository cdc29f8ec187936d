// The explaining windows: opening them beside the main window, following its frames, and
// their input, which acts on the main window except for the outside camera's own drag and
// wheel.
#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>

#include "explain/explain.h"

ExplainState explainState;

namespace {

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
    forgetWindow();
    glutLeaveMainLoop();  // main returns, and the program ends with status 0
}

// Runs `callback` with the main window current, so its redisplays and resizes go there. While
// the main window cannot be made current, the input is dropped.
template <typename Callback>
void onMainWindow(Callback callback) {
    if (!windowReady(explainState.mainWindow)) {
        return;
    }
    const int here = glutGetWindow();
    glutSetWindow(explainState.mainWindow);
    callback();
    glutSetWindow(here);
}

}  // namespace

void startExplainViews() {
    explainState.mainWindow = glutGetWindow();
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    glutCloseFunc(onMainClosed);
    const ExplainPlacement placement =
        placeExplainWindows(firstWindowPlacement, largestPresetSize(),
                            {glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT)});

    glutInitWindowSize(explainState.outsideWidth, explainState.outsideHeight);
    glutInitWindowPosition(placement.outsideX, placement.outsideY);
    explainState.outsideWindow = glutCreateWindow("Toravel OpenGL: outside");
    watchWindow(false);
    initLighting();
    glutDisplayFunc(onOutsideDisplay);
    glutReshapeFunc(onOutsideReshape);
    glutKeyboardFunc(forwardKeyboard);
    glutSpecialFunc(forwardSpecialKey);
    glutMouseFunc(onOutsideMouse);
    glutMotionFunc(onOutsideMotion);
    glutPassiveMotionFunc(onOutsidePassiveMotion);
    glutMouseWheelFunc(onOutsideWheel);
    glutCloseFunc(onExplainWindowClosed);
    glutEntryFunc(onOutsideEntry);
    glutWindowStatusFunc(onOutsideWindowStatus);

    glutInitWindowSize(explainState.numbersWidth, explainState.numbersHeight);
    glutInitWindowPosition(placement.numbersX, placement.numbersY);
    explainState.numbersWindow = glutCreateWindow("Toravel OpenGL: numbers");
    watchWindow(false);
    glutDisplayFunc(onNumbersDisplay);
    glutReshapeFunc(onNumbersReshape);
    glutKeyboardFunc(forwardKeyboard);
    glutSpecialFunc(forwardSpecialKey);
    glutMouseFunc(forwardMouse);
    glutMotionFunc(forwardMotion);
    glutPassiveMotionFunc(forwardPassiveMotion);
    glutCloseFunc(onExplainWindowClosed);
    glutEntryFunc(forwardEntry);
    glutWindowStatusFunc(forwardWindowStatus);

    glutSetWindow(explainState.mainWindow);
}

void explainViewsFollow() {
    redrawOnceMoreAfterResize(explainState.mainWindow, windowSize.width, windowSize.height,
                              mainDrawn);
    explainViewsRedraw();
}

void explainViewsRedraw() {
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
    if (button != GLUT_LEFT_BUTTON) {
        // Another button pressed with the left one up: an orbit whose release was lost is over.
        if (state == GLUT_DOWN && orbit.dragging != 0 && !leftButtonHeld()) {
            orbit.dragging = 0;
        }
        return;
    }
    orbit.dragging = state == GLUT_DOWN ? 1 : 0;
    orbit.lastMouseX = x;
    orbit.lastMouseY = y;
}

void onOutsideMotion(int x, int y) {
    OutsideOrbit& orbit = explainState.orbit;
    if (orbit.dragging == 0) {
        return;
    }
    // Dragging right turns the camera to the right around the volume, dragging down lowers it.
    const auto dx = static_cast<float>(static_cast<long long>(x) - orbit.lastMouseX);
    const auto dy = static_cast<float>(static_cast<long long>(y) - orbit.lastMouseY);
    orbit.lastMouseX = x;
    orbit.lastMouseY = y;
    orbit.yaw = std::fmod(orbit.yaw - dx * ORBIT_DEGREES_PER_PIXEL, 360.0f);
    orbit.pitch = std::clamp(orbit.pitch + dy * ORBIT_DEGREES_PER_PIXEL, -PITCH_LIMIT, PITCH_LIMIT);
    glutPostRedisplay();
}

void onOutsideWheel(int /*wheel*/, int direction, int /*x*/, int /*y*/) {
    // Rolling away from the user moves the camera nearer.
    OutsideOrbit& orbit = explainState.orbit;
    const float zoom = direction > 0 ? orbit.zoom / ZOOM_STEP : orbit.zoom * ZOOM_STEP;
    orbit.zoom = std::clamp(zoom, ZOOM_MIN, ZOOM_MAX);
    glutPostRedisplay();
}

void onOutsidePassiveMotion(int x, int y) {
    explainState.orbit.dragging = 0;  // no button is held: any drag here is over
    forwardPassiveMotion(x, y);
}

void onOutsideEntry(int /*state*/) {
    if (!leftButtonHeld()) {
        explainState.orbit.dragging = 0;  // a release may have happened out of the window's sight
    }
}

void onOutsideWindowStatus(int state) {
    if (state == GLUT_HIDDEN) {
        explainState.orbit.dragging = 0;  // the release of the drag may never arrive now
    }
}

void onExplainWindowClosed() {
    forgetWindow();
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

void forwardEntry(int state) {
    onMainWindow([&] { onEntry(state); });
}

void forwardWindowStatus(int state) {
    onMainWindow([&] { onWindowStatus(state); });
}

ExplainPlacement placeExplainWindows(const WindowPlacement& main, const WindowSize& largestPreset,
                                     const WindowSize& screen) {
    // The main window's largest extent: its first size or the largest preset, whichever is more.
    const int mainRight = main.x + std::max(main.width, largestPreset.width);
    const int mainBottom = main.y + std::max(main.height, largestPreset.height);
    const WindowSize outside{explainState.outsideWidth, explainState.outsideHeight};
    const WindowSize numbers{explainState.numbersWidth, explainState.numbersHeight};
    ExplainPlacement placement;
    const int columnWidth = std::max(outside.width, numbers.width);
    if (mainRight + EXPLAIN_GAP + columnWidth <= screen.width || screen.width <= 0) {
        // A column to the right of the main window, the numbers below the outside view, moved
        // up as far as it needs to stay on the screen.
        const int columnHeight = outside.height + EXPLAIN_GAP + numbers.height;
        placement.outsideX = mainRight + EXPLAIN_GAP;
        placement.outsideY = screen.height <= 0
                                 ? main.y
                                 : std::max(0, std::min(main.y, screen.height - columnHeight));
        placement.numbersX = placement.outsideX;
        placement.numbersY = placement.outsideY + outside.height + EXPLAIN_GAP;
    } else {
        // A row below the main window, moved left as far as it needs to stay on the screen.
        const int rowWidth = outside.width + EXPLAIN_GAP + numbers.width;
        placement.outsideX = std::max(0, std::min(main.x, screen.width - rowWidth));
        placement.outsideY = mainBottom + EXPLAIN_GAP;
        placement.numbersX = placement.outsideX + outside.width + EXPLAIN_GAP;
        placement.numbersY = placement.outsideY;
    }
    // Whatever does not fit still opens on the screen.
    auto onScreen = [](int position, int size, int screenSize) {
        return screenSize <= 0 ? position : std::max(0, std::min(position, screenSize - size));
    };
    placement.outsideX = onScreen(placement.outsideX, outside.width, screen.width);
    placement.outsideY = onScreen(placement.outsideY, outside.height, screen.height);
    placement.numbersX = onScreen(placement.numbersX, numbers.width, screen.width);
    placement.numbersY = onScreen(placement.numbersY, numbers.height, screen.height);
    return placement;
}
