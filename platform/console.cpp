// Lines the program writes on its standard output and standard error. Such a line never holds
// up a frame: it is written only when it can go at once, and dropped otherwise.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/platform.h"

namespace {

// The write itself. Into a pipe or a socket it is made without waiting where the kernel can be
// asked to (RWF_NOWAIT): another process that fills the same pipe between the poll and the
// write then makes it fail with EAGAIN instead of holding it. A file or a terminal is written
// as usual: a file never waits for a reader, and a terminal that poll found ready has room for
// a short text unless it is all but full.
ssize_t writeAtOnce(int descriptor, const char* text, size_t length) {
    struct stat status {};
    if (fstat(descriptor, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode))) {
        iovec piece{const_cast<char*>(text), length};
        const ssize_t written = pwritev2(descriptor, &piece, 1, -1, RWF_NOWAIT);
        // Older kernels refuse the flag on a pipe; there the poll's answer has to do.
        if (written >= 0 || (errno != EOPNOTSUPP && errno != EINVAL && errno != ENOSYS)) {
            return written;
        }
    }
    return write(descriptor, text, length);
}

}  // namespace

int writeWithoutWaiting(int descriptor, const char* text) {
    // A pipe, socket or terminal that cannot take the text now drops it. A text of at most
    // PIPE_BUF bytes goes into a pipe whole or not at all, and poll says there is room for
    // it: the write below neither waits nor stops half-way.
    pollfd ready{descriptor, POLLOUT, 0};
    if (poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) {
        return EAGAIN;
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

    const size_t length = std::strlen(text);
    ssize_t written = -1;
    do {
        written = writeAtOnce(descriptor, text, length);
    } while (written < 0 && errno == EINTR);
    const int error = errno;
    if (written < 0 && error == EPIPE && !alreadyPending) {
        const timespec noWait{};
        sigtimedwait(&pipeSignal, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    if (written < 0) {
        return error;
    }
    // Only a terminal, a file or a socket can take part of a text; what went cannot be taken
    // back.
    return written == static_cast<ssize_t>(length) ? 0 : EAGAIN;
}

bool writeLineWithoutBlocking(int descriptor, const char* line) {
    return writeWithoutWaiting(descriptor, line) == 0;
}
