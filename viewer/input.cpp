// Input callbacks: they change `toravel.view` and ask for a new frame; they never draw.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "viewer/viewer.h"

namespace {

struct SizePreset {
    int width;
    int height;
};

// Indexed by `sizePreset`: a square window, then a wide and a tall one that show how the
// fixed aspect ratio of the projection stretches the picture.
constexpr SizePreset sizePresets[SIZE_PRESET_COUNT] = {{200, 200}, {400, 150}, {100, 300}};

constexpr unsigned char KEY_ENTER = 13;
constexpr unsigned char KEY_ESCAPE = 27;
constexpr unsigned char KEY_SPACE = 32;

constexpr float MOVE_STEPS_PER_SCALE = 50.0f;  // X and Y move by scale / 50
constexpr float DEPTH_STEP = 0.1f;
constexpr float TURN_STEP = 1.0f;  // degrees per arrow press and per dragged pixel
constexpr double ZOOM_FACTOR = 1.01;

// One zoom step from `scale`, or `scale` itself when the step would leave the range from
// SCALE_MIN to SCALE_MAX. Inside the range the arithmetic is the plain product or quotient,
// so Page Down undoes Page Up as it always has; at a bound the key does nothing.
float zoomedScale(float scale, bool larger) {
    const auto next = static_cast<float>(larger ? scale * ZOOM_FACTOR : scale / ZOOM_FACTOR);
    return next >= SCALE_MIN && next <= SCALE_MAX ? next : scale;
}

}  // namespace

void onKeyboard(unsigned char key, int /*x*/, int /*y*/) {
    ToravelState& state = toravel;
    ViewState& view = state.view;
    const float moveStep = view.scale / MOVE_STEPS_PER_SCALE;
    switch (key) {
        case KEY_ENTER:
            view.lightingOn = view.lightingOn == 0 ? 1 : 0;
            break;
        case KEY_ESCAPE:
            platformQuit(0);
            return;  // the web page stops here; the desktop program has ended
        case KEY_SPACE:
            loadCameraSetup(state, (view.cameraMode + 1) % CAMERA_SETUP_COUNT);
            break;
        case 'R':
        case 'r': {
            // The resize itself brings the next frame.
            view.sizePreset = (view.sizePreset + 1) % SIZE_PRESET_COUNT;
            const SizePreset& size = sizePresets[view.sizePreset];
            platformReshapeWindow(size.width, size.height);
            return;
        }
        case 'X':
            view.translation.x += moveStep;
            break;
        case 'x':
            view.translation.x -= moveStep;
            break;
        case 'Y':
            view.translation.y += moveStep;
            break;
        case 'y':
            view.translation.y -= moveStep;
            break;
        case 'Z':
            view.translation.z += DEPTH_STEP;
            break;
        case 'z':
            view.translation.z -= DEPTH_STEP;
            break;
        default:
            return;
    }
    viewStateChanged(state);
}

void onSpecialKey(int key, int /*x*/, int /*y*/) {
    ToravelState& state = toravel;
    ViewState& view = state.view;
    switch (key) {
        case PLATFORM_KEY_LEFT:
            view.angleY -= TURN_STEP;
            break;
        case PLATFORM_KEY_UP:
            view.angleX -= TURN_STEP;
            break;
        case PLATFORM_KEY_RIGHT:
            view.angleY += TURN_STEP;
            break;
        case PLATFORM_KEY_DOWN:
            view.angleX += TURN_STEP;
            break;
        case PLATFORM_KEY_PAGE_UP:
            view.scale = zoomedScale(view.scale, true);
            break;
        case PLATFORM_KEY_PAGE_DOWN:
            view.scale = zoomedScale(view.scale, false);
            break;
        default:
            return;
    }
    viewStateChanged(state);
}

void onMouse(int button, int state, int x, int y) {
    Drag& drag = toravel.view.turn;
    if (button != PLATFORM_LEFT_BUTTON) {
        if (state == PLATFORM_DOWN) {
            endDrag(drag, DragEnd::OtherButtonPressed, button);
        }
        return;
    }
    if (state == PLATFORM_DOWN) {
        startDrag(drag, x, y);
    } else if (state == PLATFORM_UP) {
        endDrag(drag, DragEnd::Release, button);
    }
}

void startDrag(Drag& drag, int x, int y) {
    drag.active = true;
    drag.startX = x;
    drag.startY = y;
    drag.lastX = x;
    drag.lastY = y;
    drag.moved = false;
}

bool endDrag(Drag& drag, DragEnd why, int button) {
    if (!drag.active) {
        return false;
    }
    switch (why) {
        case DragEnd::Release:
        case DragEnd::MoveWithNoButton:
        case DragEnd::WindowHidden:
            break;
        case DragEnd::OtherButtonPressed:
            if (button == drag.button || drag.button != PLATFORM_LEFT_BUTTON || leftButtonHeld()) {
                return false;
            }
            break;
        case DragEnd::PointerCrossedEdge:
            if (drag.button != PLATFORM_LEFT_BUTTON || leftButtonHeld()) {
                return false;
            }
            break;
    }
    drag.active = false;
    return true;
}

bool followDrag(Drag& drag, int x, int y, double& dx, double& dy) {
    if (!drag.active) {
        return false;
    }
    // Widened so that no pointer coordinates can overflow the difference.
    dx = static_cast<double>(std::int64_t{x} - drag.lastX);
    dy = static_cast<double>(std::int64_t{y} - drag.lastY);
    drag.lastX = x;
    drag.lastY = y;
    return true;
}

void onMotion(int x, int y) {
    ToravelState& state = toravel;
    ViewState& view = state.view;
    double dx = 0.0;
    double dy = 0.0;
    if (!followDrag(view.turn, x, y, dx, dy)) {
        return;
    }
    view.angleY += TURN_STEP * static_cast<float>(dx);
    view.angleX += TURN_STEP * static_cast<float>(dy);
    viewStateChanged(state);
}

void onPassiveMotion(int /*x*/, int /*y*/) {
    // The pointer moves with no button held, so the left button is up even if its release
    // never reached the window (it was unmapped during the drag): the drag is over.
    endDrag(toravel.view.turn, DragEnd::MoveWithNoButton);
}

WindowSize largestPresetSize() {
    WindowSize largest{0, 0};
    for (const SizePreset& size : sizePresets) {
        largest.width = std::max(largest.width, size.width);
        largest.height = std::max(largest.height, size.height);
    }
    return largest;
}

void onWindowStatus(int state) {
    if (state != PLATFORM_HIDDEN) {
        return;
    }
    // Hidden: the release of a drag may never arrive now.
    endDrag(toravel.view.turn, DragEnd::WindowHidden);
    // Iconified, unmapped, or destroyed by another client: asking where the window is makes
    // a round trip that names it, and fails only if it is gone.
    platformWindowX();
}

void onEntry(int /*state*/) {
    // The pointer came or went; a release may have happened where the window could not see
    // it. A drag goes on across the window's edge only while the left button is held.
    endDrag(toravel.view.turn, DragEnd::PointerCrossedEdge);
}
