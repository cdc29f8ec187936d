// What the current OpenGL context offers.
#include "context_features.h"

#include "current_context.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace textoverlay_detail {

// Compares the major numbers first and the minors only on a tie, so a 3.2 context passes (3, 1)
// and (2, 0) but fails (4, 0).
bool contextVersionAtLeast(int major, int minor) {
    const ContextVersion version = currentContextVersion();
    return version.major > major || (version.major == major && version.minor >= minor);
}

void findFragmentFeatures(FragmentFeatures& features) {
    features.programs = contextVersionAtLeast(2, 0);
    // Starts at 1 so that a query that sets nothing still leaves one unit, and std::max lifts a
    // reported 0 or less to 1.
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    features.textureUnits = std::max(1, units);
    // Rectangle textures are core from OpenGL 3.1; before that, either extension offers them.
    features.rectangleTextures = contextVersionAtLeast(3, 1) ||
                                 contextHasExtension("GL_ARB_texture_rectangle") ||
                                 contextHasExtension("GL_NV_texture_rectangle");
    features.fragmentPrograms = contextHasExtension("GL_ARB_fragment_program");
    features.known = true;
}

}  // namespace textoverlay_detail
