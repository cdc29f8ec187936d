// A GLUT program built against an installed text overlay: it draws the letter x at a point
// and checks, from the pixels read back, that the glyph came out as the font draws it.
// Prints the version and "glyph ok" and exits 0, or prints what it saw and exits 1.
#include <GL/freeglut.h>
#include <unistd.h>

#include <cstdio>

#include <textoverlay/textoverlay.h>
#include <textoverlay/version.h>

static_assert(TEXTOVERLAY_VERSION_MAJOR == 2, "built against the second major version");

namespace {

constexpr int WIDTH = 60;
constexpr int HEIGHT = 40;

// The x of FONT_NORMAL from its glyph origin (0, 2) upwards: rows of 8 pixels, top row first.
constexpr const char* EXPECTED_X[] = {
    "##....##",  //
    ".##..##.",  //
    "..####..",  //
    "...##...",  //
    "..####..",  //
    ".##..##.",  //
    "##....##",
};

bool windowReady = false;

void noteFrame() {
    windowReady = true;
}

}  // namespace

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(WIDTH, HEIGHT);
    glutCreateWindow("textoverlay consumer");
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
    setTextAnchor(20.0f, 10.0f, 0.0f);
    drawText("%c", 'x');
    glFinish();

    static unsigned char pixels[WIDTH * HEIGHT * 4];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels);

    // The glyph's x rows 2 to 8 sit on the baseline at y = 10, from column 20.
    bool same = true;
    for (int row = 0; row < 7; ++row) {
        const int y = 10 + 6 - row;
        char seen[9] = {};
        for (int column = 0; column < 8; ++column) {
            const unsigned char* pixel = pixels + 4 * (y * WIDTH + 20 + column);
            seen[column] = pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 0 ? '#' : '.';
        }
        std::printf("  %s   expected %s\n", seen, EXPECTED_X[row]);
        for (int column = 0; column < 8; ++column) {
            same = same && seen[column] == EXPECTED_X[row][column];
        }
    }
    std::printf("textoverlay %s: %s\n", TEXTOVERLAY_VERSION_STRING,
                same ? "glyph ok" : "glyph differs");
    return same && glGetError() == GL_NO_ERROR ? 0 : 1;
}
