// The program's own command-line words: --help and --version.
#include "program/command_line.h"

#include "viewer/viewer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* USAGE = R"(Usage: toravel-viewer [--explain] [GLUT options]
       toravel-viewer --help | --version

Shows a lit wire cube with its labelled X, Y and Z axes through seven camera set-ups, to
compare an orthographic projection with frustum and perspective projections.

Options:
  --explain          open three more windows: the scene seen from outside with the eye and
                     the viewing volume (a left drag there orbits its camera, a right drag
                     pans it, the wheel zooms toward the pointer, Home puts it back), the
                     numbers behind the picture: the projection call, both matrices, the
                     model's move, turns and scale, a probed corner at every stage and the
                     depth-precision plot; and the clip space: the model as the projection
                     puts it, in eye space, clip space or after the divide by w (its camera
                     moves like the outside one). The keys work in every window, and the
                     call can be changed (see below).
  --help             print this help and exit
  --version          print the version and exit
  -display DISPLAY   the X display to open (GLUT's own option; also -geometry, -direct,
                     -indirect, -iconic, -gldebug, -sync)

Keys (with the focus in the window):
  space              next camera set-up (after the seventh, the first again)
  Enter              lighting on or off
  R, r               next window size: 400x150, 100x300, then 200x200 again
  X / x              move the model right / left by a fiftieth of its scale
  Y / y              move the model up / down by a fiftieth of its scale
  Z / z              move the model towards / away from the eye by 0.1
  Left / Right       turn the model about its own y axis (which Up / Down tilts) by -1 / +1
                     degree
  Up / Down          turn the model about the eye's horizontal axis by -1 / +1 degree
  Page Up / Down     scale the model by 1.01 / divide it by 1.01
  Esc                quit (with --explain, while a field is being typed into: cancel the
                     entry)

Mouse:
  left-button drag   turn the model one degree per pixel

Changing the projection (with --explain only, in any of the three windows):
  drag on a field    in the numbers window (anywhere in the field's box), change an
                     argument of the call or the eye distance live: one step per 2 pixels,
                     a tenth with Shift held; a step is a tenth of the value's power of ten
                     (0.01 for 0.5, 1 for 15), and for near and far of glFrustum and
                     gluPerspective a factor of 1.25 (up multiplies, down divides). A drag
                     that starts on no field does nothing
  click on a field   type a new value: digits, '-', '.', Backspace; Enter applies it
                     (kept within the field's bounds, red when it stops at one), Esc
                     cancels; no other key acts until then
  Tab                select the next field: the call's arguments, then the eye distance
  + (or =) / -       step the selected field up / down
  0                  the model's start move, turns and scale again
  o                  open every closed explaining window again, in its place
  p                  orthographic -> frustum -> perspective -> orthographic, keeping the
                     cross-section at the eye distance and near and far (not for an
                     asymmetric frustum)
  f                  fix the stretch: the aspect ratio follows the window
  Home               the set-up's own values, stretch not fixed
  v                  the outside view frames the whole volume, or the eye, near plane and
                     model
  Bounds: near >= 0.01 (frustum, perspective), far >= near + 0.01, right >= left + 0.01,
  top >= bottom + 0.01, fovy 1 to 179, aspect 0.01 to 100, the rest within 10000 of 0;
  a step stops at a bound and the field turns red, so no call is ever invalid.

What the projection does (with --explain only, in any window):
  c                  the clip-space window's next stage: eye space, clip space (the w of
                     each corner shown), normalised device coordinates
  k                  probe the next corner of the model's box (eight), then none; a left
                     click near a corner in the main window probes it
  m                  the next model: cube and axes, a row of cubes, the XY grid, a teapot,
                     two nearly coplanar squares
  w                  print the current frame's OpenGL calls as C code on standard output
                     (dropped, said once on standard error, when it cannot go at once)

Camera set-ups (space steps through them):
)";

constexpr const char* USAGE_END = R"(
Exit status: 0 when the program ends with Esc or its window is closed, 1 when the display
cannot be opened or does not answer within TORAVEL_CONNECT_TIMEOUT seconds (10 by default)
or another X client destroys the main window, or the help or the version cannot be written;
2 when -geometry is refused (no value, a size of zero, a number past 2147483647, or no
geometry at all).
)";

// GLUT's options that take the next word as their value.
bool takesValue(const char* word) {
    return std::strcmp(word, "-display") == 0 || std::strcmp(word, "-geometry") == 0;
}

// Every option GLUT takes from the command line.
bool isGlutOption(const char* word) {
    static constexpr const char* glutOptions[] = {"-display", "-geometry", "-direct", "-indirect",
                                                  "-iconic",  "-gldebug",  "-sync"};
    for (const char* option : glutOptions) {
        if (std::strcmp(word, option) == 0) {
            return true;
        }
    }
    return false;
}

bool looksLikeOption(const char* word) {
    return word[0] == '-' && word[1] != '\0';
}

// Whether the word came before, at an earlier place on the command line.
bool seenBefore(char** argv, int index) {
    for (int i = 1; i < index; ++i) {
        if (std::strcmp(argv[i], argv[index]) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

CommandLine readCommandLine(int argc, char** argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            line.request = CommandLineRequest::Help;
            return line;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            line.request = CommandLineRequest::Version;
            return line;
        }
        if (std::strcmp(argv[i], "--explain") == 0) {
            line.explain = true;
        } else if (looksLikeOption(argv[i]) && !isGlutOption(argv[i]) && !seenBefore(argv, i)) {
            std::fprintf(stderr, "toravel-viewer: ignoring unknown option %s (see --help)\n",
                         argv[i]);
        }
        if (takesValue(argv[i])) {
            ++i;
        }
    }
    return line;
}

void printUsage(std::FILE* stream) {
    std::fputs(USAGE, stream);
    for (int mode = 0; mode < CAMERA_SETUP_COUNT; ++mode) {
        const CameraSetup& setup = cameraSetups[mode];
        char call[96];
        formatProjectionCall(setup, call, sizeof call);
        if (setup.eyeDistance == 0.0f) {
            std::fprintf(stream, "  %d  %-50s no eye distance\n", mode, call);
        } else {
            std::fprintf(stream, "  %d  %-50s eye at %g\n", mode, call, setup.eyeDistance);
        }
    }
    std::fputs(USAGE_END, stream);
}

void printVersion(std::FILE* stream) {
    std::fprintf(stream, "toravel-viewer %s\n", TORAVEL_VERSION);
}

int finishStandardOutput(const char* what) {
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return 0;
    }
    const int error = errno;
    std::fprintf(stderr, "toravel-viewer: cannot write %s: %s\n", what, std::strerror(error));
    return 1;
}
