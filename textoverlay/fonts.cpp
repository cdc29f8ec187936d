// Compiling the four fonts into display lists of one window.
#include <GL/gl.h>

#include "textoverlay/glyphs.h"
#include "textoverlay/textoverlay.h"

using namespace textoverlay_detail;

void buildFonts(int windowId) {
    if (windowId < 0 || windowId >= TEXT_WINDOW_COUNT) {
        return;  // no table holds this window's fonts
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    FontSet& fonts = textState.fontSets[windowId];
    for (int font = FONT_NORMAL; font <= FONT_MARKS; ++font) {
        fonts.base[font - 1] = glGenLists(FONT_BLOCK_SIZE);
    }
    for (int font = FONT_NORMAL; font <= FONT_MARKS; ++font) {
        const GLuint base = fonts.base[font - 1];
        if (base == 0) {
            continue;  // the context had no names left; the font stays empty
        }
        for (int code = FIRST_GLYPH_CODE; code <= LAST_GLYPH_CODE; ++code) {
            // Every glyph's origin is (0, 2): two rows hang below the baseline.
            glNewList(base + code, GL_COMPILE);
            glBitmap(8, glyphHeight(font), 0.0f, 2.0f, glyphAdvance(font, code), 0.0f,
                     glyphBitmap(font, code));
            glEndList();
        }
    }
}
