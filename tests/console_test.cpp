// The program's console lines, and the blocks of lines w writes: written only when they can
// go at once (a block whole), dropped otherwise, and never the end of the program when nobody
// reads them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

#include "viewer/viewer.h"

namespace {

constexpr const char* LINE = "Attention, erreur OpenGL 1285\n";

std::string readAll(int descriptor) {
    std::string text;
    char chunk[4096];
    ssize_t count = 0;
    while ((count = read(descriptor, chunk, sizeof chunk)) > 0) {
        text.append(chunk, static_cast<size_t>(count));
    }
    return text;
}

}  // namespace

TEST(ConsoleLine, GoesWholeIntoAPipeWithRoom) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_TRUE(writeLineWithoutBlocking(ends[1], LINE));
    close(ends[1]);
    EXPECT_EQ(readAll(ends[0]), LINE);
    close(ends[0]);
}

TEST(ConsoleLine, IsDroppedAtOnceWhenNobodyReadsAFullPipe) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Fill the pipe as a reader that never reads lets it fill.
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    const std::string block(4096, 'x');
    size_t filled = 0;
    ssize_t count = 0;
    while ((count = write(ends[1], block.data(), block.size())) > 0) {
        filled += static_cast<size_t>(count);
    }
    fcntl(ends[1], F_SETFL, 0);  // blocking again, as a program's stdout usually is
    ASSERT_GT(filled, 0u);

    const auto start = std::chrono::steady_clock::now();
    int dropped = 0;
    for (int line = 0; line < 1000; ++line) {
        dropped += writeLineWithoutBlocking(ends[1], LINE) ? 0 : 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(dropped, 1000) << "lines written into a full pipe";
    EXPECT_LT(seconds, 5.0) << "the writes waited for a reader";
    close(ends[0]);
    close(ends[1]);
}

TEST(ConsoleLine, IsDroppedWhenTheReaderIsGoneOrTheDeviceFull) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    // Without care, this write would end the test process with SIGPIPE.
    EXPECT_FALSE(writeLineWithoutBlocking(ends[1], LINE)) << "pipe with no reader";
    close(ends[1]);

    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    EXPECT_FALSE(writeLineWithoutBlocking(full, LINE)) << "/dev/full";
    close(full);

    const int closed = open("/dev/null", O_WRONLY);
    close(closed);
    EXPECT_FALSE(writeLineWithoutBlocking(closed, LINE)) << "closed descriptor";
}

TEST(ConsoleText, GoesIntoAPipeWholeOrNotAtAllAndSaysWhyNot) {
    // A block of lines, as w writes: numbered so that a part of it would show.
    std::string text;
    for (int line = 0; text.size() < 900; ++line) {
        text += "line " + std::to_string(line) + " of the block\n";
    }
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    int written = 0;
    int result = 0;
    while ((result = writeWithoutWaiting(ends[1], text.c_str())) == 0) {
        ++written;
    }
    EXPECT_EQ(result, EAGAIN) << "a full pipe";
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    const std::string got = readAll(ends[0]);
    std::string expected;
    for (int block = 0; block < written; ++block) {
        expected += text;
    }
    std::printf("pipe of %d bytes: %d blocks of %zu bytes went in, %zu bytes read\n",
                fcntl(ends[1], F_GETPIPE_SZ), written, text.size(), got.size());
    EXPECT_GT(written, 0);
    EXPECT_EQ(got, expected) << "only whole blocks";
    close(ends[0]);
    EXPECT_EQ(writeWithoutWaiting(ends[1], text.c_str()), EPIPE) << "pipe with no reader";
    close(ends[1]);

    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    EXPECT_EQ(writeWithoutWaiting(full, text.c_str()), ENOSPC) << "/dev/full";
    close(full);
}
