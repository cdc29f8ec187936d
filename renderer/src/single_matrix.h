// The matrix calls as OpenGL's single-precision pipeline (Mesa's) computes them, so that the
// shader backend draws with the very floats the fixed backend's matrices hold: each call's
// arguments are rounded to float and its matrix built and multiplied in float, in the same
// order of operations; GLU's calls build their matrix as GLU does and hand it over as
// glMultMatrix does. Column-major, element of row r and column c at [4 c + r].
#pragma once

void singleIdentity(float matrix[16]);
// A matrix given in double, rounded to float as glLoadMatrixd and glMultMatrixd round it.
void singleFromDoubles(const double from[16], float matrix[16]);
// a times b, summed left to right as the fixed pipeline sums; `product` may be `a`.
void singleMultiply(const float a[16], const float b[16], float product[16]);
// `matrix` times these matrices, in place.
void singleMultiplyDoubles(float matrix[16], const double by[16]);
void singleTranslate(float matrix[16], double x, double y, double z);
void singleScale(float matrix[16], double x, double y, double z);
void singleRotate(float matrix[16], double degrees, double x, double y, double z);
void singleOrtho(float matrix[16], double left, double right, double bottom, double top,
                 double zNear, double zFar);
void singleFrustum(float matrix[16], double left, double right, double bottom, double top,
                   double zNear, double zFar);
void singlePerspective(float matrix[16], double fieldOfView, double aspect, double zNear,
                       double zFar);
void singleLookAt(float matrix[16], const double eye[3], const double centre[3],
                  const double up[3]);
// `matrix` times the point (x, y, z, w), each coordinate summed left to right in float.
void singleTransform(const float matrix[16], const float point[4], float out[4]);
