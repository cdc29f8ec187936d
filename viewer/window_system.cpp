// What the viewer needs from the X window system beyond GLUT's calls: the -geometry option,
// which GLUT reads but the start-up's own size and position would otherwise override, and the
// end of the program when another X client destroys its window, which GLUT never reports.
#include <GL/freeglut.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "viewer/viewer.h"

namespace {

XErrorHandler previousErrorHandler = nullptr;
bool probingWindow = false;  // a request naming the window is on its way to the server

// Ends the program when the probe finds the window gone; every other X error goes to the
// handler that was there before (Xlib's own, which reports it and ends the program).
int onXError(Display* display, XErrorEvent* error) {
    if (probingWindow && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        std::fflush(stdout);
        std::fputs("toravel-viewer: the window was destroyed by another X client\n", stderr);
        // Not exit(): GLUT's own clean-up would talk to the window that is gone.
        std::_Exit(1);
    }
    return previousErrorHandler != nullptr ? previousErrorHandler(display, error) : 0;
}

}  // namespace

WindowPlacement initialWindowPlacement(int argc, char** argv) {
    WindowPlacement placement;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-geometry") == 0) {
            int x = 0;
            int y = 0;
            unsigned int width = 0;
            unsigned int height = 0;
            const int given = XParseGeometry(argv[i + 1], &x, &y, &width, &height);
            placement.sizeGiven = (given & (WidthValue | HeightValue)) != 0;
            placement.positionGiven = (given & (XValue | YValue)) != 0;
        }
    }
    return placement;
}

void applyWindowPlacement(const WindowPlacement& placement) {
    // GLUT has read -geometry; what it did not give keeps the viewer's own values.
    if (!placement.sizeGiven) {
        glutInitWindowSize(200, 200);
    }
    if (!placement.positionGiven) {
        glutInitWindowPosition(50, 50);
    }
}

void watchForDestroyedWindow() {
    previousErrorHandler = XSetErrorHandler(onXError);
    glutWindowStatusFunc(onWindowStatus);
}

void onWindowStatus(int state) {
    if (state != GLUT_HIDDEN) {
        return;
    }
    // Hidden: iconified, unmapped, or destroyed by another client. Asking where the window
    // is makes a round trip that names it, and fails only if it is gone.
    probingWindow = true;
    glutGet(GLUT_WINDOW_X);
    probingWindow = false;
}
