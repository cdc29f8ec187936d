// A soak of the real program: bounded real X input for a fixed time (TORAVEL_SOAK_SECONDS,
// 60 by default), while the process must stay alive, print nothing and keep its memory.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "support/viewer_process.h"

using namespace testsupport;

namespace {

// Reads the soak length from TORAVEL_SOAK_SECONDS. When it is unset or empty the soak runs 60
// seconds; any set value is raised to at least 5, so "2", "0" or text that atoi reads as 0 all
// give 5 seconds.
int soakSeconds() {
    const char* text = std::getenv("TORAVEL_SOAK_SECONDS");
    return text != nullptr && *text != '\0' ? std::max(5, std::atoi(text)) : 60;
}

// Growth of resident memory allowed after warm-up: room for the window's image buffers at
// the largest preset size, far below what a leak per frame or per event would reach.
constexpr long ALLOWED_GROWTH_KILOBYTES = 2048;

// One key press of the soak: an X keysym, and whether Shift is held with it.
struct SoakKey {
    unsigned long keysym;
    bool shifted;
};

// The keys drawn from at random, with several letters both plain and shifted. Esc is not among
// them, so only the press at the end of the test ends the viewer.
const SoakKey soakKeys[] = {
    {XK_space, false}, {XK_Return, false}, {XK_r, false},   {XK_r, true},     {XK_x, false},
    {XK_x, true},      {XK_y, false},      {XK_y, true},    {XK_z, false},    {XK_z, true},
    {XK_Left, false},  {XK_Right, false},  {XK_Up, false},  {XK_Down, false}, {XK_Prior, false},
    {XK_Next, false},  {XK_a, false},      {XK_Tab, false}, {XK_F1, false},   {XK_Home, false},
};

}  // namespace

TEST(ViewerSoak, BoundedInputForAFixedTimeKeepsTheProgramAliveQuietAndSteady) {
    ViewerProcess viewer;
    ASSERT_TRUE(viewer.started());
    const int seconds = soakSeconds();
    const auto start = std::chrono::steady_clock::now();
    // Warm-up lasts a sixth of the run but never less than 3 seconds: 60 s gives 10 s and 12 s
    // gives 3 s. Memory before it is sampled for liveness only, not counted.
    const auto warmUpEnd = start + std::chrono::seconds(std::max(3, seconds / 6));
    const auto end = start + std::chrono::seconds(seconds);
    // A fixed seed makes every soak send the same sequence of actions, though their timing still
    // varies.
    std::mt19937 random(12345);

    long warmRss = -1;
    long highestRss = -1;
    long actions = 0;
    auto nextSample = start;
    while (std::chrono::steady_clock::now() < end) {
        // One action in five is a drag with button 1 from a point in 20..119 on each axis, through
        // two points 7 below and 5 above it, each shifted sideways by -20..19. The other four in
        // five are single key presses.
        if (random() % 5 == 0) {
            const int x = static_cast<int>(random() % 100) + 20;
            const int y = static_cast<int>(random() % 100) + 20;
            viewer.movePointer(x, y);
            viewer.pressButton(Button1);
            viewer.movePointer(x + static_cast<int>(random() % 40) - 20, y + 7);
            viewer.movePointer(x + static_cast<int>(random() % 40) - 20, y - 5);
            viewer.releaseButton(Button1);
        } else {
            const SoakKey& key = soakKeys[random() % std::size(soakKeys)];
            viewer.pressKey(key.keysym, key.shifted);
        }
        ++actions;
        // A pause of 5 to 24 ms after each action paces the input.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 20));

        const auto now = std::chrono::steady_clock::now();
        // Sampled at most every half second. Each sample checks the viewer is alive and silent.
        // After warm-up the first size becomes the reference and the highest is tracked, so growth
        // is measured from the first post-warm-up sample.
        if (now >= nextSample) {
            nextSample = now + std::chrono::milliseconds(500);
            ASSERT_TRUE(viewer.running()) << "the viewer ended after " << actions << " actions";
            ASSERT_EQ(viewer.output(), "") << "the viewer printed after " << actions << " actions";
            const long rss = viewer.residentKilobytes();
            if (now >= warmUpEnd) {
                if (warmRss < 0) {
                    warmRss = rss;
                }
                highestRss = std::max(highestRss, rss);
            }
        }
    }
    // Both sizes stay -1 if no sample fell after warm-up.
    std::printf("soak: %d s, %ld actions, resident memory after warm-up %ld kB, highest %ld kB\n",
                seconds, actions, warmRss, highestRss);
#ifndef TORAVEL_SANITIZED
    EXPECT_LE(highestRss - warmRss, ALLOWED_GROWTH_KILOBYTES)
        << "resident memory grew from " << warmRss << " kB to " << highestRss << " kB";
#endif

    // Esc must end the viewer with exit status 0, and it must print nothing even while exiting.
    viewer.pressKey(XK_Escape);
    int status = -1;
    ASSERT_TRUE(viewer.waitForExit(status)) << "Esc did not end the viewer";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(viewer.output(), "");
}
