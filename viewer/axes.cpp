// The model's axes and their labels.
#include "viewer/viewer.h"

// The axes come with the text overlay; until then the frame keeps its drawing order.
void drawAxes() {}
