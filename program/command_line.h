// The program's own command-line words. Everything else on the command line is GLUT's.
#pragma once

#include <cstdio>

// What the command line asks the program to do.
enum class CommandLineRequest {
    Run,      // open the window and run
    Help,     // print the usage and end
    Version,  // print the version and end
};

struct CommandLine {
    CommandLineRequest request = CommandLineRequest::Run;
    bool explain = false;  // --explain: open the outside and numbers windows as well
};

// Finds --help, --version and --explain among the words; the values of GLUT's options that
// take one (-display, -geometry) are skipped, so such a value is never taken for a word of
// ours. GLUT ignores our words. Every other word that looks like an option is named once on
// standard error as ignored.
CommandLine readCommandLine(int argc, char** argv);

// Prints how to use the program: the options, the keys, the mouse and the camera set-ups.
void printUsage(std::FILE* stream);

// Prints the program's name and version.
void printVersion(std::FILE* stream);

// Flushes standard output after the help or the version; on failure says so on standard error
// and returns 1, else 0: the exit status.
int finishStandardOutput(const char* what);
