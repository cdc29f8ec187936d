// hello: the smallest program with the text overlay. A wire cube spins; one corner carries a
// printf label that follows it on screen and hides behind the cube's front edges, and a line
// at the top left of the window, on a box measured to fit it, counts the frames.
//
//     toravel-example-hello        (Esc quits)
#include <GL/freeglut.h>
#include <GL/glu.h>

#include <textoverlay/textoverlay.h>

namespace {

float spin = 0.0f;  // degrees about the vertical axis
int frames = 0;
int windowWidth = 400;
int windowHeight = 300;

// A line of text at the window's top left corner, 8 pixels in, on a dark box measured to fit
// it with 4 pixels to spare on each side.
void drawHeadsUpLine() {
    const TextoverlayExtent extent = textoverlayTextExtent(TEXTOVERLAY_FONT_NORMAL);
    const int width = textoverlayTextWidth(TEXTOVERLAY_FONT_NORMAL, "frame %d", frames);
    const int height = extent.ascent + extent.descent;
    // The box in window pixels, y down from the top, as the text is placed.
    const float left = 8.0f - 4.0f;
    const float right = 8.0f + static_cast<float>(width) + 4.0f;
    const float top = static_cast<float>(windowHeight) - (8.0f - 4.0f);
    const float bottom =
        static_cast<float>(windowHeight) - (8.0f + static_cast<float>(height) + 4.0f);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    {  // a pixel frame for the box
        glLoadIdentity();
        glOrtho(0.0, windowWidth, 0.0, windowHeight, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        {
            glLoadIdentity();
            glPushAttrib(GL_ENABLE_BIT);
            {  // the box goes over the scene
                glDisable(GL_DEPTH_TEST);
                glColor3f(0.05f, 0.05f, 0.1f);
                glRectf(left, bottom, right, top);
            }
            glPopAttrib();  // the depth test
        }
        glPopMatrix();  // the model-view matrix
        glMatrixMode(GL_PROJECTION);
    }
    glPopMatrix();  // the projection matrix
    glMatrixMode(GL_MODELVIEW);

    glColor3f(0.6f, 0.9f, 0.6f);
    textoverlayDrawAt(8.0f, 8.0f, TEXTOVERLAY_FONT_NORMAL, "frame %d", frames);
}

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
    ++frames;
    glColor3f(1.0f, 0.85f, 0.2f);
    textoverlaySetAnchor(0.5f, 0.5f, 0.5f);
    textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 1, "hello, frame %d", frames);

    drawHeadsUpLine();
    glutSwapBuffers();
}

void reshape(int width, int height) {
    windowWidth = width;
    windowHeight = height;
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
