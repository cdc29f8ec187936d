// Anchors projected on the CPU, from the matrices a program gives: for contexts without the
// fixed-function matrices, and for programs that keep their matrices themselves.
#pragma once

#include <GL/gl.h>

namespace textoverlay_detail {

// The matrices textoverlaySetMatrices gave, column-major as OpenGL returns them.
struct GivenMatrices {
    bool given = false;
    float modelView[16] = {};
    float projection[16] = {};
};

const GivenMatrices& givenMatrices();

// Projects the point (x, y, z, 1) of model coordinates as glRasterPos does: through the
// model-view and projection matrices, tested against the view volume (near and far planes
// included), divided by w and mapped by the viewport and the depth range. `window` receives
// the window x and y, the window depth and the clip w; returns whether the point is inside.
bool projectAnchor(const GivenMatrices& matrices, const float point[3], const GLint viewport[4],
                   const GLfloat depthRange[2], float window[4]);

}  // namespace textoverlay_detail
