// Fonts per OpenGL context: any number of GLUT windows opened and closed, no context current,
// repeated builds and released fonts; a framebuffer object wider than the window.
#define GL_GLEXT_PROTOTYPES  // framebuffer objects, OpenGL 3.0
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gl_test_support.h"
#include "support/label_glyphs.h"
#include "support/text_fixture.h"
#include "textoverlay/textoverlay.h"

// Last: Xlib's macros (None, Bool) would break the headers above.
#include <GL/glx.h>

using namespace testsupport;

namespace {

using ContextsTest = TextOverlayTest;

constexpr int SMALL_WINDOW = 60;

// Clears the window, draws "x" with its glyph origin at (20, 20) of a pixel frame and reads
// the glyph back.
std::vector<std::string> drawAndReadX() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setTextAnchor(20.0f, 20.0f, 0.0f);
    drawText("x");
    return readPicture(20, 18, 8, 13, Rgb{0, 0, 0});
}

// Names are handed out in rising order: how many were taken between two probes.
struct NameProbe {
    unsigned int first = glGenLists(1);
    unsigned int takenSince() const {
        const unsigned int next = glGenLists(1);
        glDeleteLists(first, 1);
        glDeleteLists(next, 1);
        return next - first - 1;
    }
};

}  // namespace

TEST_F(ContextsTest, FifteenWindowsOpenedAndClosedInTurnEachDrawTheirLabel) {
    // Half the windows give their fonts back before they close, half do not: a later context
    // at the address of a closed one must still get fonts of its own.
    const int firstId = window();
    for (int i = 0; i < 15; ++i) {
        SCOPED_TRACE("window " + std::to_string(i + 1) + " of 15");
        const int id = openTestWindow("one of fifteen", SMALL_WINDOW, SMALL_WINDOW);
        prepareCurrentWindow(SMALL_WINDOW, SMALL_WINDOW);
        glColor3f(1.0f, 1.0f, 1.0f);
        EXPECT_FALSE(fontsBuiltHere()) << "window id " << id;
        const std::vector<std::string> drawn = drawAndReadX();
        EXPECT_EQ(drawn, glyphPictureX) << "window id " << id << pictureText(drawn);
        EXPECT_TRUE(fontsBuiltHere());
        EXPECT_NO_GL_ERROR();
        if (i % 2 == 0) {
            const unsigned int base = textoverlayFontBase(FONT_NORMAL);
            textoverlayReleaseFonts();
            EXPECT_EQ(glIsList(base + 'x'), GL_FALSE) << "released lists are deleted";
            EXPECT_FALSE(fontsBuiltHere());
        }
        glutDestroyWindow(id);
        glutSetWindow(firstId);
        pumpEvents(5);
    }
    EXPECT_GE(glutCreateWindow("last"), firstId + 16) << "window ids went past 15";
    glutDestroyWindow(glutGetWindow());
    glutSetWindow(firstId);
}

TEST_F(ContextsTest, WithNoContextCurrentEveryCallDoesNothingAndTextComesBackAfter) {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    const GLXContext context = glXGetCurrentContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(drawAndReadX(), glyphPictureX);  // the fonts are built
    const FontBases fonts = currentFontBases();

    ASSERT_TRUE(glXMakeCurrent(display, None, nullptr));
    ASSERT_EQ(glXGetCurrentContext(), nullptr);
    const struct {
        const char* name;
        void (*call)();
    } calls[] = {
        {"buildFonts", [] { buildFonts(1); }},
        {"releaseFonts", [] { releaseFonts(); }},
        {"setTextAnchor and drawText",
         [] {
             setTextAnchor(20.0f, 20.0f, 0.0f);
             drawText("x");
         }},
        {"renderText", [] { renderText(0, FONT_GREEK); }},
        {"drawTextAt", [] { drawTextAt(2.0f, 2.0f, FONT_NORMAL, "hud"); }},
        {"drawTextAtDepth", [] { drawTextAtDepth(2.0f, 2.0f, 0.5f, FONT_SMALL, "hud"); }},
    };
    for (const auto& c : calls) {
        c.call();
        EXPECT_EQ(textoverlayFontBase(FONT_NORMAL), 0u) << c.name;
    }
    EXPECT_EQ(textState.anchorValid, 0) << "an anchor set with no context is not valid";
    EXPECT_EQ(textWidth(FONT_NORMAL, "%d", 123), 30) << "measuring needs no context";

    ASSERT_TRUE(glXMakeCurrent(display, drawable, context));
    EXPECT_EQ(currentFontBases(), fonts) << "the context keeps its fonts";
    textState = TextState{};
    const std::vector<std::string> drawn = drawAndReadX();
    EXPECT_EQ(drawn, glyphPictureX) << pictureText(drawn);
}

TEST_F(ContextsTest, BuildingAgainAndOutputsAfterABuildCompileNothing) {
    const int id = openTestWindow("builds", SMALL_WINDOW, SMALL_WINDOW);
    prepareCurrentWindow(SMALL_WINDOW, SMALL_WINDOW);
    glColor3f(1.0f, 1.0f, 1.0f);

    const NameProbe firstBuild;
    buildFonts(id);
    EXPECT_EQ(firstBuild.takenSince(), 4u * FONT_BLOCK_SIZE) << "the first build takes 512 names";
    const FontBases fonts = currentFontBases();

    const NameProbe later;
    buildFonts(id);
    buildFonts(12345);  // the id is not looked at: the current window's fonts are there
    textoverlayBuildFonts();
    const std::vector<std::string> drawn = drawAndReadX();
    EXPECT_EQ(later.takenSince(), 0u) << "names were taken after the first build";
    EXPECT_EQ(currentFontBases(), fonts);
    EXPECT_EQ(drawn, glyphPictureX) << pictureText(drawn);
    EXPECT_NO_GL_ERROR();

    textoverlayReleaseFonts();
    textoverlayReleaseFonts();  // nothing left to release
    EXPECT_FALSE(fontsBuiltHere());
    EXPECT_EQ(glIsList(fonts.base[0] + 'x'), GL_FALSE) << "released lists are deleted";
    EXPECT_EQ(drawAndReadX(), glyphPictureX) << "the output after a release builds again";
    EXPECT_TRUE(fontsBuiltHere());
    EXPECT_NO_GL_ERROR();
    textoverlayReleaseFonts();
    glutDestroyWindow(id);
    glutSetWindow(window());
}

TEST_F(ContextsTest, AFramebufferObjectWiderThanTheWindowKeepsTheGlyphsPastTheWindow) {
    // 40 glyphs from x = 2 in a viewport 40 wide, into a renderbuffer 400 wide bound in the
    // window of 200: glyph k, at 2 + 10k, shows whole where 2 + 10k + 8 <= 400, also past the
    // window's 200 columns.
    constexpr int FRAMEBUFFER_WIDTH = 400;
    constexpr int FRAMEBUFFER_HEIGHT = 40;
    constexpr int GLYPHS = 40;
    GLuint framebuffer = 0;
    GLuint colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, FRAMEBUFFER_WIDTH, FRAMEBUFFER_HEIGHT);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, 40, FRAMEBUFFER_HEIGHT);
    usePixelFrame(40, FRAMEBUFFER_HEIGHT);
    glClear(GL_COLOR_BUFFER_BIT);

    setTextAnchor(2.0f, 20.0f, 0.0f);
    drawTextWith(FONT_NORMAL, 0, "%s", std::string(GLYPHS, 'x').c_str());
    const int lastWhole = (FRAMEBUFFER_WIDTH - 2 - 8) / 10;
    const int lastX = 2 + 10 * lastWhole;
    std::printf("last whole glyph %d at x = %d\n", lastWhole, lastX);
    EXPECT_EQ(rasterX(), 2.0f + 10.0f * GLYPHS);
    // The picture's 13 rows, top first, its origin at the left of row 2 from the bottom:
    // (lastX, 20). Read from the renderbuffer, which the window's helpers do not read.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    std::vector<std::string> drawn;
    for (int y = 20 - 2 + 12; y >= 20 - 2; --y) {
        unsigned char pixels[8 * 4] = {};
        glReadPixels(lastX, y, 8, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        std::string row;
        for (int column = 0; column < 8; ++column) {
            row += pixels[4 * column] != 0 ? '#' : '.';
        }
        drawn.push_back(row);
    }
    EXPECT_EQ(drawn, glyphPictureX) << "glyph " << lastWhole << pictureText(drawn);
    GLint renderbuffer = -1;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    EXPECT_EQ(renderbuffer, 0) << "the caller's renderbuffer binding is kept";

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glDeleteRenderbuffers(1, &colour);
    glDeleteFramebuffers(1, &framebuffer);
}
