// The program's own command-line words. Everything else on the command line is GLUT's.
#pragma once

#include <cstdio>

#include "viewer/viewer.h"

// What the command line asks the program to do.
enum class CommandLineRequest {
    Run,      // open the window and run
    Help,     // print the usage and end
    Version,  // print the version and end
    Refused,  // a value of ours was refused: end with status 2 before any window opens
};

// The command line's requests. The start state (set-up, model, camera, eye distance) is the
// usual one unless an option changes it.
struct CommandLine {
    CommandLineRequest request = CommandLineRequest::Run;
    bool explain = false;                      // --explain: open the explaining windows as well
    int setup = 0;                             // --setup: the camera set-up to start in
    ModelKind model = ModelKind::CubeAndAxes;  // --model: the model to start with
    bool cameraGiven = false;                  // --camera: the start's projection call,
    CameraSetup camera{};                      // its kind and arguments (not its eye distance)
    bool eyeDistanceGiven = false;             // --eye-distance: the start's eye distance
    float eyeDistance = 0.0f;
    int depthBits = 0;  // --depth-bits: the depth buffer asked for; 0 for GLUT's usual request
    RendererBackend renderer = RendererBackend::Fixed;  // --renderer: every window's backend
};

// Reads the program's words: --help, --version, --explain and the start options --setup,
// --model, --camera, --eye-distance, --depth-bits and --renderer, whose value is the next word or
// follows an equals sign (--setup=3). Of an option given twice, the last value counts. A value that
// is missing, malformed or outside the bounds the editing keys keep is named in one line on
// `errors` and the request is Refused. The values of GLUT's options that take one (-display,
// -geometry) are skipped, so such a value is never taken for a word of ours; GLUT ignores our
// words. Every other word that looks like an option is named once on `errors` as ignored.
CommandLine readCommandLine(int argc, char** argv, std::FILE* errors);

// Puts the viewer in the start state the command line asks for: the set-up first, then the
// call and the eye distance given over its values, and the model. Without start options, the
// usual start.
void applyStartState(const CommandLine& line);

// Prints how to use the program: the options, the keys, the mouse and the camera set-ups.
void printUsage(std::FILE* stream);

// Prints the program's name and version.
void printVersion(std::FILE* stream);

// Flushes standard output after the help or the version; on failure says so on standard error
// and returns 1, else 0: the exit status.
int finishStandardOutput(const char* what);
