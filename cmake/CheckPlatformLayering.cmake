# Checks that the viewer, the explaining views and the program reach the window system only
# through platform/platform.h and OpenGL only through the renderer (renderer/renderer.h): no
# Xlib, GLX, EGL, OpenGL or GLUT header, no Xlib or GLX call, no GLUT call or constant.
#
#   cmake -DROOT=<source dir> -P CheckPlatformLayering.cmake
# Prints every line that breaks the rule and fails when there is one.
if(NOT ROOT)
    message(FATAL_ERROR "ROOT, the source directory, is not set")
endif()

set(forbidden
    "#[ \t]*include[ \t]*<(X11/|GL/|GLES[23]?/|EGL/|KHR/)"
    "(^|[^A-Za-z0-9_])X[A-Z][A-Za-z]+[ \t]*\\("
    "(^|[^A-Za-z0-9_])glX[A-Z][A-Za-z]*[ \t]*\\("
    "(^|[^A-Za-z0-9_])GLUT_[A-Z_0-9]+"
    "(^|[^A-Za-z0-9_])glut[A-Z][A-Za-z]*[ \t]*\\(")

file(GLOB_RECURSE sources
    ${ROOT}/viewer/*.cpp ${ROOT}/viewer/*.h
    ${ROOT}/explain/*.cpp ${ROOT}/explain/*.h
    ${ROOT}/program/*.cpp ${ROOT}/program/*.h)
list(LENGTH sources file_count)
if(file_count EQUAL 0)
    message(FATAL_ERROR "no sources found under ${ROOT}")
endif()

set(found 0)
foreach(source IN LISTS sources)
    file(STRINGS ${source} lines)
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        # Comments may name anything.
        if(line MATCHES "^[ \t]*//")
            continue()
        endif()
        foreach(pattern IN LISTS forbidden)
            if(line MATCHES "${pattern}")
                file(RELATIVE_PATH name ${ROOT} ${source})
                message("${name}:${number}: reaches the window system or OpenGL past platform/platform.h and the renderer: ${line}")
                math(EXPR found "${found} + 1")
                break()
            endif()
        endforeach()
    endforeach()
endforeach()

message("checked ${file_count} files; expected 0 lines past the interface, found ${found}")
if(found GREATER 0)
    message(FATAL_ERROR "the window system is reached past platform/platform.h")
endif()
