// The explaining views of `toravel-viewer --explain`: the main window's scene seen from outside
// with the eye and the viewing volume, and the numbers behind the main window's picture. They
// read the viewer's state (`viewState`, `windowSize`, `cameraSetups`) and never change it; the
// program's `main` connects them to the viewer.
#pragma once

#include "textoverlay/textoverlay.h"
#include "viewer/viewer.h"

// Where the outside camera stands on its orbit around the viewing volume. A left-button drag
// in the outside window turns it, the mouse wheel moves it nearer or farther.
struct OutsideOrbit {
    float yaw = 35.0f;    // degrees about the vertical; 0 looks from straight behind the eye
    float pitch = 25.0f;  // degrees above the horizontal, kept within PITCH_LIMIT
    float zoom = 1.0f;    // distance as a multiple of the one that frames the whole volume
    int dragging = 0;     // a left-button drag is turning the orbit
    int lastMouseX = 0;   // pointer position at the last drag event, window pixels
    int lastMouseY = 0;
};

// The explaining windows (GLUT ids; 0 for a window not open or closed) and the outside camera.
struct ExplainState {
    int mainWindow = 0;
    int outsideWindow = 0;
    int numbersWindow = 0;
    int outsideWidth = 400;  // the windows' sizes as GLUT last reported them
    int outsideHeight = 400;
    int numbersWidth = 520;
    int numbersHeight = 300;
    OutsideOrbit orbit{};
};

extern ExplainState explainState;

inline constexpr float PITCH_LIMIT = 85.0f;
inline constexpr float ORBIT_DEGREES_PER_PIXEL = 0.5f;
inline constexpr float ZOOM_STEP = 1.1f;
inline constexpr float ZOOM_MIN = 0.3f;
inline constexpr float ZOOM_MAX = 5.0f;

// Colours of the outside view (RGBA), each channel a whole number of 255ths.
inline constexpr float outsideBackground[4] = {0.2f, 0.2f, 0.2f, 1.0f};
inline constexpr float colorNearPlane[4] = {0.2f, 0.8f, 0.4f, 1.0f};
inline constexpr float colorFarPlane[4] = {1.0f, 0.6f, 0.2f, 1.0f};
inline constexpr float colorVolumeEdge[4] = {0.8f, 0.8f, 0.8f, 1.0f};
inline constexpr float colorEye[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// The outside camera for a set-up and an orbit: gluPerspective(fieldOfView, window aspect,
// zNear, zFar) and gluLookAt(eye, target, up), in the main eye's coordinates.
struct OutsideCamera {
    double eye[3] = {};
    double target[3] = {};
    double up[3] = {0.0, 1.0, 0.0};
    double fieldOfView = 40.0;
    double zNear = 0.1;
    double zFar = 100.0;
};

// Frames the whole viewing volume of the set-up and the main eye from the orbit's direction.
OutsideCamera outsideCamera(const CameraSetup& setup, const OutsideOrbit& orbit);

// The viewing volume's eight corners in the main eye's coordinates: the near rectangle (lower
// left, lower right, upper right, upper left), then the far rectangle in the same order.
void viewingVolumeCorners(const CameraSetup& setup, double corners[8][3]);

// The numbers window's text: one item a line. A line may begin with one symbol drawn with
// FONT_GREEK (0 for none), followed by its text in FONT_NORMAL.
inline constexpr int NUMBERS_LINE_COUNT = 18;
inline constexpr int NUMBERS_LINE_SIZE = 96;
struct NumbersLine {
    char greekSymbol = 0;
    bool heading = false;
    char text[NUMBERS_LINE_SIZE] = {};
};
struct NumbersText {
    NumbersLine lines[NUMBERS_LINE_COUNT];
    int count = 0;
};

// Describes the main window's frame from the viewer's state: set-up, projection call, field of
// view, window and stretch, both matrices (computed by OpenGL in the current context with the
// frame's own calls), the model's move, turns and scale, lighting.
void describeMainFrame(NumbersText& text);

// Opens the outside and numbers windows beside the main window (the current one), registers
// their callbacks and makes closing a window close just that one; the main window stays
// current. Closing the main window ends the program with status 0.
void startExplainViews();

// Asks the open explaining windows for a new frame (and the main window for one more after
// its size changed); called after every frame of the main window, so they follow every
// change without polling.
void explainViewsFollow();
// Asks the open explaining windows for a new frame; the viewer's follower of state changes,
// so they follow the keys even while the main window is hidden and draws nothing.
void explainViewsRedraw();

// Where the explaining windows open: to the right of the main window at its largest (its first
// size or the largest preset), the numbers below the outside view; where the screen is too
// narrow for that, in a row below it; and always on the screen.
inline constexpr int EXPLAIN_GAP = 50;
struct ExplainPlacement {
    int outsideX = 0;
    int outsideY = 0;
    int numbersX = 0;
    int numbersY = 0;
};
ExplainPlacement placeExplainWindows(const WindowPlacement& main, const WindowSize& largestPreset,
                                     const WindowSize& screen);

// Draws the outside view or the numbers into the current window's back buffer.
void drawOutsideView();
void drawNumbersView();

// Callbacks of the explaining windows.
void onOutsideDisplay();
void onNumbersDisplay();
void onOutsideReshape(int width, int height);
void onNumbersReshape(int width, int height);
void onOutsideMouse(int button, int state, int x, int y);
void onOutsideMotion(int x, int y);
void onOutsideWheel(int wheel, int direction, int x, int y);
void onOutsidePassiveMotion(int x, int y);
void onExplainWindowClosed();
// A hidden outside window, or the pointer coming or going with the left button up, ends its
// orbit drag.
void onOutsideEntry(int state);
void onOutsideWindowStatus(int state);
// Keys, and in the numbers window the mouse, act on the main window as if it had the focus.
void forwardKeyboard(unsigned char key, int x, int y);
void forwardSpecialKey(int key, int x, int y);
void forwardMouse(int button, int state, int x, int y);
void forwardMotion(int x, int y);
void forwardPassiveMotion(int x, int y);
void forwardEntry(int state);
void forwardWindowStatus(int state);
