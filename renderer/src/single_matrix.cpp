// The matrix calls in single precision, in the order of operations of Mesa's matrix code and
// of GLU's, so that the floats come out bit for bit as the fixed pipeline's.
#include "renderer/src/single_matrix.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Element of row r and column c.
constexpr int at(int row, int column) {
    return 4 * column + row;
}

// A direction made unit length as GLU makes it: the sum of squares in float, its root taken
// in double and rounded to float; a zero direction is left alone.
void normalise(float v[3]) {
    const auto length = static_cast<float>(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    if (length == 0.0f) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        v[i] /= length;
    }
}

void cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

void singleIdentity(float matrix[16]) {
    std::fill(matrix, matrix + 16, 0.0f);
    matrix[0] = matrix[5] = matrix[10] = matrix[15] = 1.0f;
}

void singleMultiply(const float a[16], const float b[16], float product[16]) {
    // Row by row, the row read first, so that `product` may be `a`.
    for (int row = 0; row < 4; ++row) {
        const float a0 = a[at(row, 0)];
        const float a1 = a[at(row, 1)];
        const float a2 = a[at(row, 2)];
        const float a3 = a[at(row, 3)];
        for (int column = 0; column < 4; ++column) {
            product[at(row, column)] = a0 * b[at(0, column)] + a1 * b[at(1, column)] +
                                       a2 * b[at(2, column)] + a3 * b[at(3, column)];
        }
    }
}

void singleFromDoubles(const double from[16], float matrix[16]) {
    for (int i = 0; i < 16; ++i) {
        matrix[i] = static_cast<float>(from[i]);
    }
}

void singleMultiplyDoubles(float matrix[16], const double by[16]) {
    float single[16];
    singleFromDoubles(by, single);
    singleMultiply(matrix, single, matrix);
}

void singleTranslate(float matrix[16], double x, double y, double z) {
    // Only the last column changes: the columns times the move, added to it.
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    const auto fz = static_cast<float>(z);
    for (int row = 0; row < 4; ++row) {
        matrix[12 + row] =
            matrix[row] * fx + matrix[4 + row] * fy + matrix[8 + row] * fz + matrix[12 + row];
    }
}

void singleScale(float matrix[16], double x, double y, double z) {
    const float by[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 4; ++row) {
            matrix[at(row, column)] *= by[column];
        }
    }
}

void singleRotate(float matrix[16], double degrees, double x, double y, double z) {
    const auto angle = static_cast<float>(degrees);
    auto fx = static_cast<float>(x);
    auto fy = static_cast<float>(y);
    auto fz = static_cast<float>(z);
    if (angle == 0.0f) {
        return;  // OpenGL leaves the matrix as it is
    }
    // The angle in radians in double, its sine and cosine in float.
    const auto radians = static_cast<float>(angle * std::numbers::pi / 180.0);
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    float m[16];
    singleIdentity(m);
    // A turn about one axis takes the sine and cosine as they are.
    const int turnedAxes = (fx != 0.0f ? 1 : 0) + (fy != 0.0f ? 1 : 0) + (fz != 0.0f ? 1 : 0);
    if (turnedAxes == 1) {
        const float value = fx != 0.0f ? fx : (fy != 0.0f ? fy : fz);
        const float sine = value < 0.0f ? -s : s;
        // The two axes the turn moves, in the order that makes it counter-clockwise.
        const int first = fx != 0.0f ? 1 : (fy != 0.0f ? 2 : 0);
        const int second = fx != 0.0f ? 2 : (fy != 0.0f ? 0 : 1);
        m[at(first, first)] = c;
        m[at(second, second)] = c;
        m[at(first, second)] = -sine;
        m[at(second, first)] = sine;
    } else {
        const auto length = std::sqrt(fx * fx + fy * fy + fz * fz);
        if (length <= 1.0e-4f) {
            return;
        }
        fx /= length;
        fy /= length;
        fz /= length;
        const float xx = fx * fx;
        const float yy = fy * fy;
        const float zz = fz * fz;
        const float xy = fx * fy;
        const float yz = fy * fz;
        const float zx = fz * fx;
        const float xs = fx * s;
        const float ys = fy * s;
        const float zs = fz * s;
        const float oneMinusC = 1.0f - c;
        m[at(0, 0)] = (oneMinusC * xx) + c;
        m[at(0, 1)] = (oneMinusC * xy) - zs;
        m[at(0, 2)] = (oneMinusC * zx) + ys;
        m[at(1, 0)] = (oneMinusC * xy) + zs;
        m[at(1, 1)] = (oneMinusC * yy) + c;
        m[at(1, 2)] = (oneMinusC * yz) - xs;
        m[at(2, 0)] = (oneMinusC * zx) - ys;
        m[at(2, 1)] = (oneMinusC * yz) + xs;
        m[at(2, 2)] = (oneMinusC * zz) + c;
    }
    singleMultiply(matrix, m, matrix);
}

void singleOrtho(float matrix[16], double left, double right, double bottom, double top,
                 double zNear, double zFar) {
    const auto l = static_cast<float>(left);
    const auto r = static_cast<float>(right);
    const auto b = static_cast<float>(bottom);
    const auto t = static_cast<float>(top);
    const auto n = static_cast<float>(zNear);
    const auto f = static_cast<float>(zFar);
    float m[16];
    singleIdentity(m);
    m[at(0, 0)] = 2.0f / (r - l);
    m[at(0, 3)] = -(r + l) / (r - l);
    m[at(1, 1)] = 2.0f / (t - b);
    m[at(1, 3)] = -(t + b) / (t - b);
    m[at(2, 2)] = -2.0f / (f - n);
    m[at(2, 3)] = -(f + n) / (f - n);
    singleMultiply(matrix, m, matrix);
}

void singleFrustum(float matrix[16], double left, double right, double bottom, double top,
                   double zNear, double zFar) {
    const auto l = static_cast<float>(left);
    const auto r = static_cast<float>(right);
    const auto b = static_cast<float>(bottom);
    const auto t = static_cast<float>(top);
    const auto n = static_cast<float>(zNear);
    const auto f = static_cast<float>(zFar);
    float m[16] = {};
    m[at(0, 0)] = (2.0f * n) / (r - l);
    m[at(0, 2)] = (r + l) / (r - l);
    m[at(1, 1)] = (2.0f * n) / (t - b);
    m[at(1, 2)] = (t + b) / (t - b);
    m[at(2, 2)] = -(f + n) / (f - n);
    m[at(2, 3)] = -(2.0f * f * n) / (f - n);
    m[at(3, 2)] = -1.0f;
    singleMultiply(matrix, m, matrix);
}

void singlePerspective(float matrix[16], double fieldOfView, double aspect, double zNear,
                       double zFar) {
    // GLU's matrix, in double: the cotangent as the cosine over the sine of half the field.
    const double radians = fieldOfView / 2 * std::numbers::pi / 180;
    const double depth = zFar - zNear;
    const double sine = std::sin(radians);
    if (depth == 0.0 || sine == 0.0 || aspect == 0.0) {
        return;  // GLU issues nothing
    }
    const double cotangent = std::cos(radians) / sine;
    double m[16] = {};
    m[at(0, 0)] = cotangent / aspect;
    m[at(1, 1)] = cotangent;
    m[at(2, 2)] = -(zFar + zNear) / depth;
    m[at(3, 2)] = -1.0;
    m[at(2, 3)] = -2 * zNear * zFar / depth;
    singleMultiplyDoubles(matrix, m);
}

void singleLookAt(float matrix[16], const double eye[3], const double centre[3],
                  const double up[3]) {
    // GLU's turn, in float: forward, the side forward x up, the true up side x forward.
    float forward[3];
    float upward[3];
    for (int i = 0; i < 3; ++i) {
        forward[i] = static_cast<float>(centre[i] - eye[i]);
        upward[i] = static_cast<float>(up[i]);
    }
    normalise(forward);
    float side[3];
    cross(forward, upward, side);
    normalise(side);
    cross(side, forward, upward);
    float m[16];
    singleIdentity(m);
    for (int column = 0; column < 3; ++column) {
        m[at(0, column)] = side[column];
        m[at(1, column)] = upward[column];
        m[at(2, column)] = -forward[column];
    }
    singleMultiply(matrix, m, matrix);
    singleTranslate(matrix, -eye[0], -eye[1], -eye[2]);
}

void singleTransform(const float matrix[16], const float point[4], float out[4]) {
    float result[4];
    for (int row = 0; row < 4; ++row) {
        result[row] = matrix[at(row, 0)] * point[0] + matrix[at(row, 1)] * point[1] +
                      matrix[at(row, 2)] * point[2] + matrix[at(row, 3)] * point[3];
    }
    std::copy(result, result + 4, out);
}
