// The window system's calls on the desktop: each one GLUT call, made with the same arguments
// in the same order as the viewer asks, so the program behaves as if it called GLUT itself.
#include <GL/freeglut.h>

#include "platform/platform.h"

// The interface's numbers are GLUT's, so they pass through unchanged.
static_assert(PLATFORM_RGB == GLUT_RGB && PLATFORM_DOUBLE == GLUT_DOUBLE &&
              PLATFORM_DEPTH == GLUT_DEPTH);
// If any interface key code differed from GLUT's, the build would stop here, since the special-key
// callback hands GLUT's codes straight to the program.
static_assert(PLATFORM_KEY_F1 == GLUT_KEY_F1 && PLATFORM_KEY_LEFT == GLUT_KEY_LEFT &&
              PLATFORM_KEY_UP == GLUT_KEY_UP && PLATFORM_KEY_RIGHT == GLUT_KEY_RIGHT &&
              PLATFORM_KEY_DOWN == GLUT_KEY_DOWN && PLATFORM_KEY_PAGE_UP == GLUT_KEY_PAGE_UP &&
              PLATFORM_KEY_PAGE_DOWN == GLUT_KEY_PAGE_DOWN && PLATFORM_KEY_HOME == GLUT_KEY_HOME);
// Callbacks receive GLUT's own button, state, entry and modifier numbers, which the program
// compares with the PLATFORM_ names, so these must match too.
static_assert(PLATFORM_LEFT_BUTTON == GLUT_LEFT_BUTTON &&
              PLATFORM_MIDDLE_BUTTON == GLUT_MIDDLE_BUTTON &&
              PLATFORM_RIGHT_BUTTON == GLUT_RIGHT_BUTTON && PLATFORM_DOWN == GLUT_DOWN &&
              PLATFORM_UP == GLUT_UP && PLATFORM_LEFT == GLUT_LEFT &&
              PLATFORM_ENTERED == GLUT_ENTERED && PLATFORM_HIDDEN == GLUT_HIDDEN &&
              PLATFORM_ACTIVE_SHIFT == GLUT_ACTIVE_SHIFT);

void platformInit(int* argc, char** argv) {
    glutInit(argc, argv);
}

void platformInitDisplayMode(unsigned int mode) {
    glutInitDisplayMode(mode);
}

// A 3.3 core context is asked for only when core is true; otherwise GLUT's default context stays.
// This must come before platformCreateWindow, because context settings apply to windows created
// afterwards.
void platformAskCoreContext(bool core) {
    if (core) {
        glutInitContextVersion(3, 3);
        glutInitContextProfile(GLUT_CORE_PROFILE);
    }
}

void platformInitDisplayString(const char* mode) {
    glutInitDisplayString(mode);
}

// The size, like the position below, is used by the next glutCreateWindow, so it is set before
// platformCreateWindow.
void platformInitWindowSize(int width, int height) {
    glutInitWindowSize(width, height);
}

void platformInitWindowPosition(int x, int y) {
    glutInitWindowPosition(x, y);
}

// GLUT's window id, which platformSetCurrentWindow and platformRedisplayWindow take back
// unchanged.
int platformCreateWindow(const char* title) {
    return glutCreateWindow(title);
}

void platformDestroyWindow(int window) {
    glutDestroyWindow(window);
}

int platformCurrentWindow() {
    return glutGetWindow();
}

void platformSetCurrentWindow(int window) {
    glutSetWindow(window);
}

// Marks the current window; GLUT runs its display callback in the main loop, so several posts
// before that frame draw once.
void platformRedisplay() {
    glutPostRedisplay();
}

void platformRedisplayWindow(int window) {
    glutPostWindowRedisplay(window);
}

// Here the program must show the back buffer itself; the web page shows a canvas once the frame's
// work returns.
void platformSwapBuffers() {
    glutSwapBuffers();
}

void platformReshapeWindow(int width, int height) {
    glutReshapeWindow(width, height);
}

void platformPositionWindow(int x, int y) {
    glutPositionWindow(x, y);
}

int platformScreenWidth() {
    return glutGet(GLUT_SCREEN_WIDTH);
}

int platformScreenHeight() {
    return glutGet(GLUT_SCREEN_HEIGHT);
}

int platformWindowX() {
    return glutGet(GLUT_WINDOW_X);
}

int platformModifiers() {
    return glutGetModifiers();
}

// A GLUT timer fires once, so a repeating timer re-arms itself from its call; GLUT sets no count
// limit here.
void platformTimer(unsigned int milliseconds, void (*call)(int), int value) {
    glutTimerFunc(milliseconds, call, value);
}

// Every callback registers on the current window, so the caller sets that window first.
void platformOnDisplay(void (*call)()) {
    glutDisplayFunc(call);
}

void platformOnReshape(void (*call)(int, int)) {
    glutReshapeFunc(call);
}

void platformOnKeyboard(void (*call)(unsigned char, int, int)) {
    glutKeyboardFunc(call);
}

void platformOnSpecialKey(void (*call)(int, int, int)) {
    glutSpecialFunc(call);
}

void platformOnMouse(void (*call)(int, int, int, int)) {
    glutMouseFunc(call);
}

void platformOnMotion(void (*call)(int, int)) {
    glutMotionFunc(call);
}

void platformOnPassiveMotion(void (*call)(int, int)) {
    glutPassiveMotionFunc(call);
}

void platformOnMouseWheel(void (*call)(int, int, int, int)) {
    glutMouseWheelFunc(call);
}

void platformOnEntry(void (*call)(int)) {
    glutEntryFunc(call);
}

void platformOnWindowStatus(void (*call)(int)) {
    glutWindowStatusFunc(call);
}

void platformOnClose(void (*call)()) {
    glutCloseFunc(call);
}

// Without this, closing any window ends the program under freeglut's default action.
void platformContinueAfterClose() {
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
}

// Dispatches events and callbacks until platformLeaveMainLoop asks it to stop.
void platformMainLoop() {
    glutMainLoop();
}

void platformLeaveMainLoop() {
    glutLeaveMainLoop();
}
