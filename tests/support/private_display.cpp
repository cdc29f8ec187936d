// A private virtual X server with openbox on it when asked.
#include "support/private_display.h"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

// environ is the POSIX array of the process's environment strings, declared here because the C++
// headers used need not declare it.
extern char** environ;

namespace testsupport {

namespace {

// Installed by XSetErrorHandler for the whole process. Returning here, instead of using Xlib's
// default handler, which ends the process, lets requests on vanished windows fail quietly.
int ignoreXErrors(Display*, XErrorEvent*) {
    return 0;  // a window that went between two requests is not a fault of the program
}

}  // namespace

// Starts a program with DISPLAY set to `name`, its output thrown away, and without the
// sanitizer runtime a sanitized run preloads: the X server and the window manager are not the
// program under test.
pid_t spawnOnDisplay(const std::vector<std::string>& words, const std::string& name) {
    // Copies every variable except DISPLAY and LD_PRELOAD, then appends DISPLAY for `name`. The
    // pointers in envp and argv point into `environment` and `copies`, which stay alive until
    // posix_spawnp returns.
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::strncmp(*variable, "DISPLAY=", 8) != 0 &&
            std::strncmp(*variable, "LD_PRELOAD=", 11) != 0) {
            environment.emplace_back(*variable);
        }
    }
    environment.push_back("DISPLAY=" + name);
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> copies = words;
    std::vector<char*> argv;
    for (std::string& word : copies) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's descriptors 1 and 2 are opened on /dev/null. Other descriptors, such as the pipe
    // end passed to Xvfb, are inherited unchanged.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawnp searches PATH for argv[0] and reports failure by its return value; -1 marks a
    // child that did not start.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Sends SIGTERM, then waits with a blocking waitpid, so the child is reaped before return. pid is
// then set to -1, so a second call does nothing.
void stopSpawned(pid_t& pid) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }
}

PrivateDisplay::PrivateDisplay(int width, int height, bool withManager) {
    int ends[2];
    if (pipe(ends) != 0) {
        return;
    }
    // The server writes its display number on the descriptor once it accepts clients.
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server = spawnOnDisplay({"Xvfb", "-displayfd", std::to_string(ends[1]), "-screen", "0", size,
                             "-nolisten", "tcp", "-noreset"},
                            "");
    // Closing the parent's copy of the write end lets read see end of file when the server exits
    // without writing, which ends the loop below.
    close(ends[1]);
    std::string number;
    pollfd ready{ends[0], POLLIN, 0};
    char c = 0;
    // Reads one byte at a time until the newline, waiting at most 20 seconds for each. A server
    // writing "1\n" gives number "1" and name ":1". A failed spawn, a timeout or end of file stops
    // the loop with what was read.
    while (server > 0 && poll(&ready, 1, 20000) == 1 && read(ends[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(ends[0]);
    if (number.empty()) {
        return;
    }
    name = ":" + number;
    // Set before connecting, so errors on this connection reach ignoreXErrors.
    XSetErrorHandler(ignoreXErrors);
    display = XOpenDisplay(name.c_str());
    if (display == nullptr || !withManager) {
        return;
    }
    manager = spawnOnDisplay({"openbox", "--sm-disable"}, name);
    // Ready once the root names the window manager's own window.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        // Asks for one 32-bit item of type window from the root's _NET_SUPPORTING_WM_CHECK
        // property; count is 1 only once the manager has set it.
        XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &left, &data);
        if (data != nullptr) {
            XFree(data);
        }
        if (count == 1) {
            return;
        }
        // If the manager did not start, this gives up at once; otherwise polling every 10 ms gives
        // up after 20 seconds. Either way the display is closed and left null to signal the
        // failure.
        if (manager <= 0 || std::chrono::steady_clock::now() >= deadline) {
            XCloseDisplay(display);
            display = nullptr;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The connection closes before the processes stop. The window manager, a client of the server, is
// stopped before the server.
PrivateDisplay::~PrivateDisplay() {
    if (display != nullptr) {
        XCloseDisplay(display);
    }
    stopSpawned(manager);
    stopSpawned(server);
}

// Searches depth-first: the window's own name is checked first, then each child subtree in the
// order XQueryTree lists them, stopping at the first match. 0 means no window under `under` has
// exactly that title. Names and child lists are freed with XFree, as Xlib requires.
Window findTitledWindow(Display* display, Window under, const char* title) {
    char* name = nullptr;
    if (XFetchName(display, under, &name) != 0 && name != nullptr) {
        const bool found = std::strcmp(name, title) == 0;
        XFree(name);
        if (found) {
            return under;
        }
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, under, &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            found = findTitledWindow(display, children[i], title);
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    return found;
}

}  // namespace testsupport
