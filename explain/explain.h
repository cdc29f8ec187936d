// The explaining views of `toravel-viewer --explain`: the main window's scene seen from outside
// with the eye and the viewing volume, and the numbers behind the main window's picture. They
// read the viewer's state (`toravel.view`, `toravel.window`); only their keys and the numbers
// window's fields change it, by editing the current camera. The program's `main` connects them
// to the viewer.
#pragma once

#include "clipmath/clip_math.h"
#include "textoverlay/textoverlay.h"
#include "viewer/viewer.h"

// Where the outside camera stands on its orbit around what it frames. A left-button drag in
// the outside window turns it, a right-button drag pans it, the mouse wheel zooms toward the
// pointer, Home puts it back.
struct OutsideOrbit {
    float yaw = 35.0f;    // degrees about the world's vertical, y; 0 looks along the world's
                          // -z, from straight behind the eye of glTranslatef
    float pitch = 25.0f;  // degrees above the horizontal, kept within PITCH_LIMIT
    int zoomSteps = 0;    // the distance is ZOOM_STEP to this power times the framing one
    double pan[3] = {};   // how far the point looked at moved from the framed centre
    Drag turn{};          // a left-button drag turning the orbit
    Drag move{PLATFORM_RIGHT_BUTTON};  // a right-button drag panning it
};

// What the outside camera frames: the eye, the near plane and the model, or also the whole
// viewing volume.
enum class OutsideFraming { EyeNearAndModel, WholeVolume };

// A camera argument that the numbers window shows as a field and the keys edit: those of the
// projection call, then the eye distance of glTranslatef or the nine of gluLookAt.
enum class CameraField {
    Left,
    Right,
    Bottom,
    Top,
    FieldOfView,
    Aspect,
    Near,
    Far,
    EyeDistance,
    EyeX,
    EyeY,
    EyeZ,
    CentreX,
    CentreY,
    CentreZ,
    UpX,
    UpY,
    UpZ
};
inline constexpr int CAMERA_FIELD_MAX = 15;  // six of glOrtho or glFrustum, nine of gluLookAt

// A value being typed into a field after a click on it: the field (-1 while none is open) and
// the characters typed so far.
inline constexpr int FIELD_ENTRY_SIZE = 12;  // the most characters an entry takes, and its end
struct FieldEntry {
    int field = -1;
    char text[FIELD_ENTRY_SIZE + 1] = {};
    int length = 0;
};

// Editing of the current camera: the field Tab selected, the field under the pointer in the
// numbers window, the field being dragged (and whether the pointer moved since the press: a
// press and release without moving is a click, which opens the field for typing), the entry
// being typed, the round of kind switches in progress and the message the last key left.
struct CameraEditing {
    int selected = -1;  // index into the camera's fields, -1 for none
    int hovered = -1;
    Drag drag{};       // a left-button drag on a field
    int dragged = -1;  // the field it holds, while it is in progress
    double dragStartValue = 0.0;
    bool dragFine = false;  // Shift was held at the press: a tenth of a step a step
    FieldEntry entry{};
    int kindSwitches = 0;      // presses of p since the camera was last changed otherwise
    CameraSetup cycleStart{};  // the camera before the first of them
    int refused = -1;          // the field whose last edit was refused: gluLookAt had no matrix
    char message[80] = {};
};

// Where a field of the current camera is written in the numbers window: its line, and the
// first character and the number of characters it takes there.
struct NumbersFieldPlace {
    int line = -1;
    int column = 0;
    int length = 0;
};

// What the clip-space window shows: the model in the main eye's coordinates with the viewing
// volume; in clip coordinates, as a plot of x, y or z against w with the wedge -w to w that
// holds what is inside for that axis; or in normalised device coordinates after the divide by
// w. `c` goes on to the next.
enum class ClipStage { EyeSpace, ClipSpaceX, ClipSpaceY, ClipSpaceZ, DeviceCoordinates };
inline constexpr int CLIP_STAGE_COUNT = 5;

// The vertex probe: the step `k` reached, -1 for none. `k` steps through the eight corners of
// the model's box (for the grid, through its crossings that the main window shows, nearest the
// eye first) and then off; a click near a corner in the main window picks it, a click near an
// edge the point of the edge nearest the pointer.
inline constexpr int PROBE_CORNER_COUNT = 8;
inline constexpr int PROBE_STEP_COUNT = 8;  // the grid's crossings `k` steps through, at most
// What the probe shows: the corner of the box `probe` names, a point a click found on an edge,
// or the grid crossing `k` stepped to.
enum class ProbeSpot { Corner, OnEdge, GridCrossing };
inline constexpr int PROBE_LINE_COUNT = 7;  // the most lines it adds to the numbers window

// The numbers window's width: the longest call, 69 characters, and beside the lines below it
// the depth plot.
inline constexpr int NUMBERS_NATURAL_WIDTH = 780;
// Its height without the probe's lines: 21 lines of text.
inline constexpr int NUMBERS_BASE_HEIGHT = 330;
// Its height while the probe's seven lines are shown too.
inline constexpr int NUMBERS_PROBE_HEIGHT = 435;
// The lines the depth step adds while the model is the nearly coplanar squares, and the height
// they add to either.
inline constexpr int NUMBERS_DEPTH_LINE_COUNT = 2;
inline constexpr int NUMBERS_DEPTH_HEIGHT = 30;

// The model's lines as the frame draws them, each a segment in model coordinates: the axes,
// then the shape's (the cube's edges, the row's cubes' edges, the grid's lines, the squares'
// sides, or the edges of the box the teapot fills). What a line is, for its name: an axis
// (`first` 0 to 2 for x, y, z), an edge of a box from corner `first` to corner `second` (bit 0
// of an index picks +x, bit 1 +y, bit 2 +z; `group` the row's cube, -1 for the one box), a grid
// line (`first` 0 for x = `second`, 1 for y = `second`) or side `first` of square `group`.
enum class EdgePart { Axis, BoxEdge, GridLine, SquareSide };
struct ModelEdge {
    Homogeneous from{};
    Homogeneous to{};
    const float* colour = nullptr;
    EdgePart part = EdgePart::BoxEdge;
    int group = -1;
    int first = 0;
    int second = 0;
};
// Room for the most lines a model has: the grid's 400 and the three axes.
inline constexpr int MODEL_EDGE_MAX = GRID_LINE_COUNT + 3;
inline constexpr float colorModelEdge[4] = {0.85f, 0.6f, 1.0f, 1.0f};  // the shape's lines
int modelEdges(ModelKind model, ModelEdge edges[MODEL_EDGE_MAX]);
// The line's name as the probe gives it ("edge 3-7", "edge 1-2 of cube 3", "grid line x = 4",
// "x axis", "side 2 of square 1").
void edgeName(const ModelEdge& edge, char* text, int size);

// The explaining windows (GLUT ids; 0 for a window not open or closed) and the outside camera.
struct ExplainState {
    int mainWindow = 0;
    int outsideWindow = 0;
    int numbersWindow = 0;
    int clipWindow = 0;
    int outsideWidth = 400;  // the windows' sizes as GLUT last reported them
    int outsideHeight = 400;
    int numbersWidth = 780;
    int numbersHeight = NUMBERS_BASE_HEIGHT;  // taller while the probe's lines need it
    int clipWidth = 300;
    int clipHeight = 300;
    OutsideOrbit orbit{};
    OutsideFraming framing = OutsideFraming::EyeNearAndModel;
    CameraEditing editing{};
    OutsideOrbit clipOrbit{};
    ClipStage clipStage = ClipStage::ClipSpaceX;
    int probe = -1;
    ProbeSpot probeSpot = ProbeSpot::Corner;
    Homogeneous probeAt{};           // the point on an edge or the crossing, in model coordinates
    ModelEdge probeEdge{};           // the edge a clicked point lies on
    bool keysShown[3] = {};          // F1: the outside, numbers, clip-space window's keys shown
    bool frameCodeDropSaid = false;  // the line saying that w's code was dropped is written
    int textStep = 0;                // the text's size: an index into TEXT_SIZE_FACTORS
};

// The explaining windows' renderers, one for each window's context, started when the window
// opens with the backend of the main window's.
struct ExplainRenderers {
    Renderer outside{};
    Renderer numbers{};
    Renderer clip{};
};
// The renderer of the current window (the main window's where no explaining window is current).
Renderer& currentWindowRenderer();

inline constexpr float PITCH_LIMIT = 85.0f;
inline constexpr float ORBIT_DEGREES_PER_PIXEL = 0.5f;
inline constexpr double ZOOM_STEP = 1.1;
inline constexpr int ZOOM_STEPS_IN = -12;  // nearest: 1.1^-12, about 0.32 of the framing distance
inline constexpr int ZOOM_STEPS_OUT = 17;  // farthest: 1.1^17, about 5 times it

// Colours of the outside view (RGBA), each channel a whole number of 255ths.
inline constexpr float outsideBackground[4] = {0.2f, 0.2f, 0.2f, 1.0f};
inline constexpr float colorNearPlane[4] = {0.2f, 0.8f, 0.4f, 1.0f};
inline constexpr float colorFarPlane[4] = {1.0f, 0.6f, 0.2f, 1.0f};
inline constexpr float colorVolumeEdge[4] = {0.8f, 0.8f, 0.8f, 1.0f};
inline constexpr float colorEye[4] = {1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr float colorProbe[4] = {1.0f, 0.45f, 0.0f, 1.0f};  // its mark, its label
// The outside view's labels stand on plates of this colour, LABEL_PADDING pixels past their ink.
inline constexpr float colorLabelPlate[4] = {0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr int LABEL_PADDING = 2;
// The part of the model outside the viewing volume, which the main window clips, shows this
// much of its colour over the background.
inline constexpr float OUTSIDE_PART_OPACITY = 0.35f;

// Bounds of the camera's arguments: no edit makes a call invalid.
inline constexpr double MIN_GAP = 0.01;   // between left and right, bottom and top, near and far
inline constexpr double MIN_NEAR = 0.01;  // near, for a frustum and a perspective
inline constexpr double MIN_FIELD_OF_VIEW = 1.0;  // degrees, for gluPerspective
inline constexpr double MAX_FIELD_OF_VIEW = 179.0;
inline constexpr double MIN_ASPECT = 0.01;
inline constexpr double MAX_ASPECT = 100.0;
inline constexpr double MAX_MAGNITUDE = 10000.0;  // of every other argument and the eye distance
inline constexpr int PIXELS_PER_STEP = 2;         // of a drag on a field

// The numbers window's layout: 10-pixel characters from MARGIN on, one line every LINE_HEIGHT.
inline constexpr int NUMBERS_MARGIN = 10;
inline constexpr int NUMBERS_LINE_HEIGHT = 15;
inline constexpr int NUMBERS_CHARACTER_WIDTH = 10;

// The explaining windows' text size (text_size.cpp): `]` and `[` step it up and down, for
// every explaining window together, from 1 (the overlay's normal font, the size the windows were
// made for) to 3 times that, for a projector. Above 1 the text is TEXT_SIZE_FONT, loaded with
// its ink as tall as the normal font's times the step's factor, where it loads; else the normal
// font with its bits enlarged by the whole scale nearest the factor.
inline constexpr int TEXT_SIZE_STEP_COUNT = 5;
inline constexpr double TEXT_SIZE_FACTORS[TEXT_SIZE_STEP_COUNT] = {1.0, 1.5, 2.0, 2.5, 3.0};
inline constexpr const char* TEXT_SIZE_FONT = "DejaVu Sans Mono";
// The normal font's ink from the top of its tallest lowercase letter to the bottom of its
// descenders; the loaded font's pixel size is this times the factor over TEXT_SIZE_FONT_INK.
inline constexpr int NORMAL_INK_HEIGHT = 13;
inline constexpr double TEXT_SIZE_FONT_INK = 0.97;  // DejaVu Sans Mono's d over p, in ems
// How the explaining windows write at a size step: the font (for the theta too) and its scale,
// one character's advance, one line's height, the margin around the text, and how far a line's
// baseline stands above the bottom of its row and its ink reaches above and below it.
struct ExplainText {
    int step = 0;
    double factor = 1.0;
    TextoverlayFont font = TEXTOVERLAY_FONT_NORMAL;
    TextoverlayFont greek = TEXTOVERLAY_FONT_GREEK;  // theta: 'q' in it, or U+03B8 when loaded
    bool loaded = false;
    int scale = 1;  // the overlay's text scale to draw it with
    int characterWidth = 10;
    int lineHeight = 15;
    int margin = 10;
    int baseline = 4;
    int ascent = 11;
    int descent = 2;
};
// The text at a step (kept within 0 to TEXT_SIZE_STEP_COUNT - 1); the font is loaded the first
// time a step asks for it and kept.
ExplainText explainTextAt(int step);
// The text at the explaining windows' current step.
ExplainText explainText();
// A length of the windows' layout at the text's size: `pixels` times its factor, rounded.
int textPixels(const ExplainText& text, double pixels);
// `]` and `[`: the next larger or smaller size, the windows placed again to hold their text.
void stepTextSize(int steps);
// Draws `length` characters of `text` with the baseline's left end at window pixel (x, y) from
// the lower left, in the current colour; a `greekSymbol` (FONT_GREEK's letter for it, 'q' for
// theta), when not 0, comes first, one character wide.
void drawExplainText(Renderer& renderer, const ExplainText& font, float x, float y,
                     char greekSymbol, const char* text, int length);

// The outside camera for a set-up and an orbit: gluPerspective(fieldOfView, window aspect,
// zNear, zFar) and gluLookAt(eye, target, up), in the main eye's coordinates.
struct OutsideCamera {
    double eye[3] = {};
    double target[3] = {};
    double up[3] = {0.0, 1.0, 0.0};
    double fieldOfView = 40.0;
    double distance = 0.0;  // from the eye to the target
    double zNear = 0.1;
    double zFar = 100.0;
};

// Frames the eye, the near plane and the model (and, for the whole volume, the far plane) from
// the orbit's direction, with near and far planes that hold the model and the volume.
OutsideCamera outsideCamera(const ToravelState& state, const CameraSetup& setup,
                            const OutsideOrbit& orbit, OutsideFraming framing, double aspect);
// The box, in the main eye's coordinates, that the outside camera frames: the eye, the near
// rectangle (for the whole volume, the far one too), the model's sphere and, for the grid, not
// its 400 units but the part of it inside the viewing volume.
void outsideFramedBox(const ToravelState& state, const CameraSetup& setup, OutsideFraming framing,
                      double low[3], double high[3]);
// Starts a frame of a window seen through an orbiting camera (the outside and clip-space
// views): clears it to the views' ground and loads the camera's projection and placement.
void beginOrbitView(Renderer& renderer, const OutsideCamera& camera, int width, int height);

// Draws the viewing volume's lines in the main eye's coordinates: the near and far rectangles
// and the edges between them (and from the eye to the near corners for a perspective).
void drawViewingVolume(Renderer& renderer, const CameraSetup& setup);

// The viewing volume's eight corners in the main eye's coordinates: the near rectangle (lower
// left, lower right, upper right, upper left), then the far rectangle in the same order.
void viewingVolumeCorners(const CameraSetup& setup, double corners[8][3]);

// The numbers window's text: one item a line. A line may begin with one symbol drawn with
// FONT_GREEK (0 for none), followed by its text in FONT_NORMAL.
inline constexpr int NUMBERS_LINE_COUNT = 30;
inline constexpr int NUMBERS_LINE_SIZE = 128;  // gluLookAt's nine values at their widest
struct NumbersLine {
    char greekSymbol = 0;
    bool heading = false;
    bool warning = false;  // a message of the last key, in a colour of its own
    char text[NUMBERS_LINE_SIZE] = {};
};
struct NumbersText {
    NumbersLine lines[NUMBERS_LINE_COUNT];
    int count = 0;
    NumbersFieldPlace fields[CAMERA_FIELD_MAX];  // in the order of `cameraFields`
    int fieldCount = 0;
};

// How the numbers window sets its text at a size. At its natural size and down to the width
// of the longest call, the overlay's normal font, one line a row, with the depth plot right of
// the lines from DEPTH_PLOT_FIRST_LINE on while it has DEPTH_PLOT_LEAST_WIDTH; narrower, a
// compact font of its own, the longer lines continued on the next row (moved in by
// COMPACT_INDENT), and no plot. Only rows that fit whole are drawn.
inline constexpr int COMPACT_MARGIN = 6;
inline constexpr int COMPACT_LINE_HEIGHT = 11;
inline constexpr int COMPACT_CHARACTER_WIDTH = 6;
inline constexpr int COMPACT_INDENT = 2;
// The longest lines the window is made for: the call, every other line (which then ends
// before the depth plot), a matrix row. The compact text is never narrower than a matrix row.
inline constexpr int NUMBERS_CALL_COLUMNS = 69;
inline constexpr int NUMBERS_TEXT_COLUMNS = 57;
inline constexpr int NUMBERS_MATRIX_COLUMNS = 43;
inline constexpr int NUMBERS_ROW_MAX = 3 * NUMBERS_LINE_COUNT;
// A row of the window: characters `first` to `first + length` of a line, moved in by `indent`
// characters.
struct NumbersRow {
    int line = 0;
    int first = 0;
    int length = 0;
    int indent = 0;
};
struct NumbersLayout {
    ExplainText font{};    // the text's size, in which the rows are drawn unless compact
    bool compact = false;  // in the compact font (narrow at size 1)
    bool wrapped = false;  // the longer lines continued on the next rows (narrow at any size)
    int characterWidth = NUMBERS_CHARACTER_WIDTH;
    int lineHeight = NUMBERS_LINE_HEIGHT;
    int margin = NUMBERS_MARGIN;
    int baseline = 4;  // from a row's bottom to its baseline; a compact row has none
    bool depthPlot = false;
    NumbersRow rows[NUMBERS_ROW_MAX];
    int rowCount = 0;   // rows the text takes
    int rowsShown = 0;  // the first rows, those that fit the window's height whole
};
// Above size 1 the narrow window wraps its lines in the text's own font, never the compact one.
NumbersLayout layOutNumbers(const NumbersText& text, int width, int height,
                            const ExplainText& font = explainText());
// Where a field is drawn: its row and its box in the window's pixels, from the top left;
// false when its row is not shown.
struct FieldBox {
    int row = 0;
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};
bool fieldBox(const NumbersLayout& layout, const NumbersFieldPlace& place, FieldBox& box);
// The field whose box, as its highlight covers it (a pixel more either side of its
// characters, the whole height of its row), holds window pixel (x, y) from the top left; -1
// for none.
int fieldAtPoint(const NumbersText& text, const NumbersLayout& layout, int x, int y);

// A size the numbers window can take, with how well it shows its text there: 1 at its natural
// size, a little less without the depth plot, less than half in the compact font.
struct NumbersSizeChoice {
    WindowSize size{};
    double quality = 1.0;
};
inline constexpr int NUMBERS_SIZE_CHOICE_COUNT = 6;  // at one text size
inline constexpr int NUMBERS_SIZE_CHOICE_MAX = NUMBERS_SIZE_CHOICE_COUNT * TEXT_SIZE_STEP_COUNT;
// The sizes, from the natural one down, at which the longest text the window is made for (with
// the probe's lines or without, with the depth step's lines or without) shows whole at the text
// size `step`; then, for a screen too small for them, those of each smaller size in turn, worth
// less the smaller (the text keeps its size there and wraps, and the rows that do not fit are left
// out). Returns how many.
inline constexpr double NUMBERS_SMALLER_STEP_QUALITY = 0.4;  // the worth of a step smaller
int numbersSizeChoices(bool probe, bool depthLines, int step,
                       NumbersSizeChoice choices[NUMBERS_SIZE_CHOICE_MAX]);
// Where the depth plot's panel starts at a text size: right of the lines beside it.
int depthPlotLeft(const ExplainText& font);
inline constexpr int DEPTH_PLOT_LEAST_WIDTH = 160;  // of its panel, right of DEPTH_PLOT_LEFT:
                                                    // its labels whole

// Draws text in the compact font with the bottom of its first character cell at window pixel
// (x, y), from the lower left, in the current colour; a `greekSymbol` (FONT_GREEK's
// letter for it, such as 'q' for theta), when not 0, comes first.
void drawCompactText(Renderer& renderer, float x, float y, char greekSymbol, const char* text,
                     int length);
// Breaks a line of compact text into rows of `columns` characters at most (the first row `first`
// fewer, the rows after it COMPACT_INDENT fewer): after the last space that leaves a row at
// most WRAP_WORD_ROOM characters short, else at the row's end. No number the program writes is
// longer, so numbers and fields stay whole. Writes up to `room` rows (the first character and
// the length of each) and returns how many the line takes; with no text, the most rows a line
// of `length` characters can take.
inline constexpr int WRAP_WORD_ROOM = 12;
struct TextRow {
    int first = 0;
    int length = 0;
};
int wrapText(const char* text, int length, int columns, int first, TextRow rows[], int room);

// A number as text, kept in a record so that a line can take several without a buffer each.
struct NumberText {
    char text[32] = {};
};
// One value formatted like printf with `format` (one conversion of a double), never as a
// negative zero: "-0", "-0.00" and "  -0.0000" come out as "0", "0.00" and "   0.0000".
NumberText formatNumber(const char* format, double value) __attribute__((format(printf, 1, 0)));
// A coordinate, in every coordinate line of the numbers window alike: four decimals
// ("0.1000" beside "0.0948"), and four significant digits with an exponent from
// COORDINATE_EXPONENT_FROM on, so that a line keeps its width.
inline constexpr double COORDINATE_EXPONENT_FROM = 1.0e5;
NumberText formatCoordinate(double value);

// Adds a line to the numbers window's text, formatted like printf.
NumbersLine& addNumbersLine(NumbersText& text, bool heading, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Editing the camera (editing.cpp)

// The camera's fields in the order of its call's arguments, then the eye distance; how many.
int cameraFields(Projection projection, CameraField fields[CAMERA_FIELD_MAX]);
// The same for the camera as it places its eye: the eye distance, or gluLookAt's nine
// arguments for a look-at camera.
int cameraFields(const CameraSetup& camera, CameraField fields[CAMERA_FIELD_MAX]);
double fieldValue(const CameraSetup& camera, CameraField field);
// The values a field may take with the camera's other arguments as they are.
void fieldRange(const CameraSetup& camera, CameraField field, double& low, double& high);
// Sets a field to `value` rounded to four significant digits and kept within its range. A
// look-at value that would leave gluLookAt without a matrix (see lookAtUsable) is refused: the
// field keeps its value, and the answer is false.
bool setFieldValue(CameraSetup& camera, CameraField field, double value);
// Whether gluLookAt(eye, centre, up) has a matrix that single precision keeps: eye and centre
// at least MIN_GAP apart, up at least MIN_GAP long, and the sine of the angle between up and
// the line of sight at least LOOK_AT_LEAST_SINE.
inline constexpr double LOOK_AT_LEAST_SINE = 1.0e-5;
bool lookAtUsable(const double eye[3], const double centre[3], const double up[3]);
// l: the camera with its eye placed the other way, with the same matrix where it can.
// glTranslatef(0, 0, -d) becomes gluLookAt(0, 0, d, 0, 0, 0, 0, 1, 0) (at d = 0, the centre at
// (0, 0, -1)); a look-at of that form, eye and centre on the z axis, the eye in front and up
// along +y, becomes the translate again, and any other takes d as its eye-to-centre distance,
// kept within the eye distance's bounds, and says so in `distanceTaken`.
CameraSetup switchedEyePlacement(const CameraSetup& camera, bool& distanceTaken);
// How far in front of the eye the model's origin stands along the line of sight, as the
// model-view line places the eye: the translate's d, or for gluLookAt the origin's offset from
// its eye measured along the direction from eye to centre (negative behind the eye). p keeps
// the volume's cross-section at this depth.
double eyeDepth(const CameraSetup& camera);
// The eye placement's matrix (column-major) as applyEyePlacement makes it, on the CPU.
void eyePlacementMatrix(const CameraSetup& camera, double matrix[16]);
// Whether the field stands at an end of its range.
bool fieldAtBound(const CameraSetup& camera, CameraField field);
// The step of + and - for a value: a tenth of its power of ten (0.01 for 0.5, 1 for 15).
double fieldStep(double value);
// Near and far of a frustum and a perspective step by a factor instead: up multiplies by
// NEAR_FAR_FACTOR, down divides by it. (glOrtho's near and far, which may be 0 or negative,
// keep the steps of fieldStep.)
inline constexpr double NEAR_FAR_FACTOR = 1.25;
// A field's value `steps` steps (whole or not, up or down) from `value`, before its bounds.
double steppedFieldValue(const CameraSetup& camera, CameraField field, double value, double steps);
// Typing into a field: digits, one '-' first, one '.', Backspace (8, or Delete, 127) taking the
// last character off. Returns whether the key was one of these; other keys change nothing.
bool editEntry(FieldEntry& entry, unsigned char key);
// The number an entry holds; false when it holds none (empty, "-", ".").
bool entryNumber(const FieldEntry& entry, double& value);
// Enter: sets the field to the entry's number, kept within its range (the field then shows at
// its bound); false, changing nothing, when the entry holds no number. `taken`, when given,
// says whether setFieldValue took the number or refused it.
bool applyEntry(CameraSetup& camera, CameraField field, const FieldEntry& entry,
                bool* taken = nullptr);
// 0: the model's move, turns and scale as at start (what X, Y, Z, the arrows and Page Up and
// Page Down change).
void resetModelPose(ViewState& view);
// The camera of the next kind, orthographic, frustum, perspective, orthographic again, with
// the same cross-section at the eye distance (at the near plane for an eye distance of 0) and
// the same near and far planes; false with a message when the camera has no such form.
bool switchedKind(const CameraSetup& camera, CameraSetup& next, const char*& message);

// p from a parallel camera whose eye lies inside the model first moves the eye back along the
// line of sight to where a frustum of this vertical angle has the volume's height at the model.
inline constexpr double MOVED_BACK_FIELD_OF_VIEW = 30.0;
// How far the model reaches from its origin: its box's farthest corner, times the scale.
double modelReach(ModelKind model, float scale);
// Whether the eye lies within `reach` of the model's origin, which the eye placement puts, with
// the model's move, at (move.x, move.y, move.z - eye distance) in the eye's coordinates, or
// wherever gluLookAt takes the moved origin.
bool eyeInsideModel(const CameraSetup& camera, const Vector3& move, double reach);
// The camera with its eye moved back to where its rectangle, seen from the eye, spans
// MOVED_BACK_FIELD_OF_VIEW from its bottom to its top (to four digits of the distance): the
// frustum p then makes keeps the volume's cross-section at the model with that vertical angle.
// Near and far move back with the eye, so the volume's planes keep their places around the
// model; a look-at's eye moves back along its line of sight (each coordinate to four digits).
CameraSetup eyeMovedBack(const CameraSetup& camera);

// Keys of the explaining views, in every window, the main one included: those of EXPLAIN_KEYS
// and EXPLAIN_SPECIAL_KEYS act as their entry says; the others go to the viewer.
void onExplainKeyboard(unsigned char key, int x, int y);
void onExplainSpecialKey(int key, int x, int y);
// A key the explaining windows act on themselves (a character, or GLUT's code of a special
// key), what it does, and whether the viewer then acts on it too.
struct ExplainKey {
    int key = 0;
    void (*act)() = nullptr;
    bool viewerToo = false;
};
extern const ExplainKey EXPLAIN_KEYS[];
extern const int EXPLAIN_KEY_COUNT;
extern const ExplainKey EXPLAIN_SPECIAL_KEYS[];
extern const int EXPLAIN_SPECIAL_KEY_COUNT;
// The numbers window's mouse: a left drag on a field edits it, any other goes to the viewer.
void onNumbersMouse(int button, int state, int x, int y);
void onNumbersMotion(int x, int y);
void onNumbersPassiveMotion(int x, int y);
// The pointer entered or left the numbers window: the highlight goes with it.
void onNumbersEntry(int state);

// Describes the main window's frame from the viewer's state: set-up, projection call, field of
// view, window and stretch, both matrices (computed by OpenGL in the current context with the
// frame's own calls), the model's move, turns and scale, lighting.
void describeMainFrame(const ToravelState& state, NumbersText& text, const FrameSetup& frame);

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

// Where the explaining windows open, in the order they are made (the outside view, the
// numbers, then the clip-space view): beside the main window at its largest (its first size or
// the largest preset), each wholly on the screen, none covering the main window or another; a
// window manager's frame around each window is counted as part of it. They keep their natural
// sizes where these fit; where they do not, the outside and clip-space windows are made smaller
// in proportion (by one scale) and the numbers window takes a size its text adapts to (see
// numbersSizeChoices), whichever keeps the least-shrunk window largest. Above text size 1 the
// natural sizes are those times the size's factor.
inline constexpr int EXPLAIN_GAP = 50;
inline constexpr int EXPLAIN_SMALL_GAP = 30;  // where the screen has no room for the wider one
inline constexpr int EXPLAIN_LEAST_GAP = 10;  // where it has room for neither
inline constexpr int EXPLAIN_WINDOW_COUNT = 3;
inline constexpr WindowSize OUTSIDE_NATURAL_SIZE{400, 400};
inline constexpr WindowSize CLIP_NATURAL_SIZE{300, 300};
// The outside and clip-space windows are never made smaller than this part of their natural size.
inline constexpr double LEAST_VIEW_SCALE = 0.2;

// What the placement starts from.
struct PlacementRequest {
    WindowPlacement main{};      // the main window's place and first size
    WindowSize largestPreset{};  // the largest window-size preset
    WindowSize screen{0, 0};     // 0 by 0 when unknown: any place is on it
    WindowFrame frame{};         // what the window manager adds around every window
    bool probe = false;          // the numbers window shows the probe's lines
    bool depthLines = false;     // and the depth step's
    int textStep = 0;            // the explaining windows' text size
};

// Where the explaining windows go: each window's place (where its frame, if any, starts, as
// glutInitWindowPosition and glutPositionWindow take it) and its own size.
struct ExplainPlacement {
    WindowPlacement windows[EXPLAIN_WINDOW_COUNT];
    double viewScale = 1.0;  // the outside and clip-space windows over their natural sizes (times
                             // the text size's factor)
    double numbersQuality = 1.0;  // of the numbers window's size (see NumbersSizeChoice)
    int gap = EXPLAIN_GAP;        // between the windows' frames
    bool clear = false;           // every rule holds; false only when the screen has no room
};
ExplainPlacement placeExplainWindows(const PlacementRequest& request);
// Places the open explaining windows again, after the numbers window's text changed its length
// (the probe's lines or the depth step's came or went): moves and resizes those whose place or size
// changed.
void placeExplainWindowsAgain();

// The explaining windows, in the order they open.
enum class ExplainWindow { Outside, Numbers, Clip };

// A window that orbits a camera of its own (the outside view or the clip-space view): its
// orbit and its size; and the camera it draws with for that size.
struct OrbitWindow {
    OutsideOrbit* orbit = nullptr;
    int width = 0;
    int height = 0;
};
OrbitWindow orbitWindow(ToravelState& state, ExplainWindow view);
OutsideCamera orbitWindowCamera(const ToravelState& state, ExplainWindow view,
                                const FrameSetup& frame, double aspect);
// Places an orbit camera around the box from `low` to `high`: the box's bounding sphere fills
// the narrower angle of view at the orbit's zoom, from the orbit's direction, moved by its pan.
// The near and far planes hold the sphere.
OutsideCamera orbitCameraAround(const double low[3], const double high[3],
                                const OutsideOrbit& orbit, double aspect);

// Moves the camera of an orbiting view and the point it looks at by window pixels (right, up).
void panOutsideView(ToravelState& state, ExplainWindow view, const FrameSetup& frame, double right,
                    double up);
// Zooms the outside camera to ZOOM_STEP to the power `zoomSteps`, keeping the point under the
// window position (x, y) (origin at the top left) where it is.
void zoomOutsideView(ToravelState& state, ExplainWindow view, const FrameSetup& frame,
                     int zoomSteps, int x, int y);

// Draws the outside view, the numbers or the clip-space view into the current window's back
// buffer.
void drawOutsideView(Renderer& renderer, const ToravelState& state, const FrameSetup& frame);
void drawNumbersView(Renderer& renderer, const ToravelState& state, const FrameSetup& frame);
void drawClipView(Renderer& renderer, const ToravelState& state, const FrameSetup& frame);
// The depth-precision plot in the numbers window's panel, right of the lines after the call:
// window depth against the distance from the eye between near and far, for the main window's
// projection, with the model's depth span and the distance that uses half the depth range, and
// under it a zoom on the model's span.
void drawDepthPlot(Renderer& renderer, const ToravelState& state, const FrameSetup& frame,
                   int width, int height);
inline constexpr int DEPTH_PLOT_LEFT = 580;      // pixels from the numbers window's left edge
inline constexpr int DEPTH_PLOT_FIRST_LINE = 5;  // the first line of text beside the plot
// Under the plot, a zoom on the model's span of distances, this many pixels high, with its title
// above it and the number of depth steps the span takes under it.
inline constexpr int DEPTH_ZOOM_HEIGHT = 50;

// How finely the depth test tells distances apart at a distance in front of the eye. The
// buffer keeps depths in steps of 2^-bits; before that, each square's depth is computed in
// float, within about one spacing of floats at that depth, so two depths closer than two
// spacings may come out in either order. The larger of the two is the step.
struct DepthStep {
    double window = 0.0;     // in window depth
    double eye = 0.0;        // in eye units at that distance
    bool floatSets = false;  // float precision, not the buffer, sets it
};
DepthStep depthStepAt(const double projection[16], int bits, double distance);
// The nearly coplanar squares' gap as the line of sight to the model's origin crosses it, in
// eye units (the depth test compares eye z): the gap over the cosine of the angle between the
// line and the squares' normal; 0 when the squares stand edge-on or the eye is at the origin.
double squaresGapAlongSight(const double modelview[16]);
// The depth step's lines of the numbers window: the buffer's bits and what sets the step, and
// the step at the squares' distance beside their gap, with what follows for them.
void describeDepthStep(NumbersText& text, const CameraSetup& issued, const double projection[16],
                       const double modelview[16], int bits);

// The clip-space view's camera for its window's aspect ratio, framing what the stage shows.
OutsideCamera clipViewCamera(const ToravelState& state, const FrameSetup& frame, double aspect);
// A box of window pixels from the lower left, its left and bottom rows in it, its right and top
// ones not.
struct LabelBox {
    int left = 0;
    int bottom = 0;
    int right = 0;
    int top = 0;
};
// Where a label goes: the first of the `candidates` that lies within `room` and overlaps none
// of the `placed` boxes; -1 when none does, and the label is left out. Labels placed in order
// of importance keep the more important ones.
int clearPlace(const LabelBox candidates[], int candidateCount, const LabelBox& room,
               const LabelBox placed[], int placedCount);

// Placing labels beside what they name (label_layout.cpp): window-space arithmetic alone, for
// any view that labels points of its picture.

// A rectangle of window pixels, y counted up from the bottom: from (left, bottom) up to, not
// including, (right, top).
struct LabelRect {
    double left = 0.0;
    double bottom = 0.0;
    double right = 0.0;
    double top = 0.0;
};
inline constexpr int LABEL_COUNT_MAX = 8;
inline constexpr int LABEL_ANCHOR_MAX = 4;
inline constexpr int LABEL_OBSTACLE_MAX = 8;
// A label to place: the points of the picture it may stand beside (the first preferred), the
// size of its box, and how much it matters (0 most; a label that does not fit is dropped, the
// least important going first since the others are placed before it). A label that is `kept`
// is placed whatever the others; if nothing fits, inside the window at least. A label with no
// points is no label: it is never shown.
struct LabelRequest {
    double anchors[LABEL_ANCHOR_MAX][2] = {};
    int anchorCount = 1;
    double width = 0.0;
    double height = 0.0;
    int priority = 0;
    bool kept = false;
};
// A rectangle labels keep off: always (a heading), or while they can (`soft`: the model's
// picture, which a label may cover when nothing else is left).
struct LabelObstacle {
    LabelRect box{};
    bool soft = false;
};
// Everything one layout weighs: the window's size, the labels and what they keep off.
struct LabelScene {
    int width = 0;
    int height = 0;
    LabelRequest labels[LABEL_COUNT_MAX];
    int labelCount = 0;
    LabelObstacle obstacles[LABEL_OBSTACLE_MAX];
    int obstacleCount = 0;
};
// Where a label went: whether it is shown, its box, and, when it had to move away from its
// point, the thin line that joins them (from the point to the nearest point of the box).
struct PlacedLabel {
    bool shown = false;
    LabelRect box{};
    int anchor = 0;  // which of its points it stands beside
    bool leader = false;
    double leaderFrom[2] = {};
    double leaderTo[2] = {};
};
// Labels keep LABEL_EDGE_MARGIN pixels from the window's edges and LABEL_SEPARATION from one
// another; beside a point, LABEL_GAP from it.
inline constexpr double LABEL_EDGE_MARGIN = 2.0;
inline constexpr double LABEL_SEPARATION = 2.0;
inline constexpr double LABEL_GAP = 3.0;
// How far out the rings of places tried lie, in pixels beyond LABEL_GAP; the first ring is the
// place right beside the point, the others take a leader line.
inline constexpr int LABEL_RING_COUNT = 7;
inline constexpr double LABEL_RINGS[LABEL_RING_COUNT] = {0.0, 12.0, 24.0, 40.0, 64.0, 100.0, 150.0};
// Places the scene's labels in priority order (kept ones first, then by priority, then as
// listed): each takes the first place, ring by ring, point by point, right, left, above, below,
// then the four diagonals, that lies inside the window and overlaps no obstacle and no label
// placed before it; one clear of the soft obstacles too if any is. `placed` follows the order
// of `scene.labels`.
void layOutLabels(const LabelScene& scene, PlacedLabel placed[LABEL_COUNT_MAX]);
// Whether two rectangles share any pixel, or come within `separation` of each other.
bool labelRectsMeet(const LabelRect& a, const LabelRect& b, double separation);

// The frame as code (frame_code.cpp)

// Writes the calls that make the main window's current frame, as C code that compiles as a
// function body: the viewport, the projection, the model-view calls and the lighting switch,
// numbers as %.9g writes them in the C locale. Returns the length written.
int formatFrameCode(const ToravelState& state, const FrameSetup& frame, char* text, int size);
// w: prints that code on standard output when it can go at once, whole; otherwise drops it and
// says so once on standard error. It never waits for a reader and never ends the program.
void printFrameCode();

// The vertex probe (probe.cpp)

// A corner of the box around the model (the cube: its eight corners), in model coordinates:
// bit 0 of `index` picks +x, bit 1 +y, bit 2 +z.
Homogeneous probeCorner(const ToravelState& state, int index);
// The probed point in model coordinates: the corner, the point on an edge or the crossing.
Homogeneous probedPoint(const ToravelState& state);
// The probed point at every stage of the main window's frame; false when the probe is off.
bool probedStages(const ToravelState& state, PointStages& stages, const FrameSetup& frame);
// The probe's name for its point, short enough for a label ("corner 3", "point on edge 3-7",
// "crossing (2, -1)").
void probeName(const ToravelState& state, char* text, int size);
// The point of the segment from `from` to `to` (model coordinates) that the frame with these
// matrices and viewport draws nearest window point (x, y) (pixels from the lower left): how far
// along the segment it lies (0 at `from`, 1 at `to`), its window position and its distance
// from (x, y) in pixels. Only the part inside the viewing volume counts; false when no part is.
struct EdgePick {
    double along = 0.0;
    double window[2] = {};
    double distance = 0.0;
};
bool nearestOnEdge(const double modelview[16], const double projection[16],
                   const ViewportRect& viewport, const Homogeneous& from, const Homogeneous& to,
                   double x, double y, EdgePick& pick);
// The grid's crossings `k` steps through with these matrices: those inside the viewing volume
// first, each group nearest the eye first (crossings as near taken by y, then x, from the
// lowest); PROBE_STEP_COUNT of them.
int gridProbeSteps(const double modelview[16], const double projection[16],
                   Homogeneous steps[PROBE_STEP_COUNT]);
// m: the probe, when on, goes to the same step of the new model.
void probeModelChanged();
// The probe's lines in the numbers window.
void describeProbe(const ToravelState& state, NumbersText& text, const FrameSetup& frame);
// Draws the probe's mark at a point of the current frame, over everything.
void drawProbeMark(Renderer& renderer, const Homogeneous& at);
// The main window's mouse with the explaining views: a left click near a corner picks it for
// the probe; the button then goes to the viewer as before.
void onMainMouse(int button, int state, int x, int y);
// The main window's frame with the explaining views: the probe's mark over the viewer's frame.
void drawMainOverlay(Renderer& renderer, const ToravelState& state, const FrameSetup& frame);
// k: the probe goes on to the next step (from a clicked point, to the first), or off after the
// last.
void stepProbe();

// The keys and mouse actions of each explaining window (key_help.cpp)

// F1: the current explaining window shows its keys and mouse actions over its picture, or hides
// them again. (The main window's F1 does nothing, as without the explaining windows.)
void switchKeyHelp();
// What a window's panel lists: its heading, then an entry a row, its keys (as the panel writes
// them, several separated by " / " or " or ") and what they do; every key of EXPLAIN_KEYS and
// EXPLAIN_SPECIAL_KEYS among them.
struct KeyHelpEntry {
    const char* keys = "";
    const char* action = "";
};
inline constexpr int KEY_HELP_ENTRY_MAX = 32;
struct KeyHelpText {
    const char* heading = "";
    KeyHelpEntry entries[KEY_HELP_ENTRY_MAX];
    int count = 0;
};
KeyHelpText keyHelpText(ExplainWindow window);
// How the panel sets its entries in a window: at the window's text size where they all fit,
// else at the largest smaller size where they do, else in the compact font; in as few columns
// as that takes (KEY_HELP_COLUMN_MAX at most), the heading above them. Where even the compact
// font's columns cannot hold them, the rows that fit whole are shown. Lengths in pixels, from
// the window's top left.
inline constexpr int KEY_HELP_COLUMN_MAX = 3;
inline constexpr int KEY_HELP_COLUMN_GAP = 3;  // characters between two columns
// From the window's edges to the panel, and from the panel's edges to its text: at text size 1,
// the larger sizes times their factor; in the compact font, which is for windows with little
// room, less.
inline constexpr int KEY_HELP_MARGIN = 6;
inline constexpr int KEY_HELP_PADDING = 8;
inline constexpr int KEY_HELP_COMPACT_MARGIN = 2;
inline constexpr int KEY_HELP_COMPACT_PADDING = 4;
struct KeyHelpLayout {
    ExplainText font{};    // the text's size, in which the panel is drawn unless compact
    bool compact = false;  // in the compact font
    int characterWidth = 0;
    int lineHeight = 0;
    int margin = KEY_HELP_MARGIN;
    int padding = KEY_HELP_PADDING;
    int columns = 1;
    int rowsPerColumn = 0;  // entry rows in a column, below the heading
    int keyColumns = 0;     // characters from an entry's keys to its action
    int entryColumns = 0;   // characters of the longest entry
    int entriesShown = 0;   // the first entries, those whose rows fit whole
    int panelWidth = 0;
    int panelHeight = 0;
};
KeyHelpLayout layOutKeyHelp(const KeyHelpText& help, int width, int height,
                            const ExplainText& font);
// Draws the window's keys and mouse actions on a panel over its picture while F1 shows them.
void drawKeyHelp(Renderer& renderer, const ToravelState& state, ExplainWindow window, int width,
                 int height);

// Callbacks of the explaining windows.
void onOutsideDisplay();
void onNumbersDisplay();
void onOutsideReshape(int width, int height);
void onNumbersReshape(int width, int height);
void onClipDisplay();
void onClipReshape(int width, int height);
void onOutsideMouse(int button, int state, int x, int y);
void onOutsideMotion(int x, int y);
void onOutsideWheel(int wheel, int direction, int x, int y);
void onOutsidePassiveMotion(int x, int y);
void onExplainWindowClosed();
// o: opens every explaining window that was closed again, where the placement puts it; the
// current window stays current.
void reopenExplainWindows();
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

// The size a window's last frame was drawn at.
struct DrawnSize {
    int width = 0;
    int height = 0;
};

// Everything the explaining views keep: their windows and cameras, their renderers, the numbers
// window's last text and layout (where its pointer finds the fields), the sizes the windows'
// last frames were drawn at, the window manager's frame around each window and where the
// windows were last put. Its one instance is reached through `toravel.explain` once
// startExplainViews has run.
struct ExplainWorld {
    ExplainState state{};
    ExplainRenderers renderers{};
    NumbersText numbersShown{};
    NumbersLayout numbersLaidOut{};
    DrawnSize mainDrawn{};
    DrawnSize outsideDrawn{};
    DrawnSize numbersDrawn{};
    DrawnSize clipDrawn{};
    WindowFrame frameAround{};
    ExplainPlacement lastPlacement{};
};
