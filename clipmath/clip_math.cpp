// The pipeline's arithmetic on the CPU: matrix products, the clip test, the divide and the
// viewport; and the arithmetic of the clip-space window's plots.
#include "clipmath/clip_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

// Cuts the parameter range [from, to] of a segment down to where the linear function with the
// values `atA` and `atB` at its ends is at least 0; false when nothing is left.
bool keepNonNegative(double atA, double atB, double& from, double& to) {
    // Both ends are below zero, and the function is linear along the segment, so no part of it is
    // kept.
    if (atA < 0.0 && atB < 0.0) {
        return false;
    }
    // Both ends are at least zero, so this plane cuts nothing. The result only reports whether
    // earlier planes have already emptied [from, to].
    if (atA >= 0.0 && atB >= 0.0) {
        return from <= to;
    }
    // The function changes sign between the ends, so atA - atB is not zero. The zero lies at t =
    // atA / (atA - atB). For example, atA = -1 and atB = 3 give t = 0.25.
    const double crossing = atA / (atA - atB);
    // If the start is negative, the kept part lies after the crossing, so `from` rises to it.
    // Otherwise the kept part lies before it, so `to` falls. In the example, `from` becomes
    // max(from, 0.25).
    if (atA < 0.0) {
        from = crossing > from ? crossing : from;
    } else {
        to = crossing < to ? crossing : to;
    }
    return from <= to;
}

}  // namespace

Homogeneous transformPoint(const double matrix[16], const Homogeneous& point) {
    const double in[4] = {point.x, point.y, point.z, point.w};
    double out[4] = {};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // The matrix is column-major, as OpenGL stores it, so the entry at (row, column) is
            // matrix[4 * column + row]. The result is matrix times point.
            out[row] += matrix[4 * column + row] * in[column];
        }
    }
    return {out[0], out[1], out[2], out[3]};
}

Homogeneous pointBetween(const Homogeneous& a, const Homogeneous& b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
            a.w + (b.w - a.w) * t};
}

PointStages pointStages(const double modelview[16], const double projection[16],
                        const ViewportRect& viewport, const Homogeneous& object) {
    PointStages stages;
    stages.object = object;
    stages.eye = transformPoint(modelview, object);
    stages.clip = transformPoint(projection, stages.eye);
    const Homogeneous& c = stages.clip;
    // Written as a negation so that a NaN w also counts as behind the eye. Such points skip the
    // divide, and their device and window values stay as PointStages initialises them.
    stages.behindEye = !(c.w > W_MIN);
    stages.outsideVolume = stages.behindEye || c.x < -c.w || c.x > c.w || c.y < -c.w || c.y > c.w ||
                           c.z < -c.w || c.z > c.w;
    if (stages.behindEye) {
        return stages;
    }
    stages.device[0] = c.x / c.w;
    stages.device[1] = c.y / c.w;
    stages.device[2] = c.z / c.w;
    // Maps device -1..1 onto the viewport. For example, device x = 0 with viewport x = 0 and width
    // 200 gives pixel 100.
    stages.window[0] = viewport.x + (stages.device[0] + 1.0) * viewport.width / 2.0;
    stages.window[1] = viewport.y + (stages.device[1] + 1.0) * viewport.height / 2.0;
    // Depth uses the fixed range 0..1.
    stages.window[2] = (stages.device[2] + 1.0) / 2.0;
    return stages;
}

bool insideClipVolume(const Homogeneous& a, const Homogeneous& b, double& from, double& to) {
    // Each call starts again from the whole segment. On false, `from` and `to` hold whatever the
    // last cut left and carry no meaning.
    from = 0.0;
    to = 1.0;
    // The six faces w + x, w - x, ... >= 0, and w >= W_MIN, which the faces alone allow to be
    // 0 at the eye.
    return keepNonNegative(a.w + a.x, b.w + b.x, from, to) &&
           keepNonNegative(a.w - a.x, b.w - b.x, from, to) &&
           keepNonNegative(a.w + a.y, b.w + b.y, from, to) &&
           keepNonNegative(a.w - a.y, b.w - b.y, from, to) &&
           keepNonNegative(a.w + a.z, b.w + b.z, from, to) &&
           keepNonNegative(a.w - a.z, b.w - b.z, from, to) &&
           keepNonNegative(a.w - W_MIN, b.w - W_MIN, from, to);
}

bool inFrontOfEye(const Homogeneous& a, const Homogeneous& b, double& from, double& to) {
    from = 0.0;
    to = 1.0;
    return keepNonNegative(a.w - W_MIN, b.w - W_MIN, from, to);
}

double windowDepthAt(const double projection[16], double distance) {
    // The test point sits on the eye's axis, `distance` in front of the eye, which looks down -z.
    // If it is not in front, -1 is returned; that value lies outside the window depth range of
    // 0..1.
    const Homogeneous clip = transformPoint(projection, {0.0, 0.0, -distance, 1.0});
    if (!(clip.w > W_MIN)) {
        return -1.0;
    }
    return (clip.z / clip.w + 1.0) / 2.0;
}

double clipCoordinate(const Homogeneous& point, int axis) {
    // Any axis other than 0 or 1 selects z.
    return axis == 0 ? point.x : axis == 1 ? point.y : point.z;
}

bool insideWedge(const Homogeneous& point, int axis) {
    const double value = clipCoordinate(point, axis);
    // The bounds are inclusive. With a negative w, -w exceeds w, so no value passes.
    return -point.w <= value && value <= point.w;
}

WedgePlot frameWedgePlot(const double across[], const double w[], int count) {
    WedgePlot plot;
    // `highest` starts at 0, so when every w is at most 0 it stays 0, and wHigh becomes 1 below.
    double highest = 0.0;
    double widest = 0.0;
    for (int i = 0; i < count; ++i) {
        plot.wLow = std::min(plot.wLow, w[i]);
        highest = std::max(highest, w[i]);
        widest = std::max(widest, std::fabs(across[i]));
    }
    // A tenth of room above the highest point; 1 when nothing is above the eye.
    plot.wHigh = highest > 0.0 ? highest * 1.1 : 1.0;
    // Gives a tenth of room below the lowest w when it is negative.
    plot.wLow *= 1.1;
    // The across range is symmetric and at least wHigh wide, so the lines across = ±w stay in
    // frame up to wHigh. For example, wHigh 2.2 and widest 3 give half = 3.3.
    const double half = std::max(plot.wHigh, widest * 1.1);
    plot.acrossLow = -half;
    plot.acrossHigh = half;
    return plot;
}

void wedgePlotPixel(const WedgePlot& plot, double across, double w, double pixel[2]) {
    // Linear maps from data to pixels: acrossLow goes to `left`, acrossHigh to `right`, wLow to
    // `bottom`, and wHigh to `top`.
    pixel[0] = plot.left + (across - plot.acrossLow) / (plot.acrossHigh - plot.acrossLow) *
                               (plot.right - plot.left);
    pixel[1] = plot.bottom + (w - plot.wLow) / (plot.wHigh - plot.wLow) * (plot.top - plot.bottom);
}

AxisTicks axisTicks(double low, double high, int most) {
    AxisTicks ticks;
    // Returns an empty AxisTicks when the span is empty, reversed, infinite or NaN, or when `most`
    // is below 1.
    if (!(high > low) || !std::isfinite(high - low) || most < 1) {
        return ticks;
    }
    // Start from a step a little finer than the span over the marks and widen it until the
    // marks are few enough.
    const double power = std::pow(10.0, std::floor(std::log10((high - low) / most)) - 1.0);
    constexpr double MULTIPLES[3] = {1.0, 2.0, 5.0};
    // Tries steps of 1, 2 and 5 times each power of ten, in rising order. For example, 0..10 with
    // most = 5 starts at power 0.1. Steps 0.1, 0.2, 0.5, 1 and 2 give 101, 51, 21, 11 and 6 marks.
    // Step 5 gives 3 marks (0, 5 and 10), and that step is taken.
    for (double scale = power;; scale *= 10.0) {
        for (const double multiple : MULTIPLES) {
            const double step = multiple * scale;
            // A mark a millionth of a step past an end still counts as on it.
            const double first = std::ceil(low / step - 1e-6);
            const double last = std::floor(high / step + 1e-6);
            if (last - first + 1.0 <= most) {
                ticks.step = step;
                ticks.firstMultiple = static_cast<long long>(first);
                ticks.count = static_cast<int>(last - first + 1.0);
                return ticks;
            }
        }
    }
}

double tickValue(const AxisTicks& ticks, int index) {
    // Adding 0.0 turns a -0.0 product into +0.0, so a mark at zero never carries a minus sign.
    return static_cast<double>(ticks.firstMultiple + index) * ticks.step + 0.0;
}

void lookAtMatrix(const double eye[3], const double centre[3], const double up[3],
                  double matrix[16]) {
    // The forward direction from the eye to the centre, made unit length.
    double f[3] = {centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]};
    const double forwardLength = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& value : f) {
        value /= forwardLength;
    }
    // side = forward × up, normalised. `up` only needs to be non-parallel to forward; it need not
    // be unit or perpendicular.
    double s[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2],
                   f[0] * up[1] - f[1] * up[0]};
    const double sideLength = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (double& value : s) {
        value /= sideLength;
    }
    // true up = side × forward. It is already unit because side and forward are orthonormal.
    const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2],
                         s[0] * f[1] - s[1] * f[0]};
    for (int column = 0; column < 3; ++column) {
        // The rotation's rows are side, up and -forward, stored column-major. This way the eye
        // looks down -z, as OpenGL expects.
        matrix[4 * column + 0] = s[column];
        matrix[4 * column + 1] = u[column];
        matrix[4 * column + 2] = -f[column];
        matrix[4 * column + 3] = 0.0;
    }
    // The turn times a move of the eye to the origin: the last column is the turned -eye.
    for (int row = 0; row < 3; ++row) {
        matrix[12 + row] =
            -(matrix[row] * eye[0] + matrix[4 + row] * eye[1] + matrix[8 + row] * eye[2]);
    }
    matrix[15] = 1.0;
}

void eyeTranslationMatrix(double distance, double matrix[16]) {
    for (int i = 0; i < 16; ++i) {
        // In 16 entries, i % 5 == 0 picks 0, 5, 10 and 15, which is the diagonal.
        matrix[i] = i % 5 == 0 ? 1.0 : 0.0;
    }
    // Moves the scene `distance` along -z, which puts the eye that far back from the origin.
    matrix[14] = -distance;
}

void identityMatrix(double matrix[16]) {
    for (int i = 0; i < 16; ++i) {
        matrix[i] = i % 5 == 0 ? 1.0 : 0.0;
    }
}

void multiplyMatrices(const double a[16], const double b[16], double product[16]) {
    double result[16];
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                // Computes a times b, so b is applied to a point first and a second.
                sum += a[4 * k + row] * b[4 * column + k];
            }
            result[4 * column + row] = sum;
        }
    }
    std::copy(result, result + 16, product);  // product may be a or b
}

void translationMatrix(double x, double y, double z, double matrix[16]) {
    identityMatrix(matrix);
    // Entries 12 to 14 are the last column in column-major order.
    matrix[12] = x;
    matrix[13] = y;
    matrix[14] = z;
}

void rotationMatrix(double degrees, double x, double y, double z, double matrix[16]) {
    identityMatrix(matrix);
    const double length = std::sqrt(x * x + y * y + z * z);
    // A zero axis has no direction, so the identity is returned.
    if (length == 0.0) {
        return;
    }
    x /= length;
    y /= length;
    z /= length;
    // The axis-angle rotation that glRotate builds. For example, 90 degrees about z gives c = 0
    // and s = 1, so matrix[1] = 1 and matrix[4] = -1, which turns x onto y.
    const double angle = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double t = 1.0 - c;
    matrix[0] = x * x * t + c;
    matrix[1] = y * x * t + z * s;
    matrix[2] = x * z * t - y * s;
    matrix[4] = x * y * t - z * s;
    matrix[5] = y * y * t + c;
    matrix[6] = y * z * t + x * s;
    matrix[8] = x * z * t + y * s;
    matrix[9] = y * z * t - x * s;
    matrix[10] = z * z * t + c;
}

void scaleMatrix(double x, double y, double z, double matrix[16]) {
    identityMatrix(matrix);
    matrix[0] = x;
    matrix[5] = y;
    matrix[10] = z;
}

void orthoMatrix(double left, double right, double bottom, double top, double zNear, double zFar,
                 double matrix[16]) {
    identityMatrix(matrix);
    matrix[0] = 2.0 / (right - left);
    matrix[5] = 2.0 / (top - bottom);
    // Negated because the eye looks down -z. Eye z = -zNear maps to device -1 and z = -zFar maps
    // to +1.
    matrix[10] = -2.0 / (zFar - zNear);
    matrix[12] = -(right + left) / (right - left);
    matrix[13] = -(top + bottom) / (top - bottom);
    matrix[14] = -(zFar + zNear) / (zFar - zNear);
}

void frustumMatrix(double left, double right, double bottom, double top, double zNear, double zFar,
                   double matrix[16]) {
    identityMatrix(matrix);
    matrix[0] = 2.0 * zNear / (right - left);
    matrix[5] = 2.0 * zNear / (top - bottom);
    matrix[8] = (right + left) / (right - left);
    matrix[9] = (top + bottom) / (top - bottom);
    matrix[10] = -(zFar + zNear) / (zFar - zNear);
    // Sets clip w to -z_eye, so the later divide is by the distance in front of the eye.
    matrix[11] = -1.0;
    matrix[14] = -2.0 * zFar * zNear / (zFar - zNear);
    matrix[15] = 0.0;
}

void perspectiveMatrix(double fieldOfView, double aspect, double zNear, double zFar,
                       double matrix[16]) {
    // fieldOfView is the full vertical angle in degrees. Dividing by 360 rather than 180 takes
    // half of it in radians. For example, 40 degrees at zNear 1 gives top = tan(20°) ≈ 0.364.
    const double top = zNear * std::tan(fieldOfView * std::numbers::pi / 360.0);
    const double right = top * aspect;
    frustumMatrix(-right, right, -top, top, zNear, zFar, matrix);
}

bool invertMatrix(const double matrix[16], double inverse[16]) {
    // Gauss-Jordan elimination with partial pivoting on [matrix | identity], row-major copy.
    double a[4][8];
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Copied transposed, so each a[row] holds one row of the matrix.
            a[row][column] = matrix[4 * column + row];
            a[row][column + 4] = row == column ? 1.0 : 0.0;
        }
    }
    for (int column = 0; column < 4; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 4; ++row) {
            // Picking the largest magnitude in the column as the pivot limits round-off.
            if (std::fabs(a[row][column]) > std::fabs(a[pivot][column])) {
                pivot = row;
            }
        }
        // Only an exact zero stops the inversion. A nearly singular matrix still inverts, possibly
        // with large values.
        if (a[pivot][column] == 0.0) {
            return false;
        }
        std::swap(a[pivot], a[column]);
        const double scale = 1.0 / a[column][column];
        for (double& value : a[column]) {
            value *= scale;
        }
        for (int row = 0; row < 4; ++row) {
            // Clears the column in every other row, above as well as below, so the left half ends
            // as the identity.
            if (row != column && a[row][column] != 0.0) {
                const double factor = a[row][column];
                for (int k = 0; k < 8; ++k) {
                    a[row][k] -= factor * a[column][k];
                }
            }
        }
    }
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Back to column-major storage.
            inverse[4 * column + row] = a[row][column + 4];
        }
    }
    return true;
}

bool projectToWindow(const double modelview[16], const double projection[16], const int viewport[4],
                     const double point[3], double window[3]) {
    const Homogeneous clip =
        transformPoint(projection, transformPoint(modelview, {point[0], point[1], point[2], 1.0}));
    // Only an exact zero w is rejected. A point behind the eye has negative w and still gets a
    // window position.
    if (clip.w == 0.0) {
        return false;
    }
    const double device[3] = {clip.x / clip.w, clip.y / clip.w, clip.z / clip.w};
    // Maps device -1..1 onto the viewport, the same mapping pointStages uses.
    window[0] = (device[0] * 0.5 + 0.5) * viewport[2] + viewport[0];
    window[1] = (device[1] * 0.5 + 0.5) * viewport[3] + viewport[1];
    window[2] = device[2] * 0.5 + 0.5;
    return true;
}
