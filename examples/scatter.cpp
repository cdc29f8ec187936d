// scatter: a few hundred labelled points on a slowly turning spiral, showing every placement
// the overlay offers: alignment, pixel offsets, the depth offset, all four fonts, and readings
// with units (degrees, micrometres, Greek names) in a TrueType font on a box.
//
//     toravel-example-scatter      (space pauses, Esc quits)
#include <GL/freeglut.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>

#include <textoverlay/textoverlay.h>

namespace {

constexpr int POINT_COUNT = 300;
// The names of every fiftieth point, in UTF-8.
constexpr const char* GREEK_NAMES[] = {"α", "β", "γ", "δ", "ε", "ζ"};
constexpr float READING_BOX[4] = {0.1f, 0.1f, 0.2f, 0.85f};

// The font of the readings: DejaVu Sans at 15 pixels, or FONT_NORMAL (which draws the same
// signs) where it cannot be loaded.
TextoverlayFont readingFont = TEXTOVERLAY_FONT_NORMAL;

struct Point {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

Point points[POINT_COUNT];
float turn = 0.0f;
bool paused = false;

// Points on a spiral around a sphere, from the south pole to the north pole.
void placePoints() {
    for (int i = 0; i < POINT_COUNT; ++i) {
        const float t = (static_cast<float>(i) + 0.5f) / POINT_COUNT;
        const float height = 2.0f * t - 1.0f;
        const float radius = std::sqrt(1.0f - height * height);
        const float around = static_cast<float>(i) * 2.39996f;  // the golden angle, radians
        points[i] = {radius * std::cos(around), height, radius * std::sin(around)};
    }
}

void drawLabels() {
    for (int i = 0; i < POINT_COUNT; ++i) {
        const Point& p = points[i];
        textoverlaySetAnchor(p.x, p.y, p.z);
        if (i % 50 == 0) {
            // Every fiftieth point: its Greek name and a reading centred above it on a box,
            // then an arrow at its left pointing at it.
            glColor3f(1.0f, 0.75f, 0.4f);
            textoverlaySetAlignment(0);
            textoverlaySetOffset(0.0f, -16.0f);
            textoverlaySetTextStyle(TEXTOVERLAY_STYLE_BOX, READING_BOX, 2);
            textoverlayDraw(readingFont, 1, "%s%d  %.1f °C  %.0f µm", GREEK_NAMES[i / 50], i,
                            18.0f + 0.05f * static_cast<float>(i),
                            2.0f + static_cast<float>(i) / 25.0f);
            textoverlaySetTextStyle(TEXTOVERLAY_STYLE_PLAIN, nullptr, 0);
            textoverlaySetAlignment(1);
            textoverlaySetOffset(-4.0f, 0.0f);
            textoverlayDraw(TEXTOVERLAY_FONT_MARKS, 1, "F");
        } else if (i % 10 == 0) {
            // Every tenth: its number in the normal font, starting to its right.
            glColor3f(1.0f, 1.0f, 1.0f);
            textoverlaySetAlignment(3);
            textoverlaySetOffset(5.0f, 0.0f);
            textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 1, "%d", i);
        } else {
            // The others: a small number, pulled a little towards the eye so that the point's
            // own dot never hides it.
            glColor3f(0.55f, 0.8f, 1.0f);
            textoverlaySetAlignment(3);
            textoverlaySetOffset(4.0f, -3.0f);
            textoverlaySetDepthOffset(-0.002f);
            textoverlayDraw(TEXTOVERLAY_FONT_SMALL, 1, "%d", i);
        }
    }
    textoverlaySetAlignment(3);
}

void display() {
    glClearColor(0.08f, 0.08f, 0.12f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -3.2f);
    glRotatef(15.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(turn, 0.0f, 1.0f, 0.0f);

    glPointSize(3.0f);
    glColor3f(0.9f, 0.9f, 0.9f);
    glBegin(GL_POINTS);
    for (const Point& p : points) {
        glVertex3f(p.x, p.y, p.z);
    }
    glEnd();
    drawLabels();

    glutSwapBuffers();
}

void reshape(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(40.0, height > 0 ? static_cast<double>(width) / height : 1.0, 1.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
}

void tick(int /*value*/) {
    if (!paused) {
        turn += 0.3f;
        glutPostRedisplay();
    }
    glutTimerFunc(16, tick, 0);
}

void keyboard(unsigned char key, int /*x*/, int /*y*/) {
    if (key == 27) {
        glutLeaveMainLoop();
    } else if (key == ' ') {
        paused = !paused;
    }
}

}  // namespace

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(640, 640);
    glutCreateWindow("textoverlay: scatter");
    glEnable(GL_DEPTH_TEST);
    placePoints();
    readingFont = textoverlayLoadFont("DejaVu Sans", 15);
    if (readingFont < 0) {
        std::fprintf(stderr, "toravel-example-scatter: %s; the readings use FONT_NORMAL\n",
                     textoverlayLoadError());
        readingFont = TEXTOVERLAY_FONT_NORMAL;
    }
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutKeyboardFunc(keyboard);
    glutTimerFunc(16, tick, 0);
    glutMainLoop();
    return 0;
}
