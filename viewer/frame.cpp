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
        drawCube();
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
    glutPostRedisplay();
    if (viewStateFollower != nullptr) {
        viewStateFollower();
    }
}

void onDisplay() {
    drawFrame();
    if (frameOverlay != nullptr) {
        frameOverlay();
    }
    glFlush();
    glutSwapBuffers();
    reportGlError();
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
