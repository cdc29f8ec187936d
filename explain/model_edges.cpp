// The model's lines as one table, from the shapes' own sizes: the clip-space view draws them
// and the probe finds the point a click is near on them.
#include <cstdio>

#include "explain/explain.h"

namespace {

// Adds the twelve edges of the box from `low` to `high`, each from a corner to the corner one
// bit higher.
void addBoxEdges(ModelEdge edges[], int& count, const double low[3], const double high[3],
                 int group) {
    auto corner = [&](int index) {
        return Homogeneous{(index & 1) != 0 ? high[0] : low[0], (index & 2) != 0 ? high[1] : low[1],
                           (index & 4) != 0 ? high[2] : low[2], 1.0};
    };
    for (int from = 0; from < 8; ++from) {
        for (int bit = 1; bit < 8; bit <<= 1) {
            if ((from & bit) == 0) {
                edges[count++] = {
                    corner(from), corner(from | bit), colorModelEdge, EdgePart::BoxEdge, group,
                    from,         from | bit};
            }
        }
    }
}

}  // namespace

int modelEdges(ModelKind model, ModelEdge edges[MODEL_EDGE_MAX]) {
    int count = 0;
    const Homogeneous origin{0.0, 0.0, 0.0, 1.0};
    edges[count++] = {origin, {1.0, 0.0, 0.0, 1.0}, colorYellow, EdgePart::Axis, -1, 0, 0};
    edges[count++] = {origin, {0.0, 1.0, 0.0, 1.0}, colorCyan, EdgePart::Axis, -1, 1, 0};
    edges[count++] = {origin, {0.0, 0.0, 1.0, 1.0}, colorMagenta, EdgePart::Axis, -1, 2, 0};
    const ModelBox box = modelBox(model);
    switch (model) {
        case ModelKind::CubeAndAxes:
        case ModelKind::Teapot:
            addBoxEdges(edges, count, box.low, box.high, -1);
            break;
        case ModelKind::RowOfCubes:
            for (int i = 0; i < ROW_CUBE_COUNT; ++i) {
                const double z = -ROW_CUBE_SPACING * i;
                const double low[3] = {box.low[0], box.low[1], z + box.low[0]};
                const double high[3] = {box.high[0], box.high[1], z + box.high[0]};
                addBoxEdges(edges, count, low, high, i);
            }
            break;
        case ModelKind::Grid:
            // In the order the axes draw them.
            for (int i = GRID_FIRST_LINE; i <= GRID_LAST_LINE; ++i) {
                const auto at = static_cast<double>(i);
                edges[count++] = {{at, GRID_HALF_LENGTH, 0.0, 1.0},
                                  {at, -GRID_HALF_LENGTH, 0.0, 1.0},
                                  colorGrey,
                                  EdgePart::GridLine,
                                  -1,
                                  0,
                                  i};
                edges[count++] = {{GRID_HALF_LENGTH, at, 0.0, 1.0},
                                  {-GRID_HALF_LENGTH, at, 0.0, 1.0},
                                  colorGrey,
                                  EdgePart::GridLine,
                                  -1,
                                  1,
                                  i};
            }
            break;
        case ModelKind::NearlyCoplanarSquares:
            for (int square = 0; square < 2; ++square) {
                // Each square's edge: the box's width less the second one's shift.
                const double edge = box.high[0] - box.low[0] - SQUARES_SHIFT;
                const double from = box.low[0] + square * SQUARES_SHIFT;
                const double z = -square * SQUARES_DEPTH_GAP;
                const Homogeneous corners[4] = {{from, from, z, 1.0},
                                                {from + edge, from, z, 1.0},
                                                {from + edge, from + edge, z, 1.0},
                                                {from, from + edge, z, 1.0}};
                for (int side = 0; side < 4; ++side) {
                    edges[count++] = {corners[side],
                                      corners[(side + 1) % 4],
                                      colorModelEdge,
                                      EdgePart::SquareSide,
                                      square,
                                      side,
                                      0};
                }
            }
            break;
    }
    return count;
}

void edgeName(const ModelEdge& edge, char* text, int size) {
    static constexpr char AXES[3] = {'x', 'y', 'z'};
    switch (edge.part) {
        case EdgePart::Axis:
            std::snprintf(text, static_cast<size_t>(size), "%c axis", AXES[edge.first % 3]);
            return;
        case EdgePart::BoxEdge:
            // Corners counted from 1, as the probe's steps are.
            if (edge.group < 0) {
                std::snprintf(text, static_cast<size_t>(size), "edge %d-%d", edge.first + 1,
                              edge.second + 1);
            } else {
                std::snprintf(text, static_cast<size_t>(size), "edge %d-%d of cube %d",
                              edge.first + 1, edge.second + 1, edge.group + 1);
            }
            return;
        case EdgePart::GridLine:
            std::snprintf(text, static_cast<size_t>(size), "grid line %c = %d",
                          AXES[edge.first % 2], edge.second);
            return;
        case EdgePart::SquareSide:
            std::snprintf(text, static_cast<size_t>(size), "side %d of square %d", edge.first + 1,
                          edge.group + 1);
            return;
    }
}
