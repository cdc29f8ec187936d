// The models the viewer draws, as data: each model's vertices, its lines between them, the
// parts the frame draws one by one (with their colours) and the box around it, in model
// coordinates. No OpenGL: the frame, the explaining views and the tests read the same table.
#pragma once

// The models the frame can draw. Only the first, the cube with its axes, is drawn unless the
// explaining views choose another.
enum class ModelKind { CubeAndAxes, RowOfCubes, Grid, Teapot, NearlyCoplanarSquares };
inline constexpr int MODEL_KIND_COUNT = 5;

// The box around a model's shape in model coordinates (the cube: its corners; the axes are
// left out).
struct ModelBox {
    double low[3] = {};
    double high[3] = {};
};

// The cube's edge, as glutWireCube is given it; the row's cubes and the squares have the same.
inline constexpr double CUBE_EDGE = 1.3;
// Where the row of cubes puts its cubes along the model's z axis, receding from the eye.
inline constexpr int ROW_CUBE_COUNT = 4;
inline constexpr double ROW_CUBE_SPACING = 2.6;
// How far behind the first the second of the nearly coplanar squares lies, and how far it is
// moved aside along x and y. The gap is chosen against the depth step: in set-up 4 (the model 5
// units away, near 2, far 10) a 16-bit buffer's step there is 2^-16 * (f - n) * 5^2 / (f n) =
// 0.00015 units, less than the gap seen along the line of sight (0.00015 / cos 39.7 degrees =
// 0.00019), so they do not fight; lowering near a few times makes the step pass the gap. With
// 24 and 32 bits, float precision sets the step (see depthStepAt) and near must come down to
// its bound, 0.01, before the step passes the gap there.
inline constexpr double SQUARES_DEPTH_GAP = 0.00015;
inline constexpr double SQUARES_SHIFT = 0.3;
// The reference grid in the model's plane z = 0: a line at every whole x and every whole y from
// GRID_FIRST_LINE to GRID_LAST_LINE, each reaching GRID_HALF_LENGTH either side of the axis it
// crosses (400 units long). The table holds its lines and its box; the axes draw it from there.
inline constexpr int GRID_FIRST_LINE = -100;
inline constexpr int GRID_LAST_LINE = 99;
inline constexpr double GRID_HALF_LENGTH = 200.0;
inline constexpr int GRID_LINE_COUNT = 2 * (GRID_LAST_LINE - GRID_FIRST_LINE + 1);
// The wire teapot's size, as glutWireTeapot is given it, and how it is cut into lines: the
// classic teapot's 32 Bezier patches, each evaluated at TEAPOT_STEPS values of either
// parameter, from 0 to 1, and joined along both parameters.
inline constexpr double TEAPOT_SIZE = 0.65;
inline constexpr int TEAPOT_PATCH_COUNT = 32;
inline constexpr int TEAPOT_STEPS = 10;
inline constexpr int TEAPOT_VERTEX_COUNT = TEAPOT_PATCH_COUNT * TEAPOT_STEPS * TEAPOT_STEPS;
inline constexpr int TEAPOT_LINE_COUNT = TEAPOT_PATCH_COUNT * 2 * TEAPOT_STEPS * (TEAPOT_STEPS - 1);

struct ModelPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// What a line is, for its name: an edge of a box from corner `first` to corner `second` (bit 0
// of an index picks +x, bit 1 +y, bit 2 +z; `group` the row's cube, -1 for the one box), a grid
// line (`first` 0 for x = `second`, 1 for y = `second`), side `first` of square `group`, or a
// teapot curve of patch `group` (`first` 0 along the patch's second parameter at step `second`
// of the first, 1 the other way round).
enum class LinePart { BoxEdge, GridLine, SquareSide, TeapotCurve };
struct ModelLine {
    int from = 0;  // indices into the model's vertices
    int to = 0;
    LinePart part = LinePart::BoxEdge;
    int group = -1;
    int first = 0;
    int second = 0;
};

// A piece the frame draws on its own: a cube of the row (at `centre`, edge CUBE_EDGE), a square
// (its four corners, filled in `colour`), the grid or the teapot.
struct ModelPart {
    int firstVertex = 0;
    int vertexCount = 0;
    int firstLine = 0;
    int lineCount = 0;
    ModelPoint centre{};
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

struct ModelGeometry {
    const ModelPoint* vertices = nullptr;
    int vertexCount = 0;
    const ModelLine* lines = nullptr;
    int lineCount = 0;
    const ModelPart* parts = nullptr;
    int partCount = 0;
    ModelBox box{};
};

// The table's entry of a model, made on first use and never changed after.
const ModelGeometry& modelGeometry(ModelKind model);
ModelBox modelBox(ModelKind model);

// The corner `index` of a box (bit 0 picks high x, bit 1 high y, bit 2 high z), and its twelve
// edges as pairs of corners, each from a corner to the corner one bit higher.
ModelPoint boxCorner(const ModelBox& box, int index);
inline constexpr int BOX_EDGES[12][2] = {{0, 1}, {0, 2}, {0, 4}, {1, 3}, {1, 5}, {2, 3},
                                         {2, 6}, {3, 7}, {4, 5}, {4, 6}, {5, 7}, {6, 7}};

// The teapot's points, TEAPOT_STEPS by TEAPOT_STEPS for each patch in turn (the first parameter
// slower), as glutWireTeapot(TEAPOT_SIZE) draws them. Writes TEAPOT_VERTEX_COUNT points.
void teapotPoints(ModelPoint points[]);
// The unit normal of the teapot's surface at each of those points, in the same order, as
// glutWireTeapot lights them: the tangent along a patch's second parameter crossed with the
// tangent along its first (outward), straight up at the lid's knob and straight down at the
// bottom's centre, where the patches' first rows shrink to a point. The same at every size.
void teapotNormals(ModelPoint normals[]);
