/* A C99 program built against an installed text overlay: it measures a label, draws it with
 * the prefixed calls and with the version 1 names, and checks the pixels read back.
 * Prints "c consumer ok" and exits 0, or what it saw and exits 1. */
#define _DEFAULT_SOURCE /* usleep */
#include <GL/freeglut.h>
#include <stdio.h>
#include <unistd.h>

#include <textoverlay/textoverlay.h>

#define WIDTH 80
#define HEIGHT 40

static int windowReady = 0;

static void noteFrame(void) {
    windowReady = 1;
}

/* The leftmost and rightmost yellow columns of rows bottom to top, or -1 if none. */
static void inkColumns(const unsigned char* pixels, int bottom, int top, int* left, int* right) {
    int x, y;
    *left = -1;
    *right = -1;
    for (y = bottom; y <= top; ++y) {
        for (x = 0; x < WIDTH; ++x) {
            const unsigned char* pixel = pixels + 4 * (y * WIDTH + x);
            if (pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 0) {
                if (*left < 0 || x < *left) {
                    *left = x;
                }
                if (x > *right) {
                    *right = x;
                }
            }
        }
    }
}

int main(int argc, char** argv) {
    static unsigned char pixels[WIDTH * HEIGHT * 4];
    TextoverlayExtent extent;
    int width, left, right, legacyLeft, legacyRight, i, ok;

    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(WIDTH, HEIGHT);
    glutCreateWindow("textoverlay C consumer");
    glutDisplayFunc(noteFrame);
    for (i = 0; i < 2000 && !windowReady; ++i) {
        glutMainLoopEvent();
        usleep(1000);
    }

    glViewport(0, 0, WIDTH, HEIGHT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, WIDTH, 0, HEIGHT, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 1, 0);

    /* "HH" is two glyphs of 10 pixels; each H sets 8 columns. */
    width = textoverlayTextWidth(TEXTOVERLAY_FONT_NORMAL, "%s", "HH");
    extent = textoverlayTextExtent(TEXTOVERLAY_FONT_NORMAL);
    textoverlaySetAnchor(10.0f, 5.0f, 0.0f);
    textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 0, "%s", "HH");
    setTextAnchor(10.0f, 22.0f, 0.0f);
    textState.alignment = 3;
    drawText("%s", "HH");
    glFinish();

    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    inkColumns(pixels, 0, 17, &left, &right);
    inkColumns(pixels, 20, HEIGHT - 1, &legacyLeft, &legacyRight);

    printf(
        "width %d (expected 20), ascent %d (expected 11), ink from column %d to %d (expected "
        "10 to 27), version 1 names from %d to %d\n",
        width, extent.ascent, left, right, legacyLeft, legacyRight);
    ok = width == 20 && extent.ascent == 11 && left == 10 && right == 27 && legacyLeft == 10 &&
         legacyRight == 27 && glGetError() == GL_NO_ERROR;
    printf("textoverlay %s: %s\n", TEXTOVERLAY_VERSION_STRING,
           ok ? "c consumer ok" : "c consumer failed");
    return ok ? 0 : 1;
}
