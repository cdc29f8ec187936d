// The windows a run opens, the same for the desktop program and the web page: the viewer's
// window in the start state, and with --explain the explaining windows beside it.
#include "explain/explain.h"
#include "program/command_line.h"
#include "viewer/viewer.h"

namespace {

// The main window's display callback with the explaining views: its frame, then theirs.
void onDisplayExplained() {
    onDisplay();
    explainViewsFollow();
}

}  // namespace

void startViews(const CommandLine& line) {
    applyStartState(line);
    if (line.explain) {
        startExplainViews();
        platformOnDisplay(onDisplayExplained);
        toravel.follower = explainViewsRedraw;
        toravel.overlay = drawMainOverlay;
    }
}
