// The window system as the viewer and its explaining views see it: windows with a title, a
// size and a position, the current window, redisplay, timers, input callbacks, the faults of a
// window (closed or destroyed by another client, the connection lost) and the main loop.
//
// viewer/ and explain/ reach the window system only through these functions and records. The
// desktop implementation, platform/x11/, puts them on GLUT and X; another implementation gives
// the same calls the same meaning. Every function runs on the event-loop thread.
#pragma once

// Display modes for platformInitDisplayMode, combined with |.
inline constexpr unsigned int PLATFORM_RGB = 0;
inline constexpr unsigned int PLATFORM_DOUBLE = 2;
inline constexpr unsigned int PLATFORM_DEPTH = 16;

// Special keys, as the special-key callback receives them.
inline constexpr int PLATFORM_KEY_F1 = 1;
inline constexpr int PLATFORM_KEY_LEFT = 100;
inline constexpr int PLATFORM_KEY_UP = 101;
inline constexpr int PLATFORM_KEY_RIGHT = 102;
inline constexpr int PLATFORM_KEY_DOWN = 103;
inline constexpr int PLATFORM_KEY_PAGE_UP = 104;
inline constexpr int PLATFORM_KEY_PAGE_DOWN = 105;
inline constexpr int PLATFORM_KEY_HOME = 106;

// Mouse buttons and their states, as the mouse callback receives them.
inline constexpr int PLATFORM_LEFT_BUTTON = 0;
inline constexpr int PLATFORM_MIDDLE_BUTTON = 1;
inline constexpr int PLATFORM_RIGHT_BUTTON = 2;
inline constexpr int PLATFORM_DOWN = 0;
inline constexpr int PLATFORM_UP = 1;
// The entry callback's states: the pointer left or entered the window.
inline constexpr int PLATFORM_LEFT = 0;
inline constexpr int PLATFORM_ENTERED = 1;
// The window-status callback's state for a window that cannot be seen at all.
inline constexpr int PLATFORM_HIDDEN = 0;
// Modifier bits of platformModifiers.
inline constexpr int PLATFORM_ACTIVE_SHIFT = 1;

// The main window's first size and position: -geometry where the command line gives them,
// otherwise 200 by 200 at (50, 50). Start-up resolves offsets from the screen's far edges and
// keeps the window on the screen and within what the renderer can draw.
struct WindowPlacement {
    int x = 50;
    int y = 50;
    int width = 200;
    int height = 200;
    bool xFromRight = false;  // -geometry gave the offset of the right edge from the screen's
    bool yFromBottom = false;
    int requestedWidth = 200;  // the size asked for, before any limit
    int requestedHeight = 200;
};

extern WindowPlacement firstWindowPlacement;

// The frame a window manager draws around each top-level window: its width on each side, in
// pixels (the title bar is usually the top). All 0 without a window manager.
struct WindowFrame {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// Start-up and windows

// Hands the command line to the window system, which takes the options it knows.
void platformInit(int* argc, char** argv);
// The display mode of the windows created next: a combination of the PLATFORM_ modes, or a
// description such as "rgb double depth=24".
void platformInitDisplayMode(unsigned int mode);
void platformInitDisplayString(const char* mode);
// The size and position of the windows created next.
void platformInitWindowSize(int width, int height);
void platformInitWindowPosition(int x, int y);
// Opens a top-level window, makes it current and returns its id (never 0).
int platformCreateWindow(const char* title);
// Closes a window as if the user had: its close callback runs.
void platformDestroyWindow(int window);
// The current window's id (0 for none), and makes another current; the callbacks of a window
// run with it current, and the callback setters below apply to the current window.
int platformCurrentWindow();
void platformSetCurrentWindow(int window);
// Asks for one more frame of the current window, or of another.
void platformRedisplay();
void platformRedisplayWindow(int window);
// Presents the current window's back buffer.
void platformSwapBuffers();
// Asks for a new size or position of the current window.
void platformReshapeWindow(int width, int height);
void platformPositionWindow(int x, int y);
// The screen's size, and the current window's position on it.
int platformScreenWidth();
int platformScreenHeight();
int platformWindowX();
// The modifiers held during the input event being handled (PLATFORM_ACTIVE_SHIFT ...).
int platformModifiers();
// Runs `call(value)` once, `milliseconds` from now, from the main loop.
void platformTimer(unsigned int milliseconds, void (*call)(int), int value);

// Callbacks of the current window

void platformOnDisplay(void (*call)());
void platformOnReshape(void (*call)(int width, int height));
void platformOnKeyboard(void (*call)(unsigned char key, int x, int y));
void platformOnSpecialKey(void (*call)(int key, int x, int y));
void platformOnMouse(void (*call)(int button, int state, int x, int y));
void platformOnMotion(void (*call)(int x, int y));
void platformOnPassiveMotion(void (*call)(int x, int y));
void platformOnMouseWheel(void (*call)(int wheel, int direction, int x, int y));
void platformOnEntry(void (*call)(int state));
void platformOnWindowStatus(void (*call)(int state));
// The window is being closed, by the user or by platformDestroyWindow.
void platformOnClose(void (*call)());

// The main loop

// Closing a window, the main one included, no longer ends the program: the main loop goes on
// until platformLeaveMainLoop.
void platformContinueAfterClose();
// Handles events, runs timers and draws; returns only after platformLeaveMainLoop.
void platformMainLoop();
void platformLeaveMainLoop();

// Window faults, sizes and placement

// Reads -geometry from the command line before the window system takes it. Returns false,
// with a line on standard error, for a value that is no geometry or that has a size of zero.
bool readWindowPlacement(int argc, char** argv, WindowPlacement& placement);
// Resolves the placement against the screen, asks for it as the next window's size and
// position and keeps it in `firstWindowPlacement`; platformInit has read the command line.
void applyWindowPlacement(WindowPlacement& placement);
// The depth buffer the next window asks for, in bits (0: the window system's usual one). With
// bits asked, configurations with exactly those bits are offered first.
void platformAskDepthBits(int bits);
// With `core`, the windows created next get an OpenGL 3.3 core-profile context, the one the
// shader renderer draws with; without, the window system's usual context (nothing is asked).
void platformAskCoreContext(bool core);
// Makes the fault handling know the current window (the main one ends the program with an
// error line and status 1 when another client destroys it; another is then closed as if by
// the user). The first call also reads the renderer's largest viewport.
void watchWindow(bool isMain);
// The current window is being closed by the program or the user: its end is no fault.
void forgetWindow();
// Keeps the first window within the screen (or the renderer's largest size, where that is
// less), saying so in one line on standard error when it asked for more. A window that another
// client makes larger is given back that largest size before its callbacks hear of it, with a
// line.
void fitFirstWindowToScreen();
// The frame the window manager puts around the current window, as it says in
// _NET_FRAME_EXTENTS (asking for it first when the window has none yet); all 0 when no window
// manager that says so runs, or when it does not answer within a short while.
WindowFrame windowManagerFrame();
// Whether a window's context may be made current now: it was not destroyed by another
// client, and no size past what the renderer can draw is waiting to be given back.
bool windowReady(int window);
// Whether the current window may be drawn or presented now: it is ready, and the size the
// server has for it, asked now, is within what the program draws. A larger size is given back
// as if it had been reported. Costs a round trip; true for a window not watched.
bool currentWindowDrawable();
// Ends every display callback: when a test driving the program from outside asked the current
// window for a frame (only with TORAVEL_REPORT_FRAMES=1 in the environment), tells it on the
// window's _TORAVEL_FRAME_SHOWN property that the frame is drawn. Does nothing otherwise.
void reportFrameDrawn();
// Whether the left button is held now, as the window system sees it (true when it cannot say).
bool leftButtonHeld();

// Lines on standard output and standard error (console.cpp)

// Writes a short line on a descriptor only if it can go at once; false when it was dropped.
bool writeLineWithoutBlocking(int descriptor, const char* line);
// The same for a text of at most PIPE_BUF bytes, which goes whole or not at all into a pipe:
// 0 when written whole, EAGAIN when it could not go at once (or went only in part, into a
// terminal, a file or a socket), else the write's error (EPIPE: nobody will ever read it).
int writeWithoutWaiting(int descriptor, const char* text);
