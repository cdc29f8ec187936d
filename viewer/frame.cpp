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

// A part's vertices as filled quads in its own colour (the squares).
void drawFilledPart(const ModelGeometry& model, const ModelPart& part) {
    glColor4fv(part.colour);
    glBegin(GL_QUADS);
    for (int i = part.firstVertex; i < part.firstVertex + part.vertexCount; ++i) {
        glVertex3d(model.vertices[i].x, model.vertices[i].y, model.vertices[i].z);
    }
    glEnd();
}

}  // namespace

void drawModelLines(ModelKind kind) {
    const ModelGeometry& model = modelGeometry(kind);
    glBegin(GL_LINES);
    for (int i = 0; i < model.lineCount; ++i) {
        const ModelPoint& from = model.vertices[model.lines[i].from];
        const ModelPoint& to = model.vertices[model.lines[i].to];
        glVertex3d(from.x, from.y, from.z);
        glVertex3d(to.x, to.y, to.z);
    }
    glEnd();
}

void drawModelShape() {
    const ModelGeometry& model = modelGeometry(viewState.model);
    switch (viewState.model) {
        case ModelKind::CubeAndAxes:
            drawCube();
            return;
        case ModelKind::RowOfCubes:
            for (int i = 0; i < model.partCount; ++i) {
                const ModelPoint& centre = model.parts[i].centre;
                glPushMatrix();
                {  // the i-th cube, farther along the model's -z
                    glTranslated(centre.x, centre.y, centre.z);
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
                // The back square (the second part) first: where both depths come out the
                // same, the front one, drawn second, fails GL_LESS and the back one's colour
                // shows through.
                for (int i = model.partCount - 1; i >= 0; --i) {
                    drawFilledPart(model, model.parts[i]);
                }
            }
            glPopAttrib();  // lighting and the current colour as they were
            return;
    }
}

void drawCube() {
    glPushMatrix();
    {  // edges of 1.3 centred on the model's origin
        glutWireCube(CUBE_EDGE);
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
