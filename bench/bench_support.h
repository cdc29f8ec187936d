// What the benchmarks share: the window they draw in, the heap-allocation counter and the
// summary of medians that scripts/bench.sh prints.
#pragma once

#include <string>

namespace bench {

// Opens (once) a 200 by 200 double-buffered window like the viewer's and makes it current.
int benchWindow();

// Opens (once) an 800 by 200 window for texts and makes it current.
inline constexpr int TEXT_WINDOW_WIDTH = 800;
inline constexpr int TEXT_WINDOW_HEIGHT = 200;
int textWindow();
// Opens (once) a window of the text window's size with an OpenGL 3.3 core context and makes it
// current; later windows get freeglut's usual contexts again.
int coreTextWindow();

// Heap allocations (malloc, calloc, realloc, aligned allocations and operator new) made by
// the whole process, its libraries and threads included, since it started.
long heapAllocations();

}  // namespace bench
