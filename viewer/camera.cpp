// The current camera and what the frame, the explaining views and the editing of the camera
// derive from a camera row: its calls, its cross-sections and its angles.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "viewer/viewer.h"

namespace {

double degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// Only spaces and tabs are skipped, not newlines; the terminating NUL stops the loop.
const char* skipSpaces(const char* text) {
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    return text;
}

}  // namespace

// Copies the table row, so later edits to the current camera leave cameraSetups unchanged, and
// clears stretchFixed. mode is used as an index with no range check.
void loadCameraSetup(ToravelState& state, int mode) {
    state.view.cameraMode = mode;
    state.view.camera = cameraSetups[mode];
    state.view.stretchFixed = 0;
}

// An orthographic section is the same at every depth. For a frustum with left -0.65 and zNear 5,
// depth 10 gives k = 2 and a left side of -1.3. For a perspective of 14.7 degrees, depth 10 gives
// half = 10 * tan(7.35°) ≈ 1.29, widened by the aspect.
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
    // Reached only for a projection value outside the three cases.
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

// Each angle is measured outward from the view axis, so a symmetric frustum gives four equal
// positive angles. Orthographic gives all zeros.
SideAngles sideAngles(const CameraSetup& camera) {
    if (camera.projection == Projection::Orthographic) {
        return {};
    }
    // The rectangle one unit in front of the eye: its sides' offsets are the angles' tangents.
    const CrossSection unit = crossSectionAt(camera, 1.0);
    return {degrees(std::atan(-unit.left)), degrees(std::atan(unit.right)),
            degrees(std::atan(-unit.bottom)), degrees(std::atan(unit.top))};
}

// For a perspective, the half-width at unit depth is aspect * tan(fov/2). With aspect 1 this gives
// back the vertical field of view.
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

// With the stretch fixed, the window's longer side widens the view so the model keeps its shape.
// At 400x150 the aspect is about 2.67, so an orthographic left of -1.2 becomes -3.2. At 100x300 a
// bottom of -1.2 becomes -3.6. A non-positive size returns the camera unchanged, which also avoids
// dividing by zero.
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

// A look-at placement wins over eyeDistance; a distance of zero leaves the model-view matrix as it
// is.
void applyEyePlacement(Renderer& renderer, const CameraSetup& setup) {
    if (setup.lookAt) {
        rendererLookAt(renderer, setup.eye, setup.centre, setup.up);
    } else if (setup.eyeDistance != 0.0f) {
        rendererTranslate(renderer, 0.0f, 0.0f, -setup.eyeDistance);
    }
}

// Both matrices are reset, projection first, and ModelView is left as the current mode for the
// drawing that follows.
void applyCameraSetup(Renderer& renderer, const CameraSetup& setup) {
    rendererMatrixMode(renderer, RenderMatrix::Projection);
    rendererLoadIdentity(renderer);
    switch (setup.projection) {
        case Projection::Orthographic:
            rendererOrtho(renderer, setup.left, setup.right, setup.bottom, setup.top, setup.zNear,
                          setup.zFar);
            break;
        case Projection::Frustum:
            rendererFrustum(renderer, setup.left, setup.right, setup.bottom, setup.top, setup.zNear,
                            setup.zFar);
            break;
        case Projection::Perspective:
            rendererPerspective(renderer, setup.fieldOfView, setup.aspect, setup.zNear, setup.zFar);
            break;
    }
    rendererMatrixMode(renderer, RenderMatrix::ModelView);
    rendererLoadIdentity(renderer);
    applyEyePlacement(renderer, setup);
}

// Returns snprintf's result: the length the full text needs, which can exceed size - 1 when it was
// cut short, or a negative value on error.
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

// Returns the position just past the number, or nullptr with value left untouched. Leading spaces
// and tabs are skipped first.
const char* readNumber(const char* text, double& value) {
    const char* start = skipSpaces(text);
    double number = 0.0;
#if defined(__EMSCRIPTEN__)
    // The web's C++ library has no from_chars for floating point; its strtod knows only the C
    // locale. It is given the same form from_chars reads, the longest such start of the text.
    const char* end = start + (*start == '-' ? 1 : 0);
    const char* digits = end;
    while (std::isdigit(static_cast<unsigned char>(*end)) != 0) {
        ++end;
    }
    if (*end == '.') {
        ++end;
        while (std::isdigit(static_cast<unsigned char>(*end)) != 0) {
            ++end;
        }
    }
    // Rejects a span with no digit, such as "", "-" or ".", while "-.5" and "5." pass.
    if (end == digits || (end == digits + 1 && *digits == '.')) {
        return nullptr;  // no digit
    }
    // The exponent is taken only when a digit follows, so "2e" reads as 2 and stops before the
    // 'e'.
    if (*end == 'e' || *end == 'E') {
        const char* exponent = end + 1 + (end[1] == '+' || end[1] == '-' ? 1 : 0);
        if (std::isdigit(static_cast<unsigned char>(*exponent)) != 0) {
            end = exponent;
            while (std::isdigit(static_cast<unsigned char>(*end)) != 0) {
                ++end;
            }
        }
    }
    errno = 0;
    char* read = nullptr;
    number = std::strtod(start, &read);
    // Requiring strtod to stop exactly at end keeps both readers to one form. ERANGE, set on
    // overflow and possibly on underflow, rejects the number.
    if (read != end || errno == ERANGE || !std::isfinite(number)) {
        return nullptr;
    }
    value = number;
    return end;
#else
    // from_chars reads the C locale's form whatever the process's locale, as `w` writes it.
    const auto result = std::from_chars(start, start + std::strlen(start), number);
    // from_chars accepts "inf" and "nan", so the finiteness check rejects them; a leading '+' is
    // not accepted at all.
    if (result.ec != std::errc{} || !std::isfinite(number)) {
        return nullptr;
    }
    value = number;
    return result.ptr;
#endif
}

// Accepts one call with its exact argument count, optional spaces and tabs, an optional trailing
// ';' and nothing after it. On any failure camera is unchanged. A name that matches but is
// followed by anything other than '(' fails without trying the other names.
bool readProjectionCall(const char* text, CameraSetup& camera) {
    static constexpr struct {
        const char* name;
        Projection projection;
        int count;
    } calls[] = {{"glOrtho", Projection::Orthographic, 6},
                 {"glFrustum", Projection::Frustum, 6},
                 {"gluPerspective", Projection::Perspective, 4}};
    const char* at = skipSpaces(text);
    for (const auto& call : calls) {
        const size_t length = std::strlen(call.name);
        if (std::strncmp(at, call.name, length) != 0) {
            continue;
        }
        at = skipSpaces(at + length);
        if (*at != '(') {
            return false;
        }
        ++at;
        double values[6] = {};
        for (int i = 0; i < call.count; ++i) {
            if (i > 0) {
                at = skipSpaces(at);
                if (*at != ',') {
                    return false;
                }
                ++at;
            }
            at = readNumber(at, values[i]);
            if (at == nullptr) {
                return false;
            }
        }
        at = skipSpaces(at);
        if (*at != ')') {
            return false;
        }
        at = skipSpaces(at + 1);
        if (*at == ';') {
            at = skipSpaces(at + 1);
        }
        if (*at != '\0') {
            return false;
        }
        // The arguments the call does not take are 0, as in the set-up table.
        CameraSetup read;
        read.projection = call.projection;
        if (call.projection == Projection::Perspective) {
            read.fieldOfView = values[0];
            read.aspect = values[1];
            read.zNear = values[2];
            read.zFar = values[3];
        } else {
            read.left = values[0];
            read.right = values[1];
            read.bottom = values[2];
            read.top = values[3];
            read.zNear = values[4];
            read.zFar = values[5];
        }
        // The text gives only the projection, so the eye placement is kept from the current
        // camera.
        read.eyeDistance = camera.eyeDistance;
        read.lookAt = camera.lookAt;
        std::copy(camera.eye, camera.eye + 3, read.eye);
        std::copy(camera.centre, camera.centre + 3, read.centre);
        std::copy(camera.up, camera.up + 3, read.up);
        camera = read;
        return true;
    }
    return false;
}
