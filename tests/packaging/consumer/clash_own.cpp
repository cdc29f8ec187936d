// A legacy program's own renderText and drawText, with the names and parameters the overlay's
// version 1 exported. This file knows nothing of the overlay.
#include <cstdarg>

int ownCalls = 0;

void renderText(int, int) {
    ++ownCalls;
}

void drawText(const char*, ...) {
    ++ownCalls;
}
