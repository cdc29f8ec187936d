// The tests' own matrix arithmetic, written from the textbook formulas so that the tests do
// not ask OpenGL or GLU to check themselves. Matrices are column-major, as OpenGL stores them.
#pragma once

#include <array>
#include <cmath>
#include <numbers>

namespace testsupport {

using Matrix = std::array<double, 16>;  // element (row r, column c) at [c * 4 + r]

struct Point3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

struct Viewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

inline Matrix identityMatrix() {
    Matrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0;
    return m;
}

inline Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += a[k * 4 + r] * b[c * 4 + k];
            }
            m[c * 4 + r] = sum;
        }
    }
    return m;
}

inline Matrix orthographicMatrix(double l, double r, double b, double t, double n, double f) {
    Matrix m{};
    m[0] = 2 / (r - l);
    m[5] = 2 / (t - b);
    m[10] = -2 / (f - n);
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(f + n) / (f - n);
    m[15] = 1;
    return m;
}

inline Matrix frustumMatrix(double l, double r, double b, double t, double n, double f) {
    Matrix m{};
    m[0] = 2 * n / (r - l);
    m[5] = 2 * n / (t - b);
    m[8] = (r + l) / (r - l);
    m[9] = (t + b) / (t - b);
    m[10] = -(f + n) / (f - n);
    m[11] = -1;
    m[14] = -2 * f * n / (f - n);
    return m;
}

// Vertical field of view in degrees.
inline Matrix perspectiveMatrix(double fovyDegrees, double aspect, double n, double f) {
    const double cot = 1.0 / std::tan(fovyDegrees * std::numbers::pi / 360.0);
    Matrix m{};
    m[0] = cot / aspect;
    m[5] = cot;
    m[10] = (f + n) / (n - f);
    m[11] = -1;
    m[14] = 2 * f * n / (n - f);
    return m;
}

// The view of an eye at `eye` looking at `target`, `up` pointing up (gluLookAt's matrix).
inline Matrix lookAtMatrix(const Point3& eye, const Point3& target, const Point3& up) {
    auto normalised = [](Point3 v) {
        const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return Point3{v.x / length, v.y / length, v.z / length};
    };
    auto cross = [](const Point3& a, const Point3& b) {
        return Point3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    const Point3 forward = normalised({target.x - eye.x, target.y - eye.y, target.z - eye.z});
    const Point3 side = normalised(cross(forward, up));
    const Point3 upward = cross(side, forward);
    Matrix m = identityMatrix();
    const Point3 rows[3] = {side, upward, {-forward.x, -forward.y, -forward.z}};
    for (int r = 0; r < 3; ++r) {
        m[0 * 4 + r] = rows[r].x;
        m[1 * 4 + r] = rows[r].y;
        m[2 * 4 + r] = rows[r].z;
        m[3 * 4 + r] = -(rows[r].x * eye.x + rows[r].y * eye.y + rows[r].z * eye.z);
    }
    return m;
}

inline Matrix translationMatrix(double x, double y, double z) {
    Matrix m = identityMatrix();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

inline Matrix scaleMatrix(double s) {
    Matrix m = identityMatrix();
    m[0] = m[5] = m[10] = s;
    return m;
}

// Rotation by `degrees` about the X axis (axis 0) or the Y axis (axis 1).
inline Matrix rotationMatrix(double degrees, int axis) {
    const double a = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    Matrix m = identityMatrix();
    if (axis == 0) {
        m[5] = c;
        m[6] = s;
        m[9] = -s;
        m[10] = c;
    } else {
        m[0] = c;
        m[2] = -s;
        m[8] = s;
        m[10] = c;
    }
    return m;
}

inline std::array<double, 4> transform(const Matrix& m, const std::array<double, 4>& v) {
    std::array<double, 4> out{};
    for (int r = 0; r < 4; ++r) {
        out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
    }
    return out;
}

// Window coordinates and depth (0 near, 1 far) of a point; `insideClipVolume` says whether
// the point lies inside the view volume.
struct WindowPoint {
    double x = 0;
    double y = 0;
    double depth = 0;
    bool insideClipVolume = false;
};

inline WindowPoint projectToWindow(const Matrix& projection, const Matrix& modelview,
                                   const Viewport& viewport, const Point3& p) {
    const auto eye = transform(modelview, {p.x, p.y, p.z, 1.0});
    const auto clip = transform(projection, eye);
    WindowPoint out;
    const double w = clip[3];
    out.insideClipVolume =
        w > 0 && std::abs(clip[0]) <= w && std::abs(clip[1]) <= w && std::abs(clip[2]) <= w;
    out.x = viewport.x + (clip[0] / w + 1) * viewport.width / 2.0;
    out.y = viewport.y + (clip[1] / w + 1) * viewport.height / 2.0;
    out.depth = (clip[2] / w + 1) / 2.0;
    return out;
}

}  // namespace testsupport
