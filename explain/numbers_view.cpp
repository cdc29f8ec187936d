// The numbers window: what the main window's picture is made of, one item a line, with the
// camera's arguments as fields that the pointer and the keys edit.
#include <GL/glut.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "explain/explain.h"

namespace {

constexpr const char* KIND_NAMES[] = {"orthographic", "frustum", "perspective"};
constexpr float colorHeading[4] = {0.45f, 0.85f, 1.0f, 1.0f};
constexpr float colorValue[4] = {0.95f, 0.95f, 0.95f, 1.0f};
constexpr float colorSelected[4] = {1.0f, 0.9f, 0.3f, 1.0f};
constexpr float colorAtBound[4] = {1.0f, 0.45f, 0.35f, 1.0f};
constexpr float colorHovered[4] = {0.3f, 0.3f, 0.42f, 1.0f};
constexpr float colorMessage[4] = {1.0f, 0.6f, 0.2f, 1.0f};
constexpr float numbersBackground[4] = {0.12f, 0.12f, 0.15f, 1.0f};

NumbersLine& addLine(NumbersText& text, bool heading, char greekSymbol, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

NumbersLine& addLine(NumbersText& text, bool heading, char greekSymbol, const char* format, ...) {
    NumbersLine& line = text.lines[std::min(text.count, NUMBERS_LINE_COUNT - 1)];
    text.count = std::min(text.count + 1, NUMBERS_LINE_COUNT);
    line.heading = heading;
    line.greekSymbol = greekSymbol;
    line.warning = false;
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line.text, sizeof line.text, format, arguments);
    va_end(arguments);
    return line;
}

// Appends to a line of the text.
void append(NumbersLine& line, const char* format, double value)
    __attribute__((format(printf, 2, 0)));
void append(NumbersLine& line, const char* format, double value) {
    const size_t used = std::strlen(line.text);
    std::snprintf(line.text + used, sizeof line.text - used, format, value);
}

void appendText(NumbersLine& line, const char* text) {
    const size_t used = std::strlen(line.text);
    std::snprintf(line.text + used, sizeof line.text - used, "%s", text);
}

// Appends a field's value to the line of the text it is on and notes where it stands.
void appendField(NumbersText& text, NumbersLine& line, double value) {
    NumbersFieldPlace& place = text.fields[std::min(text.fieldCount, CAMERA_FIELD_MAX - 1)];
    place.line = static_cast<int>(&line - text.lines);
    place.column = static_cast<int>(std::strlen(line.text));
    append(line, "%.4g", value);
    place.length = static_cast<int>(std::strlen(line.text)) - place.column;
    text.fieldCount = std::min(text.fieldCount + 1, CAMERA_FIELD_MAX);
}

// Each entry with a space before it, so that no two entries run together however wide.
void addMatrix(NumbersText& text, const char* name, const double matrix[16]) {
    addLine(text, true, 0, "%s", name);
    for (int row = 0; row < 4; ++row) {
        addLine(text, false, 0, "%10.4f %10.4f %10.4f %10.4f", matrix[row], matrix[4 + row],
                matrix[8 + row], matrix[12 + row]);
    }
}

// The call the frame issues, one field per argument, and the eye placement with the eye
// distance as a field.
void addCalls(NumbersText& text, const CameraSetup& issued) {
    static constexpr const char* CALL_NAMES[] = {"glOrtho(", "glFrustum(", "gluPerspective("};
    NumbersLine& call =
        addLine(text, false, 0, "%s", CALL_NAMES[static_cast<int>(issued.projection)]);
    CameraField fields[CAMERA_FIELD_MAX];
    const int count = cameraFields(issued.projection, fields);
    for (int i = 0; i + 1 < count; ++i) {
        if (i > 0) {
            appendText(call, ", ");
        }
        appendField(text, call, fieldValue(issued, fields[i]));
    }
    appendText(call, ")");
    NumbersLine& eye = addLine(text, false, 0, "%s", "glTranslatef(0, 0, -");
    appendField(text, eye, issued.eyeDistance);
    appendText(eye, issued.eyeDistance == 0.0f ? "): not issued at 0" : ")");
}

}  // namespace

void frameMatrices(const CameraSetup& camera, double projection[16], double modelview[16]) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    {  // this window's projection
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        {  // this window's model-view matrix
            applyCameraSetup(camera);
            applyModelTransform();
            glGetDoublev(GL_PROJECTION_MATRIX, projection);
            glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        }
        glPopMatrix();  // this window's model-view matrix
        glMatrixMode(GL_PROJECTION);
    }
    glPopMatrix();  // this window's projection
    glMatrixMode(GL_MODELVIEW);
}

NumbersLine& addNumbersLine(NumbersText& text, bool heading, const char* format, ...) {
    NumbersLine& line = addLine(text, heading, 0, "%s", "");
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line.text, sizeof line.text, format, arguments);
    va_end(arguments);
    return line;
}

void describeMainFrame(NumbersText& text) {
    text.count = 0;
    text.fieldCount = 0;
    const int mode = viewState.cameraMode;
    const CameraSetup& camera = viewState.camera;
    const int width = windowSize.width;
    const int height = windowSize.height;
    const CameraSetup issued = issuedCamera(camera, viewState.stretchFixed, width, height);
    const bool edited = !(camera == cameraSetups[mode]);
    const char* kind = KIND_NAMES[static_cast<int>(camera.projection)];
    NumbersLine& heading = addLine(text, true, 0, "set-up %d: %s", mode, kind);
    if (camera.eyeDistance == 0.0f) {
        appendText(heading, ", no eye distance");
    } else {
        append(heading, ", eye at %g", camera.eyeDistance);
    }
    if (edited) {
        appendText(heading, ", edited");
    }
    addCalls(text, issued);

    if (issued.projection == Projection::Orthographic) {
        const double across = issued.right - issued.left;
        const double up = issued.top - issued.bottom;
        addLine(text, false, 0, "parallel rays: %.4g by %.4g units, aspect ratio %.3g", across, up,
                across / up);
    } else {
        const CrossSection section = crossSectionAt(issued, issued.zNear);
        addLine(text, false, 'q', " = %.2f degrees high, %.2f wide, aspect ratio %.3g",
                verticalFieldOfView(issued), horizontalFieldOfView(issued),
                (section.right - section.left) / (section.top - section.bottom));
    }

    if (width <= 0 || height <= 0) {
        addLine(text, false, 0, "window %d x %d: not stretched", width, height);
    } else if (viewState.stretchFixed != 0) {
        addLine(text, false, 0, "window %d x %d: stretch fixed, aspect %.2f : 1", width, height,
                static_cast<double>(width) / height);
    } else if (width == height) {
        addLine(text, false, 0, "window %d x %d: not stretched", width, height);
    } else if (width > height) {
        addLine(text, false, 0, "window %d x %d: stretched %.2f : 1 wide", width, height,
                static_cast<double>(width) / height);
    } else {
        addLine(text, false, 0, "window %d x %d: stretched %.2f : 1 tall", width, height,
                static_cast<double>(height) / width);
    }
    if (explainState.editing.message[0] != '\0') {
        addLine(text, false, 0, "%s", explainState.editing.message).warning = true;
    }

    double projection[16];
    double modelview[16];
    frameMatrices(issued, projection, modelview);
    addMatrix(text, "projection matrix", projection);
    addMatrix(text, "model-view matrix", modelview);

    const Vector3& t = viewState.translation;
    addLine(text, false, 0, "move (%.2f, %.2f, %.2f)", t.x, t.y, t.z);
    addLine(text, false, 0, "turns %.1f about x, %.1f about y", viewState.angleX, viewState.angleY);
    addLine(text, false, 0, "scale %.4g", viewState.scale);
    addLine(text, false, 0, "lighting %s", viewState.lightingOn != 0 ? "on" : "off");
    describeProbe(text);
}

namespace {

// Window x of a column and the baseline of a line of the numbers window.
float columnX(int column) {
    return static_cast<float>(NUMBERS_MARGIN + NUMBERS_CHARACTER_WIDTH * column);
}

float baselineOf(int line, int height) {
    return static_cast<float>(height - NUMBERS_MARGIN - NUMBERS_LINE_HEIGHT * (line + 1) + 4);
}

void drawString(float x, float baseline, const char* text, TextoverlayFont font) {
    textoverlaySetAnchor(x, baseline, 0.0f);
    textoverlayDraw(font, 0, "%s", text);
}

// The fields over the line already drawn: hovered on a lighter ground, the selected one and
// those at a bound in colours of their own.
void drawFields(const NumbersText& text, int height, bool ground) {
    CameraField fields[CAMERA_FIELD_MAX];
    cameraFields(viewState.camera.projection, fields);
    const CameraEditing& editing = explainState.editing;
    for (int i = 0; i < text.fieldCount; ++i) {
        const NumbersFieldPlace& place = text.fields[i];
        const float left = columnX(place.column) - 1.0f;
        const float right = columnX(place.column + place.length) + 1.0f;
        const float top =
            static_cast<float>(height - NUMBERS_MARGIN - NUMBERS_LINE_HEIGHT * place.line);
        if (ground) {
            if (i == editing.hovered || i == editing.dragged) {
                glColor4fv(colorHovered);
                glRectf(left, top - static_cast<float>(NUMBERS_LINE_HEIGHT), right, top);
            }
            continue;
        }
        const bool atBound = fieldAtBound(viewState.camera, fields[i]);
        if (!atBound && i != editing.selected) {
            continue;
        }
        glColor4fv(atBound ? colorAtBound : colorSelected);
        char value[NUMBERS_LINE_SIZE];
        std::snprintf(value, sizeof value, "%.*s", place.length,
                      text.lines[place.line].text + place.column);
        drawString(columnX(place.column), baselineOf(place.line, height), value,
                   TEXTOVERLAY_FONT_NORMAL);
        if (i == editing.selected) {
            const float underline = baselineOf(place.line, height) - 2.0f;
            glRectf(left + 1.0f, underline - 1.0f, right - 1.0f, underline);
        }
    }
}

}  // namespace

void drawNumbersView() {
    NumbersText& text = numbersShown;
    describeMainFrame(text);

    const int width = std::max(1, explainState.numbersWidth);
    const int height = std::max(1, explainState.numbersHeight);
    glClearColor(numbersBackground[0], numbersBackground[1], numbersBackground[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);

    drawFields(text, height, true);
    for (int i = 0; i < text.count; ++i) {
        const NumbersLine& line = text.lines[i];
        const float baseline = baselineOf(i, height);
        float x = columnX(0);
        glColor4fv(line.warning ? colorMessage : line.heading ? colorHeading : colorValue);
        if (line.greekSymbol != 0) {
            textoverlaySetAnchor(x, baseline, 0.0f);
            textoverlayDraw(TEXTOVERLAY_FONT_GREEK, 0, "%c", line.greekSymbol);
            x += static_cast<float>(NUMBERS_CHARACTER_WIDTH);
        }
        drawString(x, baseline, line.text, TEXTOVERLAY_FONT_NORMAL);
    }
    drawFields(text, height, false);
    drawDepthPlot(width, height);
}
