# The web build's toolchain: emscripten's own, with what this project's web build needs.
#     cmake -S . -B build-web/cmake -DCMAKE_TOOLCHAIN_FILE=cmake/web.cmake
# Debian's emscripten finds its Node modules only through NODE_PATH; the build runs nothing
# under Node itself, so no emulator is set (emcmake's would run the compiler's checks there).
if(NOT DEFINED ENV{NODE_PATH})
    set(ENV{NODE_PATH} /usr/share/nodejs)
endif()
find_path(TORAVEL_EMSCRIPTEN_ROOT emcc.py
    PATHS $ENV{EMSCRIPTEN} /usr/share/emscripten /usr/lib/emscripten
    NO_DEFAULT_PATH)
if(NOT TORAVEL_EMSCRIPTEN_ROOT)
    message(FATAL_ERROR "emscripten not found: install it (apt-get install emscripten)")
endif()
include(${TORAVEL_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR "" CACHE FILEPATH "No emulator: the web build runs nothing" FORCE)
# Without FreeType (emscripten's port of it cannot be fetched offline): built-in fonts only.
set(TEXTOVERLAY_TRUETYPE OFF CACHE BOOL "Load TrueType fonts" FORCE)
set(TORAVEL_BUILD_VIEWER OFF CACHE BOOL "" FORCE)
set(TORAVEL_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
set(TORAVEL_BUILD_GLYPH_SHEET OFF CACHE BOOL "" FORCE)
set(TORAVEL_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(TORAVEL_BUILD_BENCHMARKS OFF CACHE BOOL "" FORCE)
set(TORAVEL_INSTALL OFF CACHE BOOL "" FORCE)
