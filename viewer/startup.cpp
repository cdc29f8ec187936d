// Start-up of the viewer: the window, the fixed light and material, the callbacks.
#include <GL/freeglut.h>

#include "viewer/viewer.h"

ViewState viewState;
WindowSize windowSize;

bool startViewer(int* argc, char** argv) {
    WindowPlacement placement;
    if (!readWindowPlacement(*argc, argv, placement)) {
        return false;
    }
    glutInit(argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    applyWindowPlacement(placement);
    glutCreateWindow("Toravel OpenGL");
    watchWindow(true);
    fitFirstWindowToScreen();

    initLighting();

    glutKeyboardFunc(onKeyboard);
    glutSpecialFunc(onSpecialKey);
    glutMouseFunc(onMouse);
    glutMotionFunc(onMotion);
    glutDisplayFunc(onDisplay);
    glutReshapeFunc(onReshape);
    glutPassiveMotionFunc(onPassiveMotion);
    glutWindowStatusFunc(onWindowStatus);
    glutEntryFunc(onEntry);
    glutCloseFunc(forgetWindow);  // GLUT destroys the window itself: no fault
    return true;
}

void initLighting() {
    static constexpr GLfloat purple[4] = {0.5f, 0.2f, 0.6f, 1.0f};
    static constexpr GLfloat fromUpperRightFront[4] = {1.0f, 1.0f, 1.0f, 0.0f};

    glMaterialfv(GL_FRONT, GL_DIFFUSE, purple);
    glLightfv(GL_LIGHT0, GL_POSITION, fromUpperRightFront);
    glEnable(GL_LIGHT0);
    glColor4fv(purple);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_NORMALIZE);
}
