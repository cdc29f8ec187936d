// One frame of the viewer: the camera set-up, the model transform, the cube.
#include <GL/glu.h>
#include <GL/glut.h>

#include <unistd.h>

#include <cstdio>

#include "viewer/viewer.h"

void applyModelTransform() {
    const Vector3& t = viewState.translation;
    glTranslatef(t.x, t.y, t.z);
    glRotatef(viewState.angleX, 1.0f, 0.0f, 0.0f);
    glRotatef(viewState.angleY, 0.0f, 1.0f, 0.0f);
    glScalef(viewState.scale, viewState.scale, viewState.scale);
}

void drawFrame() {
    glClearColor(0.6f, 0.6f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glViewport(0, 0, windowSize.width, windowSize.height);

    applyCameraSetup(issuedCamera(viewState.camera, viewState.stretchFixed, windowSize.width,
                                  windowSize.height));
    drawModel();
}

void drawModel() {
    // Directional, so the eye placement's translation leaves its direction as at start-up.
    static constexpr GLfloat fromUpperRightFront[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, fromUpperRightFront);
    if (viewState.lightingOn != 0) {
        glEnable(GL_LIGHTING);
    } else {
        glDisable(GL_LIGHTING);
    }

    glPushMatrix();
    {  // the model's own frame
        applyModelTransform();
        drawAxes();
        drawModelShape();
    }
    glPopMatrix();  // back to the eye placement
}

void onReshape(int width, int height) {
    windowSize.width = width;
    windowSize.height = height;
    if (viewStateFollower != nullptr) {
        viewStateFollower();  // the window's size is part of what the other windows show
    }
}

void (*viewStateFollower)() = nullptr;
void (*frameOverlay)() = nullptr;

void viewStateChanged() {
    platformRedisplay();
    if (viewStateFollower != nullptr) {
        viewStateFollower();
    }
}

void onDisplay() {
    // A window gone, or larger than the program draws, is neither drawn nor presented: the
    // driver would work on a drawable it cannot hold.
    if (!currentWindowDrawable()) {
        return;
    }
    drawFrame();
    if (frameOverlay != nullptr) {
        frameOverlay();
    }
    glFlush();
    if (!currentWindowDrawable()) {
        return;
    }
    platformSwapBuffers();
    reportGlError();
    reportFrameDrawn();
}

namespace {

// The wire teapot's size, and the box freeglut draws it in at that size (measured from the
// lines it draws, rounded outward).
constexpr double TEAPOT_SIZE = 0.65;
constexpr ModelBox TEAPOT_BOX = {{-0.975, -0.512, -0.65}, {1.116, 0.512, 0.65}};
constexpr double CUBE_HALF_EDGE = 0.65;

constexpr float colorFrontSquare[4] = {0.9f, 0.3f, 0.3f, 1.0f};
constexpr float colorBackSquare[4] = {0.3f, 0.5f, 0.95f, 1.0f};

// A filled square of edge 1.3 in the plane z = `z`, its lower left corner at `from`.
void drawSquare(double from, double z, const float colour[4]) {
    glColor4fv(colour);
    const double to = from + 2.0 * CUBE_HALF_EDGE;
    glBegin(GL_QUADS);
    glVertex3d(from, from, z);
    glVertex3d(to, from, z);
    glVertex3d(to, to, z);
    glVertex3d(from, to, z);
    glEnd();
}

}  // namespace

ModelBox modelBox(ModelKind model) {
    const double h = CUBE_HALF_EDGE;
    switch (model) {
        case ModelKind::CubeAndAxes:
            break;
        case ModelKind::RowOfCubes:
            return {{-h, -h, -h - ROW_CUBE_SPACING * (ROW_CUBE_COUNT - 1)}, {h, h, h}};
        case ModelKind::Grid:
            return {{-GRID_HALF_LENGTH, -GRID_HALF_LENGTH, 0.0},
                    {GRID_HALF_LENGTH, GRID_HALF_LENGTH, 0.0}};
        case ModelKind::Teapot:
            return TEAPOT_BOX;
        case ModelKind::NearlyCoplanarSquares:
            return {{-h, -h, -SQUARES_DEPTH_GAP}, {h + SQUARES_SHIFT, h + SQUARES_SHIFT, 0.0}};
    }
    return {{-h, -h, -h}, {h, h, h}};
}

void drawModelShape() {
    switch (viewState.model) {
        case ModelKind::CubeAndAxes:
            drawCube();
            return;
        case ModelKind::RowOfCubes:
            for (int i = 0; i < ROW_CUBE_COUNT; ++i) {
                glPushMatrix();
                {  // the i-th cube, farther along the model's -z
                    glTranslated(0.0, 0.0, -ROW_CUBE_SPACING * i);
                    drawCube();
                }
                glPopMatrix();  // the model frame
            }
            return;
        case ModelKind::Grid:
            return;  // the axes draw the grid while `gridOn` is set
        case ModelKind::Teapot:
            glutWireTeapot(TEAPOT_SIZE);
            return;
        case ModelKind::NearlyCoplanarSquares:
            glPushAttrib(GL_LIGHTING_BIT | GL_CURRENT_BIT | GL_ENABLE_BIT);
            {  // flat colours, so that the fight between the two shows
                glDisable(GL_LIGHTING);
                // The back square first: where both depths come out the same, the front one,
                // drawn second, fails GL_LESS and the back one's colour shows through.
                drawSquare(-CUBE_HALF_EDGE + SQUARES_SHIFT, -SQUARES_DEPTH_GAP, colorBackSquare);
                drawSquare(-CUBE_HALF_EDGE, 0.0, colorFrontSquare);
            }
            glPopAttrib();  // lighting and the current colour as they were
            return;
    }
}

void drawCube() {
    glPushMatrix();
    {  // edges of 1.3 centred on the model's origin
        glutWireCube(1.3);
    }
    glPopMatrix();  // the model frame, untouched
}

void reportGlError() {
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        // Never waits for a reader: a line that cannot go at once is dropped.
        char line[48];
        std::snprintf(line, sizeof line, "Attention, erreur OpenGL %d\n", static_cast<int>(error));
        writeLineWithoutBlocking(STDOUT_FILENO, line);
    }
}
