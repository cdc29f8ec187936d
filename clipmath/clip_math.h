// The path of a point from the model's coordinates to the window, as OpenGL's fixed pipeline
// takes it, done on the CPU: the model-view and projection matrices (column-major, as
// glGetDoublev returns them), clipping in homogeneous coordinates before the divide, the
// divide by w and the viewport with the default depth range 0 to 1.
#pragma once

// A point in homogeneous coordinates.
struct Homogeneous {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;
};

// A point whose w is at most this is at or behind the eye: it is never divided by w.
inline constexpr double W_MIN = 1.0e-9;

// The window area the normalised device coordinates are mapped to, in pixels.
struct ViewportRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// `matrix` (column-major, element of row r and column c at [4 c + r]) times `point`.
Homogeneous transformPoint(const double matrix[16], const Homogeneous& point);
// The point a fraction `t` of the way from `a` to `b`.
Homogeneous pointBetween(const Homogeneous& a, const Homogeneous& b, double t);

// A point of the model at every stage. The normalised device and window coordinates are only
// set for a point in front of the eye (w > W_MIN); a point outside the volume has them all the
// same, outside -1 to 1 and outside the viewport.
struct PointStages {
    Homogeneous object{};
    Homogeneous eye{};
    Homogeneous clip{};
    double device[3] = {};       // normalised device coordinates, x, y and z from -1 to 1 inside
    double window[3] = {};       // x and y in pixels from the viewport's lower left, depth 0 to 1
    bool behindEye = false;      // w <= W_MIN: there is no divide and no window position
    bool outsideVolume = false;  // some of x, y, z lies outside -w to w
};

PointStages pointStages(const double modelview[16], const double projection[16],
                        const ViewportRect& viewport, const Homogeneous& object);

// The part of the segment from `a` to `b` (clip coordinates) inside the clip volume,
// -w <= x, y, z <= w with w >= W_MIN, as the fractions `from` and `to` of the way from `a`:
// false when no part is inside. The same fractions hold for the segment in object and eye
// coordinates, since the matrices are linear.
bool insideClipVolume(const Homogeneous& a, const Homogeneous& b, double& from, double& to);
// The part of the segment in front of the eye, w >= W_MIN, likewise: the part that may be
// divided by w.
bool inFrontOfEye(const Homogeneous& a, const Homogeneous& b, double& from, double& to);

// The window depth, 0 at the near plane and 1 at the far one, of a point on the line of sight
// `distance` in front of the eye (eye z = -distance), with this projection and the default
// depth range; -1 when the point has no divide (w <= W_MIN).
double windowDepthAt(const double projection[16], double distance);

// One coordinate of a point in clip coordinates: axis 0 is x, 1 is y, 2 is z.
double clipCoordinate(const Homogeneous& point, int axis);
// Whether the point lies in that axis's wedge, -w <= coordinate <= w: the bounds each point
// has for itself before the divide (none for w < 0). Inside all three wedges with w >= W_MIN is
// inside the clip volume.
bool insideWedge(const Homogeneous& point, int axis);

// A plot of one clip coordinate (across) against w (up), where the wedge is a V with its tip at
// w = 0: the values at its edges and the window pixels the plot takes, from the lower left.
struct WedgePlot {
    double acrossLow = -1.0;
    double acrossHigh = 1.0;
    double wLow = 0.0;
    double wHigh = 1.0;
    double left = 0.0;
    double right = 1.0;
    double bottom = 0.0;
    double top = 1.0;
};
// The values a plot of these points (coordinate, w) shows: w from 0 (or the lowest w) to a
// tenth above the highest, across wide enough for the wedge at that top and for every point.
// The pixels are left to the caller.
WedgePlot frameWedgePlot(const double across[], const double w[], int count);
// Where a value pair lands in the plot's pixels.
void wedgePlotPixel(const WedgePlot& plot, double across, double w, double pixel[2]);

// Round values to mark an axis from `low` to `high` with: the multiples of `step` (1, 2 or 5
// times a power of ten) that lie there, `count` of them from `firstMultiple` times the step on;
// the finest such step that gives at most `most` marks.
struct AxisTicks {
    double step = 1.0;
    long long firstMultiple = 0;
    int count = 0;
};
AxisTicks axisTicks(double low, double high, int most);
// The value of mark `index`, written as a multiple of the step (never a negative zero).
double tickValue(const AxisTicks& ticks, int index);

// The model-view matrix gluLookAt multiplies by (column-major), computed in double precision:
// the eye at `eye` looking at `centre`, `up` turned into the picture's vertical. The rows of
// its turn are the side s = f x up, the true up u = s x f and -f, with f the unit direction
// from the eye to the centre and s normalised, and the eye moved to the origin. Only for a
// camera that has such a matrix: eye and centre apart, up not zero and not along f.
void lookAtMatrix(const double eye[3], const double centre[3], const double up[3],
                  double matrix[16]);
// The matrix that places the eye by moving the model `distance` along -z, as
// glTranslatef(0, 0, -distance) does: the other form of the eye placement.
void eyeTranslationMatrix(double distance, double matrix[16]);

// The matrices OpenGL's matrix calls multiply by, column-major, computed in double precision,
// so that a renderer without matrix stacks keeps them on the CPU. Each writes `matrix`.
void identityMatrix(double matrix[16]);
// a times b: the transform that applies b first, then a.
void multiplyMatrices(const double a[16], const double b[16], double product[16]);
void translationMatrix(double x, double y, double z, double matrix[16]);
// A turn by `degrees` about the axis (x, y, z), counter-clockwise looking down the axis, as
// glRotate: the axis is made unit length first; a zero axis gives the identity.
void rotationMatrix(double degrees, double x, double y, double z, double matrix[16]);
void scaleMatrix(double x, double y, double z, double matrix[16]);
void orthoMatrix(double left, double right, double bottom, double top, double zNear, double zFar,
                 double matrix[16]);
void frustumMatrix(double left, double right, double bottom, double top, double zNear, double zFar,
                   double matrix[16]);
// gluPerspective's matrix: the vertical field of view in degrees and the aspect ratio.
void perspectiveMatrix(double fieldOfView, double aspect, double zNear, double zFar,
                       double matrix[16]);
// The inverse of a matrix, false (and `inverse` untouched) when it has none.
bool invertMatrix(const double matrix[16], double inverse[16]);
// Where a point of the model falls in the window, in pixels from the window's lower left and
// depth 0 to 1, as gluProject computes it (in the same order of operations, so the same
// doubles): false, with `window` untouched, when its w is 0.
bool projectToWindow(const double modelview[16], const double projection[16], const int viewport[4],
                     const double point[3], double window[3]);
