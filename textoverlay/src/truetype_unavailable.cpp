// A library built without FreeType and fontconfig loads no fonts and says so.
#include <cstdio>

#include "loaded_fonts.h"

namespace textoverlay_detail {

// No handle counts as a loaded font in this build, so every font is answered by the stubs below.
bool isLoadedFont(TextFont) {
    return false;
}

TextoverlayExtent loadedFontExtent(TextFont) {
    return {};
}

int loadedFontCentreDrop(TextFont) {
    return 0;
}

std::int64_t loadedTextWidth(TextFont, const std::uint32_t*, int) {
    return 0;
}

// Setting next to count marks every code as consumed, so a caller that advances through the text
// by next finishes after one call with an empty line.
ComposedLine composeLoadedLine(TextFont, const std::uint32_t*, int count, int& next,
                               unsigned int&) {
    next = count;
    return {};
}

// Like composeLoadedLine, consumes all codes at once and reports zero glyphs placed; the callback
// is never called.
int placeLoadedGlyphs(TextFont, const std::uint32_t*, int count, int& next, unsigned int&,
                      void (*)(const PlacedGlyph&, void*), void*) {
    next = count;
    return 0;
}

// The whole remaining text is one run, ending at count.
int loadedOverlapRun(TextFont, const std::uint32_t*, int count, int, unsigned int, int& runEnd) {
    runEnd = count;
    return count;
}

std::uint64_t loadedGlyphsRasterised() {
    return 0;
}

int composedImageStride(TextFont) {
    return 0;
}

}  // namespace textoverlay_detail

extern "C" {

namespace {
// Holds the message of the latest load attempt; empty until the first one.
char loadError[256] = "";
}

// Every load fails here, whatever the size or render mode. The %.100s cap keeps the message within
// the 256-byte buffer, and a null pattern prints as an empty name.
TextoverlayFont textoverlayLoadFontRendered(const char* pattern, int, int) {
    std::snprintf(loadError, sizeof loadError,
                  "cannot load \"%.100s\": this textoverlay was built without FreeType and "
                  "fontconfig",
                  pattern != nullptr ? pattern : "");
    return TEXTOVERLAY_LOAD_UNAVAILABLE;
}

TextoverlayFont textoverlayLoadFont(const char* pattern, int pixelSize) {
    return textoverlayLoadFontRendered(pattern, pixelSize, TEXTOVERLAY_RENDER_ANTIALIASED);
}

TextoverlayFont textoverlayLoadFontFile(const char* path, int pixelSize) {
    return textoverlayLoadFontRendered(path, pixelSize, TEXTOVERLAY_RENDER_ANTIALIASED);
}

// There is no pattern or path for a font in memory, so the message names it with a fixed phrase.
TextoverlayFont textoverlayLoadFontMemory(const void*, size_t, int pixelSize) {
    return textoverlayLoadFontRendered("font in memory", pixelSize, TEXTOVERLAY_RENDER_ANTIALIASED);
}

// With no font ever loaded, unloading and setting a fallback have nothing to act on.
void textoverlayUnloadFont(TextoverlayFont) {}

void textoverlaySetFallback(TextoverlayFont, TextoverlayFont) {}

const char* textoverlayLoadError(void) {
    return loadError;
}

}  // extern "C"
