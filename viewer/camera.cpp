// The current camera and what the frame, the explaining views and the editing of the camera
// derive from a camera row: its calls, its cross-sections and its angles.
#include <GL/glu.h>
#include <GL/glut.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "viewer/viewer.h"

namespace {

double degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

}  // namespace

void loadCameraSetup(int mode) {
    viewState.cameraMode = mode;
    viewState.camera = cameraSetups[mode];
    viewState.stretchFixed = 0;
}

CrossSection crossSectionAt(const CameraSetup& camera, double depth) {
    switch (camera.projection) {
        case Projection::Orthographic:
            return {camera.left, camera.right, camera.bottom, camera.top};
        case Projection::Frustum: {
            // The near rectangle, scaled along the rays through its corners.
            const double k = depth / camera.zNear;
            return {camera.left * k, camera.right * k, camera.bottom * k, camera.top * k};
        }
        case Projection::Perspective: {
            const double half = depth * std::tan(radians(camera.fieldOfView / 2.0));
            return {-half * camera.aspect, half * camera.aspect, -half, half};
        }
    }
    return {};
}

double verticalFieldOfView(const CameraSetup& camera) {
    switch (camera.projection) {
        case Projection::Orthographic:
            return 0.0;
        case Projection::Frustum:
            return degrees(std::atan(camera.top / camera.zNear) -
                           std::atan(camera.bottom / camera.zNear));
        case Projection::Perspective:
            return camera.fieldOfView;
    }
    return 0.0;
}

double horizontalFieldOfView(const CameraSetup& camera) {
    switch (camera.projection) {
        case Projection::Orthographic:
            return 0.0;
        case Projection::Frustum:
            return degrees(std::atan(camera.right / camera.zNear) -
                           std::atan(camera.left / camera.zNear));
        case Projection::Perspective:
            return 2.0 *
                   degrees(std::atan(camera.aspect * std::tan(radians(camera.fieldOfView / 2.0))));
    }
    return 0.0;
}

CameraSetup issuedCamera(const CameraSetup& camera, int stretchFixed, int width, int height) {
    if (stretchFixed == 0 || width <= 0 || height <= 0) {
        return camera;
    }
    CameraSetup issued = camera;
    const double aspect = static_cast<double>(width) / height;
    if (camera.projection == Projection::Perspective) {
        issued.aspect = camera.aspect * aspect;
    } else if (width >= height) {
        issued.left = camera.left * aspect;
        issued.right = camera.right * aspect;
    } else {
        issued.bottom = camera.bottom / aspect;
        issued.top = camera.top / aspect;
    }
    return issued;
}

void applyEyePlacement(const CameraSetup& setup) {
    if (setup.eyeDistance != 0.0f) {
        glTranslatef(0.0f, 0.0f, -setup.eyeDistance);
    }
}

void applyCameraSetup(const CameraSetup& setup) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    switch (setup.projection) {
        case Projection::Orthographic:
            glOrtho(setup.left, setup.right, setup.bottom, setup.top, setup.zNear, setup.zFar);
            break;
        case Projection::Frustum:
            glFrustum(setup.left, setup.right, setup.bottom, setup.top, setup.zNear, setup.zFar);
            break;
        case Projection::Perspective:
            gluPerspective(setup.fieldOfView, setup.aspect, setup.zNear, setup.zFar);
            break;
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    applyEyePlacement(setup);
}

int formatProjectionCall(const CameraSetup& setup, char* text, int size) {
    const auto room = static_cast<size_t>(size);
    switch (setup.projection) {
        case Projection::Orthographic:
            return std::snprintf(text, room, "glOrtho(%g, %g, %g, %g, %g, %g)", setup.left,
                                 setup.right, setup.bottom, setup.top, setup.zNear, setup.zFar);
        case Projection::Frustum:
            return std::snprintf(text, room, "glFrustum(%g, %g, %g, %g, %g, %g)", setup.left,
                                 setup.right, setup.bottom, setup.top, setup.zNear, setup.zFar);
        case Projection::Perspective:
            return std::snprintf(text, room, "gluPerspective(%g, %g, %g, %g)", setup.fieldOfView,
                                 setup.aspect, setup.zNear, setup.zFar);
    }
    return 0;
}
