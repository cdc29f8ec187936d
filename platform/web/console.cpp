// Lines the program writes for its user, in the web page: what goes to standard output (the
// code `w` writes) fills the page's code area, and a line for standard error shows in the
// page's message line. Neither ever holds up a frame.
#include <emscripten/emscripten.h>
#include <unistd.h>

#include "platform/platform.h"

namespace {

EM_JS(void, showOnPage, (int toCodeArea, const char* text), {
    const shown = UTF8ToString(text);
    if (toCodeArea) {
        if (window.toravelShowCode) {
            window.toravelShowCode(shown);
        }
    } else if (window.toravelShowMessage) {
        window.toravelShowMessage(shown);
    }
});

}  // namespace

int writeWithoutWaiting(int descriptor, const char* text) {
    showOnPage(descriptor == STDOUT_FILENO ? 1 : 0, text);
    return 0;
}

bool writeLineWithoutBlocking(int descriptor, const char* line) {
    return writeWithoutWaiting(descriptor, line) == 0;
}
