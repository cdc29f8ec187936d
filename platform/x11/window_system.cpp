// What the viewer needs from the X window system beyond GLUT's calls: the -geometry option,
// which GLUT reads but the start-up's own size and position would otherwise override; the
// largest window the renderer can draw; and the program's windows destroyed by another X
// client, which GLUT never reports.
//
// X errors and destroys are seen inside Xlib, while a GLX call may hold Xlib's lock, so what
// is done there is kept to the least: the main window's end writes its line and leaves
// through _Exit (exit() would run GLUT's clean-up, which talks to the display and waits for
// that lock forever); every other window destroyed is noted and forgotten later, from the
// event loop.
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <unistd.h>
// Xlib's internal header, for the event converter hook, defines these.
#undef min
#undef max

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

WindowPlacement firstWindowPlacement;

namespace {

// The depth buffer's bits the command line asked for; 0 for the window system's usual one.
int askedDepthBits = 0;

constexpr const char* DESTROYED_LINE =
    "toravel-viewer: the window was destroyed by another X client\n";
constexpr const char* CONNECTION_LOST_LINE =
    "toravel-viewer: the connection to the X display was lost\n";

// X counts window sizes and positions in 16 bits; larger values wrap.
constexpr int X_COORDINATE_MAX = 32767;

// A window of the program that the X error handler and the destroy watch know. At most
// WATCHED_WINDOW_COUNT at a time; a window opened again (o with --explain) takes a free slot,
// or, once none is left, the slot of a window closed earlier.
struct WatchedWindow {
    int glutWindow = 0;          // GLUT's id, 0 for a free slot
    Window xWindow = 0;          // the X window, which is also its GLX drawable
    bool isMain = false;         // its end ends the program
    bool closed = false;         // GLUT has destroyed it (closed by the user or at the end)
    bool destroyed = false;      // another X client destroyed it
    bool resizePending = false;  // another client made it too large; the limit is asked for
    int width = 0;               // the size another client gave it
    int height = 0;
    long frameAsked = 0;           // the last frame number a driving test asked this window for
    long frameShown = 0;           // the last such number the window has reported drawn
    GLXContext context = nullptr;  // the context GLUT draws the window with
};

constexpr int WATCHED_WINDOW_COUNT = 16;
WatchedWindow watchedWindows[WATCHED_WINDOW_COUNT];

Display* display = nullptr;
using EventConverter = Bool (*)(Display*, XEvent*, xEvent*);
EventConverter previousDestroyConverter = nullptr;
EventConverter previousConfigureConverter = nullptr;
EventConverter previousConverters[LASTEvent] = {};
EventConverter previousClientMessageConverter = nullptr;
// Frame reports, for a test that drives the program from outside: on only when
// TORAVEL_REPORT_FRAMES is 1 in the environment.
Atom frameAskedAtom = None;  // a client message: "draw a frame and report it with this number"
Atom frameShownAtom = None;  // the window property that holds the number last reported
int glxFirstError = -1;
int drawableLimit[2] = {X_COORDINATE_MAX, X_COORDINATE_MAX};  // width, height
// The largest size a window of the program takes: the screen's, or less where the renderer
// draws less. A larger window would take seconds and gigabytes a frame for nothing seen.
int sizeLimit[2] = {X_COORDINATE_MAX, X_COORDINATE_MAX};
bool screenLimits = false;  // the screen, not the renderer, sets sizeLimit

// How a line names what a size is past.
const char* pastTheLimit() {
    return screenLimits ? "larger than the screen" : "larger than the renderer can draw";
}

WatchedWindow* watchedByX(XID window) {
    for (WatchedWindow& watched : watchedWindows) {
        if (watched.glutWindow != 0 && watched.xWindow == window) {
            return &watched;
        }
    }
    return nullptr;
}

WatchedWindow* watchedByGlut(int window) {
    for (WatchedWindow& watched : watchedWindows) {
        if (watched.glutWindow != 0 && watched.glutWindow == window) {
            return &watched;
        }
    }
    return nullptr;
}

// Writes the documented line and ends the program at once: nothing may talk to the display.
[[noreturn]] void endForDestroyedMainWindow() {
    writeLineWithoutBlocking(STDERR_FILENO, DESTROYED_LINE);
    std::_Exit(1);
}

// Runs from the event loop, before it draws, once a window was seen destroyed by another
// client or made larger than the renderer can draw: the main window destroyed ends the program,
// another is forgotten as if the user had closed it; a window too large is asked for the largest
// size the renderer draws, straight from X, so that nothing makes its context current before.
bool workAsked = false;  // onWindowSystemWork is due

bool workLeft() {
    for (const WatchedWindow& watched : watchedWindows) {
        if (watched.glutWindow != 0 && !watched.closed &&
            (watched.destroyed || watched.resizePending)) {
            return true;
        }
    }
    return false;
}

void askForWindowSystemWork();

void onWindowSystemWork(int /*unused*/) {
    // Each round waits for the server, which brings in the events sent meanwhile; they may
    // ask for more (another window made too large at the same time).
    constexpr int ROUNDS = 4;
    for (int round = 0; round < ROUNDS; ++round) {
        bool resized = false;
        for (WatchedWindow& watched : watchedWindows) {
            if (watched.glutWindow == 0 || watched.closed) {
                continue;
            }
            if (watched.destroyed && watched.isMain) {
                endForDestroyedMainWindow();
            }
            if (watched.destroyed) {
                // GLUT's own destroy calls the window's close callback; its requests on the
                // window that is gone fail, and the error handler lets them.
                watched.closed = true;
                glutDestroyWindow(watched.glutWindow);
            } else if (watched.resizePending) {
                const int width = std::min(watched.width, sizeLimit[0]);
                const int height = std::min(watched.height, sizeLimit[1]);
                char line[192];
                std::snprintf(line, sizeof line,
                              "toravel-viewer: a window made %dx%d by another X client is %s; "
                              "it is given %dx%d\n",
                              watched.width, watched.height, pastTheLimit(), width, height);
                writeLineWithoutBlocking(STDERR_FILENO, line);
                XResizeWindow(display, watched.xWindow, static_cast<unsigned int>(width),
                              static_cast<unsigned int>(height));
                resized = true;
            }
        }
        if (!resized) {
            break;
        }
        XSync(display, False);
    }
    workAsked = false;
    if (workLeft()) {
        askForWindowSystemWork();
    }
}

// Has the event loop run onWindowSystemWork once it has handled the events it holds, before
// it draws any window (GLUT runs due timers first). Called from inside Xlib: while GLUT shuts
// down it refuses every call, and ends the program through exit(), so it is asked nothing then.
void askForWindowSystemWork() {
    if (!workAsked && glutGet(GLUT_INIT_STATE) != 0) {
        workAsked = true;
        glutTimerFunc(0, onWindowSystemWork, 0);
    }
}

void noteDestroyedElsewhere(WatchedWindow& watched) {
    if (watched.closed || watched.destroyed) {
        return;
    }
    watched.destroyed = true;
    askForWindowSystemWork();
}

// Whether the error says that a window or drawable does not exist (core or GLX codes).
bool namesMissingDrawable(const XErrorEvent& error) {
    if (error.error_code == BadWindow || error.error_code == BadDrawable) {
        return true;
    }
    if (glxFirstError < 0) {
        return false;
    }
    const int glxError = error.error_code - glxFirstError;
    // GLXBadDrawable, GLXBadCurrentWindow, GLXBadCurrentDrawable, GLXBadWindow.
    return glxError == 2 || glxError == 5 || glxError == 11 || glxError == 12;
}

bool anotherWindowWentAway() {
    for (const WatchedWindow& watched : watchedWindows) {
        if (watched.glutWindow != 0 && !watched.isMain && watched.destroyed) {
            return true;
        }
    }
    return false;
}

// Errors about the program's own windows: the main window gone ends the program with its line;
// another window gone is noted and the program goes on. Any other X error ends the program
// with one line that names it, never through exit().
int onXError(Display* errorDisplay, XErrorEvent* error) {
    WatchedWindow* watched = watchedByX(error->resourceid);
    if (watched != nullptr && namesMissingDrawable(*error)) {
        if (watched->isMain && !watched->closed) {
            endForDestroyedMainWindow();
        }
        if (!watched->isMain) {
            noteDestroyedElsewhere(*watched);
        }
        return 0;
    }
    // Requests on resources the driver made for a window that is gone (its graphics context,
    // its shared image) fail after it; they concern nothing the program still shows.
    if (anotherWindowWentAway() && (namesMissingDrawable(*error) || error->error_code == BadGC ||
                                    error->error_code == BadMatch)) {
        return 0;
    }
    char text[128] = {};
    XGetErrorText(errorDisplay, error->error_code, text, sizeof text);
    char line[256];
    std::snprintf(line, sizeof line, "toravel-viewer: X error %s on request %d.%d\n", text,
                  error->request_code, error->minor_code);
    writeLineWithoutBlocking(STDERR_FILENO, line);
    std::_Exit(1);
}

// The connection is gone (the server ended, or another client killed ours): one line, and the
// program ends at once. Xlib's own report and an exit() through GLUT's clean-up, which makes
// contexts current on a display that no longer answers, are never reached.
int onXConnectionLost(Display* /*lostDisplay*/) {
    writeLineWithoutBlocking(STDERR_FILENO, CONNECTION_LOST_LINE);
    std::_Exit(1);
}

// Sees every DestroyNotify as Xlib reads it, before GLUT, which drops them.
// The window an event is about, as GLUT looks it up.
Window windowOf(const XEvent& event) {
    switch (event.type) {
        case ConfigureNotify:
            return event.xconfigure.window;
        case MapNotify:
            return event.xmap.window;
        case UnmapNotify:
            return event.xunmap.window;
        default:
            return event.xany.window;
    }
}

// Makes an event name no window, so that GLUT passes it by without making a context current.
void hideFromGlut(XEvent& event) {
    switch (event.type) {
        case ConfigureNotify:
            event.xconfigure.window = None;
            break;
        case MapNotify:
            event.xmap.window = None;
            break;
        case UnmapNotify:
            event.xunmap.window = None;
            break;
        default:
            break;
    }
    event.xany.window = None;
}

// Whether GLUT must not hear of the window's events: it is gone, or larger than the renderer
// draws until it has its limit back.
bool hiddenFromGlut(const WatchedWindow* watched) {
    return watched != nullptr && (watched->destroyed || watched->resizePending);
}

using MakeContextCurrent = Bool (*)(Display*, GLXDrawable, GLXDrawable, GLXContext);

// The GLX library's own glXMakeContextCurrent, which the program's definition below stands in
// front of.
Bool makeContextCurrent(Display* on, GLXDrawable draw, GLXDrawable read, GLXContext context) {
    static const auto library =
        reinterpret_cast<MakeContextCurrent>(dlsym(RTLD_NEXT, "glXMakeContextCurrent"));
    return library != nullptr && library(on, draw, read, context);
}

// Xlib's own XGetGeometry, which the program's definition below stands in front of: the
// window's size as the server has it.
Status serverGeometry(Display* on, Drawable drawable, Window* root, int* x, int* y,
                      unsigned int* width, unsigned int* height, unsigned int* border,
                      unsigned int* depth) {
    using GetGeometry = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned int*,
                                   unsigned int*, unsigned int*, unsigned int*);
    static const auto library = reinterpret_cast<GetGeometry>(dlsym(RTLD_NEXT, "XGetGeometry"));
    return library != nullptr ? library(on, drawable, root, x, y, width, height, border, depth) : 0;
}

// Sees every DestroyNotify as Xlib reads it, before GLUT, which drops them. The events of the
// window already queued (its unmap, its exposure, the pointer leaving) are hidden from GLUT,
// which would make the dead window's context current to report them.
Bool onDestroyNotifyRead(Display* eventDisplay, XEvent* event, xEvent* wire) {
    const Bool kept = previousDestroyConverter(eventDisplay, event, wire);
    if (event->type == DestroyNotify) {
        WatchedWindow* watched = watchedByX(event->xdestroywindow.window);
        if (watched != nullptr) {
            noteDestroyedElsewhere(*watched);
            for (_XQEvent* queued = eventDisplay->head; queued != nullptr; queued = queued->next) {
                if (windowOf(queued->event) == watched->xWindow) {
                    hideFromGlut(queued->event);
                }
            }
        }
    }
    return kept;
}

// Sees every ConfigureNotify as Xlib reads it. GLUT makes a window's context current to
// report a new size, and the driver fails on a drawable past its limit; such a size is
// hidden from GLUT, and the window is asked for the limit instead.
Bool onConfigureNotifyRead(Display* eventDisplay, XEvent* event, xEvent* wire) {
    const Bool kept = previousConfigureConverter(eventDisplay, event, wire);
    if (event->type == ConfigureNotify) {
        XConfigureEvent& configure = event->xconfigure;
        WatchedWindow* watched = watchedByX(configure.window);
        if (watched != nullptr && watched->destroyed) {
            hideFromGlut(*event);
        } else if (watched != nullptr && !watched->closed) {
            const bool wasPending = watched->resizePending;
            watched->resizePending =
                configure.width > sizeLimit[0] || configure.height > sizeLimit[1];
            if (wasPending && !watched->resizePending && glutGet(GLUT_INIT_STATE) != 0) {
                // Its frames were skipped while it was too large; GLUT may see no new size.
                glutPostWindowRedisplay(watched->glutWindow);
            }
            if (watched->resizePending) {
                watched->width = configure.width;
                watched->height = configure.height;
                configure.window = None;  // GLUT knows no such window and passes the event by
                configure.event = None;
                askForWindowSystemWork();
            }
        }
    }
    return kept;
}

// Hides every other event of a window that is gone or too large from GLUT, which would make
// its context current to report it (exposure, input, the pointer coming in, its unmap).
Bool onEventOfHiddenWindowRead(Display* eventDisplay, XEvent* event, xEvent* wire) {
    const int type = wire->u.u.type & 0x7f;
    const Bool kept = previousConverters[type](eventDisplay, event, wire);
    if (hiddenFromGlut(watchedByX(windowOf(*event)))) {
        hideFromGlut(*event);
    }
    return kept;
}

// Takes a test's request for a reported frame as Xlib reads it. It comes behind every event
// the test caused before it, so the frame drawn for it shows their effect. GLUT never sees it.
Bool onClientMessageRead(Display* eventDisplay, XEvent* event, xEvent* wire) {
    const Bool kept = previousClientMessageConverter(eventDisplay, event, wire);
    if (event->type != ClientMessage || event->xclient.message_type != frameAskedAtom) {
        return kept;
    }
    WatchedWindow* watched = watchedByX(event->xclient.window);
    if (watched != nullptr && !watched->closed && !watched->destroyed &&
        glutGet(GLUT_INIT_STATE) != 0) {
        watched->frameAsked = event->xclient.data.l[0];
        // A window too large is drawn again only once it has its limit back; the frame asked
        // for comes then.
        if (!watched->resizePending) {
            glutPostWindowRedisplay(watched->glutWindow);
        }
    }
    return False;
}

// Turns the frame reports on when the environment asks for them.
void watchFrameRequests() {
    const char* wanted = std::getenv("TORAVEL_REPORT_FRAMES");
    if (wanted == nullptr || std::strcmp(wanted, "1") != 0) {
        return;
    }
    frameAskedAtom = XInternAtom(display, "_TORAVEL_FRAME_ASKED", False);
    frameShownAtom = XInternAtom(display, "_TORAVEL_FRAME_SHOWN", False);
    previousClientMessageConverter = XESetWireToEvent(display, ClientMessage, onClientMessageRead);
}

// Installs the error handler and the destroy watch on GLUT's connection, and reads the
// renderer's largest viewport; the first window's context is current.
void watchDisplay() {
    display = glXGetCurrentDisplay();
    int opcode = 0;
    int firstEvent = 0;
    if (!XQueryExtension(display, "GLX", &opcode, &firstEvent, &glxFirstError)) {
        glxFirstError = -1;
    }
    XSetErrorHandler(onXError);
    XSetIOErrorHandler(onXConnectionLost);
    previousDestroyConverter = XESetWireToEvent(display, DestroyNotify, onDestroyNotifyRead);
    previousConfigureConverter = XESetWireToEvent(display, ConfigureNotify, onConfigureNotifyRead);
    for (const int type :
         {KeyPress, KeyRelease, ButtonPress, ButtonRelease, MotionNotify, EnterNotify, LeaveNotify,
          Expose, VisibilityNotify, MapNotify, UnmapNotify}) {
        previousConverters[type] = XESetWireToEvent(display, type, onEventOfHiddenWindowRead);
    }
    watchFrameRequests();
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    for (int i = 0; i < 2; ++i) {
        if (viewport[i] > 0) {
            drawableLimit[i] = std::min(drawableLimit[i], static_cast<int>(viewport[i]));
        }
    }
    const int screen[2] = {DisplayWidth(display, DefaultScreen(display)),
                           DisplayHeight(display, DefaultScreen(display))};
    screenLimits = true;
    for (int i = 0; i < 2; ++i) {
        sizeLimit[i] = drawableLimit[i];
        if (screen[i] > 0 && screen[i] <= drawableLimit[i]) {
            sizeLimit[i] = screen[i];
        } else {
            screenLimits = false;
        }
    }
}

int clampToInt(long value, int low, int high) {
    return static_cast<int>(std::clamp<long>(value, low, high));
}

// A position along one screen axis: a negative -geometry offset counts from the far edge, and
// a window that would lie wholly off the screen is brought onto it.
int positionOnScreen(int offset, bool fromFarEdge, int size, int screen) {
    long position = fromFarEdge ? long{screen} - size + offset : offset;
    if (screen > 0 && (position >= screen || position + size <= 0)) {
        position = std::max(0L, long{screen} - size);
    }
    return clampToInt(position, -X_COORDINATE_MAX, X_COORDINATE_MAX);
}

// Reads the digits at `text` on, if any; false when their number is past what an int holds.
bool readDigits(const char*& text) {
    long long number = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        number = std::min<long long>(number * 10 + (*text - '0'), INT_MAX + 1LL);
    }
    return number <= INT_MAX;
}

// Why a -geometry value XParseGeometry took is still refused, or null. XParseGeometry reads
// [=][W][xH][{+-}X[{+-}Y]] leniently: it takes a sign with no digits after it as 0 ("++" places
// the window at x 0), a sign before the height ("300x-5" is a height of 4294967291), and
// numbers past an int modulo 2^32 ("4294967296x10" is a width of 0). Those are refused here:
// a sign only before an offset (twice at most, "+-5" being 5 left of the screen's edge) and
// always before digits, and no number past 2147483647.
const char* misreadGeometry(const char* value) {
    constexpr const char* notAGeometry = "not a geometry such as 300x250+120+80";
    constexpr const char* tooLarge = "a number past 2147483647 is too large";
    const char* text = value + (*value == '=' ? 1 : 0);
    if (!readDigits(text)) {
        return tooLarge;
    }
    if (*text == 'x' || *text == 'X') {
        ++text;
        if (*text < '0' || *text > '9') {
            return notAGeometry;
        }
        if (!readDigits(text)) {
            return tooLarge;
        }
    }
    for (int offset = 0; offset < 2 && (*text == '+' || *text == '-'); ++offset) {
        text += text[1] == '+' || text[1] == '-' ? 2 : 1;
        if (*text < '0' || *text > '9') {
            return notAGeometry;
        }
        if (!readDigits(text)) {
            return tooLarge;
        }
    }
    return *text == '\0' ? nullptr : notAGeometry;
}

// Reads up to `count` 32-bit values of a window's property of this type; how many it read.
int readProperty(Window window, Atom property, Atom type, long values[], int count) {
    Atom actualType = None;
    int format = 0;
    unsigned long read = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, count, False, type, &actualType, &format,
                           &read, &left, &data) != Success ||
        data == nullptr) {
        return 0;
    }
    int kept = 0;
    if (actualType == type && format == 32) {
        kept = static_cast<int>(std::min<unsigned long>(read, static_cast<unsigned long>(count)));
        std::memcpy(values, data, sizeof(long) * static_cast<size_t>(kept));
    }
    XFree(data);
    return kept;
}

// Whether a window manager that follows the common window-manager hints runs: the root names
// a window of it that still exists (asked of the root's children, so that a window gone since
// raises no X error).
bool hintingWindowManagerRuns() {
    const Window root = DefaultRootWindow(display);
    long check = 0;
    if (readProperty(root, XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW,
                     &check, 1) != 1) {
        return false;
    }
    Window rootBack = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool found = false;
    if (XQueryTree(display, root, &rootBack, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count; ++i) {
            found = found || children[i] == static_cast<Window>(check);
        }
        XFree(children);
    }
    return found;
}

}  // namespace

// GLUT makes a window's context current before it calls any of the window's callbacks, and for
// its redisplay, before the program can say no; the driver then asks the server for the
// window's size and allocates its buffers. For a window another client destroyed, the size it
// gets back is garbage (gigabytes), and past the renderer's limit the driver fails. GLUT calls
// this function for every window it makes current, so the program's own definition, which the
// dynamic linker puts in front of the GLX library's, refuses those windows: no context is
// current then, GLUT's callbacks of the window find nothing to draw on, and the window's
// context is made current again before it is next drawn (currentWindowDrawable).
extern "C" Bool glXMakeContextCurrent(Display* on, GLXDrawable draw, GLXDrawable read,
                                      GLXContext context) {
    if (on == display && display != nullptr && draw != None) {
        // A destroy or a size already sent by the server is read first, so that it counts.
        XEventsQueued(display, QueuedAfterReading);
        if (hiddenFromGlut(watchedByX(draw))) {
            return makeContextCurrent(on, None, None, nullptr);
        }
    }
    return makeContextCurrent(on, draw, read, context);
}

// Xlib's XGetGeometry leaves its answers as they were when the drawable is gone, and the
// driver, which asks it for a window's size before it allocates the window's buffers, does not
// look at the result: for a window another client destroyed before the program heard of it, it
// allocated gigabytes from whatever its stack held. Nor does it know the renderer's limit: a
// window another client enlarged between the program's own question (currentWindowDrawable)
// and the driver's got buffers of gigabytes, or a crash past 32767. The program's own
// definition, which the dynamic linker puts in front of Xlib's (see platform/CMakeLists.txt),
// answers a failed request with a window of 1 by 1 at the origin (it still fails), and gives
// a window of the program no larger than the size limit; the program asks Xlib's own.
extern "C" Status XGetGeometry(Display* on, Drawable drawable, Window* root, int* x, int* y,
                               unsigned int* width, unsigned int* height, unsigned int* border,
                               unsigned int* depth) {
    if (serverGeometry(on, drawable, root, x, y, width, height, border, depth) == 0) {
        *root = None;
        *x = 0;
        *y = 0;
        *width = 1;
        *height = 1;
        *border = 0;
        *depth = 0;
        return 0;
    }
    if (on == display && display != nullptr && watchedByX(drawable) != nullptr) {
        *width = std::min(*width, static_cast<unsigned int>(sizeLimit[0]));
        *height = std::min(*height, static_cast<unsigned int>(sizeLimit[1]));
    }
    return 1;
}

// GLUT asks GLX for the configurations that have a depth buffer and takes the first, and GLX
// sorts the largest buffer first: a display string's "depth=16" is read as any depth buffer.
// When the command line asked for a size, the program's own definition, in front of the GLX
// library's as above, puts the configurations with exactly that many bits first, the order
// otherwise kept; GLUT then takes one of them where the renderer has one. Nothing else changes.
extern "C" GLXFBConfig* glXChooseFBConfig(Display* on, int screen, const int* attributes,
                                          int* count) {
    using ChooseFBConfig = GLXFBConfig* (*)(Display*, int, const int*, int*);
    static const auto library =
        reinterpret_cast<ChooseFBConfig>(dlsym(RTLD_NEXT, "glXChooseFBConfig"));
    if (library == nullptr) {
        *count = 0;
        return nullptr;
    }
    GLXFBConfig* configs = library(on, screen, attributes, count);
    const int asked = askedDepthBits;
    if (configs != nullptr && asked != 0) {
        // Each match rotated down to just after the matches before it: the orders within
        // both groups stay, and nothing is allocated.
        int first = 0;
        for (int i = 0; i < *count; ++i) {
            int bits = 0;
            if (glXGetFBConfigAttrib(on, configs[i], GLX_DEPTH_SIZE, &bits) == Success &&
                bits == asked) {
                std::rotate(configs + first, configs + i, configs + i + 1);
                ++first;
            }
        }
    }
    return configs;
}

void platformAskDepthBits(int bits) {
    askedDepthBits = bits;
}

bool readWindowPlacement(int argc, char** argv, WindowPlacement& placement) {
    placement = WindowPlacement{};
    for (int i = 1; i < argc; ++i) {
        // The display's name is a word of its own, whatever it reads like, as GLUT takes it.
        if (std::strcmp(argv[i], "-display") == 0) {
            ++i;
            continue;
        }
        if (std::strcmp(argv[i], "-geometry") != 0) {
            continue;
        }
        if (i + 1 == argc) {
            std::fprintf(stderr,
                         "toravel-viewer: -geometry needs a value such as 300x250+120+80 (see "
                         "--help)\n");
            return false;
        }
        const char* value = argv[i + 1];
        int x = 0;
        int y = 0;
        unsigned int width = 0;
        unsigned int height = 0;
        const int given = XParseGeometry(value, &x, &y, &width, &height);
        const char* misread = given == NoValue ? nullptr : misreadGeometry(value);
        const bool zeroSize = ((given & WidthValue) != 0 && width == 0) ||
                              ((given & HeightValue) != 0 && height == 0);
        if (given == NoValue || misread != nullptr || zeroSize) {
            std::fprintf(stderr, "toravel-viewer: -geometry %s: %s (see --help)\n", value,
                         misread != nullptr ? misread
                         : zeroSize         ? "a window cannot have a size of zero"
                                            : "not a geometry such as 300x250+120+80");
            return false;
        }
        placement = WindowPlacement{};
        if ((given & WidthValue) != 0) {
            placement.width = static_cast<int>(std::min(width, unsigned{INT_MAX}));
        }
        if ((given & HeightValue) != 0) {
            placement.height = static_cast<int>(std::min(height, unsigned{INT_MAX}));
        }
        if ((given & XValue) != 0) {
            placement.x = x;
            placement.xFromRight = (given & XNegative) != 0;
        }
        if ((given & YValue) != 0) {
            placement.y = y;
            placement.yFromBottom = (given & YNegative) != 0;
        }
    }
    return true;
}

void applyWindowPlacement(WindowPlacement& placement) {
    placement.requestedWidth = placement.width;
    placement.requestedHeight = placement.height;
    placement.width = std::min(placement.width, X_COORDINATE_MAX);
    placement.height = std::min(placement.height, X_COORDINATE_MAX);
    const int screenWidth = glutGet(GLUT_SCREEN_WIDTH);
    const int screenHeight = glutGet(GLUT_SCREEN_HEIGHT);
    placement.x = positionOnScreen(placement.x, placement.xFromRight, placement.width, screenWidth);
    placement.y =
        positionOnScreen(placement.y, placement.yFromBottom, placement.height, screenHeight);
    placement.xFromRight = false;
    placement.yFromBottom = false;
    // Every renderer draws a window as large as the screen; a larger one opens at that size
    // and gets its own, within what the renderer can draw, before its first frame.
    glutInitWindowSize(std::min(placement.width, std::max(screenWidth, 1)),
                       std::min(placement.height, std::max(screenHeight, 1)));
    glutInitWindowPosition(std::max(placement.x, 0), std::max(placement.y, 0));
    firstWindowPlacement = placement;
}

void watchWindow(bool isMain) {
    if (display == nullptr) {
        watchDisplay();
    }
    // A free slot, else the first one of a window closed earlier.
    WatchedWindow* slot = nullptr;
    for (WatchedWindow& watched : watchedWindows) {
        if (watched.glutWindow == 0) {
            slot = &watched;
            break;
        }
        if (slot == nullptr && watched.closed && !watched.isMain) {
            slot = &watched;
        }
    }
    if (slot == nullptr) {
        return;
    }
    WatchedWindow& watched = *slot;
    watched = WatchedWindow{glutGetWindow(), glXGetCurrentDrawable(), isMain};
    watched.context = glXGetCurrentContext();
    // GLUT asks for structure events already; the destroy watch depends on them.
    // A window manager then refuses any client a size past what the renderer draws.
    XSizeHints* hints = XAllocSizeHints();
    long supplied = 0;
    if (hints != nullptr) {
        XGetWMNormalHints(display, watched.xWindow, hints, &supplied);
        hints->flags |= PMaxSize;
        hints->max_width = sizeLimit[0];
        hints->max_height = sizeLimit[1];
        XSetWMNormalHints(display, watched.xWindow, hints);
        XFree(hints);
    }
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, watched.xWindow, &attributes) &&
        (attributes.your_event_mask & StructureNotifyMask) == 0) {
        XSelectInput(display, watched.xWindow, attributes.your_event_mask | StructureNotifyMask);
    }
}

void forgetWindow() {
    WatchedWindow* watched = watchedByGlut(glutGetWindow());
    if (watched != nullptr) {
        watched->closed = true;
    }
}

void fitFirstWindowToScreen() {
    WindowPlacement& placement = firstWindowPlacement;
    const int width = std::min(placement.width, sizeLimit[0]);
    const int height = std::min(placement.height, sizeLimit[1]);
    if (width != placement.requestedWidth || height != placement.requestedHeight) {
        std::fprintf(stderr, "toravel-viewer: a window of %dx%d is %s; it opens at %dx%d\n",
                     placement.requestedWidth, placement.requestedHeight, pastTheLimit(), width,
                     height);
    }
    placement.width = width;
    placement.height = height;
    if (width != glutGet(GLUT_INIT_WINDOW_WIDTH) || height != glutGet(GLUT_INIT_WINDOW_HEIGHT)) {
        glutReshapeWindow(width, height);
    }
}

WindowFrame windowManagerFrame() {
    WindowFrame frame;
    const WatchedWindow* watched = watchedByGlut(glutGetWindow());
    if (display == nullptr || watched == nullptr || !hintingWindowManagerRuns()) {
        return frame;
    }
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    const auto readFrame = [&] {
        long sides[4] = {};
        if (readProperty(watched->xWindow, extents, XA_CARDINAL, sides, 4) != 4) {
            return false;
        }
        frame = {static_cast<int>(sides[0]), static_cast<int>(sides[1]), static_cast<int>(sides[2]),
                 static_cast<int>(sides[3])};
        return true;
    };
    if (readFrame()) {
        return frame;
    }
    // Asks the window manager, if it says it can, to set the property now, for a window it may
    // not frame yet.
    const Atom asking = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    long supported[512] = {};
    const int count =
        readProperty(DefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTED", False),
                     XA_ATOM, supported, 512);
    if (std::find(supported, supported + count, static_cast<long>(asking)) == supported + count) {
        return frame;
    }
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = watched->xWindow;
    request.xclient.message_type = asking;
    request.xclient.format = 32;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
    // It answers at once; one that has not within a second is taken to draw no frame.
    constexpr int WAIT_MILLISECONDS = 1000;
    constexpr int ROUND_MILLISECONDS = 5;
    for (int waited = 0; waited < WAIT_MILLISECONDS; waited += ROUND_MILLISECONDS) {
        XSync(display, False);
        if (readFrame()) {
            return frame;
        }
        usleep(ROUND_MILLISECONDS * 1000);
    }
    return frame;
}

bool currentWindowDrawable() {
    WatchedWindow* watched = watchedByGlut(glutGetWindow());
    if (watched == nullptr) {
        return true;
    }
    if (watched->closed || watched->destroyed || watched->resizePending) {
        return false;
    }
    // GLUT may believe the window current while its making current was refused, when it was
    // too large (see glXMakeContextCurrent above).
    if (glXGetCurrentContext() != watched->context || glXGetCurrentDrawable() != watched->xWindow) {
        makeContextCurrent(display, watched->xWindow, watched->xWindow, watched->context);
    }
    // Another client may have resized the window since its last ConfigureNotify was read; the
    // driver reads the size from the server as it presents and fails past its limit. Asking the
    // server first also brings in the news of a destroy (through the error handler).
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    if (serverGeometry(display, watched->xWindow, &root, &x, &y, &width, &height, &border,
                       &depth) == 0) {
        return false;
    }
    if (width > static_cast<unsigned int>(sizeLimit[0]) ||
        height > static_cast<unsigned int>(sizeLimit[1])) {
        watched->resizePending = true;
        watched->width = static_cast<int>(std::min(width, static_cast<unsigned int>(INT_MAX)));
        watched->height = static_cast<int>(std::min(height, static_cast<unsigned int>(INT_MAX)));
        askForWindowSystemWork();
    }
    return !watched->destroyed && !watched->resizePending;
}

bool windowReady(int window) {
    const WatchedWindow* watched = watchedByGlut(window);
    return watched == nullptr || (!watched->destroyed && !watched->resizePending);
}

void reportFrameDrawn() {
    if (frameShownAtom == None) {
        return;
    }
    WatchedWindow* watched = watchedByGlut(glutGetWindow());
    if (watched == nullptr || watched->frameShown == watched->frameAsked) {
        return;
    }
    // Events read during the frame but not yet handled may change the picture: the frame
    // asked for is the one drawn after them.
    if (XEventsQueued(display, QueuedAlready) != 0) {
        glutPostRedisplay();
        return;
    }
    watched->frameShown = watched->frameAsked;
    // The property travels behind the frame's pixels on the same connection, so whoever sees
    // it changed finds the frame in the window.
    XChangeProperty(display, watched->xWindow, frameShownAtom, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&watched->frameShown), 1);
    XFlush(display);
}

bool leftButtonHeld() {
    const WatchedWindow* watched = watchedByGlut(glutGetWindow());
    if (watched == nullptr || watched->destroyed) {
        return true;  // nothing to ask: a drag in progress goes on
    }
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned int buttons = 0;
    XQueryPointer(display, watched->xWindow, &root, &child, &rootX, &rootY, &x, &y, &buttons);
    return (buttons & Button1Mask) != 0;
}
