// The current OpenGL context and the size of what it draws into, found through whichever
// window system made it current: GLX or EGL, both looked up at run time so that neither is
// needed to link, the browser's WebGL in a web build, or a key the program names itself.
#pragma once

#include <climits>
#include <cstdint>

namespace textoverlay_detail {

// A context as the library tells contexts apart: the window system's context and the surface
// it is current with (a destroyed window's context may be followed by a new one at the same
// address, but not with the same surface). No context is current when `context` is null.
struct ContextKey {
    const void* context = nullptr;
    std::uintptr_t surface = 0;

    bool operator==(const ContextKey&) const = default;
};

// The context current on this thread: the one the program named with textoverlayUseContext,
// else GLX's, else EGL's (else WebGL's in a web build).
ContextKey currentContextKey();

// What a context offers the outputs, read once from its version, flags and profile.
enum class ContextKind {
    FixedFunction,  // display lists and bitmaps, no shaders the library uses (OpenGL 1 and 2)
    Compatibility,  // both: OpenGL 3.0 on with the fixed-function pipeline
    Programmable,   // shaders alone: core and forward-compatible OpenGL 3.0 on, OpenGL ES 3
    Unsupported     // neither: OpenGL ES 1 and 2, where outputs draw nothing
};

// The kind of the current context. Needs a current context; between glBegin and glEnd, where
// OpenGL refuses to say, it is FixedFunction.
ContextKind queryContextKind();

// The OpenGL version of the current context, and whether it is OpenGL ES (or WebGL); major 0
// when OpenGL tells none (no context is current).
struct ContextVersion {
    bool es = false;
    int major = 0;
    int minor = 0;
};
ContextVersion currentContextVersion();

// Whether the current context's extension string names `name`. Only for contexts that have
// the string (before OpenGL 3.0, or a compatibility profile).
bool contextHasExtension(const char* name);

// A width and a height in pixels; INT_MAX where nothing bounds them.
struct DrawableSize {
    int width = INT_MAX;
    int height = INT_MAX;
};

// The size of what the current context draws into: the bound framebuffer object's colour
// buffer when one is bound (unbounded if its size cannot be known), else the window system's
// current surface, else unbounded (a surfaceless context, or a window system the library
// cannot ask).
DrawableSize currentDrawableSize();

}  // namespace textoverlay_detail
