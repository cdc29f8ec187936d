// A program with functions of its own named renderText and drawText (clash_own.cpp), one file
// using the overlay's version 1 names (clash_legacy.cpp) and this one its prefixed names alone.
// It draws the letter x through each and checks the pixels, and that its own functions ran
// exactly when it called them. Prints "clash ok" and exits 0, or what it saw and exits 1.
#define TEXTOVERLAY_NO_SHORT_NAMES
#include <GL/freeglut.h>
#include <unistd.h>

#include <cstdio>

#include <textoverlay/textoverlay.h>

extern int ownCalls;
void renderText(int, int);
void drawText(const char*, ...);
void drawLegacyLabel(float x, float y);

namespace {

constexpr int WIDTH = 60;
constexpr int HEIGHT = 40;

// The x of the normal font from its glyph origin (0, 2) upwards, top row first.
constexpr const char* EXPECTED_X[] = {
    "##....##", ".##..##.", "..####..", "...##...", "..####..", ".##..##.", "##....##",
};

bool windowReady = false;

void noteFrame() {
    windowReady = true;
}

// Whether the x shows in yellow with its baseline at (left, baseline); prints what it saw.
bool xAt(const unsigned char* pixels, int left, int baseline) {
    bool same = true;
    for (int row = 0; row < 7; ++row) {
        const int y = baseline + 6 - row;
        char seen[9] = {};
        for (int column = 0; column < 8; ++column) {
            const unsigned char* pixel = pixels + 4 * (y * WIDTH + left + column);
            seen[column] = pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 0 ? '#' : '.';
            same = same && seen[column] == EXPECTED_X[row][column];
        }
        std::printf("  %s   expected %s\n", seen, EXPECTED_X[row]);
    }
    return same;
}

}  // namespace

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(WIDTH, HEIGHT);
    glutCreateWindow("textoverlay clash");
    glutDisplayFunc(noteFrame);
    for (int i = 0; i < 2000 && !windowReady; ++i) {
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

    textoverlaySetAnchor(5.0f, 10.0f, 0.0f);
    textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 1, "x");
    drawLegacyLabel(30.0f, 10.0f);
    renderText(0, 1);
    drawText("%d", 1);
    glFinish();

    static unsigned char pixels[WIDTH * HEIGHT * 4];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels);

    std::printf("prefixed call:\n");
    const bool prefixed = xAt(pixels, 5, 10);
    std::printf("version 1 names:\n");
    const bool legacy = xAt(pixels, 30, 10);
    std::printf("the program's own functions ran %d times, expected 2\n", ownCalls);
    const bool ok = prefixed && legacy && ownCalls == 2 && glGetError() == GL_NO_ERROR;
    std::printf("%s\n", ok ? "clash ok" : "clash failed");
    return ok ? 0 : 1;
}
