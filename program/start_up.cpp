// What the program settles before it talks to the display.
#include "program/start_up.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "viewer/viewer.h"

namespace {

constexpr double DEFAULT_CONNECT_TIMEOUT = 10.0;  // seconds

char timeoutLine[128];

void onConnectTimeout(int /*signal*/) {
    writeLineWithoutBlocking(STDERR_FILENO, timeoutLine);
    _exit(1);
}

// The limit in seconds: TORAVEL_CONNECT_TIMEOUT when it is a positive number, else the default
// (with a line saying that a value was ignored).
double connectTimeoutSeconds() {
    const char* value = std::getenv("TORAVEL_CONNECT_TIMEOUT");
    if (value == nullptr || *value == '\0') {
        return DEFAULT_CONNECT_TIMEOUT;
    }
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(value, &end);
    // Past a day the limit makes no difference, and the timer's own range is never reached.
    if (errno != 0 || *end != '\0' || !(seconds > 0.0) || !std::isfinite(seconds)) {
        std::fprintf(stderr,
                     "toravel-viewer: ignoring TORAVEL_CONNECT_TIMEOUT=%s (not a positive number "
                     "of seconds); waiting %g seconds\n",
                     value, DEFAULT_CONNECT_TIMEOUT);
        return DEFAULT_CONNECT_TIMEOUT;
    }
    return std::fmin(seconds, 86400.0);
}

}  // namespace

void reopenClosedStandardDescriptors() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            // The lowest free descriptor is this one, since those below it are open.
            const int opened = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
            if (opened != descriptor && opened >= 0) {
                close(opened);
            }
        }
    }
}

void ignoreBrokenPipes() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

void startConnectTimeout() {
    const double seconds = connectTimeoutSeconds();
    std::snprintf(timeoutLine, sizeof timeoutLine,
                  "toravel-viewer: the X display did not answer within %g s\n", seconds);
    struct sigaction action {};
    action.sa_handler = onConnectTimeout;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    itimerval timer{};
    const double whole = std::floor(seconds);
    timer.it_value.tv_sec = static_cast<time_t>(whole);
    timer.it_value.tv_usec = static_cast<suseconds_t>((seconds - whole) * 1e6);
    if (timer.it_value.tv_sec == 0 && timer.it_value.tv_usec == 0) {
        timer.it_value.tv_usec = 1;
    }
    setitimer(ITIMER_REAL, &timer, nullptr);
}

void stopConnectTimeout() {
    const itimerval stopped{};
    setitimer(ITIMER_REAL, &stopped, nullptr);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
}
