// Entry point of the viewer: answer --help and --version without a display, otherwise start
// up and hand control to GLUT for the rest of the run.
#include <GL/glut.h>

#include <cstdio>

#include "viewer/command_line.h"
#include "viewer/viewer.h"

int main(int argc, char** argv) {
    switch (readCommandLine(argc, argv)) {
        case CommandLineRequest::Help:
            printUsage(stdout);
            return 0;
        case CommandLineRequest::Version:
            printVersion(stdout);
            return 0;
        case CommandLineRequest::Run:
            break;
    }
    startViewer(&argc, argv);
    glutMainLoop();
    return 0;
}
