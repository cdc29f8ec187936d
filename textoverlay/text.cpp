// Anchored text: the anchor's raster position, formatting and drawing in the window's own
// pixel frame, with everything the output changes saved and restored.
#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "textoverlay/glyphs.h"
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

// Where the text starts in the overlay's pixel frame, from the anchor, the alignment and the
// one-shot offsets; the eye depth puts it at the anchor's window depth.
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
    start[2] = -textState.anchorPos[2] - textState.depthOffset;
}

bool allFinite(const float* values, int count) {
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            return false;
        }
    }
    return true;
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
    // The pixel frame spans the viewport, read from OpenGL's own state: asking GLUT for the
    // window's size would cost a round trip to the X server on every output. A viewport of
    // no width still gets a valid frame.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const double left = viewport[0];
    const double bottom = viewport[1];
    const double right = left + std::max(1, viewport[2]);
    const double top = bottom + std::max(1, viewport[3]);
    const int length = static_cast<int>(strnlen(textState.textBuffer, TEXT_BUFFER_SIZE - 1));

    glPushMatrix();
    {  // the caller's model-view matrix
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        {  // the caller's projection; one unit is one window pixel, origin at the lower left
            glLoadIdentity();
            glOrtho(left, right, bottom, top, 0.0, 1.0);
            glMatrixMode(GL_MODELVIEW);

            float start[3];
            textStart(length, nominalWidth(font), start);
            glRasterPos4f(start[0], start[1], start[2], 1.0f);
            textState.offsetX = 0.0f;
            textState.offsetY = 0.0f;
            textState.depthOffset = 0.0f;

            glPushAttrib(GL_DEPTH_BUFFER_BIT);
            {  // the caller's depth test
                if (depthTest != 0) {
                    glEnable(GL_DEPTH_TEST);
                } else {
                    glDisable(GL_DEPTH_TEST);
                }
                const GLuint base =
                    windowHasFonts ? textState.fontSets[windowId].base[effectiveFont(font) - 1] : 0;
                if (textState.anchorValid != 0 && base != 0 && allFinite(start, 3)) {
                    const int count = collectDrawnCodes(textState.textBuffer, length);
                    glPushAttrib(GL_LIST_BIT);
                    {  // the caller's list base
                        glListBase(base);
                        glCallLists(count, GL_UNSIGNED_BYTE, drawnCodes);
                    }
                    glPopAttrib();  // list base
                }
            }
            glPopAttrib();  // depth test
            glMatrixMode(GL_PROJECTION);
        }
        glPopMatrix();  // the caller's projection
        glMatrixMode(GL_MODELVIEW);
    }
    glPopMatrix();  // the caller's model-view matrix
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
