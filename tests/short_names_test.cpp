// The short names in a C++ program whose own code uses the name textState: a struct member, a
// parameter and a local of that name compile and stay the program's own, while textState at
// namespace scope is still the library's record, written and read from C++ and from C
// (short_names_c.c, where it is a macro) alike.
#include <gtest/gtest.h>

#include <vector>

#include "support/gl_test_support.h"
#include "support/text_fixture.h"
#include "textoverlay/textoverlay.h"

using namespace testsupport;

// The C side: the record's alignment written and read through textState in C.
extern "C" void setAlignmentFromC(int alignment);
extern "C" int alignmentFromC(void);

namespace {

// A program's own record with a member of the same name.
struct Hud {
    int textState = 4;
    int frames = 0;
};

// A parameter of the same name.
int doubled(int textState) {
    return 2 * textState;
}

// A local of the same name.
int localTextState() {
    const int textState = 11;
    return textState + 1;
}

using ShortNamesTest = TextOverlayTest;

}  // namespace

TEST_F(ShortNamesTest, AProgramsOwnTextStateNamesStayItsOwn) {
    Hud hud;
    hud.textState = 9;
    EXPECT_EQ(hud.textState, 9);
    EXPECT_EQ(doubled(hud.textState), 18);
    EXPECT_EQ(localTextState(), 12);
    EXPECT_EQ(&textState, textoverlayStateRecord()) << "textState is the library's record";
}

TEST_F(ShortNamesTest, TextStateWritesTheRecordTheOutputsUseFromCppAndFromC) {
    // The label drawn with the alignment set through the prefixed call, then through textState
    // written in C++ and in C: the same pixels each time, ending at the anchor.
    const auto drawn = [](const auto& align) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        align();
        setTextAnchor(120.5f, 100.5f, 0.0f);
        drawText("%s", "ends here");
        textoverlaySetAlignment(3);
        return readBackBuffer(WINDOW_SIZE, WINDOW_SIZE);
    };
    const std::vector<Rgb> expected = drawn([] { textoverlaySetAlignment(1); });
    const PixelBox box = ink();
    // Nine glyphs of 10 pixels ending at 120.5 start at 30.5, in column 30.
    EXPECT_GE(box.left, 30) << toString(box);
    EXPECT_LT(box.right, 121) << toString(box);

    EXPECT_TRUE(drawn([] { textState.alignment = 1; }) == expected) << "textState in C++";
    textState.alignment = 1;
    EXPECT_EQ(textoverlayStateRecord()->alignment, 1);
    EXPECT_EQ(alignmentFromC(), 1);

    EXPECT_TRUE(drawn([] { setAlignmentFromC(1); }) == expected) << "textState in C";
    setAlignmentFromC(0);
    EXPECT_EQ(textState.alignment, 0);
    textState = TextState{};
    EXPECT_EQ(alignmentFromC(), 3) << "a fresh record starts at 3";
}
