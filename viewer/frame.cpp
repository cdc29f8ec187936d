// One frame of the viewer: the camera set-up table, the model transform, the cube.
#include <GL/glu.h>
#include <GL/glut.h>

#include <cstdio>

#include "viewer/viewer.h"

namespace {

enum class Projection { Orthographic, Frustum, Perspective };

// How one camera set-up builds its projection and how far the eye stands from the model.
// Orthographic and frustum volumes are symmetric: x and y span -halfSize to halfSize (for a
// frustum, on the near plane). Perspective set-ups use the vertical field of view with an
// aspect ratio of 1. An eye distance of 0 leaves the model-view matrix the identity.
struct CameraSetup {
    Projection projection;
    double halfSize;
    double fieldOfView;
    double zNear;
    double zFar;
    float eyeDistance;
};

// Indexed by `cameraMode`: one orthographic view, then a frustum and a perspective view that
// nearly match, for eyes at 10, 5 and 2.5 units from the model.
constexpr CameraSetup cameraSetups[CAMERA_SETUP_COUNT] = {
    {Projection::Orthographic, 1.2, 0.0, -5.0, 5.0, 0.0f},
    {Projection::Frustum, 0.65, 0.0, 5.0, 15.0, 10.0f},
    {Projection::Perspective, 0.0, 14.7, 5.0, 15.0, 10.0f},
    {Projection::Frustum, 0.555, 0.0, 2.0, 10.0, 5.0f},
    {Projection::Perspective, 0.0, 31.0, 2.0, 10.0, 5.0f},
    {Projection::Frustum, 0.325, 0.0, 0.5, 10.0, 2.5f},
    {Projection::Perspective, 0.0, 66.0, 0.5, 10.0, 2.5f},
};

// Loads the set-up's projection, then leaves the model-view matrix selected holding only the
// eye placement. The window's shape is ignored on purpose: a non-square window stretches.
void applyCameraSetup(const CameraSetup& setup) {
    const double h = setup.halfSize;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    switch (setup.projection) {
        case Projection::Orthographic:
            glOrtho(-h, h, -h, h, setup.zNear, setup.zFar);
            break;
        case Projection::Frustum:
            glFrustum(-h, h, -h, h, setup.zNear, setup.zFar);
            break;
        case Projection::Perspective:
            gluPerspective(setup.fieldOfView, 1.0, setup.zNear, setup.zFar);
            break;
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (setup.eyeDistance != 0.0f) {
        glTranslatef(0.0f, 0.0f, -setup.eyeDistance);
    }
}

// Moves, turns and scales the model: points are scaled, turned about Y, then about X (both
// axes fixed to the eye), then moved along the eye's axes.
void applyModelTransform() {
    const Vector3& t = viewState.translation;
    glTranslatef(t.x, t.y, t.z);
    glRotatef(viewState.angleX, 1.0f, 0.0f, 0.0f);
    glRotatef(viewState.angleY, 0.0f, 1.0f, 0.0f);
    glScalef(viewState.scale, viewState.scale, viewState.scale);
}

}  // namespace

void drawFrame() {
    glClearColor(0.6f, 0.6f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (viewState.lightingOn != 0) {
        glEnable(GL_LIGHTING);
    } else {
        glDisable(GL_LIGHTING);
    }

    glViewport(0, 0, windowSize.width, windowSize.height);

    applyCameraSetup(cameraSetups[viewState.cameraMode]);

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
}

void onDisplay() {
    drawFrame();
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
        std::printf("Attention, erreur OpenGL %d\n", static_cast<int>(error));
        std::fflush(stdout);
    }
}
