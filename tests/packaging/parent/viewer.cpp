// The parent project's own `viewer`: only links the overlay and names its version.
#include <cstdio>

#include <textoverlay/textoverlay.h>

int main() {
    std::printf("parent viewer with textoverlay %s, %d fonts\n", TEXTOVERLAY_VERSION_STRING,
                FONT_COUNT);
    return 0;
}
