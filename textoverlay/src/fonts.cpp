// Compiling the four fonts into display lists of one window.
#include <GL/gl.h>
#include <GL/glext.h>

#include "glyphs.h"
#include "textoverlay/textoverlay.h"

using namespace textoverlay_detail;

namespace {

void compileFont(TextFont font, GLuint base) {
    for (int code = FIRST_GLYPH_CODE; code <= LAST_GLYPH_CODE; ++code) {
        // Every glyph's origin is (0, 2): two rows hang below the baseline.
        glNewList(base + code, GL_COMPILE);
        glBitmap(8, glyphHeight(font), 0.0f, 2.0f, glyphAdvance(font, code), 0.0f,
                 glyphBitmap(font, code));
        glEndList();
    }
}

}  // namespace

namespace textoverlay_detail {

void useGlyphUnpack(GLint caller[GLYPH_UNPACK_COUNT]) {
    for (int i = 0; i < GLYPH_UNPACK_COUNT; ++i) {
        glGetIntegerv(GLYPH_UNPACK[i].name, &caller[i]);
        if (caller[i] != GLYPH_UNPACK[i].glyphValue) {
            glPixelStorei(GLYPH_UNPACK[i].name, GLYPH_UNPACK[i].glyphValue);
        }
    }
}

void restoreCallerUnpack(const GLint caller[GLYPH_UNPACK_COUNT]) {
    for (int i = 0; i < GLYPH_UNPACK_COUNT; ++i) {
        if (caller[i] != GLYPH_UNPACK[i].glyphValue) {
            glPixelStorei(GLYPH_UNPACK[i].name, caller[i]);
        }
    }
}

}  // namespace textoverlay_detail

void buildFonts(int windowId) {
    if (windowId < 0 || windowId >= TEXT_WINDOW_COUNT) {
        return;  // no table holds this window's fonts
    }
    FontSet& fonts = textState.fontSets[windowId];
    for (int font = FONT_NORMAL; font <= FONT_MARKS; ++font) {
        fonts.base[font - 1] = glGenLists(FONT_BLOCK_SIZE);
    }

    // Save the caller's unpack settings and pixel buffer; the lists keep the glyphs as read
    // from the tables with the tables' settings.
    GLint callerUnpack[GLYPH_UNPACK_COUNT] = {};
    useGlyphUnpack(callerUnpack);
    GLint callerUnpackBuffer = 0;
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &callerUnpackBuffer);
    if (callerUnpackBuffer != 0) {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    }

    for (int font = FONT_NORMAL; font <= FONT_MARKS; ++font) {
        const GLuint base = fonts.base[font - 1];
        if (base != 0) {  // a context with no names left keeps the font empty
            compileFont(font, base);
        }
    }

    // Restore the caller's unpack settings, except the alignment, which stays at 1.
    if (callerUnpackBuffer != 0) {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(callerUnpackBuffer));
    }
    restoreCallerUnpack(callerUnpack);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}
