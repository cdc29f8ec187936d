// The window system of the web page: each window of the program is a canvas of the page with a
// WebGL 2 context of its own, found by the window's title (the main window is the canvas with
// the id "main", the explaining windows "outside", "numbers" and "clip"). Input comes from the
// browser's events on the canvas under the pointer, frames from the browser's animation
// frames, timers from its timeouts. The page's layout places the canvases, so positions and
// the window manager's frame mean nothing here.
#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

WindowPlacement firstWindowPlacement;

namespace {

// The canvases the program may open, by the title of the window each one shows.
struct CanvasName {
    const char* title;
    const char* selector;
};
constexpr CanvasName CANVASES[] = {{"Toravel OpenGL", "#main"},
                                   {"Toravel OpenGL: outside", "#outside"},
                                   {"Toravel OpenGL: numbers", "#numbers"},
                                   {"Toravel OpenGL: clip space", "#clip"}};
constexpr int WINDOW_COUNT = 4;

// A window: its canvas and context, its size, its callbacks and what it waits for.
struct WebWindow {
    const char* selector = nullptr;  // null: not open
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    int width = 0;
    int height = 0;
    bool reshapePending = false;  // the size changed: the reshape callback runs before a frame
    bool redisplayPending = false;
    bool drawn = false;  // a first frame is drawn
    void (*display)() = nullptr;
    void (*reshape)(int, int) = nullptr;
    void (*keyboard)(unsigned char, int, int) = nullptr;
    void (*special)(int, int, int) = nullptr;
    void (*mouse)(int, int, int, int) = nullptr;
    void (*motion)(int, int) = nullptr;
    void (*passiveMotion)(int, int) = nullptr;
    void (*wheel)(int, int, int, int) = nullptr;
    void (*entry)(int) = nullptr;
    int pointerX = 0;  // where the pointer was last over this canvas
    int pointerY = 0;
};

// A timer's call, kept until the browser's timeout runs it.
struct PendingTimer {
    void (*call)(int) = nullptr;
    int value = 0;
};
constexpr int TIMER_COUNT = 16;

// The whole window system of the page.
struct WebWindowSystem {
    WebWindow windows[WINDOW_COUNT] = {};
    int current = 0;  // 1-based id of the current window, 0 for none
    int nextWidth = 200;
    int nextHeight = 200;
    int nextX = 0;
    int nextY = 0;
    int modifiers = 0;
    int buttonsHeld = 0;  // bit per button held down over a canvas of ours
    bool loopRunning = false;
    bool readySaid = false;
    PendingTimer timers[TIMER_COUNT] = {};
    // Two fingers on the canvas: the distance between them when the last step was taken.
    double pinchDistance = 0.0;
    int pendingSaid = -1;  // the count of canvases waiting for a frame, as the page knows it
};

WebWindowSystem web;

WebWindow* windowById(int id) {
    return id >= 1 && id <= WINDOW_COUNT && web.windows[id - 1].selector != nullptr
               ? &web.windows[id - 1]
               : nullptr;
}

WebWindow* currentWindow() {
    return windowById(web.current);
}

int idOf(const WebWindow* window) {
    return static_cast<int>(window - web.windows) + 1;
}

void makeCurrent(int id) {
    WebWindow* window = windowById(id);
    if (window == nullptr) {
        return;
    }
    web.current = id;
    emscripten_webgl_make_context_current(window->context);
}

// Tells the page that every window has drawn its first frame.
EM_JS(void, sayReady, (), {
    if (window.toravelReady) {
        return;
    }
    window.toravelReady = true;
    window.dispatchEvent(new CustomEvent('toravel-ready'));
});
EM_JS(void, sayStopped, (), {
    if (window.toravelStopped) {
        window.toravelStopped();
    }
});
// Says how many canvases wait for a frame (window.toravelPending), and after each frame which
// canvas drew it, so that whoever drives the page can wait until every frame its input asked
// for is drawn: the input is handled when the browser answers for it, and the frames it asks
// for are pending from then on.
EM_JS(void, pendingFrames, (int count), {
    window.toravelPending = count;
    if (count == 0) {
        window.dispatchEvent(new CustomEvent('toravel-settled'));
    }
});
EM_JS(void, frameDrawnOn, (const char* selector), {
    window.dispatchEvent(
        new CustomEvent('toravel-frame', {detail : UTF8ToString(selector).slice(1)}));
});
// The room the page gives the views (the page's layout says it: window.toravelRoom), and the
// height of the caption over each view, which stands for a window's title bar.
EM_JS(int, roomWidth, (), { return window.toravelRoom ? window.toravelRoom().width | 0 : 0; });
EM_JS(int, roomHeight, (), { return window.toravelRoom ? window.toravelRoom().height | 0 : 0; });
EM_JS(int, captionHeight, (),
      { return window.toravelRoom ? window.toravelRoom().caption | 0 : 0; });
// Puts the view of the canvas at (x, y) of the views' room, its caption's top left corner.
EM_JS(void, placeCanvas, (const char* selector, int x, int y), {
    const canvas = document.querySelector(UTF8ToString(selector));
    if (canvas && window.toravelPlace) {
        window.toravelPlace(canvas, x, y);
    }
});
// Gives the canvas its size in pixels, its picture shown one canvas pixel to one CSS pixel.
EM_JS(void, sizeCanvas, (const char* selector, int width, int height), {
    const canvas = document.querySelector(UTF8ToString(selector));
    if (canvas) {
        canvas.width = width;
        canvas.height = height;
        canvas.style.width = width + 'px';
        canvas.style.height = height + 'px';
        window.dispatchEvent(new CustomEvent('toravel-resize'));
    }
});
// Canvas pixels per CSS pixel across a canvas the page shows smaller (a narrow screen).
EM_JS(double, canvasScale, (const char* selector), {
    const canvas = document.querySelector(UTF8ToString(selector));
    return canvas && canvas.clientWidth > 0 ? canvas.width / canvas.clientWidth : 1;
});
// Keyboard focus follows the pointer into a canvas, or a click or touch on it.
EM_JS(void, followPointerWithFocus, (const char* selector), {
    const canvas = document.querySelector(UTF8ToString(selector));
    if (!canvas) {
        return;
    }
    canvas.tabIndex = 0;
    const focus = function() {
        canvas.focus({preventScroll : true});
    };
    canvas.addEventListener('mouseenter', focus);
    canvas.addEventListener('mousedown', focus);
    canvas.addEventListener('touchstart', focus, {passive : true});
    canvas.addEventListener(
        'contextmenu', function(event) { event.preventDefault(); });
});

// Tells the page how many canvases wait for a frame, when that changed.
void notePending() {
    int count = 0;
    for (const WebWindow& window : web.windows) {
        count += window.selector != nullptr && (window.reshapePending || window.redisplayPending);
    }
    if (count != web.pendingSaid) {
        web.pendingSaid = count;
        pendingFrames(count);
    }
}

// One animation frame: the reshapes and the frames asked for, each with its window current.
void onAnimationFrame() {
    for (int i = 0; i < WINDOW_COUNT; ++i) {
        WebWindow& window = web.windows[i];
        if (window.selector == nullptr || (!window.reshapePending && !window.redisplayPending)) {
            continue;
        }
        makeCurrent(i + 1);
        if (window.reshapePending) {
            window.reshapePending = false;
            window.redisplayPending = true;
            if (window.reshape != nullptr) {
                window.reshape(window.width, window.height);
            }
        }
        if (window.redisplayPending && window.display != nullptr) {
            window.redisplayPending = false;
            window.display();
        }
    }
    notePending();
}

// The GLUT code of a key the browser names, 0 for none: printable characters as themselves,
// and the control keys the program reads.
unsigned char keyCode(const EmscriptenKeyboardEvent& event) {
    static constexpr struct {
        const char* name;
        unsigned char code;
    } named[] = {{"Enter", 13}, {"Escape", 27}, {"Tab", 9}, {"Backspace", 8}, {"Delete", 127}};
    if (event.key[0] != '\0' && event.key[1] == '\0') {
        const auto c = static_cast<unsigned char>(event.key[0]);
        return c >= 32 && c < 127 ? c : 0;
    }
    for (const auto& key : named) {
        if (std::strcmp(event.key, key.name) == 0) {
            return key.code;
        }
    }
    return 0;
}

// The special key the browser names, 0 for none.
int specialKeyCode(const EmscriptenKeyboardEvent& event) {
    static constexpr struct {
        const char* name;
        int code;
    } named[] = {{"F1", PLATFORM_KEY_F1},
                 {"ArrowLeft", PLATFORM_KEY_LEFT},
                 {"ArrowUp", PLATFORM_KEY_UP},
                 {"ArrowRight", PLATFORM_KEY_RIGHT},
                 {"ArrowDown", PLATFORM_KEY_DOWN},
                 {"PageUp", PLATFORM_KEY_PAGE_UP},
                 {"PageDown", PLATFORM_KEY_PAGE_DOWN},
                 {"Home", PLATFORM_KEY_HOME}};
    for (const auto& key : named) {
        if (std::strcmp(event.key, key.name) == 0) {
            return key.code;
        }
    }
    return 0;
}

WebWindow* windowOfEvent(void* userData) {
    return static_cast<WebWindow*>(userData);
}

EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* event, void* userData) {
    WebWindow* window = windowOfEvent(userData);
    if (event->ctrlKey || event->altKey || event->metaKey) {
        return EM_FALSE;  // the browser's own shortcuts
    }
    web.modifiers = event->shiftKey ? PLATFORM_ACTIVE_SHIFT : 0;
    const int id = idOf(window);
    if (const unsigned char key = keyCode(*event); key != 0) {
        if (window->keyboard == nullptr) {
            return EM_FALSE;
        }
        makeCurrent(id);
        window->keyboard(key, window->pointerX, window->pointerY);
        return EM_TRUE;
    }
    if (const int key = specialKeyCode(*event); key != 0) {
        if (window->special == nullptr) {
            return EM_FALSE;
        }
        makeCurrent(id);
        window->special(key, window->pointerX, window->pointerY);
        return EM_TRUE;
    }
    return EM_FALSE;
}

int buttonOf(const EmscriptenMouseEvent& event) {
    switch (event.button) {
        case 0:
            return PLATFORM_LEFT_BUTTON;
        case 1:
            return PLATFORM_MIDDLE_BUTTON;
        default:
            return PLATFORM_RIGHT_BUTTON;
    }
}

// The event's position in the canvas's own pixels, which the page may show smaller.
int canvasPixel(const WebWindow& window, long cssPixels) {
    return static_cast<int>(
        std::floor(static_cast<double>(cssPixels) * canvasScale(window.selector)));
}

void notePointer(WebWindow& window, int x, int y, bool shift) {
    window.pointerX = x;
    window.pointerY = y;
    web.modifiers = shift ? PLATFORM_ACTIVE_SHIFT : 0;
}

EM_BOOL onMouseButton(int eventType, const EmscriptenMouseEvent* event, void* userData) {
    WebWindow* window = windowOfEvent(userData);
    const int x = canvasPixel(*window, event->targetX);
    const int y = canvasPixel(*window, event->targetY);
    notePointer(*window, x, y, event->shiftKey);
    const int button = buttonOf(*event);
    const bool down = eventType == EMSCRIPTEN_EVENT_MOUSEDOWN;
    if (down) {
        web.buttonsHeld |= 1 << button;
    } else {
        web.buttonsHeld &= ~(1 << button);
    }
    if (window->mouse != nullptr) {
        makeCurrent(idOf(window));
        window->mouse(button, down ? PLATFORM_DOWN : PLATFORM_UP, x, y);
    }
    return EM_TRUE;
}

EM_BOOL onMouseMove(int, const EmscriptenMouseEvent* event, void* userData) {
    WebWindow* window = windowOfEvent(userData);
    const int x = canvasPixel(*window, event->targetX);
    const int y = canvasPixel(*window, event->targetY);
    notePointer(*window, x, y, event->shiftKey);
    // The buttons the browser says are held now: a release outside the page was not seen.
    web.buttonsHeld &= event->buttons == 0 ? 0 : ~0;
    void (*call)(int, int) = event->buttons != 0 ? window->motion : window->passiveMotion;
    if (call != nullptr) {
        makeCurrent(idOf(window));
        call(x, y);
    }
    return EM_TRUE;
}

EM_BOOL onMouseCrossing(int eventType, const EmscriptenMouseEvent* event, void* userData) {
    WebWindow* window = windowOfEvent(userData);
    notePointer(*window, canvasPixel(*window, event->targetX), canvasPixel(*window, event->targetY),
                event->shiftKey);
    if (window->entry != nullptr) {
        makeCurrent(idOf(window));
        window->entry(eventType == EMSCRIPTEN_EVENT_MOUSEENTER ? PLATFORM_ENTERED : PLATFORM_LEFT);
    }
    return EM_FALSE;
}

EM_BOOL onWheel(int, const EmscriptenWheelEvent* event, void* userData) {
    WebWindow* window = windowOfEvent(userData);
    if (window->wheel == nullptr || event->deltaY == 0.0) {
        return EM_FALSE;
    }
    const int x = canvasPixel(*window, event->mouse.targetX);
    const int y = canvasPixel(*window, event->mouse.targetY);
    notePointer(*window, x, y, event->mouse.shiftKey);
    makeCurrent(idOf(window));
    // Away from the user (negative deltaY) is GLUT's direction 1, as a wheel turned up.
    window->wheel(0, event->deltaY < 0.0 ? 1 : -1, x, y);
    return EM_TRUE;
}

// Touch: one finger drags as the left button does; two fingers pinching turn the wheel, one
// step for each tenth by which their distance grows or shrinks.
EM_BOOL onTouch(int eventType, const EmscriptenTouchEvent* event, void* userData) {
    WebWindow* window = windowOfEvent(userData);
    makeCurrent(idOf(window));
    if (event->numTouches >= 2 && eventType != EMSCRIPTEN_EVENT_TOUCHEND &&
        eventType != EMSCRIPTEN_EVENT_TOUCHCANCEL) {
        const EmscriptenTouchPoint& a = event->touches[0];
        const EmscriptenTouchPoint& b = event->touches[1];
        const double distance = std::hypot(static_cast<double>(a.targetX - b.targetX),
                                           static_cast<double>(a.targetY - b.targetY));
        const int x = canvasPixel(*window, (a.targetX + b.targetX) / 2);
        const int y = canvasPixel(*window, (a.targetY + b.targetY) / 2);
        if ((web.buttonsHeld & 1) != 0 && window->mouse != nullptr) {
            web.buttonsHeld &= ~1;  // the one-finger drag ends where the pinch begins
            window->mouse(PLATFORM_LEFT_BUTTON, PLATFORM_UP, x, y);
        }
        if (web.pinchDistance <= 0.0 || eventType == EMSCRIPTEN_EVENT_TOUCHSTART) {
            web.pinchDistance = distance;
        } else if (window->wheel != nullptr && distance > 0.0) {
            while (distance > web.pinchDistance * 1.1) {
                web.pinchDistance *= 1.1;
                window->wheel(0, 1, x, y);
            }
            while (distance < web.pinchDistance / 1.1) {
                web.pinchDistance /= 1.1;
                window->wheel(0, -1, x, y);
            }
        }
        return EM_TRUE;
    }
    web.pinchDistance = 0.0;
    const EmscriptenTouchPoint& touch = event->touches[0];
    const int x = canvasPixel(*window, touch.targetX);
    const int y = canvasPixel(*window, touch.targetY);
    notePointer(*window, x, y, false);
    switch (eventType) {
        case EMSCRIPTEN_EVENT_TOUCHSTART:
            if (event->numTouches == 1 && window->mouse != nullptr) {
                web.buttonsHeld |= 1;
                window->mouse(PLATFORM_LEFT_BUTTON, PLATFORM_DOWN, x, y);
            }
            break;
        case EMSCRIPTEN_EVENT_TOUCHMOVE:
            if ((web.buttonsHeld & 1) != 0 && window->motion != nullptr) {
                window->motion(x, y);
            }
            break;
        default:  // the finger lifted, or the browser took the touch over
            if ((web.buttonsHeld & 1) != 0 && window->mouse != nullptr) {
                web.buttonsHeld &= ~1;
                window->mouse(PLATFORM_LEFT_BUTTON, PLATFORM_UP, x, y);
            }
            break;
    }
    return EM_TRUE;
}

void listenTo(WebWindow& window) {
    const char* target = window.selector;
    void* data = &window;
    emscripten_set_keydown_callback(target, data, EM_TRUE, onKeyDown);
    emscripten_set_mousedown_callback(target, data, EM_TRUE, onMouseButton);
    emscripten_set_mouseup_callback(target, data, EM_TRUE, onMouseButton);
    emscripten_set_mousemove_callback(target, data, EM_TRUE, onMouseMove);
    emscripten_set_mouseenter_callback(target, data, EM_TRUE, onMouseCrossing);
    emscripten_set_mouseleave_callback(target, data, EM_TRUE, onMouseCrossing);
    emscripten_set_wheel_callback(target, data, EM_TRUE, onWheel);
    emscripten_set_touchstart_callback(target, data, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(target, data, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(target, data, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(target, data, EM_TRUE, onTouch);
    followPointerWithFocus(target);
}

void runTimer(void* slot) {
    PendingTimer& timer = *static_cast<PendingTimer*>(slot);
    void (*call)(int) = timer.call;
    const int value = timer.value;
    timer.call = nullptr;
    if (call != nullptr) {
        call(value);
    }
}

}  // namespace

void platformInit(int* /*argc*/, char** /*argv*/) {}
void platformInitDisplayMode(unsigned int /*mode*/) {}
void platformInitDisplayString(const char* /*mode*/) {}

void platformInitWindowSize(int width, int height) {
    web.nextWidth = width;
    web.nextHeight = height;
}

void platformInitWindowPosition(int x, int y) {
    web.nextX = x;
    web.nextY = y;
}

int platformCreateWindow(const char* title) {
    for (int i = 0; i < WINDOW_COUNT; ++i) {
        if (std::strcmp(CANVASES[i].title, title) != 0) {
            continue;
        }
        WebWindow& window = web.windows[i];
        if (window.selector == nullptr) {
            EmscriptenWebGLContextAttributes attributes;
            emscripten_webgl_init_context_attributes(&attributes);
            attributes.majorVersion = 2;
            attributes.minorVersion = 0;
            attributes.alpha = EM_FALSE;
            attributes.antialias = EM_FALSE;
            attributes.depth = EM_TRUE;
            attributes.preserveDrawingBuffer = EM_TRUE;  // the picture stays readable
            const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
                emscripten_webgl_create_context(CANVASES[i].selector, &attributes);
            if (context <= 0) {
                std::fprintf(stderr, "toravel-viewer: this browser gives no WebGL 2 context\n");
                return 0;
            }
            window = WebWindow{};
            window.selector = CANVASES[i].selector;
            window.context = context;
            listenTo(window);
        }
        window.width = web.nextWidth;
        window.height = web.nextHeight;
        sizeCanvas(window.selector, window.width, window.height);
        placeCanvas(window.selector, web.nextX, web.nextY);
        window.reshapePending = true;
        notePending();
        makeCurrent(i + 1);
        return i + 1;
    }
    std::fprintf(stderr, "toravel-viewer: the page has no canvas for the window \"%s\"\n", title);
    return 0;
}

void platformDestroyWindow(int /*window*/) {}  // the page's canvases stay

int platformCurrentWindow() {
    return web.current;
}

void platformSetCurrentWindow(int window) {
    makeCurrent(window);
}

void platformRedisplay() {
    platformRedisplayWindow(web.current);
}

void platformRedisplayWindow(int id) {
    if (WebWindow* window = windowById(id); window != nullptr) {
        window->redisplayPending = true;
        notePending();
    }
}

void platformSwapBuffers() {}  // the browser shows the canvas once the frame's work returns

void platformReshapeWindow(int width, int height) {
    WebWindow* window = currentWindow();
    if (window == nullptr || width <= 0 || height <= 0) {
        return;
    }
    if (width != window->width || height != window->height) {
        window->width = width;
        window->height = height;
        sizeCanvas(window->selector, width, height);
        window->reshapePending = true;
        notePending();
    }
}

void platformPositionWindow(int x, int y) {
    if (WebWindow* window = currentWindow(); window != nullptr) {
        placeCanvas(window->selector, x, y);
    }
}

int platformScreenWidth() {
    return roomWidth();
}

int platformScreenHeight() {
    return roomHeight();
}

int platformWindowX() {
    return 0;
}

int platformModifiers() {
    return web.modifiers;
}

void platformTimer(unsigned int milliseconds, void (*call)(int), int value) {
    for (PendingTimer& timer : web.timers) {
        if (timer.call == nullptr) {
            timer = {call, value};
            emscripten_set_timeout(runTimer, milliseconds, &timer);
            return;
        }
    }
    std::fprintf(stderr, "toravel-viewer: more than %d timers at once\n", TIMER_COUNT);
}

void platformOnDisplay(void (*call)()) {
    if (WebWindow* window = currentWindow(); window != nullptr) {
        window->display = call;
        window->redisplayPending = true;
        notePending();
    }
}

void platformOnReshape(void (*call)(int, int)) {
    if (WebWindow* window = currentWindow(); window != nullptr) {
        window->reshape = call;
        window->reshapePending = true;
        notePending();
    }
}

void platformOnKeyboard(void (*call)(unsigned char, int, int)) {
    if (WebWindow* window = currentWindow(); window != nullptr) {
        window->keyboard = call;
    }
}

void platformOnSpecialKey(void (*call)(int, int, int)) {
    if (WebWindow* window = currentWindow(); window != nullptr) {
        window->special = call;
    }
}

void platformOnMouse(void (*call)(int, int, int, int)) {
    if (WebWindow* window = currentWindow(); window != nullptr) {
        window->mouse = call;
    }
}

void platformOnMotion(void (*call)(int, int)) {
    if (WebWindow* window = currentWindow(); window != nullptr) {
        window->motion = call;
    }
}

void platformOnPassiveMotion(void (*call)(int, int)) {
    if (WebWindow* window = currentWindow(); window != nullptr) {
        window->passiveMotion = call;
    }
}

void platformOnMouseWheel(void (*call)(int, int, int, int)) {
    if (WebWindow* window = currentWindow(); window != nullptr) {
        window->wheel = call;
    }
}

void platformOnEntry(void (*call)(int)) {
    if (WebWindow* window = currentWindow(); window != nullptr) {
        window->entry = call;
    }
}

void platformOnWindowStatus(void (* /*call*/)(int)) {}  // a canvas is never hidden by others
void platformOnClose(void (* /*call*/)()) {}            // nor closed
void platformContinueAfterClose() {}

void platformMainLoop() {
    web.loopRunning = true;
    // The page goes on after main returns: every frame from the browser's animation frames.
    emscripten_set_main_loop(onAnimationFrame, 0, 1);
}

void platformLeaveMainLoop() {
    if (web.loopRunning) {
        emscripten_cancel_main_loop();
        web.loopRunning = false;
    }
    sayStopped();
}

void platformQuit(int /*status*/) {
    platformLeaveMainLoop();
}

bool readWindowPlacement(int /*argc*/, char** /*argv*/, WindowPlacement& /*placement*/) {
    return true;
}

void applyWindowPlacement(WindowPlacement& placement) {
    // The main view stands first in the views' room; the explaining views go where the room
    // leaves space beside or below it.
    placement.x = 0;
    placement.y = 0;
    platformInitWindowSize(placement.width, placement.height);
    platformInitWindowPosition(placement.x, placement.y);
    firstWindowPlacement = placement;
}

void platformAskDepthBits(int /*bits*/) {}
void platformAskCoreContext(bool /*core*/) {}  // WebGL 2 is the page's only kind
void watchWindow(bool /*isMain*/) {}
void forgetWindow() {}
void fitFirstWindowToScreen() {}

WindowFrame windowManagerFrame() {
    WindowFrame frame;
    frame.top = captionHeight();  // each view's caption, over it as a title bar
    return frame;
}

bool windowReady(int window) {
    return windowById(window) != nullptr;
}

bool currentWindowDrawable() {
    return currentWindow() != nullptr;
}

void reportFrameDrawn() {
    WebWindow* window = currentWindow();
    if (window == nullptr) {
        return;
    }
    window->drawn = true;
    frameDrawnOn(window->selector);
    if (web.readySaid) {
        return;
    }
    for (const WebWindow& each : web.windows) {
        if (each.selector != nullptr && !each.drawn) {
            return;
        }
    }
    web.readySaid = true;
    sayReady();
}

bool leftButtonHeld() {
    return (web.buttonsHeld & 1) != 0;
}
