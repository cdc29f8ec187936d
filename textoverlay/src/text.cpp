// Anchored text: the anchor's raster position, formatting, and each output drawn straight at
// its window position, with the caller's state saved before and restored after.
#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "glyphs.h"
#include "textoverlay/textoverlay.h"

using namespace textoverlay_detail;

TextState textState;

namespace {

// The bytes handed to glCallLists: the text without the codes that have no glyph, so that no
// code can reach a list outside its font's block.
unsigned char drawnCodes[TEXT_BUFFER_SIZE];

// Copies the drawable codes of the first `length` characters; returns how many there are.
int collectDrawnCodes(const char* text, int length) {
    int count = 0;
    for (int i = 0; i < length; ++i) {
        const auto code = static_cast<unsigned char>(text[i]);
        if (code >= FIRST_GLYPH_CODE && code <= LAST_GLYPH_CODE) {
            drawnCodes[count++] = code;
        }
    }
    return count;
}

// Where the text starts: window x and y from the anchor, the alignment and the one-shot
// offsets, and the window depth of the anchor moved by the depth offset.
void textStart(int length, int characterWidth, float start[3]) {
    const float anchorX = textState.anchorPos[0];
    const float anchorY = textState.anchorPos[1];
    const float width = static_cast<float>(length) * static_cast<float>(characterWidth);
    switch (textState.alignment) {
        case 0:  // centred on the anchor, which sits near the middle of the capitals
            start[0] = anchorX - width / 2.0f + textState.offsetX;
            start[1] = anchorY - 6.0f - textState.offsetY;
            break;
        case 1:  // ending at the anchor
            start[0] = anchorX - width + textState.offsetX;
            start[1] = anchorY - 6.0f - textState.offsetY;
            break;
        default:  // starting at the anchor, baseline on it
            start[0] = anchorX + textState.offsetX;
            start[1] = anchorY - textState.offsetY;
            break;
    }
    start[2] = textState.anchorPos[2] + textState.depthOffset;
}

bool allFinite(const float* values, int count) {
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            return false;
        }
    }
    return true;
}

// Whether a text may start at this window position and depth: inside the viewport (a viewport
// of no size counts as one pixel) and between the near and the far plane, edges included, as
// OpenGL's clipping decides whether a raster position is valid.
bool startsInsideViewport(const float start[3]) {
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const double left = viewport[0];
    const double bottom = viewport[1];
    const double right = left + std::max(1, viewport[2]);
    const double top = bottom + std::max(1, viewport[3]);
    return allFinite(start, 3) && start[0] >= left && start[0] <= right && start[1] >= bottom &&
           start[1] <= top && start[2] >= 0.0f && start[2] <= 1.0f;
}

// Texturing of these targets would texture the glyphs, and fog would tint them.
constexpr GLenum ENABLES_OFF_DURING_OUTPUT[] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D,
                                                GL_TEXTURE_CUBE_MAP, GL_FOG};
constexpr int ENABLES_OFF_COUNT = sizeof ENABLES_OFF_DURING_OUTPUT / sizeof(GLenum);

// What an output changes of the caller's state, as it found it.
struct CallerState {
    GLboolean enabled[ENABLES_OFF_COUNT] = {};
    GLboolean depthTest = GL_FALSE;
    GLint listBase = 0;
};

void setEnabled(GLenum capability, bool on) {
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

// Draws the drawable codes of the text with the window's font lists from the window position
// (x, y) at window depth z. The raster position is set with glWindowPos, which takes the
// current colour as it is, unlit, and needs no matrix: the caller's matrices, their stacks and
// the matrix mode are never touched. Only what differs from the caller's state is changed,
// and only that is put back.
void drawGlyphs(const float start[3], GLuint base, int depthTest, int count) {
    // Save the caller's state.
    CallerState caller;
    for (int i = 0; i < ENABLES_OFF_COUNT; ++i) {
        caller.enabled[i] = glIsEnabled(ENABLES_OFF_DURING_OUTPUT[i]);
    }
    caller.depthTest = glIsEnabled(GL_DEPTH_TEST);
    glGetIntegerv(GL_LIST_BASE, &caller.listBase);

    // Set up the output's own state.
    for (int i = 0; i < ENABLES_OFF_COUNT; ++i) {
        if (caller.enabled[i] == GL_TRUE) {
            glDisable(ENABLES_OFF_DURING_OUTPUT[i]);
        }
    }
    const bool wantDepthTest = depthTest != 0;
    if ((caller.depthTest == GL_TRUE) != wantDepthTest) {
        setEnabled(GL_DEPTH_TEST, wantDepthTest);
    }
    glListBase(base);

    glWindowPos3f(start[0], start[1], start[2]);
    glCallLists(count, GL_UNSIGNED_BYTE, drawnCodes);

    // Restore the caller's state.
    glListBase(static_cast<GLuint>(caller.listBase));
    if ((caller.depthTest == GL_TRUE) != wantDepthTest) {
        setEnabled(GL_DEPTH_TEST, caller.depthTest == GL_TRUE);
    }
    for (int i = 0; i < ENABLES_OFF_COUNT; ++i) {
        if (caller.enabled[i] == GL_TRUE) {
            glEnable(ENABLES_OFF_DURING_OUTPUT[i]);
        }
    }
}

}  // namespace

void setTextAnchor(float x, float y, float z) {
    glRasterPos4f(x, y, z, 1.0f);
    GLint valid = GL_FALSE;
    glGetIntegerv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
    textState.anchorValid = valid != GL_FALSE ? 1 : 0;
    glGetFloatv(GL_CURRENT_RASTER_POSITION, textState.anchorPos);
    // OpenGL may call a point with infinite or NaN coordinates valid; it has no place.
    if (!allFinite(textState.anchorPos, 4)) {
        textState.anchorValid = 0;
    }
}

void drawText(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const int written =
        std::vsnprintf(textState.textBuffer, sizeof textState.textBuffer, format, arguments);
    va_end(arguments);
    if (written < 0) {
        textState.textBuffer[0] = '\0';  // a format the library could not render draws nothing
    }
    renderText(1, FONT_NORMAL);
}

void renderText(int depthTest, TextFont font) {
    const int windowId = glutGetWindow();
    const bool windowHasFonts = windowId >= 0 && windowId < TEXT_WINDOW_COUNT;
    if (windowHasFonts && textState.fontsBuilt[windowId] == 0) {
        textState.fontsBuilt[windowId] = 1;
        buildFonts(windowId);
    }
    const int length = static_cast<int>(strnlen(textState.textBuffer, TEXT_BUFFER_SIZE - 1));

    float start[3];
    textStart(length, nominalWidth(font), start);
    textState.offsetX = 0.0f;
    textState.offsetY = 0.0f;
    textState.depthOffset = 0.0f;

    const GLuint base =
        windowHasFonts ? textState.fontSets[windowId].base[effectiveFont(font) - 1] : 0;
    if (textState.anchorValid == 0 || base == 0 || !startsInsideViewport(start)) {
        return;  // nothing to draw, nothing changed
    }
    const int count = collectDrawnCodes(textState.textBuffer, length);
    if (count > 0) {
        drawGlyphs(start, base, depthTest, count);
    }
}

void setTextAlignment(int alignment) {
    textState.alignment = alignment;
}

void setTextOffset(float dx, float dy) {
    textState.offsetX = dx;
    textState.offsetY = dy;
}

void setTextDepthOffset(float depthOffset) {
    textState.depthOffset = depthOffset;
}
