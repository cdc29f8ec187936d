// The numbers window: what the main window's picture is made of, one item a line, with the
// camera's arguments as fields that the pointer and the keys edit.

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

// Appends a field's value to the line of the text it is on and notes where it stands. The
// field open for typing shows what is typed so far and a mark where the next character goes.
void appendField(const ToravelState& state, NumbersText& text, NumbersLine& line, double value) {
    const int index = std::min(text.fieldCount, CAMERA_FIELD_MAX - 1);
    NumbersFieldPlace& place = text.fields[index];
    place.line = static_cast<int>(&line - text.lines);
    place.column = static_cast<int>(std::strlen(line.text));
    const FieldEntry& entry = state.explain->state.editing.entry;
    if (entry.field == index) {
        appendText(line, entry.text);
        appendText(line, "_");
    } else {
        appendText(line, formatNumber("%.4g", value).text);
    }
    place.length = static_cast<int>(std::strlen(line.text)) - place.column;
    text.fieldCount = std::min(text.fieldCount + 1, CAMERA_FIELD_MAX);
}

// Each entry with a space before it, so that no two entries run together however wide.
void addMatrix(NumbersText& text, const char* name, const double matrix[16]) {
    addLine(text, true, 0, "%s", name);
    for (int row = 0; row < 4; ++row) {
        addLine(text, false, 0, "%s %s %s %s", formatNumber("%10.4f", matrix[row]).text,
                formatNumber("%10.4f", matrix[4 + row]).text,
                formatNumber("%10.4f", matrix[8 + row]).text,
                formatNumber("%10.4f", matrix[12 + row]).text);
    }
}

// The call the frame issues, one field per argument, and the eye placement: the eye distance
// as a field, or gluLookAt's nine.
void addCalls(const ToravelState& state, NumbersText& text, const CameraSetup& issued) {
    static constexpr const char* CALL_NAMES[] = {"glOrtho(", "glFrustum(", "gluPerspective("};
    NumbersLine& call =
        addLine(text, false, 0, "%s", CALL_NAMES[static_cast<int>(issued.projection)]);
    CameraField fields[CAMERA_FIELD_MAX];
    const int count = cameraFields(issued.projection, fields);
    for (int i = 0; i + 1 < count; ++i) {
        if (i > 0) {
            appendText(call, ", ");
        }
        appendField(state, text, call, fieldValue(issued, fields[i]));
    }
    appendText(call, ")");
    if (issued.lookAt) {
        NumbersLine& eye = addLine(text, false, 0, "%s", "gluLookAt(");
        const int total = cameraFields(issued, fields);
        for (int i = count - 1; i < total; ++i) {
            if (i > count - 1) {
                appendText(eye, ", ");
            }
            appendField(state, text, eye, fieldValue(issued, fields[i]));
        }
        appendText(eye, ")");
        return;
    }
    // The field shows the distance, the sign before it the direction; at 0 there is none.
    NumbersLine& eye =
        addLine(text, false, 0, "glTranslatef(0, 0, %s", issued.eyeDistance == 0.0f ? "" : "-");
    appendField(state, text, eye, issued.eyeDistance);
    appendText(eye, issued.eyeDistance == 0.0f ? "): not issued at 0" : ")");
}

}  // namespace

NumberText formatNumber(const char* format, double value) {
    NumberText number;
    std::snprintf(number.text, sizeof number.text, format, value);
    char* minus = std::strchr(number.text, '-');
    // A sign before zeros and no other digit (an exponent's sign follows a digit other than
    // 0; "-inf" and "-nan" keep theirs).
    if (minus != nullptr && std::strchr(number.text, '0') != nullptr &&
        std::strpbrk(number.text, "123456789") == nullptr) {
        if (minus != number.text) {
            *minus = ' ';  // padded to a width: the width stays
        } else {
            std::memmove(minus, minus + 1, std::strlen(minus));
        }
    }
    return number;
}

NumberText formatCoordinate(double value) {
    return formatNumber(std::abs(value) < COORDINATE_EXPONENT_FROM ? "%.4f" : "%.3e", value);
}

NumbersLine& addNumbersLine(NumbersText& text, bool heading, const char* format, ...) {
    NumbersLine& line = addLine(text, heading, 0, "%s", "");
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line.text, sizeof line.text, format, arguments);
    va_end(arguments);
    return line;
}

void describeMainFrame(const ToravelState& state, NumbersText& text, const FrameSetup& frame) {
    text.count = 0;
    text.fieldCount = 0;
    const int mode = state.view.cameraMode;
    const CameraSetup& camera = state.view.camera;
    const int width = state.window.width;
    const int height = state.window.height;
    const CameraSetup& issued = frame.issued;
    const bool edited = !(camera == cameraSetups[mode]);
    const char* kind = KIND_NAMES[static_cast<int>(camera.projection)];
    NumbersLine& heading = addLine(text, true, 0, "set-up %d: %s", mode, kind);
    if (camera.lookAt) {
        appendText(heading, ", eye looking at a point");
    } else if (camera.eyeDistance == 0.0f) {
        appendText(heading, ", no eye distance");
    } else {
        append(heading, ", eye at %g", camera.eyeDistance);
    }
    if (edited) {
        appendText(heading, ", edited");
    }
    addCalls(state, text, issued);

    if (issued.projection == Projection::Orthographic) {
        const double across = issued.right - issued.left;
        const double up = issued.top - issued.bottom;
        addLine(text, false, 0, "parallel rays: %.4g by %.4g units, aspect ratio %.3g", across, up,
                across / up);
    } else if (issued.left != -issued.right || issued.bottom != -issued.top) {
        // An asymmetric frustum: each side at its own angle from the line of sight.
        const SideAngles angles = sideAngles(issued);
        addLine(text, false, 'q', ": left %s, right %s, below %s, above %s degrees",
                formatNumber("%.2f", angles.left).text, formatNumber("%.2f", angles.right).text,
                formatNumber("%.2f", angles.bottom).text, formatNumber("%.2f", angles.top).text);
    } else {
        const CrossSection section = crossSectionAt(issued, issued.zNear);
        addLine(text, false, 'q', " = %.2f degrees high, %.2f wide, aspect ratio %.3g",
                verticalFieldOfView(issued), horizontalFieldOfView(issued),
                (section.right - section.left) / (section.top - section.bottom));
    }

    if (width <= 0 || height <= 0) {
        addLine(text, false, 0, "window %d x %d: not stretched", width, height);
    } else if (state.view.stretchFixed != 0) {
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
    if (state.explain->state.editing.message[0] != '\0') {
        addLine(text, false, 0, "%s", state.explain->state.editing.message).warning = true;
    }

    const double* projection = frame.projection;
    const double* modelview = frame.modelView;
    addMatrix(text, "projection matrix", projection);
    addMatrix(text, "model-view matrix", modelview);

    const Vector3& t = state.view.translation;
    addLine(text, false, 0, "move (%s, %s, %s)", formatCoordinate(t.x).text,
            formatCoordinate(t.y).text, formatCoordinate(t.z).text);
    addLine(text, false, 0, "turns %s about x, %s about y",
            formatNumber("%.1f", state.view.angleX).text,
            formatNumber("%.1f", state.view.angleY).text);
    addLine(text, false, 0, "scale %.4g", state.view.scale);
    NumbersLine& lighting =
        addLine(text, false, 0, "lighting %s", state.view.lightingOn != 0 ? "on" : "off");
    if (state.depthBuffer.asked != 0) {
        // Asked for on the command line: what the main window has, on a line of its length.
        append(lighting, ", depth buffer: %g bits", state.depthBuffer.bits);
    }
    if (state.view.model == ModelKind::NearlyCoplanarSquares) {
        describeDepthStep(text, issued, projection, modelview, state.depthBuffer.bits);
    }
    describeProbe(state, text, frame);
}

namespace {

// Lines the text has without the probe's: five about the call, a message, the two matrices
// with their headings, four about the model.
constexpr int NUMBERS_BASE_LINES = 21;
constexpr int NUMBERS_MATRIX_LINES = 10;

// The least width at which the longest call stays on one line at a text size.
int normalLeastWidth(const ExplainText& font) {
    return 2 * font.margin + font.characterWidth * NUMBERS_CALL_COLUMNS;
}

// Lays a line out in compact rows of `columns` characters (the first `first` fewer) and adds
// them to the layout.
void wrapLine(const char* text, int columns, int first, int line, NumbersLayout& layout) {
    TextRow rows[NUMBERS_ROW_MAX];
    const int count =
        wrapText(text, static_cast<int>(std::strlen(text)), columns, first, rows, NUMBERS_ROW_MAX);
    for (int r = 0; r < count && layout.rowCount < NUMBERS_ROW_MAX; ++r) {
        layout.rows[layout.rowCount++] = {line, rows[r].first, rows[r].length,
                                          r == 0 ? 0 : COMPACT_INDENT};
    }
}

// Columns of the wrapped text at a width; never so few that a row holds nothing.
int wrapColumns(int width, const NumbersLayout& layout) {
    return std::max(WRAP_WORD_ROOM + COMPACT_INDENT + 1,
                    (width - 2 * layout.margin) / layout.characterWidth);
}

}  // namespace

int depthPlotLeft(const ExplainText& font) {
    return font.margin + font.characterWidth * NUMBERS_TEXT_COLUMNS;
}

NumbersLayout layOutNumbers(const NumbersText& text, int width, int height,
                            const ExplainText& font) {
    NumbersLayout layout;
    layout.font = font;
    layout.wrapped = width < normalLeastWidth(font);
    layout.compact = layout.wrapped && font.step == 0;
    layout.characterWidth = layout.compact ? COMPACT_CHARACTER_WIDTH : font.characterWidth;
    layout.lineHeight = layout.compact ? COMPACT_LINE_HEIGHT : font.lineHeight;
    layout.margin = layout.compact ? COMPACT_MARGIN : font.margin;
    layout.baseline = layout.compact ? 0 : font.baseline;
    layout.depthPlot = !layout.wrapped && width - font.margin - depthPlotLeft(font) >=
                                              textPixels(font, DEPTH_PLOT_LEAST_WIDTH);
    const int columns = wrapColumns(width, layout);
    for (int i = 0; i < text.count; ++i) {
        const NumbersLine& line = text.lines[i];
        if (layout.wrapped) {
            wrapLine(line.text, columns, line.greekSymbol != 0 ? 1 : 0, i, layout);
        } else if (layout.rowCount < NUMBERS_ROW_MAX) {
            layout.rows[layout.rowCount++] = {i, 0, static_cast<int>(std::strlen(line.text)), 0};
        }
    }
    // A row is shown when its glyphs' lowest row stays inside the window: a compact row's
    // cells end at its bottom, a normal row's descenders under its baseline, above its bottom
    // (2 pixels under and 4 above at size 1).
    const int descent = layout.compact ? 0 : font.descent - font.baseline;
    layout.rowsShown = 0;
    while (layout.rowsShown < layout.rowCount &&
           layout.margin + layout.lineHeight * (layout.rowsShown + 1) + descent <= height) {
        ++layout.rowsShown;
    }
    return layout;
}

bool fieldBox(const NumbersLayout& layout, const NumbersFieldPlace& place, FieldBox& box) {
    for (int r = 0; r < layout.rowsShown; ++r) {
        const NumbersRow& row = layout.rows[r];
        if (row.line == place.line && place.column >= row.first &&
            place.column < row.first + std::max(row.length, 1)) {
            box.row = r;
            box.left =
                layout.margin + layout.characterWidth * (row.indent + place.column - row.first);
            box.right = box.left + layout.characterWidth * place.length;
            box.top = layout.margin + layout.lineHeight * r;
            box.bottom = box.top + layout.lineHeight;
            return true;
        }
    }
    return false;
}

int fieldAtPoint(const NumbersText& text, const NumbersLayout& layout, int x, int y) {
    for (int i = 0; i < text.fieldCount; ++i) {
        const NumbersFieldPlace& place = text.fields[i];
        FieldBox box;
        // The highlight covers the pixels from one left of the first character to one right
        // of the last, and the row's whole height.
        if (place.line >= 0 && fieldBox(layout, place, box) && y >= box.top && y < box.bottom &&
            x >= box.left - 1 && x <= box.right) {
            return i;
        }
    }
    return -1;
}

namespace {

// The sizes at one text size, worth `worth` times what they are worth at their own.
void sizeChoicesAt(bool probe, bool depthLines, const ExplainText& font, double worth,
                   NumbersSizeChoice choices[]) {
    const int lines = NUMBERS_BASE_LINES + (probe ? PROBE_LINE_COUNT : 0) +
                      (depthLines ? NUMBERS_DEPTH_LINE_COUNT : 0);
    // The natural size grows with the text; the depth plot takes the room the narrower
    // characters of a loaded font leave.
    const int height = font.lineHeight * lines + textPixels(font, NUMBERS_LINE_HEIGHT);
    const int plotLeft = depthPlotLeft(font);
    const int natural =
        std::max(textPixels(font, NUMBERS_NATURAL_WIDTH),
                 plotLeft + textPixels(font, NUMBERS_NATURAL_WIDTH - DEPTH_PLOT_LEFT));
    choices[0] = {{natural, height}, worth};
    choices[1] = {{font.margin + plotLeft + textPixels(font, DEPTH_PLOT_LEAST_WIDTH), height},
                  0.97 * worth};
    choices[2] = {{normalLeastWidth(font), height}, 0.94 * worth};
    // The wrapped text (at size 1 compact) as wide as the call, as the other lines, as a matrix
    // row; its rows for the longest lines.
    const bool compact = font.step == 0;
    const int margin = compact ? COMPACT_MARGIN : font.margin;
    const int characterWidth = compact ? COMPACT_CHARACTER_WIDTH : font.characterWidth;
    const int lineHeight = compact ? COMPACT_LINE_HEIGHT : font.lineHeight;
    const int wrapColumnChoices[] = {NUMBERS_CALL_COLUMNS, NUMBERS_TEXT_COLUMNS,
                                     NUMBERS_MATRIX_COLUMNS};
    for (int k = 0; k < 3; ++k) {
        const int columns = wrapColumnChoices[k];
        const int rows = wrapText(nullptr, NUMBERS_CALL_COLUMNS, columns, 0, nullptr, 0) +
                         NUMBERS_MATRIX_LINES *
                             wrapText(nullptr, NUMBERS_MATRIX_COLUMNS, columns, 0, nullptr, 0) +
                         (lines - 1 - NUMBERS_MATRIX_LINES) *
                             wrapText(nullptr, NUMBERS_TEXT_COLUMNS, columns, 0, nullptr, 0);
        choices[3 + k] = {{2 * margin + characterWidth * columns, 2 * margin + lineHeight * rows},
                          (0.45 - 0.01 * k) * worth};
    }
}

}  // namespace

int numbersSizeChoices(bool probe, bool depthLines, int step,
                       NumbersSizeChoice choices[NUMBERS_SIZE_CHOICE_MAX]) {
    const int top = std::clamp(step, 0, TEXT_SIZE_STEP_COUNT - 1);
    double worth = 1.0;
    int count = 0;
    for (int s = top; s >= 0; --s) {
        sizeChoicesAt(probe, depthLines, explainTextAt(s), worth, choices + count);
        count += NUMBERS_SIZE_CHOICE_COUNT;
        worth *= NUMBERS_SMALLER_STEP_QUALITY;
    }
    return count;
}

namespace {

// Where the characters of a row start: the window x of one of its columns and the baseline of
// a normal row or the bottom of a compact row's character cells, from the window's bottom.
float columnX(const NumbersLayout& layout, const NumbersRow& row, int column) {
    return static_cast<float>(layout.margin +
                              layout.characterWidth * (row.indent + column - row.first));
}

float rowY(const NumbersLayout& layout, int r, int height) {
    const int bottom = height - layout.margin - layout.lineHeight * (r + 1);
    return static_cast<float>(bottom + layout.baseline);
}

// Draws characters of a row in the current colour, in the layout's font.
void drawRowText(Renderer& renderer, const NumbersLayout& layout, float x, float y,
                 char greekSymbol, const char* text, int length) {
    if (layout.compact) {
        drawCompactText(renderer, x, y, greekSymbol, text, length);
        return;
    }
    drawExplainText(renderer, layout.font, x, y, greekSymbol, text, length);
}

// The fields over the line already drawn: hovered on a lighter ground, the selected one and
// those at a bound in colours of their own.
void drawFields(Renderer& renderer, const ToravelState& state, const NumbersText& text,
                const NumbersLayout& layout, int height, bool ground) {
    CameraField fields[CAMERA_FIELD_MAX];
    cameraFields(state.view.camera, fields);
    const CameraEditing& editing = state.explain->state.editing;
    for (int i = 0; i < text.fieldCount; ++i) {
        const NumbersFieldPlace& place = text.fields[i];
        FieldBox box;
        if (place.line < 0 || !fieldBox(layout, place, box)) {
            continue;
        }
        const float left = static_cast<float>(box.left) - 1.0f;
        const float right = static_cast<float>(box.right) + 1.0f;
        const float top = static_cast<float>(height - box.top);
        if (ground) {
            if (i == editing.hovered || (editing.drag.active && i == editing.dragged)) {
                rendererColour(renderer, colorHovered);
                rendererRect(renderer, left, top - static_cast<float>(layout.lineHeight), right,
                             top);
            }
            continue;
        }
        const bool atBound = fieldAtBound(state.view.camera, fields[i]) || i == editing.refused;
        if (!atBound && i != editing.selected) {
            continue;
        }
        rendererColour(renderer, atBound ? colorAtBound : colorSelected);
        const float y = rowY(layout, box.row, height);
        drawRowText(renderer, layout, static_cast<float>(box.left), y, 0,
                    text.lines[place.line].text + place.column, place.length);
        if (i == editing.selected) {
            const float underline = layout.compact ? y + 1.0f : y - layout.baseline / 2;
            rendererRect(renderer, left + 1.0f, underline - 1.0f, right - 1.0f, underline);
        }
    }
}

}  // namespace

void drawNumbersView(Renderer& renderer, const ToravelState& state, const FrameSetup& frame) {
    NumbersText& text = state.explain->numbersShown;
    describeMainFrame(state, text, frame);

    const int width = std::max(1, state.explain->state.numbersWidth);
    const int height = std::max(1, state.explain->state.numbersHeight);
    NumbersLayout& layout = state.explain->numbersLaidOut;
    layout = layOutNumbers(text, width, height);
    rendererClearColour(renderer, numbersBackground[0], numbersBackground[1], numbersBackground[2],
                        1.0f);
    rendererClear(renderer, true, true);
    rendererViewport(renderer, 0, 0, width, height);
    rendererMatrixMode(renderer, RenderMatrix::Projection);
    rendererLoadIdentity(renderer);
    rendererOrtho(renderer, 0.0, width, 0.0, height, -1.0, 1.0);
    rendererMatrixMode(renderer, RenderMatrix::ModelView);
    rendererLoadIdentity(renderer);
    rendererEnable(renderer, RenderCapability::Lighting, false);

    drawFields(renderer, state, text, layout, height, true);
    for (int r = 0; r < layout.rowsShown; ++r) {
        const NumbersRow& row = layout.rows[r];
        const NumbersLine& line = text.lines[row.line];
        rendererColour(renderer, line.warning   ? colorMessage
                                 : line.heading ? colorHeading
                                                : colorValue);
        drawRowText(renderer, layout, columnX(layout, row, row.first), rowY(layout, r, height),
                    row.first == 0 ? line.greekSymbol : 0, line.text + row.first, row.length);
    }
    drawFields(renderer, state, text, layout, height, false);
    if (layout.depthPlot) {
        drawDepthPlot(renderer, state, frame, width, height);
    }
}
