// A private virtual X server of a chosen screen size, with openbox, a window manager, on it when
// asked: for tests whose outcome depends on the screen or on a window manager, which the shared
// test server has not.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// Starts a program with DISPLAY set to `name`, its output thrown away, and without the
// sanitizer runtime a sanitized run preloads: the X server and the window manager are not the
// program under test. Returns its process id, or -1.
pid_t spawnOnDisplay(const std::vector<std::string>& words, const std::string& name);

// Ends a process spawnOnDisplay started and waits for it; sets `pid` to -1.
void stopSpawned(pid_t& pid);

// The server and its window manager live as long as the record; `display` (the test's own
// connection, which ignores X errors) is null when either did not start.
struct PrivateDisplay {
    pid_t server = -1;
    pid_t manager = -1;
    std::string name;  // such as ":5"
    Display* display = nullptr;

    PrivateDisplay(int width, int height, bool withManager);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
};

// The window with this title at or anywhere below `under` (a window manager puts a program's
// windows in frames of its own), 0 if none.
Window findTitledWindow(Display* display, Window under, const char* title);

}  // namespace testsupport
