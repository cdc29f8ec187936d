// The shader backend: OpenGL ES 3.0, OpenGL 3.3 core and WebGL 2. Not drawn yet: start says so
// and every other call does nothing, so a renderer asked for it is never used.
#include <cstdio>

#include "renderer/src/backends.h"

namespace shader_backend {

bool start(Renderer& /*renderer*/) {
    std::fprintf(stderr, "toravel-viewer: the shader renderer is not built yet\n");
    return false;
}

void stop(Renderer& /*renderer*/) {}
void viewportChanged(Renderer& /*renderer*/) {}
void clear(Renderer& /*renderer*/, bool /*colour*/, bool /*depth*/) {}
void flush(Renderer& /*renderer*/) {}
int error(Renderer& /*renderer*/) {
    return 0;
}
int depthBits(Renderer& /*renderer*/) {
    return 0;
}
void begin(Renderer& /*renderer*/) {}
void vertex(Renderer& /*renderer*/, const double* /*position*/) {}
void end(Renderer& /*renderer*/) {}
void wireCube(Renderer& /*renderer*/, double /*edge*/) {}
void wireTeapot(Renderer& /*renderer*/, double /*size*/) {}
void windowBitmaps(Renderer& /*renderer*/, float /*x*/, float /*y*/, int /*rows*/,
                   float /*advance*/, const unsigned char* const* /*pictures*/, int /*count*/) {}
void textAnchor(Renderer& /*renderer*/, double /*x*/, double /*y*/, double /*z*/) {}
void textColour(Renderer& /*renderer*/) {}

}  // namespace shader_backend
