// Text overlay: printf-formatted bitmap text drawn at the window position and depth of a
// point of the 3D scene, in any window of a GLUT program.
//
// Usage, with a GLUT window current and the model-view matrix selected:
//
//     setTextAnchor(1.05f, 0.05f, 0.05f);  // a point in the current model coordinates
//     drawText("x = %d", value);           // FONT_NORMAL, hidden by geometry in front
//
// The first output in a window compiles the four fonts into display lists of that window.
// Everything runs on the GLUT event-loop thread; the overlay is not reentrant.
//
// An output draws the same pixels whatever state the caller left (lighting, texturing, fog,
// colour material, matrix mode, full matrix stacks, pixel-store settings) and leaves that state
// as it found it, except for two things it documents: the raster position ends after the last
// glyph, and the unpack alignment is 1 from the first output on.
#pragma once

#include "textoverlay/version.h"

// Marks the names a shared build of the library exports; everything else stays hidden.
#if defined(__GNUC__)
#define TEXTOVERLAY_API __attribute__((visibility("default")))
#else
#define TEXTOVERLAY_API
#endif

// Selects one of the four fonts; any other value draws with FONT_NORMAL.
using TextFont = int;
inline constexpr TextFont FONT_NORMAL = 1;  // 8 by 13, heavy strokes, codes 33 to 125
inline constexpr TextFont FONT_SMALL = 2;   // 8 by 10, digits, a few signs and letters
inline constexpr TextFont FONT_GREEK = 3;   // 8 by 13, lowercase letters draw Greek letters
inline constexpr TextFont FONT_MARKS = 4;   // 8 by 13, arrows (F, f) and a bar (T, t)
inline constexpr int FONT_COUNT = 4;

inline constexpr int FONT_BLOCK_SIZE = 128;    // display-list names per font and window
inline constexpr int TEXT_WINDOW_COUNT = 10;   // GLUT window ids 0 to 9 have font tables
inline constexpr int TEXT_BUFFER_SIZE = 2000;  // formatted text, NUL included

// One window's fonts: the first of each font's 128 list names, indexed by font - 1.
struct FontSet {
    unsigned int base[FONT_COUNT] = {};
};

// The overlay's whole state. Alignment and offsets apply to the next output; the offsets are
// reset by every output.
struct TextState {
    int alignment = 3;         // 0 centred on the anchor, 1 ending at it, else starting at it
    float offsetX = 0.0f;      // pixels to the right, next output only
    float offsetY = 0.0f;      // pixels down, next output only
    float depthOffset = 0.0f;  // window depth away from the eye, next output only
    int anchorValid = 0;       // the last anchor fell inside the view volume
    float anchorPos[4] = {};   // its window x, y, window depth and clip w
    char textBuffer[TEXT_BUFFER_SIZE] = {};  // the text of the next output, NUL-terminated
    int fontsBuilt[TEXT_WINDOW_COUNT] = {};  // per window id: the fonts are compiled
    FontSet fontSets[TEXT_WINDOW_COUNT] = {};
};

extern TEXTOVERLAY_API TextState textState;

// Compiles the four fonts into display lists of the current window, whose GLUT id is
// `windowId` (0 to 9; other ids have no tables and build nothing). Sets the unpack alignment
// to 1 and leaves it so.
TEXTOVERLAY_API void buildFonts(int windowId);

// Anchors the next texts at a point in the current model coordinates, recording whether it
// lies inside the view volume and where it falls in the window.
TEXTOVERLAY_API void setTextAnchor(float x, float y, float z);

// Formats like printf (cut to 1999 characters) and draws the text at the anchor with
// FONT_NORMAL, depth-tested at the anchor's depth.
TEXTOVERLAY_API void drawText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Draws what `textState.textBuffer` holds at the anchor, with the depth test on or off.
// Codes 32 to 125 draw; every other code draws nothing and does not advance.
TEXTOVERLAY_API void renderText(int depthTest, TextFont font);

// Places the next texts relative to the anchor: 0 centred, 1 ending at it, else starting.
TEXTOVERLAY_API void setTextAlignment(int alignment);

// Shifts the next output only, by pixels to the right and down.
TEXTOVERLAY_API void setTextOffset(float dx, float dy);

// Shifts the next output only in window depth; positive moves it away from the eye.
TEXTOVERLAY_API void setTextDepthOffset(float depthOffset);
