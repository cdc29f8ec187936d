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
