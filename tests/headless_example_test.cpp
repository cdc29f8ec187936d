// The headless example run as a user runs it, with no DISPLAY at all: it must write its
// picture, with the title's glyphs at their pixels and a label at every corner of the cube
// where the test's own projection puts it.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/label_glyphs.h"

using namespace testsupport;

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;

// The picture's RGBA pixels, top row first; empty if it cannot be read.
std::vector<unsigned char> readPicture(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return {};
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (image.width != WIDTH || image.height != HEIGHT ||
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return {};
    }
    return pixels;
}

const unsigned char* pixelAt(const std::vector<unsigned char>& pixels, int x, int rowFromTop) {
    return &pixels[(static_cast<size_t>(rowFromTop) * WIDTH + static_cast<size_t>(x)) * 4];
}

// Where a point of the cube lands in the window (x from the left, y from the bottom), by the
// example's set-up: turned 30 degrees about y, then 20 about x, 6 units in front of the eye, a
// 40-degree perspective with near 1 and far 10.
void project(const double point[3], double window[2]) {
    const double pi = std::acos(-1.0);
    const double a = 30.0 * pi / 180.0;
    const double b = 20.0 * pi / 180.0;
    const double x1 = std::cos(a) * point[0] + std::sin(a) * point[2];
    const double z1 = -std::sin(a) * point[0] + std::cos(a) * point[2];
    const double y2 = std::cos(b) * point[1] - std::sin(b) * z1;
    const double z2 = std::sin(b) * point[1] + std::cos(b) * z1 - 6.0;
    const double f = 1.0 / std::tan(40.0 * pi / 360.0);
    const double aspect = static_cast<double>(WIDTH) / HEIGHT;
    const double ndcX = f / aspect * x1 / -z2;
    const double ndcY = f * y2 / -z2;
    window[0] = (ndcX + 1.0) * WIDTH / 2.0;
    window[1] = (ndcY + 1.0) * HEIGHT / 2.0;
}

}  // namespace

TEST(HeadlessExampleTest, WritesThePictureWithNoDisplay) {
    const std::string picture = ::testing::TempDir() + "headless_labels_test.png";
    std::remove(picture.c_str());
    const std::string command = std::string("env -u DISPLAY LIBGL_ALWAYS_SOFTWARE=1 '") +
                                HEADLESS_EXAMPLE + "' '" + picture + "' xyz > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<unsigned char> pixels = readPicture(picture);
    ASSERT_FALSE(pixels.empty()) << "no " << WIDTH << " by " << HEIGHT << " picture at " << picture;

    // The title at pixel (8, 8): the glyph pictures' top rows at row 8, 10 pixels apart.
    const std::vector<std::vector<std::string>> title = {glyphPictureX, glyphPictureY,
                                                         glyphPictureZ};
    for (int i = 0; i < 3; ++i) {
        std::string observed;
        std::string expected;
        for (int row = 0; row < 13; ++row) {
            for (int column = 0; column < 8; ++column) {
                observed += pixelAt(pixels, 8 + 10 * i + column, 8 + row)[0] > 128 ? '#' : '.';
            }
            observed += '\n';
            expected += title[static_cast<size_t>(i)][static_cast<size_t>(row)] + '\n';
        }
        EXPECT_EQ(observed, expected) << "title glyph " << i;
    }

    // A yellow label centred on each corner: its line of small glyphs (6 px, up to 9
    // characters) centred on the corner's x, its baseline 6 rows below it.
    for (int corner = 0; corner < 8; ++corner) {
        const double point[3] = {corner & 1 ? 1.0 : -1.0, corner & 2 ? 1.0 : -1.0,
                                 corner & 4 ? 1.0 : -1.0};
        double window[2] = {};
        project(point, window);
        int yellow = 0;
        for (int y = static_cast<int>(window[1]) - 9; y <= static_cast<int>(window[1]) + 6; ++y) {
            for (int x = static_cast<int>(window[0]) - 28; x <= static_cast<int>(window[0]) + 28;
                 ++x) {
                if (x < 0 || x >= WIDTH || y < 0 || y >= HEIGHT) {
                    continue;
                }
                const unsigned char* p = pixelAt(pixels, x, HEIGHT - 1 - y);
                yellow += p[0] > 200 && p[1] > 180 && p[2] < 120 ? 1 : 0;
            }
        }
        std::printf("corner (%g, %g, %g) at (%.1f, %.1f): %d yellow pixels around it\n", point[0],
                    point[1], point[2], window[0], window[1], yellow);
        EXPECT_GT(yellow, 20) << "no label at corner " << corner;
    }
}
