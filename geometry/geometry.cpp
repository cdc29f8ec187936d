// The table of the models' geometry, made once from the shapes' own sizes.
#include "geometry/geometry.h"

#include <algorithm>

namespace {

constexpr double CUBE_HALF_EDGE = CUBE_EDGE / 2.0;
constexpr float colourFrontSquare[4] = {0.9f, 0.3f, 0.3f, 1.0f};
constexpr float colourBackSquare[4] = {0.3f, 0.5f, 0.95f, 1.0f};

constexpr int CUBE_VERTICES = 8;
constexpr int VERTEX_ROOM =
    CUBE_VERTICES * (1 + ROW_CUBE_COUNT) + 2 * GRID_LINE_COUNT + TEAPOT_VERTEX_COUNT + 2 * 4;
constexpr int LINE_ROOM = 12 * (1 + ROW_CUBE_COUNT) + GRID_LINE_COUNT + TEAPOT_LINE_COUNT + 2 * 4;
constexpr int PART_ROOM = 1 + ROW_CUBE_COUNT + 1 + 1 + 2;

// Every model's vertices, lines and parts, one model after the other.
struct GeometryTable {
    ModelPoint vertices[VERTEX_ROOM];
    ModelLine lines[LINE_ROOM];
    ModelPart parts[PART_ROOM];
    int vertexCount = 0;
    int lineCount = 0;
    int partCount = 0;
    ModelGeometry models[MODEL_KIND_COUNT];
};

// Starts a part at the table's current end.
ModelPart& beginPart(GeometryTable& table, ModelPoint centre) {
    ModelPart& part = table.parts[table.partCount++];
    part.firstVertex = table.vertexCount;
    part.firstLine = table.lineCount;
    part.centre = centre;
    return part;
}

// Closes the part: it holds what was added since it began.
void endPart(const GeometryTable& table, ModelPart& part) {
    part.vertexCount = table.vertexCount - part.firstVertex;
    part.lineCount = table.lineCount - part.firstLine;
}

int addVertex(GeometryTable& table, ModelPoint point) {
    table.vertices[table.vertexCount] = point;
    return table.vertexCount++;
}

// A cube of edge CUBE_EDGE at `centre`: its eight corners and twelve edges, named as box edges
// of cube `group`.
void addCube(GeometryTable& table, ModelPoint centre, int group) {
    ModelPart& part = beginPart(table, centre);
    const ModelBox box = {
        {centre.x - CUBE_HALF_EDGE, centre.y - CUBE_HALF_EDGE, centre.z - CUBE_HALF_EDGE},
        {centre.x + CUBE_HALF_EDGE, centre.y + CUBE_HALF_EDGE, centre.z + CUBE_HALF_EDGE}};
    const int first = table.vertexCount;
    for (int corner = 0; corner < 8; ++corner) {
        addVertex(table, boxCorner(box, corner));
    }
    for (const auto& edge : BOX_EDGES) {
        table.lines[table.lineCount++] = {first + edge[0], first + edge[1], LinePart::BoxEdge,
                                          group,           edge[0],         edge[1]};
    }
    endPart(table, part);
}

// The grid's lines in the order the frame draws them: at each whole value, the line x = value
// (from +y to -y), then the line y = value (from +x to -x).
void addGrid(GeometryTable& table) {
    ModelPart& part = beginPart(table, {});
    for (int i = GRID_FIRST_LINE; i <= GRID_LAST_LINE; ++i) {
        const auto at = static_cast<double>(i);
        const int a = addVertex(table, {at, GRID_HALF_LENGTH, 0.0});
        const int b = addVertex(table, {at, -GRID_HALF_LENGTH, 0.0});
        table.lines[table.lineCount++] = {a, b, LinePart::GridLine, -1, 0, i};
        const int c = addVertex(table, {GRID_HALF_LENGTH, at, 0.0});
        const int d = addVertex(table, {-GRID_HALF_LENGTH, at, 0.0});
        table.lines[table.lineCount++] = {c, d, LinePart::GridLine, -1, 1, i};
    }
    endPart(table, part);
}

// The teapot's points and the curves through them: for each patch, the lines along its second
// parameter at each step of the first, then those along the first at each step of the second.
void addTeapot(GeometryTable& table) {
    ModelPart& part = beginPart(table, {});
    const int first = table.vertexCount;
    teapotPoints(&table.vertices[first]);
    table.vertexCount += TEAPOT_VERTEX_COUNT;
    constexpr int STEPS = TEAPOT_STEPS;
    for (int patch = 0; patch < TEAPOT_PATCH_COUNT; ++patch) {
        const int base = first + patch * STEPS * STEPS;
        for (int direction = 0; direction < 2; ++direction) {
            for (int step = 0; step < STEPS; ++step) {
                for (int k = 0; k + 1 < STEPS; ++k) {
                    // Point (i, j) of the patch is at base + STEPS * i + j.
                    const int from =
                        direction == 0 ? base + STEPS * step + k : base + STEPS * k + step;
                    const int stride = direction == 0 ? 1 : STEPS;
                    table.lines[table.lineCount++] = {from,  from + stride, LinePart::TeapotCurve,
                                                      patch, direction,     step};
                }
            }
        }
    }
    endPart(table, part);
}

// Two squares of edge CUBE_EDGE: the front one in the plane z = 0 from (-h, -h), the back one
// SQUARES_DEPTH_GAP behind it and moved SQUARES_SHIFT along x and y; each a part of its colour.
void addSquares(GeometryTable& table) {
    for (int square = 0; square < 2; ++square) {
        const double from = -CUBE_HALF_EDGE + square * SQUARES_SHIFT;
        const double to = from + CUBE_EDGE;
        const double z = -square * SQUARES_DEPTH_GAP;
        ModelPart& part = beginPart(table, {(from + to) / 2.0, (from + to) / 2.0, z});
        const float* colour = square == 0 ? colourFrontSquare : colourBackSquare;
        std::copy(colour, colour + 4, part.colour);
        const int first = table.vertexCount;
        addVertex(table, {from, from, z});
        addVertex(table, {to, from, z});
        addVertex(table, {to, to, z});
        addVertex(table, {from, to, z});
        for (int side = 0; side < 4; ++side) {
            table.lines[table.lineCount++] = {
                first + side, first + (side + 1) % 4, LinePart::SquareSide, square, side, 0};
        }
        endPart(table, part);
    }
}

// The box around a model's vertices (its lines lie between them, so within it).
ModelBox boundsOf(const ModelPoint vertices[], int count) {
    ModelBox box{{vertices[0].x, vertices[0].y, vertices[0].z},
                 {vertices[0].x, vertices[0].y, vertices[0].z}};
    for (int i = 1; i < count; ++i) {
        const double at[3] = {vertices[i].x, vertices[i].y, vertices[i].z};
        for (int axis = 0; axis < 3; ++axis) {
            box.low[axis] = std::min(box.low[axis], at[axis]);
            box.high[axis] = std::max(box.high[axis], at[axis]);
        }
    }
    return box;
}

void makeTable(GeometryTable& table) {
    for (int kind = 0; kind < MODEL_KIND_COUNT; ++kind) {
        const int firstVertex = table.vertexCount;
        const int firstLine = table.lineCount;
        const int firstPart = table.partCount;
        switch (static_cast<ModelKind>(kind)) {
            case ModelKind::CubeAndAxes:
                addCube(table, {}, -1);
                break;
            case ModelKind::RowOfCubes:
                for (int i = 0; i < ROW_CUBE_COUNT; ++i) {
                    addCube(table, {0.0, 0.0, -ROW_CUBE_SPACING * i}, i);
                }
                break;
            case ModelKind::Grid:
                addGrid(table);
                break;
            case ModelKind::Teapot:
                addTeapot(table);
                break;
            case ModelKind::NearlyCoplanarSquares:
                addSquares(table);
                break;
        }
        ModelGeometry& model = table.models[kind];
        model.vertices = &table.vertices[firstVertex];
        model.vertexCount = table.vertexCount - firstVertex;
        model.lines = &table.lines[firstLine];
        model.lineCount = table.lineCount - firstLine;
        model.parts = &table.parts[firstPart];
        model.partCount = table.partCount - firstPart;
        // Lines and parts count their vertices from the model's first.
        for (int i = 0; i < model.lineCount; ++i) {
            table.lines[firstLine + i].from -= firstVertex;
            table.lines[firstLine + i].to -= firstVertex;
        }
        for (int i = 0; i < model.partCount; ++i) {
            table.parts[firstPart + i].firstVertex -= firstVertex;
            table.parts[firstPart + i].firstLine -= firstLine;
        }
        model.box = boundsOf(model.vertices, model.vertexCount);
    }
}

const GeometryTable& geometryTable() {
    static const GeometryTable* const table = [] {
        static GeometryTable made;
        makeTable(made);
        return &made;
    }();
    return *table;
}

}  // namespace

ModelPoint boxCorner(const ModelBox& box, int index) {
    return {(index & 1) != 0 ? box.high[0] : box.low[0],
            (index & 2) != 0 ? box.high[1] : box.low[1],
            (index & 4) != 0 ? box.high[2] : box.low[2]};
}

const ModelGeometry& modelGeometry(ModelKind model) {
    return geometryTable().models[static_cast<int>(model) % MODEL_KIND_COUNT];
}

ModelBox modelBox(ModelKind model) {
    return modelGeometry(model).box;
}
