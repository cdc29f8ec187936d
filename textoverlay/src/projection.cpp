// Anchors projected on the CPU, in single precision and in the order OpenGL's raster position
// takes, so that an anchor lands on the pixel glRasterPos would give it.
#include "projection.h"

#include <cstring>

#include "textoverlay/textoverlay.h"

namespace textoverlay_detail {
namespace {

GivenMatrices matrices;

// out = m * in, for a column-major 4 by 4 matrix.
void transform(const float m[16], const float in[4], float out[4]) {
    for (int row = 0; row < 4; ++row) {
        out[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row] * in[3];
    }
}

}  // namespace

const GivenMatrices& givenMatrices() {
    return matrices;
}

bool projectAnchor(const GivenMatrices& given, const float point[3], const GLint viewport[4],
                   const GLfloat depthRange[2], float window[4]) {
    const float object[4] = {point[0], point[1], point[2], 1.0f};
    float eye[4];
    float clip[4];
    transform(given.modelView, object, eye);
    transform(given.projection, eye, clip);
    const float w = clip[3];
    // Outside the view volume (or not a number, which compares false): no place.
    if (!(clip[0] >= -w && clip[0] <= w && clip[1] >= -w && clip[1] <= w && clip[2] >= -w &&
          clip[2] <= w)) {
        return false;
    }
    const float inverseW = w == 0.0f ? 1.0f : 1.0f / w;
    const float halfWidth = static_cast<float>(viewport[2]) / 2.0f;
    const float halfHeight = static_cast<float>(viewport[3]) / 2.0f;
    const float halfDepth = (depthRange[1] - depthRange[0]) / 2.0f;
    window[0] = clip[0] * inverseW * halfWidth + (static_cast<float>(viewport[0]) + halfWidth);
    window[1] = clip[1] * inverseW * halfHeight + (static_cast<float>(viewport[1]) + halfHeight);
    window[2] = clip[2] * inverseW * halfDepth + (depthRange[0] + depthRange[1]) / 2.0f;
    window[3] = w;
    return true;
}

}  // namespace textoverlay_detail

using namespace textoverlay_detail;

extern "C" {

void textoverlaySetMatrices(const float modelView[16], const float projection[16]) {
    if (modelView == nullptr || projection == nullptr) {
        matrices = GivenMatrices{};
        return;
    }
    matrices.given = true;
    std::memcpy(matrices.modelView, modelView, sizeof matrices.modelView);
    std::memcpy(matrices.projection, projection, sizeof matrices.projection);
}

}  // extern "C"
