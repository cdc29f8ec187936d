// The geometry table: each model's counts and box against the shapes' own arithmetic, its lines
// drawn beside GLUT's own wire cube and teapot in a real window, and the explaining views' lines
// read from it.
#include <GL/glut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <vector>

#include "explain/explain.h"
#include "geometry/geometry.h"
#include "support/gl_test_support.h"

using namespace testsupport;

namespace {

struct ExpectedModel {
    const char* name;
    ModelKind kind;
    int vertices;
    int lines;
    int parts;
    ModelBox box;
};

// Half the cube's edge, the row's last cube's centre and the squares' far corner.
constexpr double H = 1.3 / 2;
constexpr double ROW_LAST = -2.6 * 3;
constexpr double SQUARE_FAR = H + 0.3;
// The teapot at size 0.65 is scaled by 0.325: its bottom (z = 0) and its knob (z = 3.15) come
// to -/+ 3.15 / 2 * 0.325 in y, the body's widest circle (radius 2) to -/+ 0.65 in z, and the
// handle's outer corner (x = -3) to -0.975 in x. Its spout tip is checked on its own.
constexpr double TEAPOT_Y = 3.15 / 2 * 0.325;

const ExpectedModel expectedModels[] = {
    {"cube", ModelKind::CubeAndAxes, 8, 12, 1, {{-H, -H, -H}, {H, H, H}}},
    {"row", ModelKind::RowOfCubes, 4 * 8, 4 * 12, 4, {{-H, -H, ROW_LAST - H}, {H, H, H}}},
    {"grid", ModelKind::Grid, 2 * 400, 400, 1, {{-200, -200, 0}, {200, 200, 0}}},
    // 32 patches of 10 by 10 points, each joined by 10 curves of 9 lines either way.
    {"teapot",
     ModelKind::Teapot,
     32 * 100,
     32 * 2 * 10 * 9,
     1,
     {{-3 * 0.325, -TEAPOT_Y, -0.65}, {0, TEAPOT_Y, 0.65}}},
    {"squares",
     ModelKind::NearlyCoplanarSquares,
     8,
     8,
     2,
     {{-H, -H, -0.00015}, {SQUARE_FAR, SQUARE_FAR, 0}}},
};

TEST(GeometryTable, CountsAndBoxesFollowTheShapes) {
    for (const ExpectedModel& expected : expectedModels) {
        SCOPED_TRACE(expected.name);
        const ModelGeometry& model = modelGeometry(expected.kind);
        EXPECT_EQ(model.vertexCount, expected.vertices);
        EXPECT_EQ(model.lineCount, expected.lines);
        EXPECT_EQ(model.partCount, expected.parts);
        for (int axis = 0; axis < 3; ++axis) {
            if (expected.kind == ModelKind::Teapot && axis == 0) {
                // The spout's tip: beyond its corner control point x = 3.3, within its
                // farthest one, x = 3.525.
                EXPECT_GE(model.box.high[0], 3.3 * 0.325);
                EXPECT_LE(model.box.high[0], 3.525 * 0.325);
                EXPECT_NEAR(model.box.low[0], expected.box.low[0], 1e-12);
                continue;
            }
            EXPECT_NEAR(model.box.low[axis], expected.box.low[axis], 1e-12) << "axis " << axis;
            EXPECT_NEAR(model.box.high[axis], expected.box.high[axis], 1e-12) << "axis " << axis;
        }
        // Every line joins two distinct vertices of its model, inside the box; the parts share
        // out the vertices and lines in order.
        for (int i = 0; i < model.lineCount; ++i) {
            const ModelLine& line = model.lines[i];
            ASSERT_GE(line.from, 0);
            ASSERT_LT(line.from, model.vertexCount);
            ASSERT_GE(line.to, 0);
            ASSERT_LT(line.to, model.vertexCount);
            ASSERT_NE(line.from, line.to) << "line " << i;
        }
        int vertices = 0;
        int lines = 0;
        for (int i = 0; i < model.partCount; ++i) {
            EXPECT_EQ(model.parts[i].firstVertex, vertices);
            EXPECT_EQ(model.parts[i].firstLine, lines);
            vertices += model.parts[i].vertexCount;
            lines += model.parts[i].lineCount;
        }
        EXPECT_EQ(vertices, model.vertexCount);
        EXPECT_EQ(lines, model.lineCount);
    }
}

// Each cube of the row, and the one cube, spans its centre +/- 0.65 on every axis, the row's
// centres 2.6 apart along -z, with 12 edges of length 1.3 along one axis each.
TEST(GeometryTable, CubesSpanTheirOwnCentres) {
    for (const ModelKind kind : {ModelKind::CubeAndAxes, ModelKind::RowOfCubes}) {
        const ModelGeometry& model = modelGeometry(kind);
        for (int cube = 0; cube < model.partCount; ++cube) {
            SCOPED_TRACE(cube);
            const ModelPart& part = model.parts[cube];
            const double centre[3] = {0, 0, -2.6 * cube};
            EXPECT_DOUBLE_EQ(part.centre.z, centre[2]);
            double low[3] = {1e9, 1e9, 1e9};
            double high[3] = {-1e9, -1e9, -1e9};
            for (int i = part.firstLine; i < part.firstLine + part.lineCount; ++i) {
                const ModelPoint& a = model.vertices[model.lines[i].from];
                const ModelPoint& b = model.vertices[model.lines[i].to];
                const double d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
                EXPECT_NEAR(std::hypot(d[0], d[1], d[2]), 1.3, 1e-12);
                EXPECT_EQ((d[0] != 0) + (d[1] != 0) + (d[2] != 0), 1);
                for (const ModelPoint& p : {a, b}) {
                    const double at[3] = {p.x, p.y, p.z};
                    for (int axis = 0; axis < 3; ++axis) {
                        low[axis] = std::min(low[axis], at[axis]);
                        high[axis] = std::max(high[axis], at[axis]);
                    }
                }
            }
            EXPECT_EQ(part.lineCount, 12);
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(low[axis], centre[axis] - H, 1e-12) << "axis " << axis;
                EXPECT_NEAR(high[axis], centre[axis] + H, 1e-12) << "axis " << axis;
            }
        }
    }
}

// The explaining views' lines: the three unit axes, then the table's lines (the teapot: its
// box's twelve edges); for the row, cube i's edges span z from -2.6 i - 0.65 to -2.6 i + 0.65.
TEST(GeometryTable, ExplainingViewsReadTheTable) {
    static ModelEdge edges[MODEL_EDGE_MAX];
    for (const ExpectedModel& expected : expectedModels) {
        SCOPED_TRACE(expected.name);
        const int count = modelEdges(expected.kind, edges);
        const bool teapot = expected.kind == ModelKind::Teapot;
        ASSERT_EQ(count, 3 + (teapot ? 12 : expected.lines));
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(edges[axis].part, EdgePart::Axis);
        }
        if (teapot) {
            continue;
        }
        const ModelGeometry& model = modelGeometry(expected.kind);
        for (int i = 0; i < model.lineCount; ++i) {
            const ModelPoint& a = model.vertices[model.lines[i].from];
            const ModelEdge& edge = edges[3 + i];
            EXPECT_EQ(edge.from.x, a.x);
            EXPECT_EQ(edge.from.y, a.y);
            EXPECT_EQ(edge.from.z, a.z);
            EXPECT_EQ(edge.group, model.lines[i].group);
        }
    }
    const int count = modelEdges(ModelKind::RowOfCubes, edges);
    for (int cube = 0; cube < 4; ++cube) {
        double low = 1e9;
        double high = -1e9;
        for (int i = 3; i < count; ++i) {
            if (edges[i].group == cube) {
                low = std::min({low, edges[i].from.z, edges[i].to.z});
                high = std::max({high, edges[i].from.z, edges[i].to.z});
            }
        }
        std::printf("row cube %d: z from %.4f to %.4f (expected %.4f to %.4f)\n", cube, low, high,
                    -2.6 * cube - H, -2.6 * cube + H);
        EXPECT_NEAR(low, -2.6 * cube - H, 1e-12) << "cube " << cube;
        EXPECT_NEAR(high, -2.6 * cube + H, 1e-12) << "cube " << cube;
    }
}

// Two pictures of the same window compared: how many pixels are lit in each, how many differ,
// and how many lit pixels of either have no lit pixel of the other within one pixel.
struct Comparison {
    int litA = 0;
    int litB = 0;
    int differing = 0;
    int farFromOther = 0;
};

constexpr int SIZE = 320;

Comparison compare(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
    auto lit = [](const std::vector<Rgb>& picture, int x, int y) {
        return x >= 0 && y >= 0 && x < SIZE && y < SIZE && picture[y * SIZE + x].r > 0;
    };
    auto nearLit = [&](const std::vector<Rgb>& picture, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (lit(picture, x + dx, y + dy)) {
                    return true;
                }
            }
        }
        return false;
    };
    Comparison result;
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            const bool inA = lit(a, x, y);
            const bool inB = lit(b, x, y);
            result.litA += inA ? 1 : 0;
            result.litB += inB ? 1 : 0;
            result.differing += inA != inB ? 1 : 0;
            if ((inA && !nearLit(b, x, y)) || (inB && !nearLit(a, x, y))) {
                ++result.farFromOther;
            }
        }
    }
    return result;
}

// Draws `draw` in white on black, flat, under an orthographic view of the model turned so that
// all three axes show, and reads the picture back.
std::vector<Rgb> pictureOf(void (*draw)(), double turnX, double turnY) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, SIZE, SIZE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.2, 1.2, -1.2, 1.2, -5, 5);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotated(turnX, 1, 0, 0);
    glRotated(turnY, 0, 1, 0);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glColor3f(1, 1, 1);
    draw();
    glFinish();
    return readBackBuffer(SIZE, SIZE);
}

void drawTableLines(ModelKind kind) {
    const ModelGeometry& model = modelGeometry(kind);
    glBegin(GL_LINES);
    for (int i = 0; i < model.lineCount; ++i) {
        const ModelPoint& a = model.vertices[model.lines[i].from];
        const ModelPoint& b = model.vertices[model.lines[i].to];
        glVertex3d(a.x, a.y, a.z);
        glVertex3d(b.x, b.y, b.z);
    }
    glEnd();
}

class GeometryPictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        openTestWindow("geometry", SIZE, SIZE);
    }
};

struct PictureCase {
    const char* name;
    void (*glut)();
    void (*table)();
    double maxDifferingShare;  // of the lit pixels of GLUT's picture
};

const PictureCase pictureCases[] = {
    {"cube", [] { glutWireCube(1.3); }, [] { drawTableLines(ModelKind::CubeAndAxes); }, 0.01},
    {"teapot", [] { glutWireTeapot(0.65); }, [] { drawTableLines(ModelKind::Teapot); }, 0.01},
};

TEST_F(GeometryPictures, TableLinesMatchGlutsWireSolids) {
    for (const PictureCase& c : pictureCases) {
        for (const double turn : {0.0, 20.0, -35.0}) {
            SCOPED_TRACE(std::string(c.name) + " turned " + std::to_string(turn));
            const std::vector<Rgb> glut = pictureOf(c.glut, turn, 2 * turn);
            const std::vector<Rgb> table = pictureOf(c.table, turn, 2 * turn);
            EXPECT_NO_GL_ERROR();
            const Comparison result = compare(glut, table);
            std::printf(
                "%s turned %g, %g: lit %d (GLUT) and %d (table), %d differ (%.3f%%, "
                "at most %.1f%% expected), %d lit pixels more than 1 pixel from the "
                "other picture's lines (0 expected)\n",
                c.name, turn, 2 * turn, result.litA, result.litB, result.differing,
                100.0 * result.differing / std::max(result.litA, 1), 100.0 * c.maxDifferingShare,
                result.farFromOther);
            EXPECT_GT(result.litA, 200);
            EXPECT_LE(result.differing, c.maxDifferingShare * result.litA);
            EXPECT_EQ(result.farFromOther, 0);
        }
    }
}

// GLUT's wire teapot, caught in feedback, draws as many lines as the table holds, and each of
// its lines' ends is one of the table's points, within a twentieth of a pixel (GLUT works in
// single precision; depth is counted in pixels of the window's width).
TEST_F(GeometryPictures, TeapotLinesAreGlutsLines) {
    glViewport(0, 0, SIZE, SIZE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.2, 1.2, -1.2, 1.2, -5, 5);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const std::vector<FeedbackRecord> lines =
        linesOf(captureFeedback([] { glutWireTeapot(0.65); }));
    const ModelGeometry& model = modelGeometry(ModelKind::Teapot);
    std::printf("glutWireTeapot draws %zu lines, the table holds %d\n", lines.size(),
                model.lineCount);
    EXPECT_EQ(static_cast<int>(lines.size()), model.lineCount);
    // Window x = (X + 1.2) / 2.4 * SIZE, y likewise; depth is -Z mapped from [-5, 5] to [1, 0].
    int unmatched = 0;
    double worst = 0;
    for (const FeedbackRecord& line : lines) {
        for (const FeedbackVertex& v : line.vertices) {
            double nearest = 1e9;
            for (int i = 0; i < model.vertexCount; ++i) {
                const ModelPoint& p = model.vertices[i];
                const double x = (p.x + 1.2) / 2.4 * SIZE;
                const double y = (p.y + 1.2) / 2.4 * SIZE;
                const double z = (-p.z + 5) / 10;
                nearest = std::min(nearest, std::hypot(v.x - x, v.y - y, (v.z - z) * SIZE));
            }
            worst = std::max(worst, nearest);
            unmatched += nearest > 0.05 ? 1 : 0;
        }
    }
    std::printf(
        "farthest GLUT line end from a table point: %.5f pixels (0.05 allowed); %d ends "
        "unmatched\n",
        worst, unmatched);
    EXPECT_EQ(unmatched, 0);
}

}  // namespace

// The teapot's normals: unit length; across the surface, at right angles to both of its
// directions there (the central differences of the neighbouring points along either parameter,
// so only the patches' inner points); pointing out of the body (away from the axis through the
// knob), up at the lid's knob and down at the bottom's centre, where a patch's first row is one
// point. The table's order: patches of 100 points, the rim's four copies first, then the body's
// eight, the lid's eight and the bottom's four.
TEST(GeometryTable, TeapotNormalsStandOutOfTheSurface) {
    static ModelPoint points[TEAPOT_VERTEX_COUNT];
    static ModelPoint normals[TEAPOT_VERTEX_COUNT];
    teapotPoints(points);
    teapotNormals(normals);
    constexpr int N = TEAPOT_STEPS;
    auto dot = [](const ModelPoint& a, const ModelPoint& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z;
    };
    auto unitDifference = [](const ModelPoint& a, const ModelPoint& b) {
        const double dx = a.x - b.x;
        const double dy = a.y - b.y;
        const double dz = a.z - b.z;
        const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        return ModelPoint{dx / length, dy / length, dz / length};
    };
    double worstLength = 0.0;
    double worstSlant = 0.0;
    int inwardBody = 0;
    for (int p = 0; p < TEAPOT_PATCH_COUNT; ++p) {
        for (int i = 0; i < N; ++i) {
            for (int j = 0; j < N; ++j) {
                const int at = p * N * N + i * N + j;
                const ModelPoint& n = normals[at];
                worstLength = std::max(worstLength, std::fabs(std::sqrt(dot(n, n)) - 1.0));
                if (i > 0 && i < N - 1 && j > 0 && j < N - 1) {
                    const ModelPoint alongFirst = unitDifference(points[at + N], points[at - N]);
                    const ModelPoint alongSecond = unitDifference(points[at + 1], points[at - 1]);
                    worstSlant = std::max({worstSlant, std::fabs(dot(n, alongFirst)),
                                           std::fabs(dot(n, alongSecond))});
                }
                if (p >= 4 && p < 12) {
                    const ModelPoint radial{points[at].x, 0.0, points[at].z};
                    inwardBody += dot(n, radial) > 0.0 ? 0 : 1;
                }
            }
        }
    }
    std::printf(
        "normals: length off 1 by %.2e at most; cosine with the surface %.4f at most; %d "
        "of the body's 800 pointing in\n",
        worstLength, worstSlant, inwardBody);
    EXPECT_LT(worstLength, 1e-12);
    // Central differences over a tenth of a patch follow its tangents to within six degrees.
    EXPECT_LT(worstSlant, 0.1);
    EXPECT_EQ(inwardBody, 0);
    // The knob (z = 3.15 in the teapot's frame, 3.15 - 1.575 above the model's origin at scale
    // 0.325) and the bottom's centre (z = 0): each first row of those patches is that one point.
    const double knob = (3.15 - 1.575) * 0.325;
    for (int copy = 0; copy < 4; ++copy) {
        for (const auto& [patch, y, ny] :
             {std::tuple{12, knob, 1.0}, std::tuple{20, -1.575 * 0.325, -1.0}}) {
            for (int j = 0; j < N; ++j) {
                const int at = (patch + copy) * N * N + j;
                EXPECT_NEAR(points[at].y, y, 1e-12) << "patch " << patch + copy;
                EXPECT_NEAR(std::hypot(points[at].x, points[at].z), 0.0, 1e-12);
                EXPECT_EQ(normals[at].x, 0.0);
                EXPECT_EQ(normals[at].y, ny);
                EXPECT_EQ(normals[at].z, 0.0);
            }
        }
    }
}
