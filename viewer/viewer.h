// The camera viewer: its state record, start-up, frame, input callbacks and axes.
//
// Everything runs on the GLUT event-loop thread. The input callbacks change `toravel.view` and
// ask for a new frame; `onDisplay` reads it and draws the whole frame.
#pragma once

#include "clipmath/clip_math.h"
#include "geometry/geometry.h"
#include "platform/platform.h"
#include "renderer/renderer.h"

// A point or displacement in model or eye coordinates.
struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline constexpr int CAMERA_SETUP_COUNT = 7;

// How a camera set-up builds its projection matrix.
enum class Projection { Orthographic, Frustum, Perspective };

// One camera: how it builds its projection, the arguments of that call, and how far the eye
// stands from the model. `glOrtho` and `glFrustum` take left, right, bottom, top (for a
// frustum, on the near plane), near and far; `gluPerspective` takes the vertical field of
// view in degrees, the aspect ratio, near and far. An eye distance of 0 leaves the model-view
// matrix the identity. With `lookAt` set (only the explaining views set it), the eye is placed
// by gluLookAt(eye, centre, up) instead, anywhere and turned any way.
struct CameraSetup {
    Projection projection = Projection::Orthographic;
    double left = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double top = 0.0;
    double fieldOfView = 0.0;
    double aspect = 0.0;
    double zNear = 0.0;
    double zFar = 0.0;
    float eyeDistance = 0.0f;
    bool lookAt = false;
    double eye[3] = {0.0, 0.0, 0.0};
    double centre[3] = {0.0, 0.0, 0.0};
    double up[3] = {0.0, 1.0, 0.0};

    bool operator==(const CameraSetup&) const = default;
};

// The camera set-ups, indexed by `cameraMode`: one orthographic view, then a frustum and a
// perspective view that nearly match, for eyes at 10, 5 and 2.5 units from the model. Space
// loads a row into the current camera, `toravel.view.camera`, which the frame draws with.
inline constexpr CameraSetup cameraSetups[CAMERA_SETUP_COUNT] = {
    {Projection::Orthographic, -1.2, 1.2, -1.2, 1.2, 0.0, 0.0, -5.0, 5.0, 0.0f},
    {Projection::Frustum, -0.65, 0.65, -0.65, 0.65, 0.0, 0.0, 5.0, 15.0, 10.0f},
    {Projection::Perspective, 0.0, 0.0, 0.0, 0.0, 14.7, 1.0, 5.0, 15.0, 10.0f},
    {Projection::Frustum, -0.555, 0.555, -0.555, 0.555, 0.0, 0.0, 2.0, 10.0, 5.0f},
    {Projection::Perspective, 0.0, 0.0, 0.0, 0.0, 31.0, 1.0, 2.0, 10.0, 5.0f},
    {Projection::Frustum, -0.325, 0.325, -0.325, 0.325, 0.0, 0.0, 0.5, 10.0, 2.5f},
    {Projection::Perspective, 0.0, 0.0, 0.0, 0.0, 66.0, 1.0, 0.5, 10.0, 2.5f},
};

// The rectangle a camera's volume cuts at a distance in front of the eye, in eye coordinates.
struct CrossSection {
    double left = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double top = 0.0;
};

// The volume's rectangle at eye distance `depth` (for a parallel projection, at every depth).
CrossSection crossSectionAt(const CameraSetup& camera, double depth);
// The vertical and horizontal angles a frustum or perspective camera sees, in degrees; 0 for a
// parallel projection.
double verticalFieldOfView(const CameraSetup& camera);
double horizontalFieldOfView(const CameraSetup& camera);
// The angles between the line of sight and the volume's four sides, in degrees, each counted
// toward its own side (the left one to the left), negative for a side beyond the line of sight:
// left and right add up to the horizontal angle, bottom and top to the vertical one. All 0 for
// a parallel projection.
struct SideAngles {
    double left = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double top = 0.0;
};
SideAngles sideAngles(const CameraSetup& camera);
// The camera as the frame issues it: unchanged, or with the stretch of a window of this size
// fixed, `gluPerspective`'s aspect multiplied by width / height and the other calls widened
// left and right, or bottom and top, by the window's longer side over its shorter one. That
// only widens: a pair's gap grows with its values, so a camera whose pairs are apart in single
// precision gives a valid call at any window size, even where the values pass the edits' bounds.
CameraSetup issuedCamera(const CameraSetup& camera, int stretchFixed, int width, int height);

// The models, their sizes, boxes and lines: the geometry table (geometry/geometry.h).

// A drag with one mouse button, in any window: the button that holds it, whether it is in
// progress, where the pointer was at its press and at its last event, and whether it moved
// past a click since the press.
struct Drag {
    int button = PLATFORM_LEFT_BUTTON;
    bool active = false;
    int startX = 0;
    int startY = 0;
    int lastX = 0;
    int lastY = 0;
    bool moved = false;
};

// What may end a drag besides its own button's release: a press of another button, a move
// with no button held, the pointer coming into or leaving the window, the window hidden. Each
// says that the release may have happened where the window could not see it.
enum class DragEnd {
    Release,
    OtherButtonPressed,
    MoveWithNoButton,
    PointerCrossedEdge,
    WindowHidden
};

// Starts `drag` at window position (x, y).
void startDrag(Drag& drag, int x, int y);
// Ends `drag` when `why` shows that it is over: its release, a move with no button or a hidden
// window always; another button's press (`button`) or the pointer crossing the edge only while
// the left button, which X lets the program ask about, is up for a left-button drag (a drag of
// another button goes on across the edge). Returns whether it was in progress and ended.
bool endDrag(Drag& drag, DragEnd why, int button = -1);

// The viewer's whole state, written by input and read by the frame and the axes.
// Angles are in degrees and are not clamped or wrapped; the scale stays between SCALE_MIN and
// SCALE_MAX.
struct ViewState {
    int lightingOn = 1;                    // lighting is enabled for the next frame
    float scale = 1.0f;                    // uniform scale of the model; also sets the X and Y step
    float angleX = 20.0f;                  // rotation of the model about the eye's X axis
    float angleY = -35.0f;                 // rotation of the model about the eye's Y axis
    Vector3 translation{};                 // translation of the model along the eye's axes
    int cameraMode = 0;                    // row of the camera set-up table, 0 to 6
    Drag turn{};                           // a left-button drag turning the model, in window pixels
    int sizePreset = 0;                    // row of the window-size presets, 0 to 2
    int gridOn = 0;                        // draw the reference grid in the model's XY plane
    CameraSetup camera = cameraSetups[0];  // the current camera: a set-up row, maybe edited
    int stretchFixed = 0;                  // the projection follows the window's aspect ratio
    ModelKind model = ModelKind::CubeAndAxes;  // what the frame draws at the model transform
};

// A window's size in pixels.
struct WindowSize {
    int width = 200;
    int height = 200;
};

// The model's scale stays within these bounds: a millionth to a million. Page Up and Page Down
// refuse a step that would leave them, so the scale stays finite and normal, and the opposite
// key always brings it back.
inline constexpr float SCALE_MIN = 1.0e-6f;
inline constexpr float SCALE_MAX = 1.0e6f;
inline constexpr int SIZE_PRESET_COUNT = 3;

// Colours of the axes, their labels and the grid (RGBA).
inline constexpr float colorYellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr float colorCyan[4] = {0.0f, 1.0f, 1.0f, 1.0f};
inline constexpr float colorMagenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr float colorGrey[4] = {0.5f, 0.5f, 0.5f, 1.0f};

// The main window's depth buffer: the bits asked for on the command line (0 when nothing was
// asked: GLUT's usual request) and, once the window is open, the bits it has.
struct DepthBuffer {
    int asked = 0;
    int bits = 0;
};

struct ToravelState;

// The main window's frame as the state makes it, worked out once for each frame a window
// draws (or once for each input event that needs it) by frameSetup and read by every view:
// the camera as the frame issues it for the window's size, the matrices OpenGL holds while the
// model is drawn (the projection, and the model-view matrix with the eye placement and the
// model transform) and the viewport.
struct FrameSetup {
    CameraSetup issued{};
    double projection[16] = {};
    double modelView[16] = {};
    ViewportRect viewport{};
};
// Works the frame out through `renderer`, that of the current window's context: the frame's
// own calls on its matrices, read back and put back, so that the numbers are OpenGL's own.
FrameSetup frameSetup(Renderer& renderer, const ToravelState& state);
// The matrices OpenGL holds while the main window draws its model with this camera: the
// projection and the model-view matrix with the eye placement and the model transform. Made
// by the frame's own calls on the matrices of `renderer`'s context, which are put back.
void frameMatrices(Renderer& renderer, const ToravelState& state, const CameraSetup& camera,
                   double projection[16], double modelview[16]);

// The explaining views' own state (explain/explain.h), reached through the program's state
// while they run.
struct ExplainWorld;

// The program's whole state, in one record: what input changes and every window draws from.
// Its one instance, `toravel`, is reached only by the window system's callbacks and by the
// start-up; they hand it on to whatever they call.
struct ToravelState {
    ViewState view{};
    // The main window's size as GLUT last reported it. Kept here so that a frame needs no
    // query of the window system, which costs a round trip to the X server each time.
    WindowSize window{};
    DepthBuffer depthBuffer{};
    // The main window's renderer, and the backend every window's renderer takes.
    Renderer frameRenderer{};
    RendererBackend rendererBackend = RendererBackend::Fixed;
    // Asked for frames of the other windows that show the state, when set.
    void (*follower)() = nullptr;
    // Drawn by the display callback over the frame, before it is presented, when set: the
    // explaining views' marks. Unset, the frame is the viewer's own.
    void (*overlay)(Renderer& renderer, const ToravelState& state,
                    const FrameSetup& frame) = nullptr;
    ExplainWorld* explain = nullptr;  // null without --explain
};

extern ToravelState toravel;

// Start-up (startup.cpp)

// Hands the command line to GLUT, opens the window, fixes light and material and registers
// the callbacks; everything `main` does before it enters the event loop. A depth buffer of
// `depthBits` bits is asked for when that is not 0; one that cannot be had is said in one
// line on standard error, and the program goes on with what GLUT gives. Returns false, with a
// line on standard error and before any connection to the display, when -geometry is refused.
// Every window draws through a renderer with `backend`; the shader backend asks the window
// system for an OpenGL 3.3 core context. False, with a line, when the backend cannot start.
bool startViewer(int* argc, char** argv, int depthBits = 0,
                 RendererBackend backend = RendererBackend::Fixed);
// Sets the fixed light, the material and the depth test once, while the model-view matrix is
// still the identity, so the light stays fixed relative to the eye.
void initLighting(Renderer& renderer);

// Frame (frame.cpp)

// The display callback: draws the frame, presents it and reports a pending OpenGL error.
void onDisplay();
// The reshape callback: records the window's new size for the frames to come.
void onReshape(int width, int height);
// Draws one complete frame into the back buffer without presenting it.
void drawFrame(Renderer& renderer, const ToravelState& state, const FrameSetup& frame);
// Draws the wire cube of edge 1.3 in the current model frame, with no colour of its own.
void drawCube(Renderer& renderer);
// Draws the current model's shape (without the axes) in the current model frame.
void drawModelShape(Renderer& renderer, const ToravelState& state);
// Draws a model's lines from the geometry table as GL_LINES, in the current colour.
void drawModelLines(Renderer& renderer, ModelKind model);
// Makes set-up `mode` the current one: `cameraMode` and a fresh copy of its row, stretch not
// fixed; edits of the previous camera are forgotten.
void loadCameraSetup(ToravelState& state, int mode);
// Loads the camera's projection, then leaves the model-view matrix selected holding only the
// eye placement. The window's shape is ignored unless the caller fixed the stretch.
void applyCameraSetup(Renderer& renderer, const CameraSetup& setup);
// Multiplies the current matrix by the eye placement: the model pushed `eyeDistance` away, or
// the look-at camera's gluLookAt.
void applyEyePlacement(Renderer& renderer, const CameraSetup& setup);
// Writes the projection call of a camera as the frame issues it, such as
// "gluPerspective(31, 1, 2, 10)"; returns what snprintf returns.
int formatProjectionCall(const CameraSetup& setup, char* text, int size);
// Reads a projection call as formatProjectionCall and the code of `w` write it, such as
// "glFrustum(-0.125, 0.425, -0.225, 0.325, 0.5, 10)" (spaces anywhere between the parts, a
// semicolon at the end allowed) into the camera's kind and arguments, leaving its eye placement;
// false, changing nothing, for any other text or a number that is not finite.
bool readProjectionCall(const char* text, CameraSetup& camera);
// Reads a finite number written in the C locale after any spaces, such as "-0.125" or "1e-3";
// returns where it ends, or null when the text does not begin with one.
const char* readNumber(const char* text, double& value);
// Draws the model in the eye's frame (the current matrix holds the eye placement): the eye's
// fixed light, lighting on or off from `lightingOn`, then the axes and the cube at the model
// transform.
void drawModel(Renderer& renderer, const ToravelState& state);
// Moves, turns and scales the model from the view state onto the current matrix: points are
// scaled, turned about Y, then about X (both axes fixed to the eye), then moved along the
// eye's axes.
void applyModelTransform(Renderer& renderer, const ToravelState& state);
// Prints the error line for the first pending OpenGL error, if there is one.
void reportGlError(Renderer& renderer);

// Window status (input.cpp)

// Window-status callback: a hidden window ends the drag and checks that it still exists.
void onWindowStatus(int state);
// Entry callback: the pointer came or went with the left button up, so a drag is over.
void onEntry(int state);

// Redraws (frame.cpp)

// Called by whatever changes the view state: asks the current window for a frame, then the
// follower, if any, for frames of the other windows that show the state.
void viewStateChanged(const ToravelState& state);
// The largest width and the largest height among the window-size presets.
WindowSize largestPresetSize();

// Input (input.cpp)

// Keyboard callback: lighting, camera set-up, window size, moves along the eye's axes, Esc.
void onKeyboard(unsigned char key, int x, int y);
// Special-key callback: the arrows turn the model, Page Up and Page Down scale it.
void onSpecialKey(int key, int x, int y);
// Mouse-button callback: the left button starts and ends a drag.
void onMouse(int button, int state, int x, int y);
// Motion callback: a left-button drag turns the model one degree per pixel.
void onMotion(int x, int y);
// Follows a drag in progress to (x, y): the pixels moved since its last event go to dx and dy
// and (x, y) becomes the last position; false, changing nothing, when no drag is in progress.
bool followDrag(Drag& drag, int x, int y, double& dx, double& dy);
// Passive-motion callback: a pointer moving with no button held ends a drag whose release was
// lost.
void onPassiveMotion(int x, int y);

// Axes (axes.cpp)

// Draws the three unit axes with their labels, and the grid when it is on, with lighting off.
// Leaves the current colour at the last colour drawn.
void drawAxes(Renderer& renderer, const ToravelState& state);
