// Outputs called where they cannot draw: between glBegin and glEnd, while the caller compiles
// a display list, with a NULL format. They draw nothing, compile nothing, mark nothing, leave
// the caller's list as it was, and the next output in the right place draws as usual.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/gl_test_support.h"
#include "support/label_glyphs.h"
#include "support/text_fixture.h"
#include "textoverlay/textoverlay.h"

using namespace testsupport;

namespace {

using MisplacedTest = TextOverlayTest;

constexpr int SIZE = 60;
const Rgb green{0, 255, 0};

// The caller's list: a green square from (40, 40) to (50, 50).
void drawCallerSquare() {
    glColor3f(0.0f, 1.0f, 0.0f);
    glRectf(40.0f, 40.0f, 50.0f, 50.0f);
}

// Every text call of the library, in the order a program makes them.
void everyTextCall() {
    setTextAnchor(10.0f, 10.0f, 0.0f);
    drawText("x");
    renderText(0, FONT_GREEK);
    drawTextWith(FONT_SMALL, 1, "%d", 42);
    drawTextAt(2.0f, 2.0f, FONT_NORMAL, "hud");
    drawTextAtDepth(2.0f, 20.0f, 0.5f, FONT_MARKS, "F");
    buildFonts(1);
}

enum class Where { BeginEnd, Compile, CompileAndExecute };

}  // namespace

TEST_F(MisplacedTest, MisplacedOutputsDoNoLastingHarm) {
    const struct {
        const char* name;
        Where where;
        bool fontsBuiltBefore;
    } cases[] = {
        {"first text of a window inside glBegin/glEnd", Where::BeginEnd, false},
        {"text inside glBegin/glEnd once the fonts are built", Where::BeginEnd, true},
        {"first text of a window while the caller compiles a list", Where::Compile, false},
        {"text while the caller compiles a list, fonts built", Where::Compile, true},
        {"first text of a window during GL_COMPILE_AND_EXECUTE", Where::CompileAndExecute, false},
        {"text during GL_COMPILE_AND_EXECUTE, fonts built", Where::CompileAndExecute, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = openTestWindow(c.name, SIZE, SIZE);
        prepareCurrentWindow(SIZE, SIZE);
        glColor3f(1.0f, 1.0f, 1.0f);
        if (c.fontsBuiltBefore) {
            textoverlayBuildFonts();
        }
        const FontBases fontsBefore = currentFontBases();
        const unsigned int list = glGenLists(1);
        const unsigned int probe = glGenLists(1);

        if (c.where == Where::BeginEnd) {
            glBegin(GL_POINTS);
            everyTextCall();
            glEnd();
            // Inside glBegin/glEnd every command but a few is refused with this error, the
            // library's one query included; nothing else is left behind.
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
        } else {
            glNewList(list, c.where == Where::Compile ? GL_COMPILE : GL_COMPILE_AND_EXECUTE);
            everyTextCall();
            GLint compiling = 0;
            glGetIntegerv(GL_LIST_INDEX, &compiling);
            EXPECT_EQ(compiling, static_cast<GLint>(list)) << "the caller's list is still open";
            drawCallerSquare();
            glEndList();
        }
        EXPECT_NO_GL_ERROR();
        const unsigned int probeAfter = glGenLists(1);
        EXPECT_EQ(probeAfter, probe + 1) << "list names were taken";
        EXPECT_EQ(currentFontBases(), fontsBefore) << "the fonts' record changed";
        glDeleteLists(probe, 1);
        glDeleteLists(probeAfter, 1);

        if (c.where == Where::CompileAndExecute) {
            // Executed as compiled: the square, and no text.
            EXPECT_EQ(readPicture(0, 0, SIZE, SIZE, Rgb{0, 0, 0}),
                      readPictureOfColour(0, 0, SIZE, SIZE, green))
                << "something other than the caller's square was drawn";
        } else {
            EXPECT_TRUE(ink().empty) << toString(ink());
        }
        if (c.where != Where::BeginEnd) {
            // The caller's list holds its square and nothing of the text.
            glClear(GL_COLOR_BUFFER_BIT);
            glCallList(list);
            const PixelBox box = inkBox(SIZE, SIZE, black);
            EXPECT_FALSE(box.empty);
            EXPECT_EQ(box.left, 40) << toString(box);
            EXPECT_EQ(box.bottom, 40) << toString(box);
            EXPECT_EQ(box.right, 49) << toString(box);
            EXPECT_EQ(box.top, 49) << toString(box);
            EXPECT_EQ(readPicture(0, 0, SIZE, SIZE, Rgb{0, 0, 0}),
                      readPictureOfColour(0, 0, SIZE, SIZE, green));
        }

        // In the right place the window draws its text as usual.
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1.0f, 1.0f, 1.0f);
        textState = TextState{};
        setTextAnchor(20.0f, 20.0f, 0.0f);
        drawText("x");
        const std::vector<std::string> drawn = readPicture(20, 18, 8, 13, black);
        EXPECT_EQ(drawn, glyphPictureX) << pictureText(drawn);
        EXPECT_NO_GL_ERROR();

        glDeleteLists(list, 1);
        textoverlayReleaseFonts();
        glutDestroyWindow(id);
        glutSetWindow(window());
    }
}

TEST_F(MisplacedTest, ANullFormatDrawsNothingAndLeavesNoError) {
    // The header declares the formats nonnull, so that compilers warn; a program may still pass
    // NULL at run time. The calls go through pointers, which carry no such promise, so that the
    // library's own check is what runs.
    const char* volatile noFormat = nullptr;
    void (*const draw)(TextoverlayFont, int, const char*, ...) = textoverlayDraw;
    void (*const legacyDraw)(const char*, ...) = drawText;
    void (*const drawAt)(float, float, TextoverlayFont, const char*, ...) = textoverlayDrawAt;
    void (*const drawAtDepth)(float, float, float, TextoverlayFont, const char*, ...) =
        textoverlayDrawAtDepth;
    int (*const measure)(TextoverlayFont, const char*, ...) = textoverlayTextWidth;
    const struct {
        const char* name;
        std::function<void(const char*)> call;
    } cases[] = {
        {"textoverlayDraw", [&](const char* f) { draw(FONT_NORMAL, 0, f); }},
        {"drawText", [&](const char* f) { legacyDraw(f); }},
        {"textoverlayDrawAt", [&](const char* f) { drawAt(2.0f, 2.0f, FONT_NORMAL, f); }},
        {"textoverlayDrawAtDepth",
         [&](const char* f) { drawAtDepth(2.0f, 2.0f, 0.5f, FONT_NORMAL, f); }},
    };
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        std::snprintf(textState.textBuffer, sizeof textState.textBuffer, "stale");
        setTextAnchor(20.0f, 20.0f, 0.0f);
        c.call(noFormat);
        EXPECT_TRUE(ink().empty) << c.name << ": " << toString(ink());
        EXPECT_STREQ(textState.textBuffer, "") << c.name;
        EXPECT_NO_GL_ERROR();
    }
    EXPECT_EQ(measure(FONT_NORMAL, noFormat), 0);
}
