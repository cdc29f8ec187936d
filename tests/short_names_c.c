/* The C side of short_names_test.cpp: textState, a macro in C, reaches the library's record. */
#include "textoverlay/textoverlay.h"

void setAlignmentFromC(int alignment);
int alignmentFromC(void);

void setAlignmentFromC(int alignment) {
    textState.alignment = alignment;
}

int alignmentFromC(void) {
    return textState.alignment;
}
