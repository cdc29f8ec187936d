// hello: the smallest program with the text overlay. A wire cube spins; one corner carries a
// printf label that follows it on screen and hides behind the cube's front edges.
//
//     toravel-example-hello        (Esc quits)
#include <GL/freeglut.h>
#include <GL/glu.h>

#include <textoverlay/textoverlay.h>

namespace {

float spin = 0.0f;  // degrees about the vertical axis
int frames = 0;

void display() {
    glClearColor(0.15f, 0.15f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -4.0f);
    glRotatef(25.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(spin, 0.0f, 1.0f, 0.0f);

    glColor3f(0.8f, 0.8f, 0.8f);
    glutWireCube(1.0);

    // The label's colour is the current colour; its position and depth are the corner's.
    glColor3f(1.0f, 0.85f, 0.2f);
    setTextAnchor(0.5f, 0.5f, 0.5f);
    drawText("hello, frame %d", ++frames);

    glutSwapBuffers();
}

void reshape(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, height > 0 ? static_cast<double>(width) / height : 1.0, 1.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
}

void tick(int /*value*/) {
    spin += 1.0f;
    glutPostRedisplay();
    glutTimerFunc(16, tick, 0);
}

void keyboard(unsigned char key, int /*x*/, int /*y*/) {
    if (key == 27) {
        glutLeaveMainLoop();
    }
}

}  // namespace

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(400, 300);
    glutCreateWindow("textoverlay: hello");
    glEnable(GL_DEPTH_TEST);
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutKeyboardFunc(keyboard);
    glutTimerFunc(16, tick, 0);
    glutMainLoop();
    return 0;
}
