// The current context and the size of its drawing surface, asked of the window system that
// made it current. GLX and EGL are looked up at run time in the libraries the program has
// loaded already, so the library links neither, and a program with no context of one never
// loads it.
#include "current_context.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#else
#include <dlfcn.h>
#endif

#include "textoverlay/textoverlay.h"

namespace textoverlay_detail {
namespace {

// The window systems' values the library passes on, written out so that no GLX or EGL header
// (nor Xlib's, which they bring) is needed to build.
[[maybe_unused]] constexpr int GLX_WIDTH_ATTRIBUTE = 0x801D;
[[maybe_unused]] constexpr int GLX_HEIGHT_ATTRIBUTE = 0x801E;
[[maybe_unused]] constexpr std::int32_t EGL_DRAW_SURFACE = 0x3059;
[[maybe_unused]] constexpr std::int32_t EGL_WIDTH_ATTRIBUTE = 0x3057;
[[maybe_unused]] constexpr std::int32_t EGL_HEIGHT_ATTRIBUTE = 0x3056;

// The GLX and EGL functions the library calls, found once each system's library is loaded,
// the context a program named, and the last context asked whether it has display lists (with
// its version string, which a new context at the same address most likely has elsewhere).
struct WindowSystems {
    const void* namedContext = nullptr;

    void* (*glxGetCurrentContext)() = nullptr;
    unsigned long (*glxGetCurrentDrawable)() = nullptr;
    void* (*glxGetCurrentDisplay)() = nullptr;
    void (*glxQueryDrawable)(void*, unsigned long, int, unsigned int*) = nullptr;

    void* (*eglGetCurrentContext)() = nullptr;
    void* (*eglGetCurrentSurface)(std::int32_t) = nullptr;
    void* (*eglGetCurrentDisplay)() = nullptr;
    unsigned int (*eglQuerySurface)(void*, void*, std::int32_t, std::int32_t*) = nullptr;
};

WindowSystems windowSystems;

// A size the window system reports, or unbounded where it reports none.
int boundedSize(long long size) {
    return size > 0 && size < INT_MAX ? static_cast<int>(size) : INT_MAX;
}

#ifndef __EMSCRIPTEN__

// Where each system's functions live when the program has not linked them itself: GLVND's
// libGLX or a libGL that carries GLX, and libEGL.
const char* const GLX_LIBRARIES[] = {"libGLX.so.0", "libGL.so.1", nullptr};
const char* const EGL_LIBRARIES[] = {"libEGL.so.1", nullptr};

// A function of a window-system library the process has loaded already (linked, or opened by
// GLFW or SDL for themselves), never loading one: a program with no such library has no
// context of that system. The library found is held open, so that the function stays while
// the library keeps it, even when the program closes the library (as GLFW does when it
// terminates).
template <typename Function>
void findLoaded(Function& function, const char* name, const char* const* libraries) {
    if (function != nullptr) {
        return;
    }
    void* found = dlsym(RTLD_DEFAULT, name);
    if (found != nullptr) {
        Dl_info info{};
        if (dladdr(found, &info) != 0 && info.dli_fname != nullptr) {
            dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);  // held: never closed
        }
    }
    for (const char* const* library = libraries; found == nullptr && *library != nullptr;
         ++library) {
        void* handle = dlopen(*library, RTLD_LAZY | RTLD_NOLOAD);
        if (handle == nullptr) {
            continue;
        }
        found = dlsym(handle, name);
        if (found == nullptr) {
            dlclose(handle);
        }  // else held: never closed
    }
    function = reinterpret_cast<Function>(found);
}

// Looks up whatever of GLX and EGL was not found before; returns whether a system's way to
// its current context was found now.
bool findWindowSystems(WindowSystems& systems) {
    const bool hadGlx = systems.glxGetCurrentContext != nullptr;
    const bool hadEgl = systems.eglGetCurrentContext != nullptr;
    if (!hadGlx) {
        findLoaded(systems.glxGetCurrentContext, "glXGetCurrentContext", GLX_LIBRARIES);
        findLoaded(systems.glxGetCurrentDrawable, "glXGetCurrentDrawable", GLX_LIBRARIES);
        findLoaded(systems.glxGetCurrentDisplay, "glXGetCurrentDisplay", GLX_LIBRARIES);
        findLoaded(systems.glxQueryDrawable, "glXQueryDrawable", GLX_LIBRARIES);
    }
    if (!hadEgl) {
        findLoaded(systems.eglGetCurrentContext, "eglGetCurrentContext", EGL_LIBRARIES);
        findLoaded(systems.eglGetCurrentSurface, "eglGetCurrentSurface", EGL_LIBRARIES);
        findLoaded(systems.eglGetCurrentDisplay, "eglGetCurrentDisplay", EGL_LIBRARIES);
        findLoaded(systems.eglQuerySurface, "eglQuerySurface", EGL_LIBRARIES);
    }
    return (!hadGlx && systems.glxGetCurrentContext != nullptr) ||
           (!hadEgl && systems.eglGetCurrentContext != nullptr);
}

// The current context of GLX, then of EGL, among those found so far.
ContextKey askWindowSystems(const WindowSystems& systems) {
    ContextKey key;
    if (systems.glxGetCurrentContext != nullptr) {
        key.context = systems.glxGetCurrentContext();
        if (key.context != nullptr) {
            key.surface =
                systems.glxGetCurrentDrawable != nullptr ? systems.glxGetCurrentDrawable() : 0;
            return key;
        }
    }
    if (systems.eglGetCurrentContext != nullptr) {
        key.context = systems.eglGetCurrentContext();
        if (key.context != nullptr && systems.eglGetCurrentSurface != nullptr) {
            key.surface =
                reinterpret_cast<std::uintptr_t>(systems.eglGetCurrentSurface(EGL_DRAW_SURFACE));
        }
    }
    return key;
}

// The size of the window system's current drawing surface; unbounded with none (a surfaceless
// context) or when no system can tell.
DrawableSize surfaceSize(WindowSystems& systems) {
    if (systems.glxGetCurrentContext == nullptr && systems.eglGetCurrentContext == nullptr) {
        findWindowSystems(systems);  // a context the program named, of a system not asked yet
    }
    DrawableSize size;
    if (systems.glxGetCurrentDisplay != nullptr && systems.glxGetCurrentDrawable != nullptr &&
        systems.glxQueryDrawable != nullptr) {
        void* display = systems.glxGetCurrentDisplay();
        const unsigned long drawable = systems.glxGetCurrentDrawable();
        if (display != nullptr && drawable != 0) {
            unsigned int width = 0;
            unsigned int height = 0;
            systems.glxQueryDrawable(display, drawable, GLX_WIDTH_ATTRIBUTE, &width);
            systems.glxQueryDrawable(display, drawable, GLX_HEIGHT_ATTRIBUTE, &height);
            size.width = boundedSize(width);
            size.height = boundedSize(height);
            return size;
        }
    }
    if (systems.eglGetCurrentDisplay != nullptr && systems.eglGetCurrentSurface != nullptr &&
        systems.eglQuerySurface != nullptr) {
        void* display = systems.eglGetCurrentDisplay();
        void* surface = systems.eglGetCurrentSurface(EGL_DRAW_SURFACE);
        std::int32_t width = 0;
        std::int32_t height = 0;
        if (display != nullptr && surface != nullptr &&
            systems.eglQuerySurface(display, surface, EGL_WIDTH_ATTRIBUTE, &width) != 0 &&
            systems.eglQuerySurface(display, surface, EGL_HEIGHT_ATTRIBUTE, &height) != 0) {
            size.width = boundedSize(width);
            size.height = boundedSize(height);
        }
    }
    return size;
}

#else  // __EMSCRIPTEN__

// The size of the current WebGL context's drawing buffer.
DrawableSize surfaceSize(WindowSystems&) {
    DrawableSize size;
    int width = 0;
    int height = 0;
    if (emscripten_webgl_get_drawing_buffer_size(emscripten_webgl_get_current_context(), &width,
                                                 &height) == EMSCRIPTEN_RESULT_SUCCESS) {
        size.width = boundedSize(width);
        size.height = boundedSize(height);
    }
    return size;
}

#endif  // __EMSCRIPTEN__

// Whether the current context's framebuffer-object calls (glBindRenderbuffer,
// glGetFramebufferAttachmentParameteriv and the GL_DRAW_FRAMEBUFFER target) may be made.
bool contextHasFramebuffers(const ContextVersion& version) {
    if (version.major == 0) {
        return false;
    }
    if (version.es || version.major >= 3) {
        return version.major >= 3;  // OpenGL ES 2.0 has neither draw buffers nor the target
    }
    return contextHasExtension("GL_ARB_framebuffer_object");
}

// The size of the bound framebuffer object's first draw buffer: a renderbuffer's, or a
// texture level's where OpenGL 4.5 names the texture alone; unbounded otherwise. The caller's
// renderbuffer binding is kept.
DrawableSize framebufferSize([[maybe_unused]] const ContextVersion& version) {
    DrawableSize size;
    GLint drawBuffer = GL_NONE;
    glGetIntegerv(GL_DRAW_BUFFER0, &drawBuffer);
    if (drawBuffer < GL_COLOR_ATTACHMENT0 || drawBuffer > GL_COLOR_ATTACHMENT15) {
        return size;  // nothing drawn
    }
    const auto attachment = static_cast<GLenum>(drawBuffer);
    GLint type = GL_NONE;
    GLint name = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type == GL_NONE) {
        return size;
    }
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    GLint width = 0;
    GLint height = 0;
    if (type == GL_RENDERBUFFER) {
        GLint callerRenderbuffer = 0;
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &callerRenderbuffer);
        if (callerRenderbuffer != name) {
            glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(name));
        }
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
        if (callerRenderbuffer != name) {
            glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(callerRenderbuffer));
        }
    }
#ifndef __EMSCRIPTEN__
    else if (type == GL_TEXTURE && !version.es &&
             (version.major > 4 || (version.major == 4 && version.minor >= 5))) {
        GLint level = 0;
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment,
                                              GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL, &level);
        glGetTextureLevelParameteriv(static_cast<GLuint>(name), level, GL_TEXTURE_WIDTH, &width);
        glGetTextureLevelParameteriv(static_cast<GLuint>(name), level, GL_TEXTURE_HEIGHT, &height);
    }
#endif
    size.width = boundedSize(width);
    size.height = boundedSize(height);
    return size;
}

}  // namespace

ContextVersion currentContextVersion() {
    ContextVersion version;
    const char* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (text == nullptr) {
        return version;
    }
    // "OpenGL ES 3.2 Mesa ...", "OpenGL ES-CM 1.1", "OpenGL ES 2.0 (WebGL 1.0)" or "4.5 ...".
    static constexpr char ES_PREFIX[] = "OpenGL ES";
    if (std::strncmp(text, ES_PREFIX, sizeof ES_PREFIX - 1) == 0) {
        version.es = true;
        text += sizeof ES_PREFIX - 1;
        while (*text != '\0' && (*text < '0' || *text > '9')) {
            ++text;
        }
    }
    if (std::sscanf(text, "%d.%d", &version.major, &version.minor) != 2) {
        version.major = 0;
        version.minor = 0;
    }
    return version;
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

ContextKey currentContextKey() {
    WindowSystems& systems = windowSystems;
    if (systems.namedContext != nullptr) {
        return ContextKey{systems.namedContext, 0};
    }
#ifdef __EMSCRIPTEN__
    ContextKey key;
    key.context = reinterpret_cast<const void*>(
        static_cast<std::uintptr_t>(emscripten_webgl_get_current_context()));
    return key;
#else
    // The systems found before are asked first; only with no context current there are the
    // others looked for, so an output in a found system's context looks nothing up.
    ContextKey key = askWindowSystems(systems);
    if (key.context == nullptr && findWindowSystems(systems)) {
        key = askWindowSystems(systems);
    }
    return key;
#endif
}

ContextKind queryContextKind() {
    const ContextVersion version = currentContextVersion();
    if (version.es) {
        return version.major >= 3 ? ContextKind::Programmable : ContextKind::Unsupported;
    }
    // No version: refused between glBegin and glEnd, which only the fixed-function pipeline has.
    if (version.major < 3) {
        return ContextKind::FixedFunction;
    }
    GLint flags = 0;
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    if ((flags & GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT) != 0) {
        return ContextKind::Programmable;
    }
    if (version.major > 3 || version.minor >= 2) {
        GLint profile = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
        return (profile & GL_CONTEXT_CORE_PROFILE_BIT) != 0 ? ContextKind::Programmable
                                                            : ContextKind::Compatibility;
    }
    if (version.minor == 1) {
        // OpenGL 3.1 keeps the fixed-function pipeline only with GL_ARB_compatibility.
        GLint extensions = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
        for (GLint i = 0; i < extensions; ++i) {
            const char* name =
                reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
            if (name != nullptr && std::strcmp(name, "GL_ARB_compatibility") == 0) {
                return ContextKind::Compatibility;
            }
        }
        return ContextKind::Programmable;
    }
    return ContextKind::Compatibility;
}

DrawableSize currentDrawableSize() {
    const ContextVersion version = currentContextVersion();
    if (contextHasFramebuffers(version)) {
        GLint framebuffer = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        if (framebuffer != 0) {
            return framebufferSize(version);
        }
    }
    return surfaceSize(windowSystems);
}

}  // namespace textoverlay_detail

extern "C" {

void textoverlayUseContext(const void* key) {
    textoverlay_detail::windowSystems.namedContext = key;
}

}  // extern "C"
