// Code written against the overlay's version 1 names, in the same program as clash_own.cpp:
// the header's drawText must draw with the library, not call the program's function.
#include <textoverlay/textoverlay.h>

void drawLegacyLabel(float x, float y) {
    setTextAnchor(x, y, 0.0f);
    drawText("%c", 'x');
}
