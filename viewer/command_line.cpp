// The program's own command-line words: --help and --version.
#include "viewer/command_line.h"

#include <cstring>

namespace {

// Printed verbatim by printUsage; the raw string keeps its line breaks and quotes as written.
constexpr const char* USAGE = R"(Usage: toravel-viewer [GLUT options]
       toravel-viewer --help | --version

Shows a lit wire cube with its labelled X, Y and Z axes through seven camera set-ups, to
compare an orthographic projection with frustum and perspective projections.

Options:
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
  Left / Right       turn the model about the vertical axis by -1 / +1 degree
  Up / Down          turn the model about the horizontal axis by -1 / +1 degree
  Page Up / Down     scale the model by 1.01 / divide it by 1.01
  Esc                quit

Mouse:
  left-button drag   turn the model one degree per pixel

Camera set-ups:
  0  glOrtho(-1.2, 1.2, -1.2, 1.2, -5, 5)                no eye distance
  1  glFrustum(-0.65, 0.65, -0.65, 0.65, 5, 15)          eye at 10
  2  gluPerspective(14.7, 1, 5, 15)                      eye at 10
  3  glFrustum(-0.555, 0.555, -0.555, 0.555, 2, 10)      eye at 5
  4  gluPerspective(31, 1, 2, 10)                        eye at 5
  5  glFrustum(-0.325, 0.325, -0.325, 0.325, 0.5, 10)    eye at 2.5
  6  gluPerspective(66, 1, 0.5, 10)                      eye at 2.5

Exit status: 0 when the program ends with Esc or its window is closed.
)";

// GLUT's options that take the next word as their value.
bool takesValue(const char* word) {
    // Only these two options take a value; GLUT's other options are single words.
    return std::strcmp(word, "-display") == 0 || std::strcmp(word, "-geometry") == 0;
}

}  // namespace

// Words are checked in order and the first --help or --version decides. A value after -display or
// -geometry is skipped, so "-display --help" reads --help as a display name. Any other word is
// passed over.
CommandLineRequest readCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            return CommandLineRequest::Help;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            return CommandLineRequest::Version;
        }
        if (takesValue(argv[i])) {
            // If the option is the last word, the increment ends the loop.
            ++i;
        }
    }
    return CommandLineRequest::Run;
}

void printUsage(std::FILE* stream) {
    std::fputs(USAGE, stream);
}

void printVersion(std::FILE* stream) {
    // TORAVEL_VERSION must expand to a string, since it fills a %s.
    std::fprintf(stream, "toravel-viewer %s\n", TORAVEL_VERSION);
}
