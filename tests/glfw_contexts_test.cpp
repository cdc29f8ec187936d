// The overlay in GLFW windows, in a process that never initialises GLUT: windows with and
// without shared lists, long labels past the right edge, and text before any context exists.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textoverlay/textoverlay.h"

namespace {

constexpr int SIZE = 80;

// The x of the normal font, top row first, from its row 10 down to its row 2 (the baseline).
const std::vector<std::string> pictureX = {
    "##....##", ".##..##.", "..####..", "...##...", "..####..", ".##..##.", "##....##",
};

// A GLFW window with a compatibility context, sharing lists with `share` when given, made
// current, cleared to black, with a pixel frame.
GLFWwindow* openWindow(GLFWwindow* share) {
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(SIZE, SIZE, "glfw text", nullptr, share);
    if (window == nullptr) {
        return nullptr;
    }
    glfwMakeContextCurrent(window);
    glViewport(0, 0, SIZE, SIZE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, SIZE, 0, SIZE, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 1, 1);
    return window;
}

// The back buffer's rows from `top` down to `bottom` and columns left to left + width - 1,
// `#` where something was drawn.
std::vector<std::string> readRows(int left, int top, int bottom, int width) {
    std::vector<unsigned char> pixels(static_cast<size_t>(SIZE) * SIZE * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<std::string> rows;
    for (int y = top; y >= bottom; --y) {
        std::string row;
        for (int x = left; x < left + width; ++x) {
            row += pixels[4 * (static_cast<size_t>(y) * SIZE + x)] != 0 ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

// Draws "x" with its glyph origin at (x, 20) and reads its seven rows back.
std::vector<std::string> drawX(float x) {
    glClear(GL_COLOR_BUFFER_BIT);
    textoverlaySetAnchor(x, 20.0f, 0.0f);
    textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 0, "x");
    return readRows(static_cast<int>(x), 26, 20, 8);
}

class GlfwContextsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(glfwInit(), GLFW_TRUE) << "GLFW cannot reach the X display";
    }
    static void TearDownTestSuite() {
        glfwTerminate();
    }
    void SetUp() override {
        *textoverlayStateRecord() = TextoverlayState{};
    }
};

}  // namespace

TEST_F(GlfwContextsTest, TextBeforeAnyContextDrawsNothingAndDoesNotTurnTextOff) {
    ASSERT_EQ(glfwGetCurrentContext(), nullptr);
    textoverlaySetAnchor(20.0f, 20.0f, 0.0f);
    textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 1, "x");
    textoverlayBuildFonts();
    EXPECT_EQ(textoverlayFontBase(TEXTOVERLAY_FONT_NORMAL), 0u);

    GLFWwindow* window = openWindow(nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(drawX(20.0f), pictureX);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    textoverlayReleaseFonts();
    glfwDestroyWindow(window);
}

TEST_F(GlfwContextsTest, EachWindowDrawsWithOrWithoutSharedLists) {
    const struct {
        const char* name;
        bool share;
    } cases[] = {{"second window not sharing lists", false}, {"second window sharing lists", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GLFWwindow* first = openWindow(nullptr);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(drawX(20.0f), pictureX) << "first window";
        const unsigned int firstBase = textoverlayFontBase(TEXTOVERLAY_FONT_NORMAL);
        EXPECT_NE(firstBase, 0u);

        GLFWwindow* second = openWindow(c.share ? first : nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(textoverlayFontBase(TEXTOVERLAY_FONT_NORMAL), 0u) << "a new context";
        // A single glyph is drawn from its list: the second context needs lists of its own.
        EXPECT_EQ(drawX(30.0f), pictureX) << "second window, one glyph";
        EXPECT_NE(textoverlayFontBase(TEXTOVERLAY_FONT_NORMAL), 0u);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        glfwMakeContextCurrent(first);
        EXPECT_EQ(textoverlayFontBase(TEXTOVERLAY_FONT_NORMAL), firstBase);
        EXPECT_EQ(drawX(40.0f), pictureX) << "first window again";

        glfwMakeContextCurrent(second);
        textoverlayReleaseFonts();
        glfwMakeContextCurrent(first);
        textoverlayReleaseFonts();
        glfwDestroyWindow(second);
        glfwDestroyWindow(first);
    }
}

TEST_F(GlfwContextsTest, LongLabelsPastTheRightEdgeDrawTheirVisibleGlyphs) {
    // Enough glyphs past the edge for the output to ask for the window's width, which it does
    // through GLX here: no GLUT in this process.
    GLFWwindow* window = openWindow(nullptr);
    ASSERT_NE(window, nullptr);
    for (const int length : {24, 40, 300}) {
        glClear(GL_COLOR_BUFFER_BIT);
        const std::string text(static_cast<size_t>(length), 'x');
        textoverlaySetAnchor(2.0f, 20.0f, 0.0f);
        textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 0, "%s", text.c_str());
        // Glyphs start at 2, 12, ..., 72: the eighth is the last that shows, whole.
        EXPECT_EQ(readRows(72, 26, 20, 8), pictureX) << length << " glyphs";
        float raster[4] = {};
        glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
        EXPECT_EQ(raster[0], 2.0f + 10.0f * static_cast<float>(length)) << length << " glyphs";
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    textoverlayReleaseFonts();
    glfwDestroyWindow(window);
}
