// What the current OpenGL context offers.
#include "context_features.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace textoverlay_detail {

bool contextVersionAtLeast(int major, int minor) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int hasMajor = 0;
    int hasMinor = 0;
    return version != nullptr && std::sscanf(version, "%d.%d", &hasMajor, &hasMinor) == 2 &&
           (hasMajor > major || (hasMajor == major && hasMinor >= minor));
}

bool contextHasExtension(const char* name) {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions == nullptr) {
        return false;
    }
    const std::size_t length = std::strlen(name);
    for (const char* found = std::strstr(extensions, name); found != nullptr;
         found = std::strstr(found + length, name)) {
        const bool starts = found == extensions || found[-1] == ' ';
        const bool ends = found[length] == '\0' || found[length] == ' ';
        if (starts && ends) {
            return true;
        }
    }
    return false;
}

void findFragmentFeatures(FragmentFeatures& features) {
    features.programs = contextVersionAtLeast(2, 0);
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    features.textureUnits = std::max(1, units);
    features.rectangleTextures = contextVersionAtLeast(3, 1) ||
                                 contextHasExtension("GL_ARB_texture_rectangle") ||
                                 contextHasExtension("GL_NV_texture_rectangle");
    features.fragmentPrograms = contextHasExtension("GL_ARB_fragment_program");
    features.known = true;
}

}  // namespace textoverlay_detail
