// The classic teapot as Bezier patches: ten patches of control points, of which the rim, the
// body, the lid and the bottom are mirrored in x and y to make four each and the handle and the
// spout in y to make two each, 32 in all; each cut into points as glutWireTeapot cuts it.
#include "geometry/geometry.h"

#include <cmath>

namespace {

// Each patch: 16 indices into TEAPOT_CONTROL, four rows of four.
constexpr int TEAPOT_PATCHES[10][16] = {
    // rim
    {102, 103, 104, 105, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    // body
    {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27},
    {24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40},
    // lid
    {96, 96, 96, 96, 97, 98, 99, 100, 101, 101, 101, 101, 0, 1, 2, 3},
    {0, 1, 2, 3, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117},
    // bottom
    {118, 118, 118, 118, 124, 122, 119, 121, 123, 126, 125, 120, 40, 39, 38, 37},
    // handle
    {41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56},
    {53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 28, 65, 66, 67},
    // spout
    {68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83},
    {80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95},
};
// The first six patches are mirrored four ways, the rest two.
constexpr int TEAPOT_FOUR_WAY_PATCHES = 6;

// The control points, z up, the bottom at z = 0 and the lid's knob at z = 3.15.
constexpr double TEAPOT_CONTROL[127][3] = {
    {0.2, 0, 2.7},
    {0.2, -0.112, 2.7},
    {0.112, -0.2, 2.7},
    {0, -0.2, 2.7},
    {1.3375, 0, 2.53125},
    {1.3375, -0.749, 2.53125},
    {0.749, -1.3375, 2.53125},
    {0, -1.3375, 2.53125},
    {1.4375, 0, 2.53125},
    {1.4375, -0.805, 2.53125},
    {0.805, -1.4375, 2.53125},
    {0, -1.4375, 2.53125},
    {1.5, 0, 2.4},
    {1.5, -0.84, 2.4},
    {0.84, -1.5, 2.4},
    {0, -1.5, 2.4},
    {1.75, 0, 1.875},
    {1.75, -0.98, 1.875},
    {0.98, -1.75, 1.875},
    {0, -1.75, 1.875},
    {2, 0, 1.35},
    {2, -1.12, 1.35},
    {1.12, -2, 1.35},
    {0, -2, 1.35},
    {2, 0, 0.9},
    {2, -1.12, 0.9},
    {1.12, -2, 0.9},
    {0, -2, 0.9},
    {-2, 0, 0.9},
    {2, 0, 0.45},
    {2, -1.12, 0.45},
    {1.12, -2, 0.45},
    {0, -2, 0.45},
    {1.5, 0, 0.225},
    {1.5, -0.84, 0.225},
    {0.84, -1.5, 0.225},
    {0, -1.5, 0.225},
    {1.5, 0, 0.15},
    {1.5, -0.84, 0.15},
    {0.84, -1.5, 0.15},
    {0, -1.5, 0.15},
    {-1.6, 0, 2.025},
    {-1.6, -0.3, 2.025},
    {-1.5, -0.3, 2.25},
    {-1.5, 0, 2.25},
    {-2.3, 0, 2.025},
    {-2.3, -0.3, 2.025},
    {-2.5, -0.3, 2.25},
    {-2.5, 0, 2.25},
    {-2.7, 0, 2.025},
    {-2.7, -0.3, 2.025},
    {-3, -0.3, 2.25},
    {-3, 0, 2.25},
    {-2.7, 0, 1.8},
    {-2.7, -0.3, 1.8},
    {-3, -0.3, 1.8},
    {-3, 0, 1.8},
    {-2.7, 0, 1.575},
    {-2.7, -0.3, 1.575},
    {-3, -0.3, 1.35},
    {-3, 0, 1.35},
    {-2.5, 0, 1.125},
    {-2.5, -0.3, 1.125},
    {-2.65, -0.3, 0.9375},
    {-2.65, 0, 0.9375},
    {-2, -0.3, 0.9},
    {-1.9, -0.3, 0.6},
    {-1.9, 0, 0.6},
    {1.7, 0, 1.425},
    {1.7, -0.66, 1.425},
    {1.7, -0.66, 0.6},
    {1.7, 0, 0.6},
    {2.6, 0, 1.425},
    {2.6, -0.66, 1.425},
    {3.1, -0.66, 0.825},
    {3.1, 0, 0.825},
    {2.3, 0, 2.1},
    {2.3, -0.25, 2.1},
    {2.4, -0.25, 2.025},
    {2.4, 0, 2.025},
    {2.7, 0, 2.4},
    {2.7, -0.25, 2.4},
    {3.3, -0.25, 2.4},
    {3.3, 0, 2.4},
    {2.8, 0, 2.475},
    {2.8, -0.25, 2.475},
    {3.525, -0.25, 2.49375},
    {3.525, 0, 2.49375},
    {2.9, 0, 2.475},
    {2.9, -0.15, 2.475},
    {3.45, -0.15, 2.5125},
    {3.45, 0, 2.5125},
    {2.8, 0, 2.4},
    {2.8, -0.15, 2.4},
    {3.2, -0.15, 2.4},
    {3.2, 0, 2.4},
    {0, 0, 3.15},
    {0.8, 0, 3.15},
    {0.8, -0.45, 3.15},
    {0.45, -0.8, 3.15},
    {0, -0.8, 3.15},
    {0, 0, 2.85},
    {1.4, 0, 2.4},
    {1.4, -0.784, 2.4},
    {0.784, -1.4, 2.4},
    {0, -1.4, 2.4},
    {0.4, 0, 2.55},
    {0.4, -0.224, 2.55},
    {0.224, -0.4, 2.55},
    {0, -0.4, 2.55},
    {1.3, 0, 2.55},
    {1.3, -0.728, 2.55},
    {0.728, -1.3, 2.55},
    {0, -1.3, 2.55},
    {1.3, 0, 2.4},
    {1.3, -0.728, 2.4},
    {0.728, -1.3, 2.4},
    {0, -1.3, 2.4},
    {0, 0, 0},
    {1.425, -0.798, 0},
    {1.5, 0, 0.075},
    {1.425, 0, 0},
    {0.798, -1.425, 0},
    {0, -1.5, 0.075},
    {0, -1.425, 0},
    {1.5, -0.84, 0.075},
    {0.84, -1.5, 0.075},
};

// Half the lid knob's height: the teapot is moved down by it so that its box is centred in
// height on the model's origin.
constexpr double TEAPOT_HALF_HEIGHT = 1.575;

// The four cubic Bernstein weights at t.
void bernstein(double t, double weights[4]) {
    const double s = 1.0 - t;
    weights[0] = s * s * s;
    weights[1] = 3.0 * t * s * s;
    weights[2] = 3.0 * t * t * s;
    weights[3] = t * t * t;
}

// The derivatives of the four cubic Bernstein weights at t.
void bernsteinSlopes(double t, double slopes[4]) {
    const double s = 1.0 - t;
    slopes[0] = -3.0 * s * s;
    slopes[1] = 3.0 * s * s - 6.0 * t * s;
    slopes[2] = 6.0 * t * s - 3.0 * t * t;
    slopes[3] = 3.0 * t * t;
}

// The patches whose first row of control points is one point, where the surface has no
// tangents to cross: the lid's knob (its normal straight up) and the bottom's centre (down).
constexpr int TEAPOT_KNOB_PATCH = 3;
constexpr int TEAPOT_BOTTOM_PATCH = 5;

// The patch's control points weighted by `u` over the rows and `v` over the columns.
void weighPatch(int patch, const double u[4], const double v[4], double out[3]) {
    out[0] = out[1] = out[2] = 0.0;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const double* c = TEAPOT_CONTROL[TEAPOT_PATCHES[patch][4 * row + column]];
            const double w = u[row] * v[column];
            out[0] += w * c[0];
            out[1] += w * c[1];
            out[2] += w * c[2];
        }
    }
}

// Visits every point of every patch's copies in the table's order: `visit(patch, step of the
// first parameter, the copy's mirror in x and in y, the first parameter's weights and their
// slopes, the second's weights and their slopes)`.
template <typename Visit>
void forEachTeapotPoint(Visit visit) {
    // The mirrors, in x and in y, of each patch's copies.
    static constexpr double MIRRORS[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (int patch = 0; patch < 10; ++patch) {
        const bool fourWay = patch < TEAPOT_FOUR_WAY_PATCHES;
        for (int copy = 0; copy < 4; ++copy) {
            if (!fourWay && (copy == 1 || copy == 3)) {
                continue;  // mirrored in y only
            }
            for (int i = 0; i < TEAPOT_STEPS; ++i) {
                const double s = static_cast<double>(i) / (TEAPOT_STEPS - 1);
                double u[4];
                double du[4];
                bernstein(s, u);
                bernsteinSlopes(s, du);
                for (int j = 0; j < TEAPOT_STEPS; ++j) {
                    const double t = static_cast<double>(j) / (TEAPOT_STEPS - 1);
                    double v[4];
                    double dv[4];
                    bernstein(t, v);
                    bernsteinSlopes(t, dv);
                    visit(patch, i, MIRRORS[copy][0], MIRRORS[copy][1], u, du, v, dv);
                }
            }
        }
    }
}

// A vector of the teapot's own frame (z up) in the model's: the teapot is turned -90 degrees
// about x (its z up becomes the model's y, its -y the model's z), after mirroring the copy.
ModelPoint toModel(const double p[3], double mirrorX, double mirrorY) {
    return {p[0] * mirrorX, p[2], -p[1] * mirrorY};
}

}  // namespace

void teapotPoints(ModelPoint points[]) {
    // At size s the teapot is scaled by s / 2 about its half height.
    const double scale = TEAPOT_SIZE / 2.0;
    int at = 0;
    forEachTeapotPoint([&](int patch, int, double mirrorX, double mirrorY, const double* u,
                           const double*, const double* v, const double*) {
        double p[3];
        weighPatch(patch, u, v, p);
        p[2] -= TEAPOT_HALF_HEIGHT;
        const ModelPoint model = toModel(p, mirrorX, mirrorY);
        points[at++] = {model.x * scale, model.y * scale, model.z * scale};
    });
}

void teapotNormals(ModelPoint normals[]) {
    int at = 0;
    forEachTeapotPoint([&](int patch, int i, double mirrorX, double mirrorY, const double* u,
                           const double* du, const double* v, const double* dv) {
        if (i == 0 && (patch == TEAPOT_KNOB_PATCH || patch == TEAPOT_BOTTOM_PATCH)) {
            normals[at++] = {0.0, patch == TEAPOT_KNOB_PATCH ? 1.0 : -1.0, 0.0};
            return;
        }
        // The tangents along the second parameter and along the first, crossed in that order.
        double alongSecond[3];
        double alongFirst[3];
        weighPatch(patch, u, dv, alongSecond);
        weighPatch(patch, du, v, alongFirst);
        const ModelPoint a = toModel(alongSecond, 1.0, 1.0);
        const ModelPoint b = toModel(alongFirst, 1.0, 1.0);
        const double n[3] = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A mirrored copy's normal is the mirrored normal, so it keeps its side of the surface.
        normals[at++] = {n[0] / length * mirrorX, n[1] / length, n[2] / length * mirrorY};
    });
}
