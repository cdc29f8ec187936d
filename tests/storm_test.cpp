// A seeded storm of random input over all the input callbacks and window reshapes, with the
// frame checked after every few events. TORAVEL_STORM_SEED repeats one storm;
// TORAVEL_STORM_EVENTS changes its length.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>

#include "support/gl_test_support.h"
#include "support/viewer_fixture.h"

using namespace testsupport;

namespace {

// Reads an unsigned decimal from the named environment variable, or returns the fallback when it
// is unset or empty. strtoull gives 0 for text with no leading digits, so TORAVEL_STORM_EVENTS=abc
// runs no events.
std::uint64_t environmentNumber(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

// What every frame must leave as the first frame left it.
struct FrameBaseline {
    int projectionDepth = 0;
    int modelviewDepth = 0;
    int attribDepth = 0;
    unsigned int listProbe = 0;  // a name allocated after the first frame; the next is free
};
// Set from the GL state right after the test's first frame; every checked frame is compared
// against it.
FrameBaseline baseline;
// Empty until a checked frame finds a fault, then holds that first description for the final
// message.
std::string firstFault;
int framesChecked = 0;

int integer(GLenum query) {
    int value = 0;
    glGetIntegerv(query, &value);
    return value;
}

// Draws and presents one frame as the display callback does, then checks what it left.
void checkedFrame() {
    // Draws as the display callback does. The error is read before the swap, so it reflects only
    // the frame's drawing.
    drawFrame(toravel.frameRenderer, toravel, frameSetup(toravel.frameRenderer, toravel));
    const GLenum error = glGetError();
    glutSwapBuffers();
    ++framesChecked;
    // After the first fault, frames are still counted but no longer checked, so the message
    // describes the first broken frame.
    if (!firstFault.empty()) {
        return;
    }
    std::ostringstream fault;
    if (error != GL_NO_ERROR) {
        fault << "OpenGL error " << glErrorName(error) << "; ";
    }
    // Each frame must end with model-view as the current matrix mode.
    if (integer(GL_MATRIX_MODE) != GL_MODELVIEW) {
        fault << "matrix mode " << integer(GL_MATRIX_MODE) << "; ";
    }
    // Each stack must be as deep as after the first frame, so a push left without its pop on any
    // path shows here.
    if (integer(GL_PROJECTION_STACK_DEPTH) != baseline.projectionDepth ||
        integer(GL_MODELVIEW_STACK_DEPTH) != baseline.modelviewDepth ||
        integer(GL_ATTRIB_STACK_DEPTH) != baseline.attribDepth) {
        fault << "stack depths projection " << integer(GL_PROJECTION_STACK_DEPTH) << ", model-view "
              << integer(GL_MODELVIEW_STACK_DEPTH) << ", attributes "
              << integer(GL_ATTRIB_STACK_DEPTH) << "; ";
    }
    // The GL lighting switch must agree with view.lightingOn, whatever input toggled either one.
    if ((glIsEnabled(GL_LIGHTING) == GL_TRUE) != (toravel.view.lightingOn != 0)) {
        fault << "lighting " << static_cast<int>(glIsEnabled(GL_LIGHTING)) << " with lightingOn "
              << toravel.view.lightingOn << "; ";
    }
    // The view's indices and scale must stay inside their ranges under any input. The scale test
    // is written negated so that a NaN scale also counts as a fault.
    if (toravel.view.cameraMode < 0 || toravel.view.cameraMode >= CAMERA_SETUP_COUNT) {
        fault << "cameraMode " << toravel.view.cameraMode << "; ";
    }
    if (toravel.view.sizePreset < 0 || toravel.view.sizePreset >= SIZE_PRESET_COUNT) {
        fault << "sizePreset " << toravel.view.sizePreset << "; ";
    }
    if (!(toravel.view.scale >= SCALE_MIN && toravel.view.scale <= SCALE_MAX)) {
        fault << "scale " << toravel.view.scale << " outside its bounds; ";
    }
    // listProbe was generated after the first frame. If the next name is now a list, a later frame
    // created a display list.
    if (glIsList(baseline.listProbe + 1) == GL_TRUE) {
        fault << "a display-list name was allocated after the first frame; ";
    }
    // An empty stream leaves firstFault empty, meaning no fault.
    firstFault = fault.str();
}

// Window coordinates as a careless or hostile source might send them.
int randomCoordinate(std::mt19937_64& random) {
    // One coordinate in eight is an extreme of the int range; the rest are uniform in -5000..5000.
    static const int extremes[] = {INT_MIN, INT_MIN + 1, -1, 0, INT_MAX - 1, INT_MAX};
    if (random() % 8 == 0) {
        return extremes[random() % 6];
    }
    return std::uniform_int_distribution<int>(-5000, 5000)(random);
}

// One random event through a callback, or a reshape of the window; returns its description.
std::string randomEvent(std::mt19937_64& random) {
    std::ostringstream event;
    // Five equally likely kinds of event: a plain key, a special key, a mouse button, motion, and
    // a default case that is mostly in-window motion.
    switch (random() % 5) {
        case 0: {
            unsigned char key = 0;
            do {
                key = static_cast<unsigned char>(random() % 256);
            } while (key == 27);  // Esc ends the process
            event << "key " << static_cast<int>(key);
            onKeyboard(key, randomCoordinate(random), randomCoordinate(random));
            break;
        }
        case 1: {
            // Special keys from -2 to 300, so negative codes are sent too.
            const int key = std::uniform_int_distribution<int>(-2, 300)(random);
            event << "special key " << key;
            onSpecialKey(key, randomCoordinate(random), randomCoordinate(random));
            break;
        }
        case 2: {
            // Button and state ranges both start at -1, so the mouse callback also sees negative
            // values.
            const int button = std::uniform_int_distribution<int>(-1, 7)(random);
            const int state = std::uniform_int_distribution<int>(-1, 2)(random);
            const int x = randomCoordinate(random);
            const int y = randomCoordinate(random);
            event << "mouse button " << button << " state " << state << " at " << x << ", " << y;
            onMouse(button, state, x, y);
            break;
        }
        case 3: {
            const int x = randomCoordinate(random);
            const int y = randomCoordinate(random);
            if (random() % 4 == 0) {
                event << "motion with no button to " << x << ", " << y;
                onPassiveMotion(x, y);
            } else {
                event << "motion to " << x << ", " << y;
                onMotion(x, y);
            }
            break;
        }
        default: {
            // In the default case, 19 in 20 events are motion inside 0..400. One in 20 reshapes
            // the window to 1..600 on each side.
            if (random() % 20 != 0) {
                const int x = std::uniform_int_distribution<int>(0, 400)(random);
                const int y = std::uniform_int_distribution<int>(0, 400)(random);
                event << "motion to " << x << ", " << y;
                onMotion(x, y);
                break;
            }
            const int width = std::uniform_int_distribution<int>(1, 600)(random);
            const int height = std::uniform_int_distribution<int>(1, 600)(random);
            event << "reshape to " << width << " by " << height;
            // This only asks GLUT for the new size. The reshape callback runs when
            // glutMainLoopEvent processes it.
            glutReshapeWindow(width, height);
            break;
        }
    }
    return event.str();
}

}  // namespace

using StormTest = ViewerTest;

TEST_F(StormTest, RandomInputNeverBreaksAFrame) {
    // The seed is printed in every failure trace, so a failing random storm can be rerun exactly
    // through TORAVEL_STORM_SEED.
    const std::uint64_t seed = environmentNumber("TORAVEL_STORM_SEED", std::random_device{}());
    const std::uint64_t events = environmentNumber("TORAVEL_STORM_EVENTS", 100000);
    SCOPED_TRACE("storm seed " + std::to_string(seed) +
                 " (TORAVEL_STORM_SEED=" + std::to_string(seed) + " repeats it)");
    std::mt19937_64 random(seed);

    // With checkedFrame as the display callback, frames GLUT draws on its own are checked as well.
    glutDisplayFunc(checkedFrame);
    // This first frame is not checked. The state it leaves becomes the baseline.
    drawFrame(toravel.frameRenderer, toravel, frameSetup(toravel.frameRenderer, toravel));
    glutSwapBuffers();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // glGenLists(1) runs after the first frame, so its name marks the last one allocated so far.
    baseline = {integer(GL_PROJECTION_STACK_DEPTH), integer(GL_MODELVIEW_STACK_DEPTH),
                integer(GL_ATTRIB_STACK_DEPTH), glGenLists(1)};
    // These are namespace-scope values, so they are reset before every storm.
    framesChecked = 0;
    firstFault.clear();

    StdoutCapture output;
    std::string lastEvent;
    std::uint64_t event = 0;
    // The storm stops at the first fault. event then counts the events sent, and lastEvent is the
    // one that preceded the fault's detection.
    for (; event < events && firstFault.empty(); ++event) {
        lastEvent = randomEvent(random);
        // Every fourth event (indices 3, 7, 11, …) draws and checks a frame.
        if (event % 4 == 3) {
            checkedFrame();
        }
        // Every fiftieth event pumps GLUT once.
        if (event % 50 == 49) {
            glutMainLoopEvent();  // reshapes arrive; posted frames are drawn and checked
        }
    }
    const std::string printed = output.finish();

    EXPECT_EQ(firstFault, "") << "after event " << event << " (" << lastEvent << ")";
    EXPECT_EQ(printed, "") << "the storm printed on standard output";
    std::printf("storm: seed %llu, %llu events, %d frames checked\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(event),
                framesChecked);
    // Frees the probe list and restores the real display callback for later tests.
    glDeleteLists(baseline.listProbe, 1);
    glutDisplayFunc(onDisplay);
}
