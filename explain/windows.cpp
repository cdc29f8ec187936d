// The explaining windows: opening them beside the main window, following its frames, and
// their input, which acts on the main window except for the outside camera's own drag and
// wheel.

#include <algorithm>
#include <cmath>

#include "explain/explain.h"

namespace {

// The explaining views' state, which `toravel.explain` points to once they start.
ExplainWorld explainWorld;

// Called after a window's frame. With several windows drawing in turn, Mesa's software
// renderer can present the first frame after a resize at the window's old size; one more
// frame, once, puts the whole picture up. Returns whether it asked for that frame.
bool redrawOnceMoreAfterResize(int window, int width, int height, DrawnSize& drawn) {
    if (drawn.width == width && drawn.height == height) {
        return false;
    }
    drawn = {width, height};
    platformRedisplayWindow(window);
    return true;
}

// Ends an explaining window's frame: presents it, then reports it drawn to a test that asked,
// unless it asks for one more frame, which is then the settled picture.
void presentExplainFrame(int window, int width, int height, DrawnSize& drawn) {
    if (!currentWindowDrawable()) {
        return;  // resized past what the program draws while it drew
    }
    platformSwapBuffers();
    if (!redrawOnceMoreAfterResize(window, width, height, drawn)) {
        reportFrameDrawn();
    }
}

// What the placement starts from: the main window's first place and size, the screen, the frame,
// and whether the numbers window shows the probe's lines and the depth step's.
PlacementRequest placementRequest() {
    PlacementRequest request;
    request.main = firstWindowPlacement;
    request.largestPreset = largestPresetSize();
    request.screen = {platformScreenWidth(), platformScreenHeight()};
    request.frame = toravel.explain->frameAround;
    request.probe = toravel.explain->state.probe >= 0;
    request.depthLines = toravel.view.model == ModelKind::NearlyCoplanarSquares;
    request.textStep = toravel.explain->state.textStep;
    return request;
}

void onMainClosed() {
    forgetWindow();
    platformLeaveMainLoop();  // main returns, and the program ends with status 0
}

// Runs `callback` with the main window current, so its redisplays and resizes go there. While
// the main window cannot be made current, the input is dropped.
template <typename Callback>
void onMainWindow(Callback callback) {
    if (!windowReady(toravel.explain->state.mainWindow)) {
        return;
    }
    const int here = platformCurrentWindow();
    platformSetCurrentWindow(toravel.explain->state.mainWindow);
    callback();
    platformSetCurrentWindow(here);
}

}  // namespace

namespace {

// Gives the current window the mouse of a view seen through an orbiting camera: a left drag
// orbits, a right drag pans, the wheel zooms toward the pointer; it closes like the others.
void handOrbitInput() {
    platformOnMouse(onOutsideMouse);
    platformOnMotion(onOutsideMotion);
    platformOnPassiveMotion(onOutsidePassiveMotion);
    platformOnMouseWheel(onOutsideWheel);
    platformOnClose(onExplainWindowClosed);
    platformOnEntry(onOutsideEntry);
    platformOnWindowStatus(onOutsideWindowStatus);
}

}  // namespace

namespace {

// Creates an explaining window at its place and size, notes its size, forgets what was drawn
// before and watches it; it is then current. Returns GLUT's id of it.
int createExplainWindow(const WindowPlacement& placed, const char* title, int& width, int& height,
                        DrawnSize& drawn, Renderer& renderer) {
    width = placed.width;
    height = placed.height;
    drawn = DrawnSize{};
    platformInitWindowSize(placed.width, placed.height);
    platformInitWindowPosition(placed.x, placed.y);
    const int window = platformCreateWindow(title);
    watchWindow(false);
    // The backend started for the main window starts here too, in the same kind of context.
    rendererStart(renderer, toravel.rendererBackend);
    return window;
}

// Opens each explaining window at its place and size, with its callbacks; it is then current.
void openOutsideWindow(const WindowPlacement& placed) {
    toravel.explain->state.outsideWindow =
        createExplainWindow(placed, "Toravel OpenGL: outside", toravel.explain->state.outsideWidth,
                            toravel.explain->state.outsideHeight, toravel.explain->outsideDrawn,
                            toravel.explain->renderers.outside);
    initLighting(toravel.explain->renderers.outside);
    platformOnDisplay(onOutsideDisplay);
    platformOnReshape(onOutsideReshape);
    platformOnKeyboard(onExplainKeyboard);
    platformOnSpecialKey(onExplainSpecialKey);
    handOrbitInput();
}

void openNumbersWindow(const WindowPlacement& placed) {
    toravel.explain->state.numbersWindow =
        createExplainWindow(placed, "Toravel OpenGL: numbers", toravel.explain->state.numbersWidth,
                            toravel.explain->state.numbersHeight, toravel.explain->numbersDrawn,
                            toravel.explain->renderers.numbers);
    platformOnDisplay(onNumbersDisplay);
    platformOnReshape(onNumbersReshape);
    platformOnKeyboard(onExplainKeyboard);
    platformOnSpecialKey(onExplainSpecialKey);
    platformOnMouse(onNumbersMouse);
    platformOnMotion(onNumbersMotion);
    platformOnPassiveMotion(onNumbersPassiveMotion);
    platformOnClose(onExplainWindowClosed);
    platformOnEntry(onNumbersEntry);
    platformOnWindowStatus(forwardWindowStatus);
}

void openClipWindow(const WindowPlacement& placed) {
    toravel.explain->state.clipWindow =
        createExplainWindow(placed, "Toravel OpenGL: clip space", toravel.explain->state.clipWidth,
                            toravel.explain->state.clipHeight, toravel.explain->clipDrawn,
                            toravel.explain->renderers.clip);
    platformOnDisplay(onClipDisplay);
    platformOnReshape(onClipReshape);
    platformOnKeyboard(onExplainKeyboard);
    platformOnSpecialKey(onExplainSpecialKey);
    handOrbitInput();  // the outside view's orbit, zoom and pan, on an orbit of its own
}

}  // namespace

void startExplainViews() {
    toravel.explain = &explainWorld;
    toravel.explain->state.mainWindow = platformCurrentWindow();
    platformOnKeyboard(onExplainKeyboard);
    platformOnSpecialKey(onExplainSpecialKey);
    platformOnMouse(onMainMouse);
    platformContinueAfterClose();
    platformOnClose(onMainClosed);
    toravel.explain->frameAround = windowManagerFrame();
    toravel.explain->lastPlacement = placeExplainWindows(placementRequest());
    openOutsideWindow(toravel.explain->lastPlacement.windows[0]);
    openNumbersWindow(toravel.explain->lastPlacement.windows[1]);
    openClipWindow(toravel.explain->lastPlacement.windows[2]);
    platformSetCurrentWindow(toravel.explain->state.mainWindow);
}

void reopenExplainWindows() {
    // Each in the place the last placement gave it, which follows the probe's lines: where it
    // would stand had it never been closed.
    const int here = platformCurrentWindow();
    if (toravel.explain->state.outsideWindow == 0) {
        openOutsideWindow(toravel.explain->lastPlacement.windows[0]);
    }
    if (toravel.explain->state.numbersWindow == 0) {
        openNumbersWindow(toravel.explain->lastPlacement.windows[1]);
    }
    if (toravel.explain->state.clipWindow == 0) {
        openClipWindow(toravel.explain->lastPlacement.windows[2]);
    }
    if (here != 0) {
        platformSetCurrentWindow(here);
    }
}

void placeExplainWindowsAgain() {
    const ExplainPlacement placement = placeExplainWindows(placementRequest());
    const int windows[EXPLAIN_WINDOW_COUNT] = {toravel.explain->state.outsideWindow,
                                               toravel.explain->state.numbersWindow,
                                               toravel.explain->state.clipWindow};
    const int here = platformCurrentWindow();
    for (int i = 0; i < EXPLAIN_WINDOW_COUNT; ++i) {
        const WindowPlacement& now = placement.windows[i];
        const WindowPlacement& before = toravel.explain->lastPlacement.windows[i];
        if (windows[i] == 0 || !windowReady(windows[i])) {
            continue;
        }
        platformSetCurrentWindow(windows[i]);
        if (now.x != before.x || now.y != before.y) {
            platformPositionWindow(now.x, now.y);
        }
        if (now.width != before.width || now.height != before.height) {
            platformReshapeWindow(now.width, now.height);
        }
    }
    platformSetCurrentWindow(here);
    toravel.explain->lastPlacement = placement;
}

Renderer& currentWindowRenderer() {
    const int window = platformCurrentWindow();
    if (window != 0 && window == toravel.explain->state.outsideWindow) {
        return toravel.explain->renderers.outside;
    }
    if (window != 0 && window == toravel.explain->state.numbersWindow) {
        return toravel.explain->renderers.numbers;
    }
    if (window != 0 && window == toravel.explain->state.clipWindow) {
        return toravel.explain->renderers.clip;
    }
    return toravel.frameRenderer;
}

namespace {

// Which of the two windows that orbit a camera an input event came to: the clip-space view's
// or the outside view's.
ExplainWindow currentOrbitView() {
    const bool clip = toravel.explain->state.clipWindow != 0 &&
                      platformCurrentWindow() == toravel.explain->state.clipWindow;
    return clip ? ExplainWindow::Clip : ExplainWindow::Outside;
}

}  // namespace

void explainViewsFollow() {
    redrawOnceMoreAfterResize(toravel.explain->state.mainWindow, toravel.window.width,
                              toravel.window.height, toravel.explain->mainDrawn);
    explainViewsRedraw();
}

void explainViewsRedraw() {
    if (toravel.explain->state.outsideWindow != 0) {
        platformRedisplayWindow(toravel.explain->state.outsideWindow);
    }
    if (toravel.explain->state.numbersWindow != 0) {
        platformRedisplayWindow(toravel.explain->state.numbersWindow);
    }
    if (toravel.explain->state.clipWindow != 0) {
        platformRedisplayWindow(toravel.explain->state.clipWindow);
    }
}

void onOutsideDisplay() {
    if (!currentWindowDrawable()) {
        return;  // gone, or larger than the program draws
    }
    ToravelState& state = toravel;
    ExplainWorld& world = *state.explain;
    Renderer& renderer = world.renderers.outside;
    textoverlaySetTextScale(explainText().scale);
    drawOutsideView(renderer, state, frameSetup(renderer, state));
    drawKeyHelp(renderer, state, ExplainWindow::Outside, world.state.outsideWidth,
                world.state.outsideHeight);
    textoverlaySetTextScale(1);  // the main window's text as always
    presentExplainFrame(world.state.outsideWindow, world.state.outsideWidth,
                        world.state.outsideHeight, world.outsideDrawn);
}

void onNumbersDisplay() {
    if (!currentWindowDrawable()) {
        return;  // gone, or larger than the program draws
    }
    ToravelState& state = toravel;
    ExplainWorld& world = *state.explain;
    Renderer& renderer = world.renderers.numbers;
    textoverlaySetTextScale(explainText().scale);
    drawNumbersView(renderer, state, frameSetup(renderer, state));
    drawKeyHelp(renderer, state, ExplainWindow::Numbers, world.state.numbersWidth,
                world.state.numbersHeight);
    textoverlaySetTextScale(1);  // the main window's text as always
    presentExplainFrame(world.state.numbersWindow, world.state.numbersWidth,
                        world.state.numbersHeight, world.numbersDrawn);
}

void onClipDisplay() {
    if (!currentWindowDrawable()) {
        return;  // gone, or larger than the program draws
    }
    ToravelState& state = toravel;
    ExplainWorld& world = *state.explain;
    Renderer& renderer = world.renderers.clip;
    textoverlaySetTextScale(explainText().scale);
    drawClipView(renderer, state, frameSetup(renderer, state));
    drawKeyHelp(renderer, state, ExplainWindow::Clip, world.state.clipWidth,
                world.state.clipHeight);
    textoverlaySetTextScale(1);  // the main window's text as always
    presentExplainFrame(world.state.clipWindow, world.state.clipWidth, world.state.clipHeight,
                        world.clipDrawn);
}

void onClipReshape(int width, int height) {
    toravel.explain->state.clipWidth = width;
    toravel.explain->state.clipHeight = height;
}

void onOutsideReshape(int width, int height) {
    toravel.explain->state.outsideWidth = width;
    toravel.explain->state.outsideHeight = height;
}

void onNumbersReshape(int width, int height) {
    toravel.explain->state.numbersWidth = width;
    toravel.explain->state.numbersHeight = height;
}

void onOutsideMouse(int button, int state, int x, int y) {
    OutsideOrbit& orbit = *orbitWindow(toravel, currentOrbitView()).orbit;
    if (state == PLATFORM_DOWN) {
        endDrag(orbit.turn, DragEnd::OtherButtonPressed, button);  // a lost release's orbit
    }
    Drag* drag = button == PLATFORM_LEFT_BUTTON    ? &orbit.turn
                 : button == PLATFORM_RIGHT_BUTTON ? &orbit.move
                                                   : nullptr;
    if (drag == nullptr) {
        return;
    }
    if (state == PLATFORM_DOWN) {
        startDrag(*drag, x, y);
    } else {
        endDrag(*drag, DragEnd::Release, button);
    }
}

void onOutsideMotion(int x, int y) {
    OutsideOrbit& orbit = *orbitWindow(toravel, currentOrbitView()).orbit;
    double dx = 0.0;
    double dy = 0.0;
    if (followDrag(orbit.turn, x, y, dx, dy)) {
        // Dragging right turns the camera to the right around the scene, dragging down
        // lowers it.
        orbit.yaw = static_cast<float>(std::fmod(orbit.yaw - dx * ORBIT_DEGREES_PER_PIXEL, 360.0));
        orbit.pitch = std::clamp(static_cast<float>(orbit.pitch + dy * ORBIT_DEGREES_PER_PIXEL),
                                 -PITCH_LIMIT, PITCH_LIMIT);
        platformRedisplay();
    }
    if (followDrag(orbit.move, x, y, dx, dy)) {
        // The scene follows the pointer.
        const ExplainWindow view = currentOrbitView();
        panOutsideView(toravel, view, frameSetup(currentWindowRenderer(), toravel), -dx, dy);
        platformRedisplay();
    }
}

void onOutsideWheel(int /*wheel*/, int direction, int x, int y) {
    // Rolling away from the user moves the camera nearer, toward the point under the pointer.
    OutsideOrbit& orbit = *orbitWindow(toravel, currentOrbitView()).orbit;
    const int steps =
        std::clamp(orbit.zoomSteps + (direction > 0 ? -1 : 1), ZOOM_STEPS_IN, ZOOM_STEPS_OUT);
    if (steps == orbit.zoomSteps) {
        return;
    }
    zoomOutsideView(toravel, currentOrbitView(), frameSetup(currentWindowRenderer(), toravel),
                    steps, x, y);
    platformRedisplay();
}

void onOutsidePassiveMotion(int x, int y) {
    OutsideOrbit& orbit = *orbitWindow(toravel, currentOrbitView()).orbit;
    endDrag(orbit.turn, DragEnd::MoveWithNoButton);  // no button is held: any drag here is over
    endDrag(orbit.move, DragEnd::MoveWithNoButton);
    forwardPassiveMotion(x, y);
}

void onOutsideEntry(int /*state*/) {
    // A release may have happened out of sight; a pan goes on across the edge.
    OutsideOrbit& orbit = *orbitWindow(toravel, currentOrbitView()).orbit;
    endDrag(orbit.turn, DragEnd::PointerCrossedEdge);
    endDrag(orbit.move, DragEnd::PointerCrossedEdge);
}

void onOutsideWindowStatus(int state) {
    if (state == PLATFORM_HIDDEN) {
        // The release of a drag may never arrive now.
        OutsideOrbit& orbit = *orbitWindow(toravel, currentOrbitView()).orbit;
        endDrag(orbit.turn, DragEnd::WindowHidden);
        endDrag(orbit.move, DragEnd::WindowHidden);
    }
}

void onExplainWindowClosed() {
    forgetWindow();
    const int closed = platformCurrentWindow();
    if (closed == toravel.explain->state.outsideWindow) {
        toravel.explain->state.outsideWindow = 0;
    }
    if (closed == toravel.explain->state.numbersWindow) {
        toravel.explain->state.numbersWindow = 0;
        toravel.explain->state.editing.entry =
            FieldEntry{};  // nowhere to show it: the keys are commands
        endDrag(toravel.explain->state.editing.drag, DragEnd::WindowHidden);
        toravel.explain->state.editing.hovered = -1;
    }
    if (closed == toravel.explain->state.clipWindow) {
        toravel.explain->state.clipWindow = 0;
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
