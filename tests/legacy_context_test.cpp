// The overlay in a context without pixel-buffer objects (OpenGL 2.0 and neither extension, as
// this test asks Mesa before the first context): every output, the first one included, leaves
// no error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/gl_test_support.h"
#include "support/label_glyphs.h"
#include "support/text_fixture.h"
#include "textoverlay/textoverlay.h"

using namespace testsupport;

namespace {

// Mesa reads these when the process's first context is made, which is after this runs.
const bool contextWithoutPixelBuffers =
    setenv("MESA_GL_VERSION_OVERRIDE", "2.0", 1) == 0 &&
    setenv("MESA_EXTENSION_OVERRIDE", "-GL_ARB_pixel_buffer_object -GL_EXT_pixel_buffer_object",
           1) == 0;

using LegacyContextTest = TextOverlayTest;

bool hasExtension(const char* name) {
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    std::string padded(" ");
    padded.append(all != nullptr ? all : "").append(" ");
    std::string wanted(" ");
    wanted.append(name).append(" ");
    return padded.find(wanted) != std::string::npos;
}

}  // namespace

TEST_F(LegacyContextTest, OutputsLeaveNoErrorWhereThereAreNoPixelBuffers) {
    ASSERT_TRUE(contextWithoutPixelBuffers);
    window();
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_EQ(version.rfind("2.0", 0), 0u) << "the context is OpenGL " << version;
    ASSERT_FALSE(hasExtension("GL_ARB_pixel_buffer_object"));
    ASSERT_FALSE(hasExtension("GL_EXT_pixel_buffer_object"));
    EXPECT_NO_GL_ERROR();

    // The first output builds the fonts; one glyph is drawn from its list, several are
    // composed into one bitmap.
    const struct {
        const char* text;
        std::vector<std::string> lastGlyph;
        float lastX;
    } cases[] = {
        {"x", glyphPictureX, 20.0f},
        {"y", glyphPictureY, 20.0f},
        {"xyz", glyphPictureZ, 40.0f},
    };
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        setTextAnchor(20.0f, 20.0f, 0.0f);
        drawText("%s", c.text);
        EXPECT_NO_GL_ERROR();
        const std::vector<std::string> drawn =
            readPicture(static_cast<int>(c.lastX), 18, 8, 13, black);
        EXPECT_EQ(drawn, c.lastGlyph) << c.text << pictureText(drawn);
    }
}
