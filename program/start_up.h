// What the program settles before it talks to the display: its standard descriptors, and how
// long it waits for the display to answer.
#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no connection or
// file the program opens later takes their place and receives what is meant for them.
void reopenClosedStandardDescriptors();

// A reader of standard output or standard error that went away must not end the program:
// SIGPIPE is ignored, and a write to such a pipe fails with EPIPE instead (the output is
// dropped). Not for --help and --version, which end as any command in a pipeline does.
void ignoreBrokenPipes();

// From now on, the program ends with one line on standard error and status 1 if it is still
// connecting to the display after TORAVEL_CONNECT_TIMEOUT seconds (10 by default).
void startConnectTimeout();
// The display answered: the limit no longer applies.
void stopConnectTimeout();
