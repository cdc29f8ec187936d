// Input: every key and mouse binding against the view state, and whether it asks GLUT for a
// new frame, observed by letting GLUT run its pending work with a display callback that counts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "support/gl_test_support.h"
#include "support/viewer_fixture.h"

using namespace testsupport;

namespace {

// Shared by the display callback and every test: SetUp and settle reset it to zero, and
// framesAfter reads it back as the count of frames one event caused.
int framesDrawn = 0;

// Installed as the GLUT display callback in SetUp. It counts the frame and then still draws it
// through onDisplay, so the viewport and pixel checks later in the file see real frames.
void countFrame() {
    ++framesDrawn;
    onDisplay();
}

// Prints every field that sameState compares, so a failed table case shows the expected and
// observed states side by side.
std::string describe(const ViewState& v) {
    std::ostringstream out;
    out << "{lightingOn " << v.lightingOn << ", scale " << v.scale << ", angleX " << v.angleX
        << ", angleY " << v.angleY << ", translation (" << v.translation.x << ", "
        << v.translation.y << ", " << v.translation.z << "), cameraMode " << v.cameraMode
        << ", dragging " << v.turn.active << ", lastMouse (" << v.turn.lastX << ", " << v.turn.lastY
        << "), sizePreset " << v.sizePreset << ", gridOn " << v.gridOn << "}";
    return out.str();
}

// Relative tolerance, with an absolute floor of 1e-6 near zero. For b = 0.02 the allowance is
// 1e-6; for b = 4e9 it is 4000.
bool nearlyEqual(float a, float b) {
    return std::abs(a - b) <= 1e-6f * std::max(1.0f, std::abs(b));
}

// Floats are compared with nearlyEqual because steps such as 1.0 / 1.01 are not exact. Flags,
// modes, drag positions and presets must match exactly.
bool sameState(const ViewState& a, const ViewState& b) {
    return a.lightingOn == b.lightingOn && nearlyEqual(a.scale, b.scale) &&
           nearlyEqual(a.angleX, b.angleX) && nearlyEqual(a.angleY, b.angleY) &&
           nearlyEqual(a.translation.x, b.translation.x) &&
           nearlyEqual(a.translation.y, b.translation.y) &&
           nearlyEqual(a.translation.z, b.translation.z) && a.cameraMode == b.cameraMode &&
           a.turn.active == b.turn.active && a.turn.lastX == b.turn.lastX &&
           a.turn.lastY == b.turn.lastY && a.sizePreset == b.sizePreset && a.gridOn == b.gridOn;
}

class InputTest : public ViewerTest {
protected:
    // The base fixture runs first, then its display callback is replaced by the counting one. The
    // ASSERT aborts the test if GLUT never draws, since every frame count would then read zero.
    void SetUp() override {
        ViewerTest::SetUp();
        glutDisplayFunc(countFrame);
        // GLUT draws only a window it knows to be shown: wait for the first frame it draws.
        framesDrawn = 0;
        glutPostRedisplay();
        ASSERT_TRUE(pumpUntil([] { return framesDrawn > 0; })) << "the window never drew a frame";
        // Drops frames still queued from start-up, so the first measured event starts from a count
        // of zero.
        settle();
    }

    // Lets GLUT draw whatever frames are pending, then starts counting afresh.
    void settle() {
        // The count is cleared only after pumping, so frames already pending are drawn but not
        // charged to the next event.
        pumpEvents(20);
        framesDrawn = 0;
    }

    // Runs one input event and returns how many frames GLUT drew because of it.
    int framesAfter(const std::function<void()>& event) {
        // Settling first means a redisplay left over from earlier direct calls is not counted
        // against this event.
        settle();
        event();
        pumpEvents(30);
        return framesDrawn;
    }
};

// The pointer position passed to the key handlers is always (0, 0); no binding here depends on it.
void pressKey(unsigned char key) {
    onKeyboard(key, 0, 0);
}

void pressSpecial(int key) {
    onSpecialKey(key, 0, 0);
}

// Each of these helpers builds a default state with one field changed. The table's expectations
// rely on the defaults: lighting on, scale 1, angleX 20, angleY -35, camera mode 0.
ViewState withScale(float scale) {
    ViewState v;
    v.scale = scale;
    return v;
}

ViewState withLighting(int on) {
    ViewState v;
    v.lightingOn = on;
    return v;
}

ViewState withCamera(int mode) {
    ViewState v;
    v.cameraMode = mode;
    return v;
}

}  // namespace

TEST_F(InputTest, EveryBindingChangesItsFieldAndAsksForAFrameOrNot) {
    const struct {
        const char* name;
        ViewState before;
        std::function<void()> event;
        std::function<void(ViewState&)> expectedChange;
        int frames;
    } cases[] = {
        {"Enter, lit", ViewState{}, [] { pressKey(13); }, [](ViewState& v) { v.lightingOn = 0; },
         1},
        {"Enter, unlit", withLighting(0), [] { pressKey(13); },
         [](ViewState& v) { v.lightingOn = 1; }, 1},
        {"space", ViewState{}, [] { pressKey(' '); }, [](ViewState& v) { v.cameraMode = 1; }, 1},
        {"space at the last set-up", withCamera(6), [] { pressKey(' '); },
         [](ViewState& v) { v.cameraMode = 0; }, 1},
        {"X", ViewState{}, [] { pressKey('X'); }, [](ViewState& v) { v.translation.x = 0.02f; }, 1},
        {"x", ViewState{}, [] { pressKey('x'); }, [](ViewState& v) { v.translation.x = -0.02f; },
         1},
        {"Y", ViewState{}, [] { pressKey('Y'); }, [](ViewState& v) { v.translation.y = 0.02f; }, 1},
        {"y", ViewState{}, [] { pressKey('y'); }, [](ViewState& v) { v.translation.y = -0.02f; },
         1},
        {"Z", ViewState{}, [] { pressKey('Z'); }, [](ViewState& v) { v.translation.z = 0.1f; }, 1},
        {"z", ViewState{}, [] { pressKey('z'); }, [](ViewState& v) { v.translation.z = -0.1f; }, 1},
        {"X at scale 2.5", withScale(2.5f), [] { pressKey('X'); },
         [](ViewState& v) { v.translation.x = 0.05f; }, 1},
        {"y at scale 0.5", withScale(0.5f), [] { pressKey('y'); },
         [](ViewState& v) { v.translation.y = -0.01f; }, 1},
        {"Z at scale 2.5 keeps its fixed step", withScale(2.5f), [] { pressKey('Z'); },
         [](ViewState& v) { v.translation.z = 0.1f; }, 1},
        {"Left", ViewState{}, [] { pressSpecial(GLUT_KEY_LEFT); },
         [](ViewState& v) { v.angleY = -36.0f; }, 1},
        {"Right", ViewState{}, [] { pressSpecial(GLUT_KEY_RIGHT); },
         [](ViewState& v) { v.angleY = -34.0f; }, 1},
        {"Up", ViewState{}, [] { pressSpecial(GLUT_KEY_UP); },
         [](ViewState& v) { v.angleX = 19.0f; }, 1},
        {"Down", ViewState{}, [] { pressSpecial(GLUT_KEY_DOWN); },
         [](ViewState& v) { v.angleX = 21.0f; }, 1},
        {"Page Up", ViewState{}, [] { pressSpecial(GLUT_KEY_PAGE_UP); },
         [](ViewState& v) { v.scale = 1.01f; }, 1},
        {"Page Down", ViewState{}, [] { pressSpecial(GLUT_KEY_PAGE_DOWN); },
         [](ViewState& v) { v.scale = static_cast<float>(1.0 / 1.01); }, 1},
        {"letter a", ViewState{}, [] { pressKey('a'); }, [](ViewState&) {}, 0},
        {"Tab", ViewState{}, [] { pressKey('\t'); }, [](ViewState&) {}, 0},
        {"capital A", ViewState{}, [] { pressKey('A'); }, [](ViewState&) {}, 0},
        {"code 0", ViewState{}, [] { pressKey(0); }, [](ViewState&) {}, 0},
        {"code 255", ViewState{}, [] { pressKey(255); }, [](ViewState&) {}, 0},
        {"F1", ViewState{}, [] { pressSpecial(GLUT_KEY_F1); }, [](ViewState&) {}, 0},
        {"Home", ViewState{}, [] { pressSpecial(GLUT_KEY_HOME); }, [](ViewState&) {}, 0},
        {"Insert", ViewState{}, [] { pressSpecial(GLUT_KEY_INSERT); }, [](ViewState&) {}, 0},
        {"middle button down", ViewState{}, [] { onMouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 5, 6); },
         [](ViewState&) {}, 0},
        {"left button down", ViewState{}, [] { onMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 5, 6); },
         [](ViewState& v) {
             // Pressing the left button only records where the drag starts. No angle changes, so
             // it asks for no frame.
             v.turn.active = true;
             v.turn.lastX = 5;
             v.turn.lastY = 6;
         },
         0},
        {"motion without a drag", ViewState{}, [] { onMotion(40, 50); }, [](ViewState&) {}, 0},
    };
    for (const auto& c : cases) {
        // Drag state lives in the view too, so overwriting the whole view also clears any drag
        // left by the previous case.
        toravel.view = c.before;
        ViewState expected = c.before;
        c.expectedChange(expected);
        const int frames = framesAfter(c.event);
        EXPECT_TRUE(sameState(toravel.view, expected))
            << c.name << ":\n  expected " << describe(expected) << "\n  observed "
            << describe(toravel.view);
        EXPECT_EQ(frames, c.frames) << c.name << ": frames drawn";
    }
}

// There are seven camera set-ups, so after press n the mode is n % 7, and the seventh press brings
// it back to 0 with its own frame.
TEST_F(InputTest, SevenSpacesReturnToTheFirstSetupWithAFrameEach) {
    int frames = 0;
    for (int press = 1; press <= 7; ++press) {
        frames += framesAfter([] { pressKey(' '); });
        EXPECT_EQ(toravel.view.cameraMode, press % 7) << "after " << press << " presses";
    }
    EXPECT_EQ(frames, 7);
}

TEST_F(InputTest, EnterTwiceRestoresLightingWithTwoFrames) {
    // Enter toggles lighting, so two presses return it to the default of on, drawing one frame
    // each.
    const int frames = framesAfter([] { pressKey(13); }) + framesAfter([] { pressKey(13); });
    EXPECT_EQ(toravel.view.lightingOn, 1);
    EXPECT_EQ(frames, 2);
}

// The size presets cycle 0, 1, 2, 0 on R or r: 200 by 200, then 400 by 150, then 100 by 300. The
// window manager applies a resize asynchronously, hence the pumping until GLUT reports the new
// size.
TEST_F(InputTest, RCyclesTheWindowSizesInEitherCase) {
    const struct {
        unsigned char key;
        int preset;
        int width;
        int height;
    } presses[] = {{'R', 1, 400, 150}, {'r', 2, 100, 300}, {'R', 0, 200, 200}, {'r', 1, 400, 150}};
    for (const auto& press : presses) {
        pressKey(press.key);
        EXPECT_EQ(toravel.view.sizePreset, press.preset) << "after " << press.key;
        EXPECT_TRUE(pumpUntil([&] {
            return glutGet(GLUT_WINDOW_WIDTH) == press.width &&
                   glutGet(GLUT_WINDOW_HEIGHT) == press.height;
        })) << press.key
            << ": expected " << press.width << " by " << press.height << ", observed "
            << glutGet(GLUT_WINDOW_WIDTH) << " by " << glutGet(GLUT_WINDOW_HEIGHT);
    }
    // The resize itself brings a frame of the new size: only a frame sets the viewport.
    pressKey('R');
    // After four presses the preset is 1. One more R selects preset 2, so the next frame's
    // viewport must be 100 by 300.
    GLint viewport[4] = {};
    EXPECT_TRUE(pumpUntil([&] {
        // Reads the viewport of the current GL context, which only a drawn frame updates.
        glGetIntegerv(GL_VIEWPORT, viewport);
        return viewport[2] == 100 && viewport[3] == 300;
    })) << "last frame's viewport "
        << viewport[2] << " by " << viewport[3];
}

TEST_F(InputTest, PageUpThenPageDownReturnsTheScaleAndTheMoveStepFollowsIt) {
    // Keys are pressed directly without pumping, since only the scale and step arithmetic are
    // checked here. For n = 100 the scale is 1.01^100 ≈ 2.7048 and the X step about 0.0541.
    for (int n : {1, 10, 100, 500}) {
        toravel.view = ViewState{};
        for (int i = 0; i < n; ++i) {
            pressSpecial(GLUT_KEY_PAGE_UP);
        }
        const double expectedScale = std::pow(1.01, n);
        EXPECT_NEAR(toravel.view.scale, expectedScale, expectedScale * 1e-5) << n << " presses";

        const float before = toravel.view.translation.x;
        pressKey('X');
        EXPECT_NEAR(toravel.view.translation.x - before, expectedScale / 50, expectedScale * 1e-6)
            << "X step after " << n << " Page Up presses";

        for (int i = 0; i < n; ++i) {
            pressSpecial(GLUT_KEY_PAGE_DOWN);
        }
        // Each float multiply and divide rounds, so the allowed drift grows with the number of
        // presses.
        EXPECT_NEAR(toravel.view.scale, 1.0f, 1e-6 * n) << n << " presses up, then down";
    }
}

// Held for longer than it takes to reach a bound, either key stops there with a finite, normal
// scale; the other key held as long as the first moved it comes back to 1, and the frame shows
// the cube again.
TEST_F(InputTest, HoldingAZoomKeyStopsAtItsBoundAndTheOtherKeyComesBack) {
    // 12000 presses is more than enough to reach either bound from scale 1.
    const struct {
        const char* name;
        int key;
        int oppositeKey;
        float bound;
    } cases[] = {
        {"Page Up", GLUT_KEY_PAGE_UP, GLUT_KEY_PAGE_DOWN, SCALE_MAX},
        {"Page Down", GLUT_KEY_PAGE_DOWN, GLUT_KEY_PAGE_UP, SCALE_MIN},
    };
    const Rgb background{153, 153, 153};
    for (const auto& c : cases) {
        toravel.view = ViewState{};
        int steps = 0;
        for (int press = 0; press < 12000; ++press) {
            const float before = toravel.view.scale;
            pressSpecial(c.key);
            // Only presses that changed the scale are counted. Pressing the opposite key that many
            // times must then undo exactly the steps taken, landing back near 1.
            steps += toravel.view.scale != before ? 1 : 0;
        }
        EXPECT_TRUE(std::isnormal(toravel.view.scale))
            << c.name << ": scale " << toravel.view.scale;
        // Within one step of the bound, never past it.
        EXPECT_LE(std::abs(std::log(toravel.view.scale / c.bound)), std::log(1.01) + 1e-6)
            << c.name << ": held, the scale stops at " << toravel.view.scale << ", bound "
            << c.bound;

        for (int press = 0; press < steps; ++press) {
            pressSpecial(c.oppositeKey);
        }
        EXPECT_NEAR(toravel.view.scale, 1.0f, 1e-3f)
            << c.name << " held, then the other key " << steps << " times";

        // The frame is drawn directly, outside GLUT's loop, so the pixels read back reflect the
        // restored scale at once.
        drawFrame(toravel.frameRenderer, toravel, frameSetup(toravel.frameRenderer, toravel));
        const PixelBox drawn = inkBox(200, 200, background);
        EXPECT_FALSE(drawn.empty) << c.name;
        EXPECT_GT(drawn.right - drawn.left, 100)
            << c.name << ": the cube is back, " << toString(drawn);
    }
}

TEST_F(InputTest, LeftDragTurnsByThePixelDistancesAndNothingElseDoes) {
    // The angles follow the pixel deltas: x moves angleY and y moves angleX. From (10, 20) to (15,
    // 27) adds 5 and 7. Then to (5, 30) adds -10 and 3.
    EXPECT_EQ(framesAfter([] { onMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 10, 20); }), 0);
    EXPECT_EQ(framesAfter([] { onMotion(15, 27); }), 1);
    EXPECT_FLOAT_EQ(toravel.view.angleY, -35.0f + 5);
    EXPECT_FLOAT_EQ(toravel.view.angleX, 20.0f + 7);
    EXPECT_EQ(framesAfter([] { onMotion(5, 30); }), 1);
    EXPECT_FLOAT_EQ(toravel.view.angleY, -35.0f + 5 - 10);
    EXPECT_FLOAT_EQ(toravel.view.angleX, 20.0f + 7 + 3);
    EXPECT_EQ(toravel.view.turn.lastX, 5);
    EXPECT_EQ(toravel.view.turn.lastY, 30);

    EXPECT_EQ(framesAfter([] { onMouse(GLUT_LEFT_BUTTON, GLUT_UP, 5, 30); }), 0);
    EXPECT_FALSE(toravel.view.turn.active);
    // Every ignored case below runs on the same state in turn and must leave it equal to this
    // snapshot.
    const ViewState released = toravel.view;

    const struct {
        const char* name;
        std::function<void()> events;
    } ignored[] = {
        {"motion after release", [] { onMotion(60, 90); }},
        {"a drag whose release was lost, ended by a move with no button",
         [] {
             // The press is made at the released position so that the recorded drag position still
             // matches the snapshot. The passive motion then ends the drag before the button
             // motion arrives.
             onMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 5, 30);
             onPassiveMotion(5, 30);
             onMotion(80, 120);
         }},
        {"right-button drag",
         [] {
             // The right and middle buttons start no drag, so their motions neither turn the view
             // nor ask for a frame.
             onMouse(GLUT_RIGHT_BUTTON, GLUT_DOWN, 50, 50);
             onMotion(80, 10);
             onMouse(GLUT_RIGHT_BUTTON, GLUT_UP, 80, 10);
         }},
        {"middle-button drag",
         [] {
             onMouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 50, 50);
             onMotion(-20, 70);
         }},
    };
    for (const auto& c : ignored) {
        EXPECT_EQ(framesAfter(c.events), 0) << c.name;
        EXPECT_TRUE(sameState(toravel.view, released))
            << c.name << ":\n  expected " << describe(released) << "\n  observed "
            << describe(toravel.view);
    }
}

TEST_F(InputTest, DragAcrossExtremeCoordinatesTurnsByTheirExactDifference) {
    // The difference between these coordinates is 4e9, which does not fit in an int. The expected
    // angles are the exact difference, and the default angles vanish within float precision at
    // that size.
    onMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, -2000000000, 2000000000);
    onMotion(2000000000, -2000000000);
    EXPECT_FLOAT_EQ(toravel.view.angleY, -35.0f + 4e9f);
    EXPECT_FLOAT_EQ(toravel.view.angleX, 20.0f - 4e9f);
}

// Every way a drag can end, for a left-button and a right-button drag, with the left button up
// (nothing in the test process holds it): which ends the drag, and that an ended drag keeps its
// last position. What ends a drag is the one routine every window's drags go through.
TEST_F(InputTest, EachEndingEndsTheDragsItShouldAndNoOther) {
    // The table assumes the left button is up. With it held, a move with no button would not read
    // as such.
    ASSERT_FALSE(leftButtonHeld()) << "the left button must be up for this table";
    // otherButton names the button pressed for OtherButtonPressed and is -1 otherwise. Pressing
    // the drag's own button again ends nothing, and crossing the edge ends only a left drag.
    const struct {
        const char* name;
        DragEnd why;
        int otherButton;
        bool endsLeftDrag;
        bool endsRightDrag;
    } cases[] = {
        {"release", DragEnd::Release, -1, true, true},
        {"move with no button", DragEnd::MoveWithNoButton, -1, true, true},
        {"window hidden", DragEnd::WindowHidden, -1, true, true},
        {"middle button pressed", DragEnd::OtherButtonPressed, GLUT_MIDDLE_BUTTON, true, false},
        {"right button pressed", DragEnd::OtherButtonPressed, GLUT_RIGHT_BUTTON, true, false},
        {"left button pressed again", DragEnd::OtherButtonPressed, GLUT_LEFT_BUTTON, false, false},
        {"pointer crossed the edge", DragEnd::PointerCrossedEdge, -1, true, false},
    };
    for (const auto& c : cases) {
        for (const int button : {GLUT_LEFT_BUTTON, GLUT_RIGHT_BUTTON}) {
            // Each drag starts at (7, 9) and is followed to (10, 5) before the ending is tried, so
            // there is a last position to check afterwards.
            Drag drag{button};
            startDrag(drag, 7, 9);
            double dx = 0.0;
            double dy = 0.0;
            ASSERT_TRUE(followDrag(drag, 10, 5, dx, dy));
            const bool expected = button == GLUT_LEFT_BUTTON ? c.endsLeftDrag : c.endsRightDrag;
            const bool ended = endDrag(drag, c.why, c.otherButton);
            EXPECT_EQ(ended, expected) << c.name << ", button " << button << ": expected ended "
                                       << expected << ", observed " << ended;
            EXPECT_EQ(drag.active, !expected) << c.name << ", button " << button;
            // Whether or not it ends, the drag keeps the position of its last followed motion.
            EXPECT_EQ(drag.lastX, 10) << c.name;
            EXPECT_EQ(drag.lastY, 5) << c.name;
            // Motion after a real ending is refused, while a drag that did not end still follows.
            EXPECT_EQ(followDrag(drag, 20, 20, dx, dy), !expected)
                << c.name << ", button " << button << ": a motion after the ending";
            // A drag that is over ends no more.
            drag.active = false;
            EXPECT_FALSE(endDrag(drag, c.why, c.otherButton)) << c.name;
        }
    }
}
