// The fonts of every OpenGL context: compiling the four fonts into display lists of the
// current context, finding them again at each output, and giving them back.
#include "fonts.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "current_context.h"
#include "glyphs.h"
#include "loaded_fonts.h"

namespace textoverlay_detail {
namespace {

// One context's fonts, known by the context and the surface it is current with.
struct ContextRecord {
    ContextKey key;
    ContextFonts fonts;
};
// A context destroyed without textoverlayReleaseFonts leaves its record behind (nothing tells
// the library it is gone): the header and the README give its size, which this keeps true.
static_assert(sizeof(ContextRecord) <= 112);

// Every context that has fonts, in the order they got them. It grows by one record per new
// context, never per output; releasing a context's fonts removes its records.
std::vector<ContextRecord> contextRecords;
// The record the last output used, which the next output most likely uses again.
std::size_t lastRecord = 0;

void compileFont(TextFont font, GLuint base) {
    for (int code = FIRST_GLYPH_CODE; code <= LAST_GLYPH_CODE; ++code) {
        // Every glyph's origin is (0, 2): two rows hang below the baseline.
        glNewList(base + code, GL_COMPILE);
        glBitmap(8, glyphHeight(font), 0.0f, 2.0f, glyphAdvance(font, code), 0.0f,
                 glyphBitmap(font, code));
        glEndList();
    }
}

// Whether the context has pixel-buffer objects: OpenGL 2.1 or either extension. Only then may
// their binding be queried without an error.
bool contextHasPixelBuffers() {
    return contextVersionAtLeast(2, 1) || contextHasExtension("GL_ARB_pixel_buffer_object") ||
           contextHasExtension("GL_EXT_pixel_buffer_object");
}

// Compiles the four fonts into new lists of the current context, with the pixel-store
// settings glyph tables need and no pixel buffer bound, and puts the caller's settings back
// (the unpack alignment stays at 1).
void compileFonts(ContextFonts& fonts) {
    for (int font = FONT_NORMAL; font <= FONT_MARKS; ++font) {
        fonts.base[font - 1] = glGenLists(FONT_BLOCK_SIZE);
    }

    // Save the caller's unpack settings and pixel buffer.
    GLint callerUnpack[GLYPH_UNPACK_COUNT] = {};
    useGlyphUnpack(callerUnpack);
    GLint callerUnpackBuffer = 0;
    if (fonts.hasPixelBuffers) {
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &callerUnpackBuffer);
        if (callerUnpackBuffer != 0) {
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        }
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

}  // namespace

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

CallPlace callPlace() {
    return callPlace(currentContextKey());
}

CallPlace callPlace(const ContextKey& key) {
    if (key.context == nullptr) {
        return CallPlace::NoContext;
    }
    if (!hasFixedFunction(currentContextKind(key))) {
        return CallPlace::Drawable;
    }
    // A query between glBegin and glEnd is refused and leaves its result as it was; outside,
    // the list index is the list being compiled, or 0.
    GLint listIndex = -1;
    glGetIntegerv(GL_LIST_INDEX, &listIndex);
    if (listIndex == -1) {
        return CallPlace::InsideBeginEnd;
    }
    return listIndex != 0 ? CallPlace::CompilingList : CallPlace::Drawable;
}

ContextKind currentContextKind() {
    return currentContextKind(currentContextKey());
}

ContextKind currentContextKind(const ContextKey& key) {
    const ContextFonts* fonts = currentFonts(key, false);
    return fonts != nullptr ? fonts->kind : queryContextKind();
}

ContextFonts* currentFonts(bool build) {
    return currentFonts(currentContextKey(), build);
}

ContextFonts* currentFonts(const ContextKey& key, bool build) {
    if (key.context == nullptr) {
        return nullptr;
    }
    if (lastRecord < contextRecords.size() && contextRecords[lastRecord].key == key) {
        return &contextRecords[lastRecord].fonts;
    }
    for (std::size_t i = 0; i < contextRecords.size(); ++i) {
        if (contextRecords[i].key != key) {
            continue;
        }
        // A record left by a destroyed context whose address and drawable both came back
        // names lists (or a program) the new context does not have: it is dropped and the fonts
        // built anew.
        const GLuint normalBase = contextRecords[i].fonts.base[FONT_NORMAL - 1];
        const GLuint program = contextRecords[i].fonts.atlas.program;
        if (build && ((normalBase != 0 && glIsList(normalBase + 'x') == GL_FALSE) ||
                      (program != 0 && glIsProgram(program) == GL_FALSE))) {
            contextRecords[i] = std::move(contextRecords.back());
            contextRecords.pop_back();
            break;
        }
        lastRecord = i;
        return &contextRecords[i].fonts;
    }
    if (!build) {
        return nullptr;
    }
    ContextRecord record;
    record.key = key;
    record.fonts.kind = queryContextKind();
    // Contexts without the fixed-function pipeline have neither lists nor bitmaps: their
    // outputs draw with the atlas, made at the first one.
    if (hasFixedFunction(record.fonts.kind)) {
        record.fonts.hasPixelBuffers = contextHasPixelBuffers();
        compileFonts(record.fonts);
    }
    contextRecords.push_back(std::move(record));
    lastRecord = contextRecords.size() - 1;
    return &contextRecords[lastRecord].fonts;
}

ContextKey lastFontsContext() {
    return lastRecord < contextRecords.size() ? contextRecords[lastRecord].key : ContextKey{};
}

void releaseCurrentFonts() {
    const void* context = currentContextKey().context;
    for (std::size_t i = contextRecords.size(); i-- > 0;) {
        if (contextRecords[i].key.context != context) {
            continue;
        }
        // Every record of this context holds lists of this context.
        for (const GLuint base : contextRecords[i].fonts.base) {
            if (base != 0) {
                glDeleteLists(base, FONT_BLOCK_SIZE);
            }
        }
        // The record's atlas objects go with it, and the outputs a batch holds for it.
        forgetAtlasBatch(contextRecords[i].key);
        releaseAtlas(contextRecords[i].fonts.atlas);
        contextRecords[i] = std::move(contextRecords.back());
        contextRecords.pop_back();
    }
    lastRecord = 0;
    if (contextRecords.empty()) {
        std::vector<ContextRecord>().swap(contextRecords);  // nothing kept once all are gone
    }
}

}  // namespace textoverlay_detail

using namespace textoverlay_detail;

extern "C" {

void textoverlayBuildFonts(void) {
    if (callPlace() == CallPlace::Drawable) {
        currentFonts(true);
    }
}

void textoverlayReleaseFonts(void) {
    if (callPlace() == CallPlace::Drawable) {
        releaseCurrentFonts();
    }
}

unsigned int textoverlayFontBase(TextoverlayFont font) {
    if (currentContextKey().context == nullptr || isLoadedFont(font)) {
        return 0;  // loaded fonts have no lists
    }
    const ContextFonts* fonts = currentFonts(false);
    return fonts != nullptr ? fonts->base[effectiveFont(font) - 1] : 0;
}

}  // extern "C"
