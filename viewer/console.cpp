// Lines the program writes on its standard output and standard error. Such a line never holds
// up a frame: it is written only when it can go at once, and dropped otherwise.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "viewer/viewer.h"

bool writeLineWithoutBlocking(int descriptor, const char* line) {
    // A pipe, socket or terminal that cannot take the line now drops it. A line this short
    // goes whole into a pipe with room, so the write below never waits.
    pollfd ready{descriptor, POLLOUT, 0};
    if (poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) {
        return false;
    }
    // A reader that went away must not end the program: SIGPIPE is held back during the write
    // and one raised by it is taken back.
    sigset_t pipeSignal;
    sigset_t previousMask;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;

    const size_t length = std::strlen(line);
    ssize_t written = -1;
    do {
        written = write(descriptor, line, length);
    } while (written < 0 && errno == EINTR);
    if (written < 0 && errno == EPIPE && !alreadyPending) {
        const timespec noWait{};
        sigtimedwait(&pipeSignal, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    return written == static_cast<ssize_t>(length);
}
