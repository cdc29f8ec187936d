// Editing the current camera with --explain: the fields of its calls, their bounds and steps,
// the kind switch, the fixed stretch, and the keys and the numbers window's mouse that do it.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <numbers>

#include "explain/explain.h"

namespace {

constexpr unsigned char KEY_BACKSPACE = 8;
constexpr unsigned char KEY_TAB = 9;
constexpr unsigned char KEY_ENTER = 13;
constexpr unsigned char KEY_ESCAPE = 27;
constexpr unsigned char KEY_SPACE = 32;
constexpr unsigned char KEY_DELETE = 127;

// The driver keeps a call's arguments in single precision. Two values MIN_GAP apart within
// MAX_MAGNITUDE of 0 stay apart there: rounding moves each by at most half the spacing of
// floats at that magnitude, which is below MAX_MAGNITUDE times epsilon.
static_assert(MIN_GAP > MAX_MAGNITUDE * std::numeric_limits<float>::epsilon());

double degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

// `value` to four significant digits, as the numbers window writes it.
double fourDigits(double value) {
    if (value == 0.0 || !std::isfinite(value)) {
        return value;
    }
    const double unit = std::pow(10.0, std::floor(std::log10(std::abs(value))) - 3.0);
    return std::round(value / unit) * unit;
}

double* fieldSlot(CameraSetup& camera, CameraField field) {
    switch (field) {
        case CameraField::Left:
            return &camera.left;
        case CameraField::Right:
            return &camera.right;
        case CameraField::Bottom:
            return &camera.bottom;
        case CameraField::Top:
            return &camera.top;
        case CameraField::FieldOfView:
            return &camera.fieldOfView;
        case CameraField::Aspect:
            return &camera.aspect;
        case CameraField::Near:
            return &camera.zNear;
        case CameraField::Far:
            return &camera.zFar;
        case CameraField::EyeX:
        case CameraField::EyeY:
        case CameraField::EyeZ:
            return &camera.eye[static_cast<int>(field) - static_cast<int>(CameraField::EyeX)];
        case CameraField::CentreX:
        case CameraField::CentreY:
        case CameraField::CentreZ:
            return &camera.centre[static_cast<int>(field) - static_cast<int>(CameraField::CentreX)];
        case CameraField::UpX:
        case CameraField::UpY:
        case CameraField::UpZ:
            return &camera.up[static_cast<int>(field) - static_cast<int>(CameraField::UpX)];
        case CameraField::EyeDistance:
            break;
    }
    return nullptr;
}

double length(const double v[3]) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Whether the field is one of gluLookAt's arguments.
bool lookAtField(CameraField field) {
    return static_cast<int>(field) >= static_cast<int>(CameraField::EyeX);
}

// Brings a pair (left and right, bottom and top, near and far) within its bounds: from `lowest`
// to MAX_MAGNITUDE, the second at least MIN_GAP above the first. A value past a bound stops at
// it, the first MIN_GAP short of the upper one; a second value that the first's bound or a
// rounding left too near it moves up. A pair within its bounds stays exactly as it is.
void keepPairWithinBounds(double& low, double& high, double lowest) {
    low = std::clamp(low, lowest, MAX_MAGNITUDE - MIN_GAP);
    high = std::clamp(high, std::min(low + MIN_GAP, MAX_MAGNITUDE), MAX_MAGNITUDE);
}

// Brings every argument of the camera's call, and its eye distance, within the bounds that
// `fieldRange` gives the edits; a camera within them stays exactly as it is.
void keepWithinBounds(CameraSetup& camera) {
    if (camera.projection == Projection::Perspective) {
        camera.fieldOfView = std::clamp(camera.fieldOfView, MIN_FIELD_OF_VIEW, MAX_FIELD_OF_VIEW);
        camera.aspect = std::clamp(camera.aspect, MIN_ASPECT, MAX_ASPECT);
    } else {
        keepPairWithinBounds(camera.left, camera.right, -MAX_MAGNITUDE);
        keepPairWithinBounds(camera.bottom, camera.top, -MAX_MAGNITUDE);
    }
    keepPairWithinBounds(camera.zNear, camera.zFar,
                         camera.projection == Projection::Orthographic ? -MAX_MAGNITUDE : MIN_NEAR);
    camera.eyeDistance = std::clamp(camera.eyeDistance, 0.0f, static_cast<float>(MAX_MAGNITUDE));
    for (double* values : {camera.eye, camera.centre, camera.up}) {
        for (int axis = 0; axis < 3; ++axis) {
            values[axis] = std::clamp(values[axis], -MAX_MAGNITUDE, MAX_MAGNITUDE);
        }
    }
}

// Gives the camera the rectangle `section` as its left, right, bottom and top, to four
// digits; false, changing nothing, when that is narrower than MIN_GAP either way.
bool takeRectangle(CameraSetup& camera, const CrossSection& section) {
    const CrossSection rounded = {fourDigits(section.left), fourDigits(section.right),
                                  fourDigits(section.bottom), fourDigits(section.top)};
    if (rounded.right - rounded.left < MIN_GAP || rounded.top - rounded.bottom < MIN_GAP) {
        return false;
    }
    camera.left = rounded.left;
    camera.right = rounded.right;
    camera.bottom = rounded.bottom;
    camera.top = rounded.top;
    return true;
}

// After a change of the camera: a new frame of every window, the explaining ones included
// while the main window is hidden and draws nothing.
void cameraChanged() {
    platformRedisplayWindow(toravel.explain->state.mainWindow);
    explainViewsRedraw();
}

// The last key's message is over.
void clearMessage() {
    toravel.explain->state.editing.message[0] = '\0';
}

// The camera was changed by something else than p: a later p starts a new round.
void endKindRound() {
    toravel.explain->state.editing.kindSwitches = 0;
}

// How many fields the current camera has, and which one is at a place of Tab's order.
int currentFieldCount() {
    CameraField fields[CAMERA_FIELD_MAX];
    return cameraFields(toravel.view.camera, fields);
}

CameraField fieldAt(int index) {
    CameraField fields[CAMERA_FIELD_MAX];
    const int count = cameraFields(toravel.view.camera, fields);
    return fields[std::clamp(index, 0, count - 1)];
}

// Notes whether the last edit of field `index` was taken or refused, which shows it red.
void noteRefusal(int index, bool taken) {
    toravel.explain->state.editing.refused = taken ? -1 : index;
}

// Steps the selected field by `steps` of its step; the first Tab is implied.
void stepSelected(double steps) {
    CameraEditing& editing = toravel.explain->state.editing;
    if (editing.selected < 0) {
        editing.selected = 0;
    }
    const CameraField field = fieldAt(editing.selected);
    const double value = fieldValue(toravel.view.camera, field);
    noteRefusal(editing.selected,
                setFieldValue(toravel.view.camera, field,
                              steppedFieldValue(toravel.view.camera, field, value, steps)));
    endKindRound();
    clearMessage();
    cameraChanged();
}

void switchKind() {
    CameraEditing& editing = toravel.explain->state.editing;
    bool movedBack = false;
    if (editing.kindSwitches == 2) {
        // The third switch closes the round: the camera the round started from, exactly.
        toravel.view.camera = editing.cycleStart;
        editing.kindSwitches = 0;
    } else {
        // A frustum from a parallel camera whose eye lies in the model would look out from
        // inside it: the eye first goes back to where a 30-degree frustum frames the volume.
        CameraSetup from = toravel.view.camera;
        movedBack = from.projection == Projection::Orthographic &&
                    eyeInsideModel(from, toravel.view.translation,
                                   modelReach(toravel.view.model, toravel.view.scale));
        if (movedBack) {
            from = eyeMovedBack(from);
        }
        CameraSetup next;
        const char* message = nullptr;
        if (!switchedKind(from, next, message)) {
            std::snprintf(editing.message, sizeof editing.message, "%s", message);
            if (toravel.explain->state.numbersWindow != 0) {
                platformRedisplayWindow(toravel.explain->state.numbersWindow);
            }
            return;
        }
        if (editing.kindSwitches == 0) {
            editing.cycleStart = toravel.view.camera;
        }
        ++editing.kindSwitches;
        toravel.view.camera = next;
    }
    editing.selected = -1;
    clearMessage();
    if (movedBack) {
        std::snprintf(editing.message, sizeof editing.message,
                      "eye was in the model: moved back to %.4g, %g degrees high",
                      eyeDepth(toravel.view.camera), MOVED_BACK_FIELD_OF_VIEW);
    }
    cameraChanged();
}

// l: the eye placed the other way; a look-at of another form than the translate's says which
// distance the translate took.
void switchEyePlacement() {
    CameraEditing& editing = toravel.explain->state.editing;
    bool distanceTaken = false;
    toravel.view.camera = switchedEyePlacement(toravel.view.camera, distanceTaken);
    editing.selected = -1;
    editing.refused = -1;
    endKindRound();
    clearMessage();
    if (distanceTaken) {
        std::snprintf(editing.message, sizeof editing.message,
                      "l: d = %.4g, the look-at's eye-to-centre distance",
                      static_cast<double>(toravel.view.camera.eyeDistance));
    }
    cameraChanged();
}

// Home: the set-up's own values, stretch not fixed.
void restorePreset() {
    loadCameraSetup(toravel, toravel.view.cameraMode);
    toravel.explain->state.editing = CameraEditing{};
}

}  // namespace

int cameraFields(Projection projection, CameraField fields[CAMERA_FIELD_MAX]) {
    if (projection == Projection::Perspective) {
        const CameraField order[] = {CameraField::FieldOfView, CameraField::Aspect,
                                     CameraField::Near, CameraField::Far, CameraField::EyeDistance};
        std::copy(std::begin(order), std::end(order), fields);
        return 5;
    }
    const CameraField order[] = {CameraField::Left,       CameraField::Right, CameraField::Bottom,
                                 CameraField::Top,        CameraField::Near,  CameraField::Far,
                                 CameraField::EyeDistance};
    std::copy(std::begin(order), std::end(order), fields);
    return 7;
}

int cameraFields(const CameraSetup& camera, CameraField fields[CAMERA_FIELD_MAX]) {
    const int count = cameraFields(camera.projection, fields);
    if (!camera.lookAt) {
        return count;
    }
    // gluLookAt's nine in place of the eye distance, the last of the translate's fields.
    for (int i = 0; i < 9; ++i) {
        fields[count - 1 + i] = static_cast<CameraField>(static_cast<int>(CameraField::EyeX) + i);
    }
    return count - 1 + 9;
}

bool lookAtUsable(const double eye[3], const double centre[3], const double up[3]) {
    const double forward[3] = {centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]};
    const double side[3] = {forward[1] * up[2] - forward[2] * up[1],
                            forward[2] * up[0] - forward[0] * up[2],
                            forward[0] * up[1] - forward[1] * up[0]};
    const double distance = length(forward);
    const double upLength = length(up);
    return distance >= MIN_GAP && upLength >= MIN_GAP &&
           length(side) >= LOOK_AT_LEAST_SINE * distance * upLength;
}

CameraSetup switchedEyePlacement(const CameraSetup& camera, bool& distanceTaken) {
    CameraSetup next = camera;
    distanceTaken = false;
    if (!camera.lookAt) {
        const double d = camera.eyeDistance;
        next.lookAt = true;
        const double eye[3] = {0.0, 0.0, d};
        // At d = 0 the eye stays at the origin and looks down -z: the identity again.
        const double centre[3] = {0.0, 0.0, d > 0.0 ? 0.0 : -1.0};
        const double up[3] = {0.0, 1.0, 0.0};
        std::copy(eye, eye + 3, next.eye);
        std::copy(centre, centre + 3, next.centre);
        std::copy(up, up + 3, next.up);
        return next;
    }
    // The translate keeps no look-at values: an unedited camera is its set-up's row again.
    const CameraSetup translate;
    next.lookAt = false;
    std::copy(translate.eye, translate.eye + 3, next.eye);
    std::copy(translate.centre, translate.centre + 3, next.centre);
    std::copy(translate.up, translate.up + 3, next.up);
    const double* eye = camera.eye;
    const double* centre = camera.centre;
    const double* up = camera.up;
    // Eye and centre on the z axis with the eye in front, and up along +y: the look-at turns
    // nothing and moves the model by -eyeZ, exactly as the translate.
    const bool translateForm = eye[0] == 0.0 && eye[1] == 0.0 && centre[0] == 0.0 &&
                               centre[1] == 0.0 && eye[2] >= 0.0 && centre[2] < eye[2] &&
                               up[0] == 0.0 && up[1] > 0.0 && up[2] == 0.0;
    if (translateForm) {
        next.eyeDistance = static_cast<float>(eye[2]);
        return next;
    }
    const double offset[3] = {centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]};
    setFieldValue(next, CameraField::EyeDistance, length(offset));
    distanceTaken = true;
    return next;
}

double eyeDepth(const CameraSetup& camera) {
    if (!camera.lookAt) {
        return camera.eyeDistance;
    }
    // The origin's offset from the eye, projected on the unit line of sight.
    const double sight[3] = {camera.centre[0] - camera.eye[0], camera.centre[1] - camera.eye[1],
                             camera.centre[2] - camera.eye[2]};
    const double along =
        -(camera.eye[0] * sight[0] + camera.eye[1] * sight[1] + camera.eye[2] * sight[2]);
    const double distance = length(sight);
    return distance > 0.0 ? along / distance : 0.0;
}

void eyePlacementMatrix(const CameraSetup& camera, double matrix[16]) {
    if (camera.lookAt) {
        lookAtMatrix(camera.eye, camera.centre, camera.up, matrix);
    } else {
        eyeTranslationMatrix(camera.eyeDistance, matrix);
    }
}

double fieldValue(const CameraSetup& camera, CameraField field) {
    if (field == CameraField::EyeDistance) {
        return camera.eyeDistance;
    }
    CameraSetup copy = camera;
    return *fieldSlot(copy, field);
}

void fieldRange(const CameraSetup& camera, CameraField field, double& low, double& high) {
    low = -MAX_MAGNITUDE;
    high = MAX_MAGNITUDE;
    switch (field) {
        case CameraField::Left:
            high = camera.right - MIN_GAP;
            break;
        case CameraField::Right:
            low = camera.left + MIN_GAP;
            break;
        case CameraField::Bottom:
            high = camera.top - MIN_GAP;
            break;
        case CameraField::Top:
            low = camera.bottom + MIN_GAP;
            break;
        case CameraField::FieldOfView:
            low = MIN_FIELD_OF_VIEW;
            high = MAX_FIELD_OF_VIEW;
            break;
        case CameraField::Aspect:
            low = MIN_ASPECT;
            high = MAX_ASPECT;
            break;
        case CameraField::Near:
            if (camera.projection != Projection::Orthographic) {
                low = MIN_NEAR;
            }
            high = camera.zFar - MIN_GAP;
            break;
        case CameraField::Far:
            low = camera.zNear + MIN_GAP;
            break;
        case CameraField::EyeDistance:
            low = 0.0;
            break;
        case CameraField::EyeX:
        case CameraField::EyeY:
        case CameraField::EyeZ:
        case CameraField::CentreX:
        case CameraField::CentreY:
        case CameraField::CentreZ:
        case CameraField::UpX:
        case CameraField::UpY:
        case CameraField::UpZ:
            break;  // within MAX_MAGNITUDE of 0; lookAtUsable refuses what has no matrix
    }
    // A camera whose other value of the pair lies past a bound (one not made by the edits)
    // still gives a range, of one value, and never one with its low above its high.
    high = std::max(low, high);
}

bool setFieldValue(CameraSetup& camera, CameraField field, double value) {
    double low = 0.0;
    double high = 0.0;
    fieldRange(camera, field, low, high);
    const double bounded = std::clamp(fourDigits(value), low, high);
    if (field == CameraField::EyeDistance) {
        camera.eyeDistance = static_cast<float>(bounded);
        return true;
    }
    double* slot = fieldSlot(camera, field);
    const double before = *slot;
    *slot = bounded;
    if (lookAtField(field) && !lookAtUsable(camera.eye, camera.centre, camera.up)) {
        *slot = before;
        return false;
    }
    return true;
}

bool fieldAtBound(const CameraSetup& camera, CameraField field) {
    double low = 0.0;
    double high = 0.0;
    fieldRange(camera, field, low, high);
    const double value = fieldValue(camera, field);
    return value <= low || value >= high;
}

double fieldStep(double value) {
    const double size = std::max(std::abs(value), 0.01);
    return std::pow(10.0, std::floor(std::log10(size)) - 1.0);
}

double steppedFieldValue(const CameraSetup& camera, CameraField field, double value, double steps) {
    const bool nearOrFar = field == CameraField::Near || field == CameraField::Far;
    if (nearOrFar && camera.projection != Projection::Orthographic && value > 0.0) {
        // The same press moves a near plane at 0.5 and a far one at 5000 alike, by a quarter.
        return value * std::pow(NEAR_FAR_FACTOR, steps);
    }
    return value + steps * fieldStep(value);
}

bool editEntry(FieldEntry& entry, unsigned char key) {
    if (key == KEY_BACKSPACE || key == KEY_DELETE) {
        if (entry.length > 0) {
            entry.text[--entry.length] = '\0';
        }
        return true;
    }
    const bool digit = key >= '0' && key <= '9';
    const bool sign = key == '-' && entry.length == 0;
    const bool point = key == '.' && std::find(entry.text, entry.text + entry.length, '.') ==
                                         entry.text + entry.length;
    if (!digit && key != '-' && key != '.') {
        return false;
    }
    if ((digit || sign || point) && entry.length < FIELD_ENTRY_SIZE) {
        entry.text[entry.length++] = static_cast<char>(key);
        entry.text[entry.length] = '\0';
    }
    return true;  // a second sign or point, or one past the room, is taken and dropped
}

bool entryNumber(const FieldEntry& entry, double& value) {
    // Only digits, a sign and a point are ever typed in: no space for readNumber to skip.
    double number = 0.0;
    const char* end = readNumber(entry.text, number);
    if (end == nullptr || end != entry.text + entry.length) {
        return false;
    }
    value = number;
    return true;
}

bool applyEntry(CameraSetup& camera, CameraField field, const FieldEntry& entry, bool* taken) {
    double value = 0.0;
    if (!entryNumber(entry, value)) {
        return false;
    }
    const bool set = setFieldValue(camera, field, value);
    if (taken != nullptr) {
        *taken = set;
    }
    return true;
}

void resetModelPose(ViewState& view) {
    const ViewState start;
    view.translation = start.translation;
    view.angleX = start.angleX;
    view.angleY = start.angleY;
    view.scale = start.scale;
}

bool switchedKind(const CameraSetup& camera, CameraSetup& next, const char*& message) {
    next = camera;
    // The cross-section kept: at the model's depth as the eye placement gives it, or at the near
    // plane when the model sits at the eye or behind it (an orthographic volume then keeps its
    // size).
    const double sight = eyeDepth(camera);
    const double depth = sight > 0.0 ? sight : camera.zNear;
    switch (camera.projection) {
        case Projection::Orthographic: {
            if (camera.zFar <= MIN_NEAR + MIN_GAP) {
                message = "volume behind the eye: no frustum form, p did nothing";
                return false;
            }
            // A frustum needs its near plane in front of the eye, at least MIN_NEAR away.
            const double zNear = camera.zNear > 0.0
                                     ? std::max(MIN_NEAR, camera.zNear)
                                     : std::max(MIN_NEAR, fourDigits(camera.zFar / 10.0));
            const double atDepth = sight > 0.0 ? sight : zNear;
            const double k = zNear / atDepth;
            next.projection = Projection::Frustum;
            next.zNear = zNear;
            if (!takeRectangle(
                    next, {camera.left * k, camera.right * k, camera.bottom * k, camera.top * k})) {
                message = "too narrow at the near plane: p did nothing";
                return false;
            }
            break;
        }
        case Projection::Frustum: {
            if (camera.left != -camera.right || camera.bottom != -camera.top) {
                message = "asymmetric frustum: no perspective form, p did nothing";
                return false;
            }
            next.projection = Projection::Perspective;
            next.fieldOfView = fourDigits(2.0 * degrees(std::atan(camera.top / camera.zNear)));
            next.aspect = fourDigits(camera.right / camera.top);
            break;
        }
        case Projection::Perspective: {
            next.projection = Projection::Orthographic;
            if (!takeRectangle(next, crossSectionAt(camera, depth))) {
                message = sight > 0.0 ? "too narrow at the eye distance: p did nothing"
                                      : "too narrow at the near plane: p did nothing";
                return false;
            }
            break;
        }
    }
    // A wide volume, a large eye distance or a near plane far from the model can take the new
    // call past the bounds: it stops at them.
    keepWithinBounds(next);
    return true;
}

double modelReach(ModelKind model, float scale) {
    const ModelBox box = modelBox(model);
    double farthest = 0.0;
    for (int corner = 0; corner < 8; ++corner) {
        const ModelPoint at = boxCorner(box, corner);
        farthest = std::max(farthest, std::sqrt(at.x * at.x + at.y * at.y + at.z * at.z));
    }
    return farthest * scale;
}

bool eyeInsideModel(const CameraSetup& camera, const Vector3& move, double reach) {
    double placement[16];
    eyePlacementMatrix(camera, placement);
    const double at[3] = {move.x, move.y, move.z};
    double fromEye[3];
    for (int row = 0; row < 3; ++row) {
        fromEye[row] = placement[row] * at[0] + placement[4 + row] * at[1] +
                       placement[8 + row] * at[2] + placement[12 + row];
    }
    return length(fromEye) < reach;
}

CameraSetup eyeMovedBack(const CameraSetup& camera) {
    CameraSetup moved = camera;
    // At distance D the rectangle's top and bottom are atan(top / D) and atan(bottom / D) from
    // the line of sight; their difference is the angle when tan(angle) (D^2 + top bottom) =
    // (top - bottom) D. A rectangle far off the line of sight has no such D: there it is the
    // distance at which a rectangle of its height centred on the line would be seen so.
    const double tangent = std::tan(MOVED_BACK_FIELD_OF_VIEW * std::numbers::pi / 180.0);
    const double height = camera.top - camera.bottom;
    const double discriminant =
        height * height - 4.0 * tangent * tangent * camera.top * camera.bottom;
    const double exact = (height + std::sqrt(std::max(0.0, discriminant))) / (2.0 * tangent);
    const double centred = height / 2.0 / std::tan(std::atan(tangent) / 2.0);
    const double distance =
        std::min(MAX_MAGNITUDE, fourDigits(discriminant >= 0.0 ? exact : centred));
    const double back = distance - eyeDepth(camera);
    if (camera.lookAt) {
        // The eye goes back along its line of sight; the centre stays ahead of it.
        const double sight[3] = {camera.centre[0] - camera.eye[0], camera.centre[1] - camera.eye[1],
                                 camera.centre[2] - camera.eye[2]};
        const double unit = length(sight);
        for (int axis = 0; axis < 3; ++axis) {
            moved.eye[axis] = fourDigits(camera.eye[axis] - sight[axis] / unit * back);
        }
    } else {
        moved.eyeDistance = static_cast<float>(distance);
    }
    moved.zNear = camera.zNear + back;
    moved.zFar = camera.zFar + back;
    keepWithinBounds(moved);
    return moved;
}

namespace {

// The numbers window shows the entry, or the field again after it.
void entryChanged() {
    if (toravel.explain->state.numbersWindow != 0) {
        platformRedisplayWindow(toravel.explain->state.numbersWindow);
    }
}

// A key while a field is open for typing: Enter applies the entry, Esc cancels it, the
// entry's keys edit it; every other key does nothing until then.
void typeIntoField(unsigned char key) {
    CameraEditing& editing = toravel.explain->state.editing;
    if (key == KEY_ENTER) {
        bool taken = true;
        if (applyEntry(toravel.view.camera, fieldAt(editing.entry.field), editing.entry, &taken)) {
            noteRefusal(editing.entry.field, taken);
            endKindRound();
            clearMessage();
        }
        editing.entry = FieldEntry{};
        cameraChanged();
        return;
    }
    if (key == KEY_ESCAPE) {
        editing.entry = FieldEntry{};
        entryChanged();
        return;
    }
    if (editEntry(editing.entry, key)) {
        entryChanged();
    }
}

// Opens a field for typing, with nothing typed yet.
void openEntry(int field) {
    CameraEditing& editing = toravel.explain->state.editing;
    editing.entry = FieldEntry{};
    editing.entry.field = field;
    editing.selected = field;
    entryChanged();
}

}  // namespace

namespace {

// What each key of the table below does.
void selectNextField() {
    CameraEditing& editing = toravel.explain->state.editing;
    editing.selected = (editing.selected + 1) % currentFieldCount();
    clearMessage();
    cameraChanged();
}

void stepSelectedUp() {
    stepSelected(1.0);
}

void stepSelectedDown() {
    stepSelected(-1.0);
}

void switchStretch() {
    toravel.view.stretchFixed = toravel.view.stretchFixed == 0 ? 1 : 0;
    endKindRound();
    clearMessage();
    cameraChanged();
}

void switchFraming() {
    toravel.explain->state.framing =
        toravel.explain->state.framing == OutsideFraming::EyeNearAndModel
            ? OutsideFraming::WholeVolume
            : OutsideFraming::EyeNearAndModel;
    if (toravel.explain->state.outsideWindow != 0) {
        platformRedisplayWindow(toravel.explain->state.outsideWindow);
    }
}

void nextClipStage() {
    toravel.explain->state.clipStage = static_cast<ClipStage>(
        (static_cast<int>(toravel.explain->state.clipStage) + 1) % CLIP_STAGE_COUNT);
    if (toravel.explain->state.clipWindow != 0) {
        platformRedisplayWindow(toravel.explain->state.clipWindow);
    }
}

// The next model; the grid is the axes' own, drawn while `gridOn` is set.
void nextModel() {
    const bool squares = toravel.view.model == ModelKind::NearlyCoplanarSquares;
    toravel.view.model =
        static_cast<ModelKind>((static_cast<int>(toravel.view.model) + 1) % MODEL_KIND_COUNT);
    toravel.view.gridOn = toravel.view.model == ModelKind::Grid ? 1 : 0;
    if (squares != (toravel.view.model == ModelKind::NearlyCoplanarSquares)) {
        // The depth step's lines come or go: the numbers window grows or shrinks.
        placeExplainWindowsAgain();
    }
    probeModelChanged();
    cameraChanged();
}

void resetPose() {
    resetModelPose(toravel.view);
    cameraChanged();
}

void largerText() {
    stepTextSize(1);
}

void smallerText() {
    stepTextSize(-1);
}

// The next set-up comes with its own values: the edits are forgotten (the viewer then loads
// it).
void forgetEdits() {
    toravel.explain->state.editing = CameraEditing{};
}

// Home: the set-up's own values; in the outside and clip-space windows their camera too.
void goHome() {
    restorePreset();
    if (platformCurrentWindow() == toravel.explain->state.outsideWindow) {
        toravel.explain->state.orbit = OutsideOrbit{};
    }
    if (platformCurrentWindow() == toravel.explain->state.clipWindow) {
        toravel.explain->state.clipOrbit = OutsideOrbit{};
    }
    cameraChanged();
}

}  // namespace

const ExplainKey EXPLAIN_KEYS[] = {
    {KEY_TAB, selectNextField},
    {'+', stepSelectedUp},
    {'=', stepSelectedUp},
    {'-', stepSelectedDown},
    {'p', switchKind},
    {'l', switchEyePlacement},
    {'f', switchStretch},
    {'v', switchFraming},
    {'c', nextClipStage},
    {'k', stepProbe},
    {'w', printFrameCode},
    {'m', nextModel},
    {'0', resetPose},
    {'o', reopenExplainWindows},
    {']', largerText},
    {'[', smallerText},
    {KEY_SPACE, forgetEdits, true},
};
const int EXPLAIN_KEY_COUNT = static_cast<int>(std::size(EXPLAIN_KEYS));

const ExplainKey EXPLAIN_SPECIAL_KEYS[] = {
    {PLATFORM_KEY_HOME, goHome},
    {PLATFORM_KEY_F1, switchKeyHelp},
};
const int EXPLAIN_SPECIAL_KEY_COUNT = static_cast<int>(std::size(EXPLAIN_SPECIAL_KEYS));

namespace {

// The table's entry for a key; null for a key the explaining windows leave to the viewer.
const ExplainKey* explainKey(const ExplainKey keys[], int count, int key) {
    const ExplainKey* found = std::find_if(
        keys, keys + count, [key](const ExplainKey& entry) { return entry.key == key; });
    return found == keys + count ? nullptr : found;
}

}  // namespace

void onExplainKeyboard(unsigned char key, int x, int y) {
    if (toravel.explain->state.editing.entry.field >= 0) {
        typeIntoField(key);
        return;
    }
    const ExplainKey* action = explainKey(EXPLAIN_KEYS, EXPLAIN_KEY_COUNT, key);
    if (action != nullptr) {
        action->act();
        if (!action->viewerToo) {
            return;
        }
    }
    forwardKeyboard(key, x, y);
}

void onExplainSpecialKey(int key, int x, int y) {
    if (toravel.explain->state.editing.entry.field >= 0) {
        return;  // no command while a field is open for typing
    }
    const ExplainKey* action = explainKey(EXPLAIN_SPECIAL_KEYS, EXPLAIN_SPECIAL_KEY_COUNT, key);
    if (action != nullptr) {
        action->act();
        return;
    }
    forwardSpecialKey(key, x, y);
}

namespace {

// The field under window position (x, y) of the numbers window, origin at the top left.
int fieldUnder(int x, int y) {
    return fieldAtPoint(toravel.explain->numbersShown, toravel.explain->numbersLaidOut, x, y);
}

void hover(int field) {
    CameraEditing& editing = toravel.explain->state.editing;
    if (editing.hovered != field) {
        editing.hovered = field;
        platformRedisplay();
    }
}

}  // namespace

void onNumbersMouse(int button, int state, int x, int y) {
    CameraEditing& editing = toravel.explain->state.editing;
    if (state == PLATFORM_DOWN && button <= PLATFORM_RIGHT_BUTTON && editing.entry.field >= 0) {
        // A button pressed elsewhere or anew leaves the entry unapplied; the wheel does not.
        editing.entry = FieldEntry{};
        entryChanged();
    }
    if (button == PLATFORM_LEFT_BUTTON && state == PLATFORM_DOWN) {
        const int field = fieldUnder(x, y);
        if (field < 0) {
            return;  // a drag that starts on no field does nothing
        }
        startDrag(editing.drag, x, y);
        editing.dragged = field;
        editing.selected = field;
        editing.dragStartValue = fieldValue(toravel.view.camera, fieldAt(field));
        editing.dragFine = (platformModifiers() & PLATFORM_ACTIVE_SHIFT) != 0;
        endKindRound();
        clearMessage();
        cameraChanged();
        return;
    }
    if (button == PLATFORM_LEFT_BUTTON && state == PLATFORM_UP) {
        const Drag& drag = editing.drag;
        if (endDrag(editing.drag, DragEnd::Release, button) && !drag.moved &&
            std::abs(x - drag.startX) < PIXELS_PER_STEP &&
            std::abs(y - drag.startY) < PIXELS_PER_STEP) {
            openEntry(editing.dragged);  // a click: the field is open for typing
        }
        return;
    }
    if (button != PLATFORM_LEFT_BUTTON && state == PLATFORM_DOWN) {
        // Another button with the left one up: a lost release's drag.
        endDrag(editing.drag, DragEnd::OtherButtonPressed, button);
    }
    if (button != PLATFORM_LEFT_BUTTON) {
        forwardMouse(button, state, x, y);
    }
}

void onNumbersMotion(int x, int y) {
    CameraEditing& editing = toravel.explain->state.editing;
    Drag& drag = editing.drag;
    if (!drag.active) {
        return;  // a drag that started on no field turns nothing
    }
    if (std::abs(x - drag.startX) >= PIXELS_PER_STEP ||
        std::abs(y - drag.startY) >= PIXELS_PER_STEP) {
        drag.moved = true;
    }
    // Whole steps from the value the drag started at, so the result does not depend on how
    // the motion events were grouped.
    const double steps =
        std::trunc(static_cast<double>(static_cast<long long>(x) - drag.startX) / PIXELS_PER_STEP);
    const CameraField field = fieldAt(editing.dragged);
    noteRefusal(editing.dragged,
                setFieldValue(toravel.view.camera, field,
                              steppedFieldValue(toravel.view.camera, field, editing.dragStartValue,
                                                editing.dragFine ? steps / 10.0 : steps)));
    cameraChanged();
}

void onNumbersPassiveMotion(int x, int y) {
    // No button is held: any drag here is over.
    endDrag(toravel.explain->state.editing.drag, DragEnd::MoveWithNoButton);
    hover(fieldUnder(x, y));
    forwardPassiveMotion(x, y);
}

void onNumbersEntry(int state) {
    // A field drag goes on past the window's edges: the button's release ends it, or, if that
    // is lost, the next move with no button or another button's press.
    if (state == PLATFORM_LEFT) {
        hover(-1);  // no field is under a pointer that has gone
    }
    forwardEntry(state);
}
