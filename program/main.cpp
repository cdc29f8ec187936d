// Entry point of the viewer: answer --help and --version without a display, otherwise start
// up (with the explaining views for --explain) and hand control to the window system's main
// loop for the rest of the run.
#include <cstdio>

#include "explain/explain.h"
#include "program/command_line.h"
#include "program/start_up.h"
#include "viewer/viewer.h"

namespace {

// The main window's display callback with the explaining views: its frame, then theirs.
void onDisplayExplained() {
    onDisplay();
    explainViewsFollow();
}

}  // namespace

int main(int argc, char** argv) {
    // The help and the version are written before a closed standard output is opened on
    // /dev/null, so that a closed one fails the write and ends with status 1 and a line, as a
    // full device does; nothing else is opened before then to take its place.
    const CommandLine line = readCommandLine(argc, argv, stderr);
    switch (line.request) {
        case CommandLineRequest::Help:
            printUsage(stdout);
            return finishStandardOutput("the help");
        case CommandLineRequest::Version:
            printVersion(stdout);
            return finishStandardOutput("the version");
        case CommandLineRequest::Refused:
            return 2;
        case CommandLineRequest::Run:
            break;
    }
    reopenClosedStandardDescriptors();
    ignoreBrokenPipes();
    startConnectTimeout();
    if (!startViewer(&argc, argv, line.depthBits, line.renderer)) {
        return 2;
    }
    stopConnectTimeout();
    applyStartState(line);
    if (line.explain) {
        startExplainViews();
        platformOnDisplay(onDisplayExplained);
        toravel.follower = explainViewsRedraw;
        toravel.overlay = drawMainOverlay;
    }
    platformMainLoop();
    return 0;
}
