// The start-up floor: a GLUT program that opens the viewer's window and presents one frame
// cleared to the same grey, and nothing more.
#include <GL/freeglut.h>

namespace {

void presentClearedFrame() {
    glClearColor(0.6f, 0.6f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
}

}  // namespace

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(200, 200);
    glutInitWindowPosition(50, 50);
    glutCreateWindow("Toravel OpenGL");
    glutDisplayFunc(presentClearedFrame);
    glutMainLoop();
    return 0;
}
