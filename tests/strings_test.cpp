// Texts drawn as they are, with no printf formatting: every output form sets exactly the pixels
// its formatting twin sets for the same text given through "%s", a "%" included, and the width
// call measures what they draw.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/gl_test_support.h"
#include "support/text_fixture.h"
#include "textoverlay/textoverlay.h"

using namespace testsupport;

namespace {

using StringsTest = TextOverlayTest;

// Texts a formatting call would misread: conversions, a lone "%" and a "%n".
const char* const TEXTS[] = {"100% sure", "%d %s %n %%", "%", "50%\n%x"};

}  // namespace

// Each form draws each text twice, once through its formatting twin with "%s" and once as it is.
// The two must set identical pixels, show white ink, and leave the text unexpanded in
// textState.textBuffer.
TEST_F(StringsTest, EveryFormDrawsTheTextAsItsFormattingTwinDrawsItThroughPercentS) {
    const struct {
        const char* name;
        std::function<void(const char*)> asIs;
        std::function<void(const char*)> formatted;
    } forms[] = {
        {"textoverlayDrawString, depth-tested",
         [](const char* text) {
             setTextAnchor(20.5f, 120.5f, 0.0f);
             textoverlayDrawString(FONT_NORMAL, 1, text);
         },
         [](const char* text) {
             setTextAnchor(20.5f, 120.5f, 0.0f);
             textoverlayDraw(FONT_NORMAL, 1, "%s", text);
         }},
        {"drawString",
         [](const char* text) {
             setTextAnchor(20.5f, 120.5f, 0.0f);
             drawString(text);
         },
         [](const char* text) {
             setTextAnchor(20.5f, 120.5f, 0.0f);
             drawText("%s", text);
         }},
        {"drawStringWith, centred, not depth-tested",
         [](const char* text) {
             // Alignment 0 applies to this draw only; the shared draw step sets it back to 3
             // afterwards.
             setTextAlignment(0);
             setTextAnchor(100.5f, 120.5f, 0.0f);
             drawStringWith(FONT_NORMAL, 0, text);
         },
         [](const char* text) {
             setTextAlignment(0);
             setTextAnchor(100.5f, 120.5f, 0.0f);
             drawTextWith(FONT_NORMAL, 0, "%s", text);
         }},
        {"textoverlayDrawStringAt",
         [](const char* text) { textoverlayDrawStringAt(10.0f, 30.0f, FONT_GREEK, text); },
         [](const char* text) { textoverlayDrawAt(10.0f, 30.0f, FONT_GREEK, "%s", text); }},
        {"drawStringAt", [](const char* text) { drawStringAt(10.0f, 30.0f, FONT_NORMAL, text); },
         [](const char* text) { drawTextAt(10.0f, 30.0f, FONT_NORMAL, "%s", text); }},
        // Behind a grey rectangle at window depth 0.25 over columns 0 to 33: the text from
        // column 30 at depth 0.5 is hidden there and shows right of it.
        {"textoverlayDrawStringAtDepth behind a rectangle",
         [](const char* text) {
             drawRectangle(0.0f, 0.0f, 34.0f, 200.0f, 0.5f);
             // The rectangle leaves its grey as the current colour, so white is set again before
             // the text.
             glColor3f(1.0f, 1.0f, 1.0f);
             textoverlayDrawStringAtDepth(30.0f, 60.0f, 0.5f, FONT_NORMAL, text);
         },
         [](const char* text) {
             drawRectangle(0.0f, 0.0f, 34.0f, 200.0f, 0.5f);
             glColor3f(1.0f, 1.0f, 1.0f);
             textoverlayDrawAtDepth(30.0f, 60.0f, 0.5f, FONT_NORMAL, "%s", text);
         }},
        {"drawStringAtDepth behind a rectangle",
         [](const char* text) {
             drawRectangle(0.0f, 0.0f, 34.0f, 200.0f, 0.5f);
             glColor3f(1.0f, 1.0f, 1.0f);
             drawStringAtDepth(30.0f, 60.0f, 0.5f, FONT_NORMAL, text);
         },
         [](const char* text) {
             drawRectangle(0.0f, 0.0f, 34.0f, 200.0f, 0.5f);
             glColor3f(1.0f, 1.0f, 1.0f);
             drawTextAtDepth(30.0f, 60.0f, 0.5f, FONT_NORMAL, "%s", text);
         }},
    };
    for (const auto& form : forms) {
        for (const char* text : TEXTS) {
            SCOPED_TRACE(std::string(form.name) + " \"" + text + "\"");
            // Clears colour and depth and enables depth testing, so depth-tested forms are hidden
            // behind the rectangle. Afterwards it restores alignment 3 and disables depth testing,
            // so the next draw starts from the same state.
            const auto draw = [](const std::function<void(const char*)>& output, const char* text) {
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                glEnable(GL_DEPTH_TEST);
                glColor3f(1.0f, 1.0f, 1.0f);
                output(text);
                setTextAlignment(3);
                glDisable(GL_DEPTH_TEST);
                return readBackBuffer(WINDOW_SIZE, WINDOW_SIZE);
            };
            // The formatted twin draws first; the as-is draw comes last, so the text buffer
            // checked below is the one it left.
            const std::vector<Rgb> formatted = draw(form.formatted, text);
            const std::vector<Rgb> asIs = draw(form.asIs, text);
            int differing = 0;
            int white = 0;
            for (size_t i = 0; i < asIs.size(); ++i) {
                // Counts pixels that differ between the two draws, and white pixels of the as-is
                // draw.
                differing += asIs[i] == formatted[i] ? 0 : 1;
                white += asIs[i] == Rgb{255, 255, 255} ? 1 : 0;
            }
            EXPECT_GT(white, 0) << "the text draws";
            EXPECT_EQ(differing, 0) << "expected 0 pixels differing from the formatted twin, "
                                    << "observed " << differing;
            EXPECT_EQ(std::string(textState.textBuffer), text) << "the buffer holds the text";
        }
    }
}

TEST_F(StringsTest, APercentSignDrawsAsThePercentGlyph) {
    // "%" alone, drawn as it is, against the glyph of code 37 drawn through "%c".
    glClear(GL_COLOR_BUFFER_BIT);
    // "%c" with '%' draws the glyph of code 37 through formatting, giving the reference picture.
    textoverlayDrawAt(50.0f, 50.0f, FONT_NORMAL, "%c", '%');
    const std::vector<std::string> glyph = readPicture(40, 120, 40, 40, black);
    glClear(GL_COLOR_BUFFER_BIT);
    textoverlayDrawStringAt(50.0f, 50.0f, FONT_NORMAL, "%");
    const std::vector<std::string> drawn = readPicture(40, 120, 40, 40, black);
    EXPECT_EQ(drawn, glyph) << "observed" << pictureText(drawn) << "\nexpected"
                            << pictureText(glyph);
    // Ensures the comparison is not between two empty pictures.
    EXPECT_NE(pictureText(glyph).find('#'), std::string::npos) << "the glyph has ink";
}

TEST_F(StringsTest, WidthsMeasureTheTextAsItIs) {
    // The expected width counts only 1999 of these 2500 glyphs.
    const std::string longText(2500, 'a');
    const struct {
        const char* text;
        TextFont font;
        int expected;  // advances: 10 a glyph in the normal font, 6 in the small
    } cases[] = {
        {"100%", FONT_NORMAL, 4 * 10},
        {"%d%s", FONT_NORMAL, 4 * 10},
        {"%%", FONT_SMALL, 2 * 6},
        {"50%\n%x 1", FONT_NORMAL, 4 * 10},
        {longText.c_str(), FONT_NORMAL, 1999 * 10},
        {"", FONT_NORMAL, 0},
        {nullptr, FONT_NORMAL, 0},
    };
    // Each text is measured by both the prefixed call and the short name, which must agree.
    for (const auto& c : cases) {
        // A null text is labelled "NULL", since a std::string cannot be built from a null pointer.
        const std::string name = c.text != nullptr ? std::string(c.text).substr(0, 12) : "NULL";
        EXPECT_EQ(textoverlayStringWidth(c.font, c.text), c.expected) << name;
        EXPECT_EQ(stringWidth(c.font, c.text), c.expected) << name;
    }
    // The formatting measure of the same text reads its conversions.
    EXPECT_EQ(textWidth(FONT_NORMAL, "%%"), 10);
    EXPECT_EQ(stringWidth(FONT_NORMAL, "%%"), 20);
}

// All three as-is forms draw nothing for a null text. The offsets set before them are still reset
// to 0, as they are after a drawn text.
TEST_F(StringsTest, ANullTextDrawsNothingAndStillUsesUpTheOffsets) {
    setTextAnchor(100.5f, 100.5f, 0.0f);
    setTextOffset(5.0f, 5.0f);
    textoverlayDrawString(FONT_NORMAL, 0, nullptr);
    textoverlayDrawStringAt(10.0f, 10.0f, FONT_NORMAL, nullptr);
    textoverlayDrawStringAtDepth(10.0f, 10.0f, 0.5f, FONT_NORMAL, nullptr);
    EXPECT_TRUE(ink().empty) << toString(ink());
    EXPECT_EQ(textState.offsetX, 0.0f);
    EXPECT_EQ(textState.offsetY, 0.0f);
    // The text buffer itself, drawn as it is, draws what it holds.
    std::snprintf(textState.textBuffer, sizeof textState.textBuffer, "%s", "50% off");
    drawStringAt(10.0f, 10.0f, FONT_NORMAL, textState.textBuffer);
    EXPECT_EQ(std::string(textState.textBuffer), "50% off");
    const std::vector<Rgb> fromBuffer = readBackBuffer(WINDOW_SIZE, WINDOW_SIZE);
    // Only colour is cleared; this draw uses no depth test.
    glClear(GL_COLOR_BUFFER_BIT);
    drawTextAt(10.0f, 10.0f, FONT_NORMAL, "%s", "50% off");
    EXPECT_FALSE(ink().empty);
    EXPECT_TRUE(readBackBuffer(WINDOW_SIZE, WINDOW_SIZE) == fromBuffer)
        << "the buffer drawn as it is differs from the same text formatted";
}
