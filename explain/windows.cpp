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
DrawnSize clipDrawn;

// Called after a window's frame. With several windows drawing in turn, Mesa's software
// renderer can present the first frame after a resize at the window's old size; one more
// frame, once, puts the whole picture up. Returns whether it asked for that frame.
bool redrawOnceMoreAfterResize(int window, int width, int height, DrawnSize& drawn) {
    if (drawn.width == width && drawn.height == height) {
        return false;
    }
    drawn = {width, height};
    glutPostWindowRedisplay(window);
    return true;
}

// Ends an explaining window's frame: presents it, then reports it drawn to a test that asked,
// unless it asks for one more frame, which is then the settled picture.
void presentExplainFrame(int window, int width, int height, DrawnSize& drawn) {
    glutSwapBuffers();
    if (!redrawOnceMoreAfterResize(window, width, height, drawn)) {
        reportFrameDrawn();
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

namespace {

// Gives the current window the mouse of a view seen through an orbiting camera: a left drag
// orbits, a right drag pans, the wheel zooms toward the pointer; it closes like the others.
void handOrbitInput() {
    glutMouseFunc(onOutsideMouse);
    glutMotionFunc(onOutsideMotion);
    glutPassiveMotionFunc(onOutsidePassiveMotion);
    glutMouseWheelFunc(onOutsideWheel);
    glutCloseFunc(onExplainWindowClosed);
    glutEntryFunc(onOutsideEntry);
    glutWindowStatusFunc(onOutsideWindowStatus);
}

}  // namespace

void startExplainViews() {
    explainState.mainWindow = glutGetWindow();
    glutKeyboardFunc(onExplainKeyboard);
    glutSpecialFunc(onExplainSpecialKey);
    glutMouseFunc(onMainMouse);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    glutCloseFunc(onMainClosed);
    const WindowSize sizes[EXPLAIN_WINDOW_COUNT] = {
        {explainState.outsideWidth, explainState.outsideHeight},
        {explainState.numbersWidth, explainState.numbersHeight},
        {explainState.clipWidth, explainState.clipHeight}};
    WindowPlacement placed[EXPLAIN_WINDOW_COUNT];
    placeWindowsBeside(firstWindowPlacement, largestPresetSize(),
                       {glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT)}, sizes,
                       EXPLAIN_WINDOW_COUNT, placed);

    glutInitWindowSize(explainState.outsideWidth, explainState.outsideHeight);
    glutInitWindowPosition(placed[0].x, placed[0].y);
    explainState.outsideWindow = glutCreateWindow("Toravel OpenGL: outside");
    watchWindow(false);
    initLighting();
    glutDisplayFunc(onOutsideDisplay);
    glutReshapeFunc(onOutsideReshape);
    glutKeyboardFunc(onExplainKeyboard);
    glutSpecialFunc(onExplainSpecialKey);
    handOrbitInput();

    glutInitWindowSize(explainState.numbersWidth, explainState.numbersHeight);
    glutInitWindowPosition(placed[1].x, placed[1].y);
    explainState.numbersWindow = glutCreateWindow("Toravel OpenGL: numbers");
    watchWindow(false);
    glutDisplayFunc(onNumbersDisplay);
    glutReshapeFunc(onNumbersReshape);
    glutKeyboardFunc(onExplainKeyboard);
    glutSpecialFunc(onExplainSpecialKey);
    glutMouseFunc(onNumbersMouse);
    glutMotionFunc(onNumbersMotion);
    glutPassiveMotionFunc(onNumbersPassiveMotion);
    glutCloseFunc(onExplainWindowClosed);
    glutEntryFunc(onNumbersEntry);
    glutWindowStatusFunc(forwardWindowStatus);

    glutInitWindowSize(explainState.clipWidth, explainState.clipHeight);
    glutInitWindowPosition(placed[2].x, placed[2].y);
    explainState.clipWindow = glutCreateWindow("Toravel OpenGL: clip space");
    watchWindow(false);
    glutDisplayFunc(onClipDisplay);
    glutReshapeFunc(onClipReshape);
    glutKeyboardFunc(onExplainKeyboard);
    glutSpecialFunc(onExplainSpecialKey);
    handOrbitInput();  // the outside view's orbit, zoom and pan, on an orbit of its own

    glutSetWindow(explainState.mainWindow);
}

OrbitWindow currentOrbitWindow() {
    if (explainState.clipWindow != 0 && glutGetWindow() == explainState.clipWindow) {
        return {&explainState.clipOrbit, explainState.clipWidth, explainState.clipHeight};
    }
    return {&explainState.orbit, explainState.outsideWidth, explainState.outsideHeight};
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
    if (explainState.clipWindow != 0) {
        glutPostWindowRedisplay(explainState.clipWindow);
    }
}

void onOutsideDisplay() {
    drawOutsideView();
    presentExplainFrame(explainState.outsideWindow, explainState.outsideWidth,
                        explainState.outsideHeight, outsideDrawn);
}

void onNumbersDisplay() {
    drawNumbersView();
    presentExplainFrame(explainState.numbersWindow, explainState.numbersWidth,
                        explainState.numbersHeight, numbersDrawn);
}

void onClipDisplay() {
    drawClipView();
    presentExplainFrame(explainState.clipWindow, explainState.clipWidth, explainState.clipHeight,
                        clipDrawn);
}

void onClipReshape(int width, int height) {
    explainState.clipWidth = width;
    explainState.clipHeight = height;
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
    OutsideOrbit& orbit = *currentOrbitWindow().orbit;
    if (button != GLUT_LEFT_BUTTON && state == GLUT_DOWN && orbit.turn.dragging != 0 &&
        !leftButtonHeld()) {
        orbit.turn.dragging = 0;  // another button with the left one up: a lost release's orbit
    }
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
    OutsideOrbit& orbit = *currentOrbitWindow().orbit;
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
    OutsideOrbit& orbit = *currentOrbitWindow().orbit;
    const int steps =
        std::clamp(orbit.zoomSteps + (direction > 0 ? -1 : 1), ZOOM_STEPS_IN, ZOOM_STEPS_OUT);
    if (steps == orbit.zoomSteps) {
        return;
    }
    zoomOutsideView(steps, x, y);
    glutPostRedisplay();
}

void onOutsidePassiveMotion(int x, int y) {
    OutsideOrbit& orbit = *currentOrbitWindow().orbit;
    orbit.turn.dragging = 0;  // no button is held: any drag here is over
    orbit.move.dragging = 0;
    forwardPassiveMotion(x, y);
}

void onOutsideEntry(int /*state*/) {
    if (!leftButtonHeld()) {
        currentOrbitWindow().orbit->turn.dragging = 0;  // a release may have happened out of sight
    }
}

void onOutsideWindowStatus(int state) {
    if (state == GLUT_HIDDEN) {
        // The release of a drag may never arrive now.
        OutsideOrbit& orbit = *currentOrbitWindow().orbit;
        orbit.turn.dragging = 0;
        orbit.move.dragging = 0;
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
    if (closed == explainState.clipWindow) {
        explainState.clipWindow = 0;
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

namespace {

// Lays the windows beside the main window's largest extent `main`, `gap` pixels apart: the
// first `inColumn` in a column to its right (moved up as far as it needs to stay on the screen),
// the others in a row below it (moved left likewise). True when every window is on the screen and
// none covers the main window or another; an unknown screen size (0) takes any place as on it.
bool layWindowsOut(const WindowPlacement& main, const WindowSize sizes[], int count, int inColumn,
                   int gap, const WindowSize& screen, WindowPlacement placed[]) {
    const int mainRight = main.x + main.width;
    const int mainBottom = main.y + main.height;
    int columnHeight = -gap;
    int rowWidth = -gap;
    for (int i = 0; i < count; ++i) {
        (i < inColumn ? columnHeight : rowWidth) +=
            gap + (i < inColumn ? sizes[i].height : sizes[i].width);
    }
    const auto within = [](int position, int size, int screenSize) {
        return screenSize <= 0 ? position : std::max(0, std::min(position, screenSize - size));
    };
    int columnY = within(main.y, columnHeight, screen.height);
    int rowX = within(main.x, rowWidth, screen.width);
    // The row goes above the main window when there is no room below it and room above.
    int rowHeight = 0;
    for (int i = inColumn; i < count; ++i) {
        rowHeight = std::max(rowHeight, sizes[i].height);
    }
    int rowY = mainBottom + gap;
    if (screen.height > 0 && rowY + rowHeight > screen.height && main.y - gap - rowHeight >= 0) {
        rowY = main.y - gap - rowHeight;
    }
    for (int i = 0; i < count; ++i) {
        WindowPlacement& window = placed[i];
        window.width = sizes[i].width;
        window.height = sizes[i].height;
        if (i < inColumn) {
            window.x = mainRight + gap;
            window.y = columnY;
            columnY += window.height + gap;
        } else {
            window.x = rowX;
            window.y = rowY;
            rowX += window.width + gap;
        }
    }
    const auto overlap = [](const WindowPlacement& a, const WindowPlacement& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
               b.y < a.y + a.height;
    };
    for (int i = 0; i < count; ++i) {
        const WindowPlacement& window = placed[i];
        const bool offScreen = (screen.width > 0 && window.x + window.width > screen.width) ||
                               (screen.height > 0 && window.y + window.height > screen.height);
        if (offScreen || window.x < 0 || window.y < 0 || overlap(window, main)) {
            return false;
        }
        for (int j = 0; j < i; ++j) {
            if (overlap(window, placed[j])) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

void placeWindowsBeside(const WindowPlacement& main, const WindowSize& largestPreset,
                        const WindowSize& screen, const WindowSize sizes[], int count,
                        WindowPlacement placed[]) {
    // The main window's largest extent: its first size or the largest preset, whichever is more.
    WindowPlacement largest = main;
    largest.width = std::max(main.width, largestPreset.width);
    largest.height = std::max(main.height, largestPreset.height);
    // As many windows to the right as fit, the rest below; all of them below as the last try;
    // closer together (a title bar apart) before giving up.
    for (const int gap : {EXPLAIN_GAP, EXPLAIN_SMALL_GAP}) {
        for (int inColumn = count; inColumn >= 0; --inColumn) {
            if (layWindowsOut(largest, sizes, count, inColumn, gap, screen, placed)) {
                return;
            }
        }
    }
    // No layout keeps clear of the main window: a row below it, each window on the screen.
    layWindowsOut(largest, sizes, count, 0, EXPLAIN_GAP, screen, placed);
    for (int i = 0; i < count; ++i) {
        WindowPlacement& window = placed[i];
        if (screen.width > 0) {
            window.x = std::max(0, std::min(window.x, screen.width - window.width));
        }
        if (screen.height > 0) {
            window.y = std::max(0, std::min(window.y, screen.height - window.height));
        }
    }
}
