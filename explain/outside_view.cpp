// The outside view: the main window's scene in the main eye's coordinates, seen by a camera of
// its own, with the eye and the current viewing volume drawn as lines.
#include <GL/glu.h>
#include <GL/glut.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "explain/explain.h"

namespace {

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// Half the width (and height: the aspect ratio is 1) of the volume at eye distance `depth`.
double halfSizeAt(const CameraSetup& setup, double depth) {
    switch (setup.projection) {
        case Projection::Orthographic:
            return setup.halfSize;
        case Projection::Frustum:
            return setup.halfSize * depth / setup.zNear;
        case Projection::Perspective:
            return depth * std::tan(radians(setup.fieldOfView / 2.0));
    }
    return 0.0;
}

void vertex(const double point[3]) {
    glVertex3d(point[0], point[1], point[2]);
}

void drawRectangle(const double corners[8][3], int first, const float colour[4]) {
    glColor4fv(colour);
    glBegin(GL_LINE_LOOP);
    for (int i = first; i < first + 4; ++i) {
        vertex(corners[i]);
    }
    glEnd();
}

// The eye: a small cross at the origin of the main eye's coordinates, and its viewing
// direction, down the negative z axis.
void drawEye(double size) {
    glColor4fv(colorEye);
    glBegin(GL_LINES);
    glVertex3d(-size, 0.0, 0.0);
    glVertex3d(size, 0.0, 0.0);
    glVertex3d(0.0, -size, 0.0);
    glVertex3d(0.0, size, 0.0);
    glVertex3d(0.0, 0.0, size);
    glVertex3d(0.0, 0.0, -4.0 * size);
    // The arrow's head, at the tip of the viewing direction.
    glVertex3d(0.0, 0.0, -4.0 * size);
    glVertex3d(0.6 * size, 0.0, -3.0 * size);
    glVertex3d(0.0, 0.0, -4.0 * size);
    glVertex3d(-0.6 * size, 0.0, -3.0 * size);
    glEnd();
}

// The near and far rectangles (first, so that they keep their colour where other lines meet
// them), the volume's edges from one to the other and, for a perspective volume, the lines
// from the eye to the near corners that the edges continue.
void drawVolume(const CameraSetup& setup, const double corners[8][3]) {
    drawRectangle(corners, 0, colorNearPlane);
    drawRectangle(corners, 4, colorFarPlane);
    glColor4fv(colorVolumeEdge);
    glBegin(GL_LINES);
    for (int i = 0; i < 4; ++i) {
        vertex(corners[i]);
        vertex(corners[i + 4]);
    }
    glEnd();
    if (setup.projection != Projection::Orthographic) {
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(2, 0x3333);
        glBegin(GL_LINES);
        for (int i = 0; i < 4; ++i) {
            glVertex3d(0.0, 0.0, 0.0);
            vertex(corners[i]);
        }
        glEnd();
        glDisable(GL_LINE_STIPPLE);
    }
}

// A label at a point of the scene, always in front, in the given colour: starting just
// above and to the right of the point, or ending just below and to the left of it.
void label(const double point[3], const char* text, const float colour[4], bool leftBelow) {
    glColor4fv(colour);
    textoverlaySetAnchor(static_cast<float>(point[0]), static_cast<float>(point[1]),
                         static_cast<float>(point[2]));
    if (leftBelow) {
        textoverlaySetAlignment(1);
        textoverlaySetOffset(-4.0f, 10.0f);
    } else {
        textoverlaySetOffset(4.0f, -4.0f);
    }
    textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 0, "%s", text);
    textoverlaySetAlignment(3);
}

}  // namespace

void viewingVolumeCorners(const CameraSetup& setup, double corners[8][3]) {
    const double depths[2] = {setup.zNear, setup.zFar};
    for (int plane = 0; plane < 2; ++plane) {
        const double half = halfSizeAt(setup, depths[plane]);
        const double z = -depths[plane];
        const double xs[4] = {-half, half, half, -half};
        const double ys[4] = {-half, -half, half, half};
        for (int i = 0; i < 4; ++i) {
            corners[4 * plane + i][0] = xs[i];
            corners[4 * plane + i][1] = ys[i];
            corners[4 * plane + i][2] = z;
        }
    }
}

OutsideCamera outsideCamera(const CameraSetup& setup, const OutsideOrbit& orbit) {
    // The box around the volume's corners and the eye; the camera looks at its centre from far
    // enough that the sphere around the box fills the view.
    double corners[8][3];
    viewingVolumeCorners(setup, corners);
    double low[3] = {0.0, 0.0, 0.0};
    double high[3] = {0.0, 0.0, 0.0};
    for (const auto& corner : corners) {
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], corner[axis]);
            high[axis] = std::max(high[axis], corner[axis]);
        }
    }
    OutsideCamera camera;
    double radius = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        camera.target[axis] = (low[axis] + high[axis]) / 2.0;
        radius += (high[axis] - low[axis]) * (high[axis] - low[axis]) / 4.0;
    }
    radius = std::sqrt(radius);
    const double distance =
        orbit.zoom * radius / std::sin(radians(camera.fieldOfView / 2.0)) * 1.05;
    const double yaw = radians(orbit.yaw);
    const double pitch = radians(orbit.pitch);
    const double direction[3] = {std::sin(yaw) * std::cos(pitch), std::sin(pitch),
                                 std::cos(yaw) * std::cos(pitch)};
    for (int axis = 0; axis < 3; ++axis) {
        camera.eye[axis] = camera.target[axis] + distance * direction[axis];
    }
    camera.zNear = std::max(distance - 1.5 * radius, 0.02 * distance);
    camera.zFar = distance + 1.5 * radius;
    return camera;
}

void drawOutsideView() {
    const CameraSetup& setup = cameraSetups[viewState.cameraMode];
    const OutsideCamera camera = outsideCamera(setup, explainState.orbit);
    const int width = std::max(1, explainState.outsideWidth);
    const int height = std::max(1, explainState.outsideHeight);

    glClearColor(outsideBackground[0], outsideBackground[1], outsideBackground[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(camera.fieldOfView, static_cast<double>(width) / height, camera.zNear,
                   camera.zFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(camera.eye[0], camera.eye[1], camera.eye[2], camera.target[0], camera.target[1],
              camera.target[2], camera.up[0], camera.up[1], camera.up[2]);

    // The light is fixed to the main eye, as in the main window, so the cube shows the same
    // shades.
    static constexpr GLfloat fromUpperRightFront[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, fromUpperRightFront);
    if (viewState.lightingOn != 0) {
        glEnable(GL_LIGHTING);
    } else {
        glDisable(GL_LIGHTING);
    }

    glPushMatrix();
    {  // the model, placed in front of the main eye as in the main window
        if (setup.eyeDistance != 0.0f) {
            glTranslatef(0.0f, 0.0f, -setup.eyeDistance);
        }
        applyModelTransform();
        drawAxes();
        drawCube();
    }
    glPopMatrix();  // back to the main eye's coordinates

    double corners[8][3];
    viewingVolumeCorners(setup, corners);
    glDisable(GL_LIGHTING);
    drawVolume(setup, corners);
    drawEye(0.06 * std::max(1.0, halfSizeAt(setup, setup.zFar)));
    const double origin[3] = {0.0, 0.0, 0.0};
    label(origin, "eye", colorEye, true);
    label(corners[3], "near", colorNearPlane, false);
    label(corners[7], "far", colorFarPlane, false);
}
