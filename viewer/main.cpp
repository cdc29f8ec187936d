// Entry point of the viewer: start up, then hand control to GLUT for the rest of the run.
#include <GL/glut.h>

#include "viewer/viewer.h"

int main(int argc, char** argv) {
    startViewer(&argc, argv);
    glutMainLoop();
    return 0;
}
