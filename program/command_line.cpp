// The program's own command-line words: --help, --version, --explain and the start options.
#include "program/command_line.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "explain/explain.h"
#include "viewer/viewer.h"

namespace {

// The first part of the help: printUsage writes it, then one row per camera set-up under its
// closing heading, then USAGE_END, so the text must end with that heading and its line break.
constexpr const char* USAGE = R"(Usage: toravel-viewer [--explain] [start options] [GLUT options]
       toravel-viewer --help | --version

Shows a lit wire cube with its labelled X, Y and Z axes through seven camera set-ups, to
compare an orthographic projection with frustum and perspective projections.

Options:
  --explain          open three more windows: the scene seen from outside with the eye and
                     the viewing volume (a left drag there orbits its camera, a right drag
                     pans it, the wheel zooms toward the pointer, Home puts it back), the
                     numbers behind the picture: the projection call and its angles (an
                     asymmetric frustum's four sides each), both matrices, the model's move,
                     turns and scale, a probed corner at every stage, the depth-precision
                     plot with a zoom on the model's span and, with the squares, the depth
                     step there against their gap (what sets it, whether they fight); and
                     the clip space: the model as the projection puts it, in eye space,
                     clip space or after the divide by w (its camera moves like the
                     outside one; clip space is a flat plot). The keys work in every
                     window, and the call can be changed (see below).
  --help             print this help and exit
  --version          print the version and exit
  -display DISPLAY   the X display to open (GLUT's own option; also -geometry, -direct,
                     -indirect, -iconic, -gldebug, -sync)

Start options (with or without --explain; each as --setup 3 or --setup=3; given twice, the
last counts):
  --setup N          start in camera set-up N, 0 to 6, as after N presses of space
  --model NAME       start with the model cube, row, grid, teapot or squares (those m steps
                     through)
  --camera CALL      start with this projection call, such as
                     'glFrustum(-0.125, 0.425, -0.225, 0.325, 0.5, 10)', glOrtho(...) or
                     gluPerspective(fovy, aspect, near, far), as w prints it; over the set-up's
                     call, kind included, keeping its eye distance; within the bounds below
  --eye-distance D   start with the eye D units from the model, 0 to 10000
  --depth-bits N     ask for a depth buffer of 16, 24 or 32 bits, which the window gets
                     where the renderer offers one (said in one line when it cannot be
                     had); with --explain the numbers window shows the bits it has
  --renderer NAME    draw every window with fixed (OpenGL 1.x's fixed functions, the
                     default) or shaders (a program of our own in an OpenGL 3.3 core
                     context, as OpenGL ES 3 and WebGL 2 draw)
  A value that is missing, malformed or out of bounds is refused with one line and status 2
  before any window opens. Home (with --explain) gives the set-up's own values back.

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
                     (or gluLookAt's nine)
  + (or =) / -       step the selected field up / down
  0                  the model's start move, turns and scale again
  o                  open every closed explaining window again, in its place
  p                  orthographic -> frustum -> perspective -> orthographic, keeping the
                     cross-section at the eye distance and near and far (not for an
                     asymmetric frustum); with gluLookAt, at the model's depth along the
                     line from its eye to its centre. From a parallel view whose eye lies
                     inside the model, the eye first moves back (near and far with it) to
                     where the volume's height there spans 30 degrees, and the numbers say so
  l                  place the eye by gluLookAt(eye, centre, up) instead of
                     glTranslatef(0, 0, -d), and back: the same matrix, starting at
                     gluLookAt(0, 0, d, 0, 0, 0, 0, 1, 0); a look-at of another form
                     comes back with d its distance from eye to centre
  f                  fix the stretch: the aspect ratio follows the window
  Home               the set-up's own values, stretch not fixed
  v                  the outside view frames the whole volume, or the eye, near plane and
                     model
  Bounds: near >= 0.01 (frustum, perspective), far >= near + 0.01, right >= left + 0.01,
  top >= bottom + 0.01, fovy 1 to 179, aspect 0.01 to 100, the rest within 10000 of 0;
  a step stops at a bound and the field turns red, so no call is ever invalid. gluLookAt
  refuses a value that leaves eye and centre under 0.01 apart, up under 0.01 long or up
  along the line of sight (the field keeps its value and turns red).

What the projection does (with --explain only, in any window):
  c                  the clip-space window's next stage: x, y, then z of clip space
                     plotted against w, each point inside where it lies in the wedge
                     -w to w (the w of each corner shown); normalised device coordinates
                     in the box -1 to 1; eye space; x against w again
  k                  probe the next corner of the model's box (eight), then none; for the
                     grid, its next crossing in view, nearest the eye first (eight); a
                     left click in the main window within 10 pixels of a corner probes
                     it, near an edge or line of the model the point of it nearest
  m                  the next model: cube and axes, a row of cubes, the XY grid, a teapot,
                     two nearly coplanar squares 0.00015 apart (they fight once near is
                     low enough: from set-up 4, two presses of - on near with 16 bits)
  w                  print the current frame's OpenGL calls as C code on standard output
                     (dropped, said once on standard error, when it cannot go at once)
  F1                 in an explaining window, not the main one: that window's mouse actions
                     and every key of the explaining windows over its picture, until F1
                     again
  ] / [              larger / smaller text in every explaining window, for a projector:
                     1, 1.5, 2, 2.5 and 3 times the first size (DejaVu Sans Mono where it
                     is installed); the windows grow with it where the screen has room

Camera set-ups (space steps through them):
)";

// Printed after the set-up table; its opening line break leaves one blank line between the last
// row and the exit statuses.
constexpr const char* USAGE_END = R"(
Exit status: 0 when the program ends with Esc or its window is closed, 1 when the display
cannot be opened or does not answer within TORAVEL_CONNECT_TIMEOUT seconds (10 by default)
or another X client destroys the main window, or the help or the version cannot be written;
2 when -geometry is refused (no value, a size of zero, a number past 2147483647, or no
geometry at all) or a start option's value is (missing, malformed or out of bounds).
)";

// GLUT's options that take the next word as their value.
bool takesValue(const char* word) {
    // readCommandLine skips the word after either of these, so in "-display :0" or "-geometry
    // 200x200" the value is never read as a word of ours or warned about as unknown.
    return std::strcmp(word, "-display") == 0 || std::strcmp(word, "-geometry") == 0;
}

// Every option GLUT takes from the command line.
bool isGlutOption(const char* word) {
    // Only checked so that GLUT's own words are not reported as unknown options; the list has the
    // seven names the help gives.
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
    // A lone "-" is not an option, and an empty word stops at its first character, so word[1] is
    // never read past the terminator.
    return word[0] == '-' && word[1] != '\0';
}

// Whether the word came before, at an earlier place on the command line.
bool seenBefore(char** argv, int index) {
    // Compares the word with every earlier word from argv[1], including skipped GLUT values, so an
    // unknown option given twice is warned about once.
    for (int i = 1; i < index; ++i) {
        if (std::strcmp(argv[i], argv[index]) == 0) {
            return true;
        }
    }
    return false;
}

// A whole word that is a whole number.
bool readWholeNumber(const char* word, int& value) {
    // from_chars takes an optional leading '-' but no '+' or spaces, and reports a number too
    // large for int as an error.
    const char* end = word + std::strlen(word);
    const auto result = std::from_chars(word, end, value);
    // The whole word must be consumed: "3" gives 3, while "3x" or "3.0" stop early and are
    // refused, as is an empty word.
    return result.ec == std::errc{} && result.ptr == end;
}

// The names of the camera's fields, as the help's bounds name them.
const char* fieldName(CameraField field) {
    static constexpr const char* names[] = {"left",   "right", "bottom", "top",         "fovy",
                                            "aspect", "near",  "far",    "eye distance"};
    // Indexes by the field's underlying value, so the names must follow the order of CameraField's
    // enumerators.
    return names[static_cast<int>(field)];
}

// Whether a value of a field of the camera lies within the range the editing keys keep that
// field in; when not, says why in `reason`.
bool withinEditingBounds(const CameraSetup& camera, CameraField field, double value, char* reason,
                         int size) {
    double low = 0.0;
    double high = 0.0;
    // fieldRange supplies the same low and high that the editing keys clamp to, so a start value
    // is accepted exactly when an edit could reach it.
    fieldRange(camera, field, low, high);
    if (value >= low && value <= high) {
        return true;
    }
    // The bounds print with %g and the value with %.9g, so a value just past a bound still shows
    // its difference; with low 0 and high 10000, a value of 20000 reads "eye distance must be from
    // 0 to 10000, not 20000". snprintf cuts the text to `size`.
    std::snprintf(reason, static_cast<size_t>(size), "%s must be from %g to %g, not %.9g",
                  fieldName(field), low, high, value);
    return false;
}

// Readers of the start options' values: each takes a value into the line, or refuses it
// (false), leaving a reason in `reason` when the value has the right form but lies outside
// the bounds.

bool readSetup(const char* value, CommandLine& line, char* /*reason*/, int /*size*/) {
    int setup = 0;
    // With a count of seven set-ups, "7" or "-1" is refused without a reason, so the message falls
    // back to what --setup takes.
    if (!readWholeNumber(value, setup) || setup < 0 || setup >= CAMERA_SETUP_COUNT) {
        return false;
    }
    // Only written after the check, so on refusal the line keeps its earlier setup, although the
    // refusal ends the reading anyway.
    line.setup = setup;
    return true;
}

bool readModel(const char* value, CommandLine& line, char* /*reason*/, int /*size*/) {
    // In the order of ModelKind, which m steps through.
    static constexpr const char* names[MODEL_KIND_COUNT] = {"cube", "row", "grid", "teapot",
                                                            "squares"};
    for (int kind = 0; kind < MODEL_KIND_COUNT; ++kind) {
        if (std::strcmp(value, names[kind]) == 0) {
            line.model = static_cast<ModelKind>(kind);
            return true;
        }
    }
    return false;
}

bool readCamera(const char* value, CommandLine& line, char* reason, int size) {
    CameraSetup camera;
    // The call is parsed into a local set-up, so line.camera changes only once every check has
    // passed; a call that cannot be parsed leaves no reason.
    if (!readProjectionCall(value, camera)) {
        return false;
    }
    CameraField fields[CAMERA_FIELD_MAX];
    // Only the fields of the parsed call's kind are checked: glOrtho's six, glFrustum's six or
    // gluPerspective's four.
    const int count = cameraFields(camera.projection, fields);
    for (int i = 0; i < count; ++i) {
        // The eye distance is skipped because applyStartState keeps the set-up's own over the
        // call's, and --eye-distance is checked by itself.
        if (fields[i] != CameraField::EyeDistance &&
            !withinEditingBounds(camera, fields[i], fieldValue(camera, fields[i]), reason, size)) {
            return false;
        }
    }
    line.cameraGiven = true;
    line.camera = camera;
    return true;
}

bool readEyeDistance(const char* value, CommandLine& line, char* reason, int size) {
    double distance = 0.0;
    // readNumber gives the position after the number, or null when there is none.
    const char* end = readNumber(value, distance);
    // The number must fill the whole value, and a value that starts with a space or a tab is
    // refused whatever readNumber makes of it.
    if (end == nullptr || *end != '\0' || value[0] == ' ' || value[0] == '\t') {
        return false;
    }
    // The range of the eye distance is the same for every camera.
    if (!withinEditingBounds(CameraSetup{}, CameraField::EyeDistance, distance, reason, size)) {
        return false;
    }
    line.eyeDistanceGiven = true;
    // Stored as float, as the camera keeps it, so a value such as 0.1 is held to float precision.
    line.eyeDistance = static_cast<float>(distance);
    return true;
}

bool readDepthBits(const char* value, CommandLine& line, char* /*reason*/, int /*size*/) {
    int bits = 0;
    // Any other number, such as 8 or 64, is refused without a reason, and the message lists the
    // three values.
    if (!readWholeNumber(value, bits) || (bits != 16 && bits != 24 && bits != 32)) {
        return false;
    }
    line.depthBits = bits;
    return true;
}

bool readRenderer(const char* value, CommandLine& line, char* /*reason*/, int /*size*/) {
    // The backend's own lookup decides the name; it gives no reason, so a refusal names what
    // --renderer takes.
    return rendererBackendNamed(value, line.renderer);
}

// An option of ours that takes a value: its name, what it takes, and its reader.
struct ValueOption {
    const char* name;
    const char* takes;
    // Each reader returns false on refusal and writes into `reason` only for a well-formed value
    // out of bounds; `size` is the reason buffer's length.
    bool (*read)(const char* value, CommandLine& line, char* reason, int size);
};

// The table that valueOptionOf searches and whose `takes` texts the refusals quote; adding an
// option here with its reader is all that readCommandLine needs.
constexpr ValueOption valueOptions[] = {
    {"--setup", "a set-up from 0 to 6", readSetup},
    {"--model", "cube, row, grid, teapot or squares", readModel},
    {"--camera",
     "a call glOrtho(left, right, bottom, top, near, far), glFrustum(left, right, bottom, top, "
     "near, far) or gluPerspective(fovy, aspect, near, far)",
     readCamera},
    {"--eye-distance", "a distance from 0 to 10000", readEyeDistance},
    {"--depth-bits", "16, 24 or 32", readDepthBits},
    {"--renderer", "fixed or shaders", readRenderer},
};

// The option of ours that takes a value which the word names, as "--setup" or "--setup=3"
// (then `value` points after the equals sign); null for any other word.
const ValueOption* valueOptionOf(const char* word, const char*& value) {
    for (const ValueOption& option : valueOptions) {
        const size_t length = std::strlen(option.name);
        // A name must begin the word, followed by its end or '=', so "--setupx" matches no entry
        // and is warned about as unknown.
        if (std::strncmp(word, option.name, length) != 0) {
            continue;
        }
        if (word[length] == '\0') {
            // Null asks readCommandLine to take the next word; "--setup=" instead gives an empty
            // value, which readOptionValue reports as missing.
            value = nullptr;
            return &option;
        }
        if (word[length] == '=') {
            value = word + length + 1;
            return &option;
        }
    }
    return nullptr;
}

// A value as a refusal names it: its first 200 characters, a control character (a line
// break in it, say) written as '?', so that the refusal stays one line.
void copyPrintable(const char* value, char* copy, int size) {
    int i = 0;
    // Copies at most size - 1 characters and always terminates; bytes from 0x80 up are kept as
    // they are, since the check is done on unsigned values.
    for (; value[i] != '\0' && i < size - 1; ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        // Bytes below 0x20 and DEL become '?', so "a\nb" is shown as "a?b".
        copy[i] = c < 0x20 || c == 0x7f ? '?' : value[i];
    }
    copy[i] = '\0';
}

// Reads an option's value; on refusal says why in one line and returns false.
bool readOptionValue(const ValueOption& option, const char* value, CommandLine& line,
                     std::FILE* errors) {
    // Null means the option was the last word; empty means nothing followed its equals sign.
    if (value == nullptr || *value == '\0') {
        std::fprintf(errors, "toravel-viewer: %s needs a value: %s\n", option.name, option.takes);
        return false;
    }
    // Zeroed so that an empty reason afterwards means the reader gave none; 160 bytes bounds the
    // reason, which snprintf truncates to fit.
    char reason[160] = {};
    if (option.read(value, line, reason, sizeof reason)) {
        return true;
    }
    // Room for the 200 characters copyPrintable keeps plus the terminator.
    char shown[201];
    copyPrintable(value, shown, sizeof shown);
    // A reader's reason names the bound that was crossed; without one, the message says what form
    // the option takes.
    if (reason[0] != '\0') {
        std::fprintf(errors, "toravel-viewer: %s %s: %s\n", option.name, shown, reason);
    } else {
        std::fprintf(errors, "toravel-viewer: %s takes %s, not %s\n", option.name, option.takes,
                     shown);
    }
    return false;
}

}  // namespace

// Reads the words left to right and stops at the first of --help, --version or a refused value, so
// "--setup 9 --help" is refused while "--help --setup 9" prints the help; unknown options before
// the stop are still warned about.
CommandLine readCommandLine(int argc, char** argv, std::FILE* errors) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        // Matched only as the whole word, so "--help=1" is treated as an unknown option.
        if (std::strcmp(argv[i], "--help") == 0) {
            line.request = CommandLineRequest::Help;
            return line;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            line.request = CommandLineRequest::Version;
            return line;
        }
        const char* value = nullptr;
        if (std::strcmp(argv[i], "--explain") == 0) {
            line.explain = true;
        } else if (const ValueOption* option = valueOptionOf(argv[i], value)) {
            // The next word is the value, whatever it looks like, as for GLUT's options.
            if (value == nullptr && i + 1 < argc) {
                value = argv[++i];
            }
            if (!readOptionValue(*option, value, line, errors)) {
                line.request = CommandLineRequest::Refused;
                return line;
            }
            // Skips the GLUT value check below, since none of our option names is one of GLUT's.
            continue;
        } else if (looksLikeOption(argv[i]) && !isGlutOption(argv[i]) && !seenBefore(argv, i)) {
            std::fprintf(errors, "toravel-viewer: ignoring unknown option %s (see --help)\n",
                         argv[i]);
        }
        // Also runs for GLUT's words after they pass the checks above; the skipped value is never
        // looked at, so "-display --help" does not print the help. When -display is the last word,
        // i reaches argc and the loop ends.
        if (takesValue(argv[i])) {
            ++i;
        }
    }
    return line;
}

void applyStartState(const CommandLine& line) {
    // The set-up is loaded first so that the call and the eye distance below are laid over its
    // values.
    loadCameraSetup(toravel, line.setup);
    if (line.cameraGiven) {
        // Saved and put back because copying the given call would replace the set-up's eye
        // distance with whatever the parsed call holds.
        const float eyeDistance = toravel.view.camera.eyeDistance;
        toravel.view.camera = line.camera;
        toravel.view.camera.eyeDistance = eyeDistance;
    }
    // Applied last, so --eye-distance wins over both the set-up and --camera.
    if (line.eyeDistanceGiven) {
        toravel.view.camera.eyeDistance = line.eyeDistance;
    }
    // The grid is the axes' own, drawn while `gridOn` is set, as m leaves it.
    toravel.view.model = line.model;
    // Kept in step with the model, so starting with --model grid looks the same as reaching the
    // grid with m.
    toravel.view.gridOn = line.model == ModelKind::Grid ? 1 : 0;
}

void printUsage(std::FILE* stream) {
    std::fputs(USAGE, stream);
    // One row per set-up, built from cameraSetups itself so that the help always lists the calls
    // the program uses.
    for (int mode = 0; mode < CAMERA_SETUP_COUNT; ++mode) {
        const CameraSetup& setup = cameraSetups[mode];
        char call[96];
        // The call is formatted into 96 bytes and padded to 50 columns, which lines up the
        // eye-distance column for shorter calls.
        formatProjectionCall(setup, call, sizeof call);
        // A set-up with an eye distance of zero is shown as having none rather than "eye at 0".
        if (setup.eyeDistance == 0.0f) {
            std::fprintf(stream, "  %d  %-50s no eye distance\n", mode, call);
        } else {
            std::fprintf(stream, "  %d  %-50s eye at %g\n", mode, call, setup.eyeDistance);
        }
    }
    std::fputs(USAGE_END, stream);
}

void printVersion(std::FILE* stream) {
    // One line with the program's name and the version string built into the program.
    std::fprintf(stream, "toravel-viewer %s\n", TORAVEL_VERSION);
}

int finishStandardOutput(const char* what) {
    // The flush pushes out any buffered help or version text; ferror also catches a write that
    // failed earlier, so either failure gives exit status 1.
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return 0;
    }
    // errno is saved at once, before fprintf can change it, so the message names the error from
    // the failed output.
    const int error = errno;
    std::fprintf(stderr, "toravel-viewer: cannot write %s: %s\n", what, std::strerror(error));
    return 1;
}
