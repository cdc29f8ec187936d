// The model's lines as the explaining views take them, read from the geometry table: the
// clip-space view draws them and the probe finds the point a click is near on them.
#include <cstdio>

#include "explain/explain.h"

namespace {

Homogeneous homogeneousOf(const ModelPoint& point) {
    return {point.x, point.y, point.z, 1.0};
}

EdgePart edgePartOf(LinePart part) {
    switch (part) {
        case LinePart::GridLine:
            return EdgePart::GridLine;
        case LinePart::SquareSide:
            return EdgePart::SquareSide;
        case LinePart::BoxEdge:
        case LinePart::TeapotCurve:
            break;
    }
    return EdgePart::BoxEdge;
}

}  // namespace

int modelEdges(ModelKind model, ModelEdge edges[MODEL_EDGE_MAX]) {
    int count = 0;
    const Homogeneous origin{0.0, 0.0, 0.0, 1.0};
    edges[count++] = {origin, {1.0, 0.0, 0.0, 1.0}, colorYellow, EdgePart::Axis, -1, 0, 0};
    edges[count++] = {origin, {0.0, 1.0, 0.0, 1.0}, colorCyan, EdgePart::Axis, -1, 1, 0};
    edges[count++] = {origin, {0.0, 0.0, 1.0, 1.0}, colorMagenta, EdgePart::Axis, -1, 2, 0};
    const ModelGeometry& geometry = modelGeometry(model);
    if (model == ModelKind::Teapot) {
        // Its thousands of curves would crowd the views: the teapot shows as the edges of the
        // box it fills.
        for (const auto& edge : BOX_EDGES) {
            edges[count++] = {homogeneousOf(boxCorner(geometry.box, edge[0])),
                              homogeneousOf(boxCorner(geometry.box, edge[1])),
                              colorModelEdge,
                              EdgePart::BoxEdge,
                              -1,
                              edge[0],
                              edge[1]};
        }
        return count;
    }
    // The grid's lines are grey, the others the shape's colour.
    const float* colour = model == ModelKind::Grid ? colorGrey : colorModelEdge;
    for (int i = 0; i < geometry.lineCount && count < MODEL_EDGE_MAX; ++i) {
        const ModelLine& line = geometry.lines[i];
        edges[count++] = {homogeneousOf(geometry.vertices[line.from]),
                          homogeneousOf(geometry.vertices[line.to]),
                          colour,
                          edgePartOf(line.part),
                          line.group,
                          line.first,
                          line.second};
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
