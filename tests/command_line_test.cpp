// The program's command line read as the program reads it: the start options' values taken
// and refused, each refusal with its one line, and the start state they make. No window.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "program/command_line.h"

namespace {

// What reading these words gives, and what it wrote on its error stream.
struct Reading {
    CommandLine line;
    std::string errors;
};

// Builds an argument list as main receives it, with the program name first, then the words, then a
// null entry. A temporary file stands in for the error stream, so the exact text the reading wrote
// can be read back.
Reading read(const std::vector<std::string>& words) {
    // The first word takes argv[0]'s place. Every refusal and warning line the tests expect begins
    // with this name followed by ": ".
    std::vector<std::string> storage = {"toravel-viewer"};
    storage.insert(storage.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& word : storage) {
        // Each argv entry points into a string in storage. storage is not resized after this loop,
        // so the pointers stay valid until read returns.
        argv.push_back(word.data());
    }
    // argc counts the strings but not this terminator. For example, {"--setup", "3"} gives argc 3
    // and an argv of four entries, the last null.
    argv.push_back(nullptr);
    std::FILE* errors = std::tmpfile();
    EXPECT_NE(errors, nullptr);
    Reading reading;
    reading.line = readCommandLine(static_cast<int>(storage.size()), argv.data(), errors);
    // The writes leave the file position at the end. Without rewinding, fread would find nothing
    // and errors would stay empty.
    std::rewind(errors);
    char buffer[1024];
    size_t count = 0;
    // Reads in 1024-byte chunks until fread returns 0, so text longer than the buffer is still
    // kept whole.
    while ((count = std::fread(buffer, 1, sizeof buffer, errors)) > 0) {
        reading.errors.append(buffer, count);
    }
    // std::tmpfile's file is removed when it is closed.
    std::fclose(errors);
    return reading;
}

// Wraps each word in brackets so a failure message shows where each word begins and ends. For
// example, {"--eye-distance", " 5"} gives "[--eye-distance] [ 5]", and the leading space stays
// visible.
std::string describe(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text += text.empty() ? "[" : " [";
        text += word;
        text += "]";
    }
    return text;
}

// The text naming the three accepted camera calls, shared by the --camera "needs a value" and
// "takes ..., not" lines.
const std::string CALL_TAKES =
    "a call glOrtho(left, right, bottom, top, near, far), glFrustum(left, right, bottom, top, "
    "near, far) or gluPerspective(fovy, aspect, near, far)";

}  // namespace

// Each case's line is what must follow "toravel-viewer: ". The camera bounds depend on the other
// fields and leave a gap of 0.01. glFrustum's near runs up to far minus 0.01, so 9.99 for far 10
// and 1.995 for far 2.005. glOrtho's left runs up to right minus 0.01, so 0.99 for right 1. Its
// far runs from near plus 0.01, so -4.99 for near -5. A 300-character value is shown as its first
// 200 characters.
TEST(CommandLine, RefusedValuesSayOneLineNamingTheOptionAndTheValue) {
    const struct {
        std::vector<std::string> words;
        std::string line;
    } cases[] = {
        {{"--setup", "9"}, "--setup takes a set-up from 0 to 6, not 9"},
        {{"--setup=9"}, "--setup takes a set-up from 0 to 6, not 9"},
        {{"--setup", "-1"}, "--setup takes a set-up from 0 to 6, not -1"},
        {{"--setup", "3x"}, "--setup takes a set-up from 0 to 6, not 3x"},
        {{"--setup", "3.0"}, "--setup takes a set-up from 0 to 6, not 3.0"},
        {{"--setup", "99999999999"}, "--setup takes a set-up from 0 to 6, not 99999999999"},
        {{"--setup"}, "--setup needs a value: a set-up from 0 to 6"},
        {{"--setup="}, "--setup needs a value: a set-up from 0 to 6"},
        // The next word is the value, whatever it looks like.
        {{"--setup", "--explain"}, "--setup takes a set-up from 0 to 6, not --explain"},
        {{"--model", "cone"}, "--model takes cube, row, grid, teapot or squares, not cone"},
        {{"--model", "Cube"}, "--model takes cube, row, grid, teapot or squares, not Cube"},
        {{"--model"}, "--model needs a value: cube, row, grid, teapot or squares"},
        {{"--camera"}, "--camera needs a value: " + CALL_TAKES},
        {{"--camera", "glFrustum(1, 2)"}, "--camera takes " + CALL_TAKES + ", not glFrustum(1, 2)"},
        {{"--camera", "gluPerspective(31, 1, 2, 10, 5)"},
         "--camera takes " + CALL_TAKES + ", not gluPerspective(31, 1, 2, 10, 5)"},
        {{"--camera", "glOrtho(-1, 1, -1, 1, -5, 5) x"},
         "--camera takes " + CALL_TAKES + ", not glOrtho(-1, 1, -1, 1, -5, 5) x"},
        {{"--camera", "glortho(-1, 1, -1, 1, -5, 5)"},
         "--camera takes " + CALL_TAKES + ", not glortho(-1, 1, -1, 1, -5, 5)"},
        {{"--camera", "glFrustum(-1, 1, -1, 1, nan, 10)"},
         "--camera takes " + CALL_TAKES + ", not glFrustum(-1, 1, -1, 1, nan, 10)"},
        {{"--camera", "glFrustum(-1, 1, -1, 1, 1e999, 10)"},
         "--camera takes " + CALL_TAKES + ", not glFrustum(-1, 1, -1, 1, 1e999, 10)"},
        // Of the right form, outside the bounds the editing keeps: the first field past one.
        {{"--camera", "glFrustum(-1, 1, -1, 1, 0, 10)"},
         "--camera glFrustum(-1, 1, -1, 1, 0, 10): near must be from 0.01 to 9.99, not 0"},
        {{"--camera=glFrustum(-1, 1, -1, 1, 2, 2.005)"},
         "--camera glFrustum(-1, 1, -1, 1, 2, 2.005): near must be from 0.01 to 1.995, not 2"},
        {{"--camera", "glOrtho(1, 1, -1, 1, -5, 5)"},
         "--camera glOrtho(1, 1, -1, 1, -5, 5): left must be from -10000 to 0.99, not 1"},
        {{"--camera", "glOrtho(-1, 1, -1, 1, -5, 20000)"},
         "--camera glOrtho(-1, 1, -1, 1, -5, 20000): far must be from -4.99 to 10000, not 20000"},
        {{"--camera", "gluPerspective(0.5, 1, 2, 10)"},
         "--camera gluPerspective(0.5, 1, 2, 10): fovy must be from 1 to 179, not 0.5"},
        {{"--camera", "gluPerspective(31, 200, 2, 10)"},
         "--camera gluPerspective(31, 200, 2, 10): aspect must be from 0.01 to 100, not 200"},
        {{"--eye-distance", "-1"},
         "--eye-distance -1: eye distance must be from 0 to 10000, not -1"},
        {{"--eye-distance", "10000.001"},
         "--eye-distance 10000.001: eye distance must be from 0 to 10000, not 10000.001"},
        {{"--eye-distance", "five"}, "--eye-distance takes a distance from 0 to 10000, not five"},
        {{"--eye-distance", " 5"}, "--eye-distance takes a distance from 0 to 10000, not  5"},
        {{"--eye-distance", "inf"}, "--eye-distance takes a distance from 0 to 10000, not inf"},
        {{"--depth-bits", "8"}, "--depth-bits takes 16, 24 or 32, not 8"},
        // Still one line: a line break in the value is shown as '?', a long value cut.
        {{"--depth-bits", "2\n4"}, "--depth-bits takes 16, 24 or 32, not 2?4"},
        {{"--model", std::string(300, 'x')},
         "--model takes cube, row, grid, teapot or squares, not " + std::string(200, 'x')},
        {{"--depth-bits", "24bits"}, "--depth-bits takes 16, 24 or 32, not 24bits"},
        {{"--depth-bits"}, "--depth-bits needs a value: 16, 24 or 32"},
        {{"--renderer", "vulkan"}, "--renderer takes fixed or shaders, not vulkan"},
        {{"--renderer=Shaders"}, "--renderer takes fixed or shaders, not Shaders"},
        {{"--renderer"}, "--renderer needs a value: fixed or shaders"},
        // A value refused after one taken, and one taken after one refused: refused all the same.
        {{"--setup", "2", "--setup", "7"}, "--setup takes a set-up from 0 to 6, not 7"},
        {{"--model", "x", "--model", "cube"},
         "--model takes cube, row, grid, teapot or squares, not x"},
    };
    // The request must be Refused and the stream must hold exactly one line with its newline. A
    // second line, or a missing newline, fails the case.
    for (const auto& c : cases) {
        const Reading reading = read(c.words);
        EXPECT_EQ(reading.line.request, CommandLineRequest::Refused) << describe(c.words);
        EXPECT_EQ(reading.errors, "toravel-viewer: " + c.line + "\n") << describe(c.words);
    }
}

// Each case lists the words and the CommandLine they must give; {} with no words is the default
// start.
TEST(CommandLine, TakenValuesSetTheStartAndSayNothing) {
    // Holds the six numbers of the first glFrustum case below, with near and far read into zNear
    // and zFar.
    CameraSetup frustum;  // the call of the help's example, read back field by field
    frustum.projection = Projection::Frustum;
    frustum.left = -0.125;
    frustum.right = 0.425;
    frustum.bottom = -0.225;
    frustum.top = 0.325;
    frustum.zNear = 0.5;
    frustum.zFar = 10.0;
    CameraSetup perspective;
    perspective.projection = Projection::Perspective;
    perspective.fieldOfView = 31.0;
    perspective.aspect = 1.0;
    perspective.zNear = 2.0;
    perspective.zFar = 10.0;
    CameraSetup ortho;
    ortho.projection = Projection::Orthographic;
    ortho.left = -2.5;
    ortho.right = 2.5;
    // The call gives bottom as -1e-2 and top as 0.01, so exponent notation must be read like plain
    // decimals.
    ortho.bottom = -1e-2;
    ortho.top = 1e-2;
    ortho.zNear = -5.0;
    ortho.zFar = 5.0;
    // Each field sits at a limit: left -10000 is the lowest, right -9999.99 is left plus 0.01, top
    // 1.01 is bottom plus 0.01, and near 0.01 and far 10000 are the ends of their ranges.
    CameraSetup atBounds;  // every argument at an end of its range
    atBounds.projection = Projection::Frustum;
    atBounds.left = -10000.0;
    atBounds.right = -9999.99;
    atBounds.bottom = 1.0;
    atBounds.top = 1.01;
    atBounds.zNear = 0.01;
    atBounds.zFar = 10000.0;
    // The designated initializers must follow CommandLine's field order. Fields not named keep
    // their defaults, so each case also checks that the other fields stay untouched. For example,
    // in {"-display", "--setup", "--model", "row"} the word "--setup" is taken as -display's
    // value, so setup keeps its default.
    const struct {
        std::vector<std::string> words;
        CommandLine expected;
    } cases[] = {
        {{}, {}},
        {{"--setup", "3"}, {.setup = 3}},
        {{"--setup=0"}, {.setup = 0}},
        {{"--setup", "6", "--explain"}, {.explain = true, .setup = 6}},
        {{"--setup", "1", "--setup=5"}, {.setup = 5}},  // the last counts
        {{"--model", "cube"}, {.model = ModelKind::CubeAndAxes}},
        {{"--model", "row"}, {.model = ModelKind::RowOfCubes}},
        {{"--model=grid"}, {.model = ModelKind::Grid}},
        {{"--model", "teapot"}, {.model = ModelKind::Teapot}},
        {{"--model", "squares"}, {.model = ModelKind::NearlyCoplanarSquares}},
        {{"--camera", "glFrustum(-0.125, 0.425, -0.225, 0.325, 0.5, 10)"},
         {.cameraGiven = true, .camera = frustum}},
        // As w prints it, with its semicolon, and with spaces anywhere between the parts.
        {{"--camera=glFrustum(-0.125, 0.425, -0.225, 0.325, 0.5, 10);"},
         {.cameraGiven = true, .camera = frustum}},
        {{"--camera", "  gluPerspective ( 31,1 ,2,  10 ) ; "},
         {.cameraGiven = true, .camera = perspective}},
        {{"--camera", "glOrtho(-2.5, 2.5, -1e-2, 0.01, -5, 5)"},
         {.cameraGiven = true, .camera = ortho}},
        {{"--camera", "glFrustum(-10000, -9999.99, 1, 1.01, 0.01, 10000)"},
         {.cameraGiven = true, .camera = atBounds}},
        {{"--eye-distance", "2.5"}, {.eyeDistanceGiven = true, .eyeDistance = 2.5f}},
        {{"--eye-distance=0"}, {.eyeDistanceGiven = true, .eyeDistance = 0.0f}},
        {{"--eye-distance", "10000"}, {.eyeDistanceGiven = true, .eyeDistance = 10000.0f}},
        {{"--depth-bits", "16"}, {.depthBits = 16}},
        {{"--depth-bits=24"}, {.depthBits = 24}},
        {{"--depth-bits", "32"}, {.depthBits = 32}},
        {{"--renderer", "shaders"}, {.renderer = RendererBackend::Shaders}},
        {{"--renderer=shaders", "--renderer", "fixed"}, {.renderer = RendererBackend::Fixed}},
        // GLUT's values are skipped; words GLUT ignores are left to it.
        {{"-display", "--setup", "--model", "row"}, {.model = ModelKind::RowOfCubes}},
        {{"-geometry", "300x200", "--setup", "2", "hello"}, {.setup = 2}},
    };
    // Compares field by field so a failure names the field that differs. The camera goes through
    // operator== inside EXPECT_TRUE.
    for (const auto& c : cases) {
        const Reading reading = read(c.words);
        const CommandLine& line = reading.line;
        const CommandLine& expected = c.expected;
        EXPECT_EQ(line.request, CommandLineRequest::Run) << describe(c.words);
        // A value that is taken must write nothing to the error stream.
        EXPECT_EQ(reading.errors, "") << describe(c.words);
        EXPECT_EQ(line.explain, expected.explain) << describe(c.words);
        EXPECT_EQ(line.setup, expected.setup) << describe(c.words);
        EXPECT_EQ(line.model, expected.model) << describe(c.words);
        EXPECT_EQ(line.cameraGiven, expected.cameraGiven) << describe(c.words);
        EXPECT_TRUE(line.camera == expected.camera) << describe(c.words);
        EXPECT_EQ(line.eyeDistanceGiven, expected.eyeDistanceGiven) << describe(c.words);
        EXPECT_EQ(line.eyeDistance, expected.eyeDistance) << describe(c.words);
        EXPECT_EQ(line.depthBits, expected.depthBits) << describe(c.words);
        EXPECT_EQ(line.renderer, expected.renderer) << describe(c.words);
    }
}

// Once --help appears, the request is Help, even though a refused --setup 9 follows it. --version
// gives Version.
TEST(CommandLine, HelpVersionAndUnknownWordsAsBefore) {
    EXPECT_EQ(read({"--setup", "2", "--help", "--setup", "9"}).line.request,
              CommandLineRequest::Help);
    EXPECT_EQ(read({"--version"}).line.request, CommandLineRequest::Version);
    // --size appears twice, and 400 is its value, yet the expected text is a single warning line.
    // The request stays Run.
    const Reading unknown = read({"--size", "400", "--setup", "4", "--size"});
    EXPECT_EQ(unknown.line.request, CommandLineRequest::Run);
    EXPECT_EQ(unknown.errors, "toravel-viewer: ignoring unknown option --size (see --help)\n");
    // An unknown option does not stop the words after it from being read.
    EXPECT_EQ(unknown.line.setup, 4);
    // A near-miss of an option is not taken for it.
    EXPECT_EQ(read({"--setups", "4"}).errors,
              "toravel-viewer: ignoring unknown option --setups (see --help)\n");
}

// applyStartState writes into the global toravel.view. The expected cameras are whole entries of
// cameraSetups, so a call together with an eye distance must rebuild a set-up's camera exactly.
TEST(CommandLine, TheStartStateTakesTheSetupThenTheCallAndTheEyeDistanceOverIt) {
    const struct {
        std::vector<std::string> words;
        int mode;            // the set-up the state names
        CameraSetup camera;  // the camera it starts with
        ModelKind model;
        int gridOn;
    } cases[] = {
        {{}, 0, cameraSetups[0], ModelKind::CubeAndAxes, 0},
        {{"--setup", "5"}, 5, cameraSetups[5], ModelKind::CubeAndAxes, 0},
        // Set-up 4's call over set-up 3, whose eye distance it keeps: set-up 4's camera.
        {{"--camera", "gluPerspective(31, 1, 2, 10)", "--setup", "3"},
         3,
         cameraSetups[4],
         ModelKind::CubeAndAxes,
         0},
        // Set-up 1's call and eye distance over set-up 0.
        {{"--eye-distance", "10", "--camera", "glFrustum(-0.65, 0.65, -0.65, 0.65, 5, 15)"},
         0,
         cameraSetups[1],
         ModelKind::CubeAndAxes,
         0},
        {{"--model", "grid", "--setup", "2"}, 2, cameraSetups[2], ModelKind::Grid, 1},
        {{"--model", "squares"}, 0, cameraSetups[0], ModelKind::NearlyCoplanarSquares, 0},
    };
    for (const auto& c : cases) {
        // Resetting the view keeps each case from seeing the state the previous case left.
        toravel.view = ViewState{};
        // Because of this, the check for 0 below proves applyStartState clears the flag rather
        // than leaving the reset value.
        toravel.view.stretchFixed = 1;  // a start never has its stretch fixed
        // Reads the words and applies the result in one step. The parsed CommandLine is a
        // temporary that lives only for this call.
        applyStartState(read(c.words).line);
        // cameraMode stays the --setup number, or 0, even when --camera replaces the camera. For
        // example, the gluPerspective case keeps mode 3 with set-up 4's camera.
        EXPECT_EQ(toravel.view.cameraMode, c.mode) << describe(c.words);
        EXPECT_TRUE(toravel.view.camera == c.camera) << describe(c.words);
        EXPECT_EQ(toravel.view.stretchFixed, 0) << describe(c.words);
        EXPECT_EQ(toravel.view.model, c.model) << describe(c.words);
        // Only the grid model with set-up 2 expects the grid shown; every other case expects it
        // off.
        EXPECT_EQ(toravel.view.gridOn, c.gridOn) << describe(c.words);
    }
}
