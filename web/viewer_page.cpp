// The viewer as a web page: the page's address gives the command line (?setup=3&model=squares
// &camera=glFrustum(...) become --setup 3 --model squares --camera glFrustum(...), with
// --explain unless explain=0; the page's script hands them to main as its words), and the
// windows are the page's canvases, drawn by the shader renderer in WebGL 2.
#include <cstdio>

#include "program/command_line.h"
#include "viewer/viewer.h"

int main(int argc, char** argv) {
    CommandLine line = readCommandLine(argc, argv, stderr);
    switch (line.request) {
        case CommandLineRequest::Help:
        case CommandLineRequest::Version:
            printUsage(stdout);
            return 0;
        case CommandLineRequest::Refused:
            return 0;  // the page shows the line that says why
        case CommandLineRequest::Run:
            break;
    }
    line.renderer = RendererBackend::Shaders;  // the only renderer WebGL 2 has
    if (!startViewer(&argc, argv, line.depthBits, line.renderer)) {
        return 0;
    }
    startViews(line);
    platformMainLoop();
    return 0;
}
