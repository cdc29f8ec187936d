// Placing labels beside the points of a picture they name: candidate places around each point,
// the first that fits taken, labels that matter more placed first. Plain arithmetic on window
// rectangles, so that any view can use it and a test can check it without a window.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "explain/explain.h"

namespace {

// The eight directions tried around a point, in order: right, left, above, below, then the
// diagonals up right, up left, down right, down left.
constexpr int DIRECTION_COUNT = 8;
constexpr int DIRECTIONS[DIRECTION_COUNT][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                                {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

// The box of a label in one direction from a point, `distance` pixels from it, in whole
// pixels so that its text and plate land on pixels. A diagonal place moves out by the
// distance along each axis's share of it.
LabelRect placeAround(const double at[2], const int direction[2], double distance, double width,
                      double height) {
    const bool diagonal = direction[0] != 0 && direction[1] != 0;
    const double reach = diagonal ? distance * std::numbers::sqrt2 / 2.0 : distance;
    double left = at[0] - width / 2.0;
    if (direction[0] > 0) {
        left = at[0] + reach;
    } else if (direction[0] < 0) {
        left = at[0] - reach - width;
    }
    double bottom = at[1] - height / 2.0;
    if (direction[1] > 0) {
        bottom = at[1] + reach;
    } else if (direction[1] < 0) {
        bottom = at[1] - reach - height;
    }
    // Rounded away from the point, so the gap never shrinks.
    left = direction[0] < 0   ? std::floor(left)
           : direction[0] > 0 ? std::ceil(left)
                              : std::round(left);
    bottom = direction[1] < 0   ? std::floor(bottom)
             : direction[1] > 0 ? std::ceil(bottom)
                                : std::round(bottom);
    return {left, bottom, left + width, bottom + height};
}

bool insideWindow(const LabelScene& scene, const LabelRect& box) {
    return box.left >= LABEL_EDGE_MARGIN && box.bottom >= LABEL_EDGE_MARGIN &&
           box.right <= scene.width - LABEL_EDGE_MARGIN &&
           box.top <= scene.height - LABEL_EDGE_MARGIN;
}

// Whether a box is free: inside the window, off every label placed so far and every obstacle
// (the soft ones too when `strict`).
bool freePlace(const LabelScene& scene, const LabelRect& box, const PlacedLabel placed[],
               const int order[], int placedCount, bool strict) {
    if (!insideWindow(scene, box)) {
        return false;
    }
    for (int i = 0; i < placedCount; ++i) {
        const PlacedLabel& other = placed[order[i]];
        if (other.shown && labelRectsMeet(box, other.box, LABEL_SEPARATION)) {
            return false;
        }
    }
    for (int i = 0; i < scene.obstacleCount; ++i) {
        const LabelObstacle& obstacle = scene.obstacles[i];
        if ((strict || !obstacle.soft) && labelRectsMeet(box, obstacle.box, 0.0)) {
            return false;
        }
    }
    return true;
}

// The first free place for a label, ring by ring, point by point, direction by direction.
bool firstFreePlace(const LabelScene& scene, const LabelRequest& label, const PlacedLabel placed[],
                    const int order[], int placedCount, bool strict, PlacedLabel& result) {
    for (int ring = 0; ring < LABEL_RING_COUNT; ++ring) {
        for (int anchor = 0; anchor < label.anchorCount; ++anchor) {
            for (const auto& direction : DIRECTIONS) {
                const LabelRect box =
                    placeAround(label.anchors[anchor], direction, LABEL_GAP + LABEL_RINGS[ring],
                                label.width, label.height);
                if (freePlace(scene, box, placed, order, placedCount, strict)) {
                    result.shown = true;
                    result.box = box;
                    result.anchor = anchor;
                    result.leader = ring > 0;
                    return true;
                }
            }
        }
    }
    return false;
}

// The label's first place beside its first point, moved inside the window as far as it goes.
LabelRect placeInsideWindow(const LabelScene& scene, const LabelRequest& label) {
    LabelRect box =
        placeAround(label.anchors[0], DIRECTIONS[0], LABEL_GAP, label.width, label.height);
    const double dx =
        std::clamp(box.left, LABEL_EDGE_MARGIN,
                   std::max(LABEL_EDGE_MARGIN, scene.width - LABEL_EDGE_MARGIN - label.width)) -
        box.left;
    const double dy =
        std::clamp(box.bottom, LABEL_EDGE_MARGIN,
                   std::max(LABEL_EDGE_MARGIN, scene.height - LABEL_EDGE_MARGIN - label.height)) -
        box.bottom;
    return {box.left + dx, box.bottom + dy, box.right + dx, box.top + dy};
}

}  // namespace

bool labelRectsMeet(const LabelRect& a, const LabelRect& b, double separation) {
    return a.left < b.right + separation && b.left < a.right + separation &&
           a.bottom < b.top + separation && b.bottom < a.top + separation;
}

void layOutLabels(const LabelScene& scene, PlacedLabel placed[LABEL_COUNT_MAX]) {
    const int count = std::clamp(scene.labelCount, 0, LABEL_COUNT_MAX);
    int order[LABEL_COUNT_MAX] = {};
    for (int i = 0; i < count; ++i) {
        order[i] = i;
        placed[i] = PlacedLabel{};
    }
    // Ties keep the listed order (std::sort with the index last, which allocates nothing).
    std::sort(order, order + count, [&](int a, int b) {
        const LabelRequest& first = scene.labels[a];
        const LabelRequest& second = scene.labels[b];
        if (first.kept != second.kept) {
            return first.kept;
        }
        if (first.priority != second.priority) {
            return first.priority < second.priority;
        }
        return a < b;
    });
    for (int i = 0; i < count; ++i) {
        const LabelRequest& label = scene.labels[order[i]];
        PlacedLabel& result = placed[order[i]];
        if (label.anchorCount < 1 || label.anchorCount > LABEL_ANCHOR_MAX) {
            continue;
        }
        if (!firstFreePlace(scene, label, placed, order, i, true, result) &&
            !firstFreePlace(scene, label, placed, order, i, false, result) && label.kept) {
            result.shown = true;
            result.box = placeInsideWindow(scene, label);
            result.leader = true;
        }
        if (result.shown && result.leader) {
            // From the point to the nearest point of the box.
            const double* at = label.anchors[result.anchor];
            result.leaderFrom[0] = at[0];
            result.leaderFrom[1] = at[1];
            result.leaderTo[0] = std::clamp(at[0], result.box.left, result.box.right);
            result.leaderTo[1] = std::clamp(at[1], result.box.bottom, result.box.top);
        }
    }
}
