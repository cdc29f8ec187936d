// Whatever state the caller leaves, an output draws exactly the pixels it draws from a clean
// state and leaves the caller's state as it found it: lighting, texturing, fog, colour
// material, matrix mode, full matrix stacks, and the pixel-store settings at the first output.
#define GL_GLEXT_PROTOTYPES  // buffer objects, OpenGL 1.5
#include <gtest/gtest.h>

#include <cstring>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/gl_test_support.h"
#include "support/text_fixture.h"
#include "textoverlay/textoverlay.h"

using namespace testsupport;

namespace {

using CallerStateTest = TextOverlayTest;

constexpr float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};

// Capabilities a caller may leave on that would change the glyphs if the output kept them.
constexpr GLenum CAPABILITIES[] = {GL_LIGHTING,         GL_LIGHT0,     GL_COLOR_MATERIAL,
                                   GL_TEXTURE_1D,       GL_TEXTURE_2D, GL_TEXTURE_3D,
                                   GL_TEXTURE_CUBE_MAP, GL_FOG,        GL_DEPTH_TEST};

// Pixel-store settings that change how glyph rows are read.
constexpr GLenum UNPACK_SETTINGS[] = {
    GL_UNPACK_SWAP_BYTES,  GL_UNPACK_LSB_FIRST, GL_UNPACK_ROW_LENGTH,   GL_UNPACK_SKIP_ROWS,
    GL_UNPACK_SKIP_PIXELS, GL_UNPACK_ALIGNMENT, GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_IMAGES};

// Everything of the caller's that an output could disturb, besides the raster position.
struct CallerSnapshot {
    GlStateSnapshot basic;
    std::vector<GLboolean> enabled;
    std::vector<GLint> unpack;
    GLint textureDepth = 0;
    GLint unpackBuffer = 0;
    float texture[16] = {};
    bool operator==(const CallerSnapshot&) const = default;
};

CallerSnapshot snapshotCaller() {
    CallerSnapshot snapshot;
    snapshot.basic = snapshotGlState();
    for (GLenum capability : CAPABILITIES) {
        snapshot.enabled.push_back(glIsEnabled(capability));
    }
    for (GLenum setting : UNPACK_SETTINGS) {
        GLint value = 0;
        glGetIntegerv(setting, &value);
        snapshot.unpack.push_back(value);
    }
    glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &snapshot.textureDepth);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &snapshot.unpackBuffer);
    glGetFloatv(GL_TEXTURE_MATRIX, snapshot.texture);
    return snapshot;
}

std::string describe(const CallerSnapshot& snapshot) {
    std::ostringstream out;
    out << testsupport::describe(snapshot.basic) << ", enabled [";
    for (GLboolean on : snapshot.enabled) {
        out << " " << static_cast<int>(on);
    }
    out << " ], unpack [";
    for (GLint value : snapshot.unpack) {
        out << " " << value;
    }
    out << " ], texture depth " << snapshot.textureDepth << ", unpack buffer "
        << snapshot.unpackBuffer;
    return out.str();
}

// A texture of black and white stripes bound to `target`, modulating what it textures.
void bindStripedTexture(GLenum target) {
    static unsigned char texels[8 * 8 * 8 * 3];
    for (int i = 0; i < 8 * 8 * 8; ++i) {
        const unsigned char value = (i % 2 == 0) ? 0 : 255;
        texels[3 * i] = texels[3 * i + 1] = texels[3 * i + 2] = value;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(target, name);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    switch (target) {
        case GL_TEXTURE_1D:
            glTexImage1D(target, 0, GL_RGB, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
            break;
        case GL_TEXTURE_2D:
            glTexImage2D(target, 0, GL_RGB, 8, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
            break;
        case GL_TEXTURE_3D:
            glTexImage3D(target, 0, GL_RGB, 8, 8, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
            break;
        case GL_TEXTURE_CUBE_MAP:
            for (int face = 0; face < 6; ++face) {
                glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGB, 8, 8, 0, GL_RGB,
                             GL_UNSIGNED_BYTE, texels);
            }
            break;
        default:
            break;
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // A texture coordinate that falls on a black stripe.
    glTexCoord4f(0.0f, 0.0f, 0.0f, 1.0f);
    glEnable(target);
}

// A pixel buffer of this context full of set bits, which glBitmap would read if it were bound
// while glyphs are read.
GLuint stripedPixelBuffer() {
    static unsigned char ones[4096];
    std::memset(ones, 0xff, sizeof ones);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, sizeof ones, ones, GL_STATIC_DRAW);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    return buffer;
}

// Fills the model-view or projection stack to its last level.
void fillStack(GLenum mode, GLenum depthQuery, GLenum maximumQuery) {
    GLint depth = 0;
    GLint maximum = 0;
    glGetIntegerv(maximumQuery, &maximum);
    glMatrixMode(mode);
    for (glGetIntegerv(depthQuery, &depth); depth < maximum; ++depth) {
        glPushMatrix();
    }
    glMatrixMode(GL_MODELVIEW);
}

void emptyStack(GLenum mode, GLenum depthQuery) {
    GLint depth = 0;
    glMatrixMode(mode);
    for (glGetIntegerv(depthQuery, &depth); depth > 1; --depth) {
        glPopMatrix();
    }
    glMatrixMode(GL_MODELVIEW);
}

// The outputs every case draws, in the current colour: a label with glyphs of every kind of stroke,
// anchored in the pixel frame, depth-tested.
void drawLabel() {
    setTextAnchor(40.0f, 100.0f, 0.0f);
    drawText("Fx1 %s", "yellow");
    // A single glyph, which is drawn from its display list.
    setTextAnchor(40.0f, 60.0f, 0.0f);
    drawText("%c", 'Q');
    // Codes beyond ASCII, which have no lists, and one alone.
    setTextAnchor(40.0f, 30.0f, 0.0f);
    drawText("%s",
             "23.5 \xC2\xB0"
             "C \xCE\xBB");
    setTextAnchor(150.0f, 30.0f, 0.0f);
    drawText("%s", "\xC2\xB5");
}

}  // namespace

TEST_F(CallerStateTest, AnOutputDrawsTheSamePixelsAndRestoresWhateverTheCallerLeft) {
    glColor4fv(yellow);
    drawLabel();
    const std::vector<Rgb> clean = readBackBuffer(WINDOW_SIZE, WINDOW_SIZE);
    ASSERT_FALSE(ink().empty) << "the clean output draws";

    const struct {
        const char* name;
        std::function<void()> set;
        std::function<void()> undo;
    } cases[] = {
        {"lighting on, a blue lit material",
         [] {
             static constexpr float blue[4] = {0.1f, 0.2f, 0.9f, 1.0f};
             glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, blue);
             glEnable(GL_LIGHT0);
             glEnable(GL_LIGHTING);
         },
         [] {
             glDisable(GL_LIGHTING);
             glDisable(GL_LIGHT0);
         }},
        {"lighting and colour material on",
         [] {
             glEnable(GL_LIGHT0);
             glEnable(GL_LIGHTING);
             glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
             glEnable(GL_COLOR_MATERIAL);
         },
         [] {
             glDisable(GL_COLOR_MATERIAL);
             glDisable(GL_LIGHTING);
             glDisable(GL_LIGHT0);
         }},
        {"1D texture bound and on", [] { bindStripedTexture(GL_TEXTURE_1D); },
         [] { glDisable(GL_TEXTURE_1D); }},
        {"2D texture bound and on", [] { bindStripedTexture(GL_TEXTURE_2D); },
         [] { glDisable(GL_TEXTURE_2D); }},
        {"3D texture bound and on", [] { bindStripedTexture(GL_TEXTURE_3D); },
         [] { glDisable(GL_TEXTURE_3D); }},
        {"cube map bound and on", [] { bindStripedTexture(GL_TEXTURE_CUBE_MAP); },
         [] { glDisable(GL_TEXTURE_CUBE_MAP); }},
        {"fog that hides everything near the eye",
         [] {
             static constexpr float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
             glFogi(GL_FOG_MODE, GL_LINEAR);
             glFogf(GL_FOG_START, 1.0f);
             glFogf(GL_FOG_END, 0.0f);
             glFogfv(GL_FOG_COLOR, red);
             glEnable(GL_FOG);
         },
         [] { glDisable(GL_FOG); }},
        {"projection matrix selected", [] { glMatrixMode(GL_PROJECTION); },
         [] { glMatrixMode(GL_MODELVIEW); }},
        {"texture matrix selected, scaled",
         [] {
             glMatrixMode(GL_TEXTURE);
             glScalef(2.0f, 3.0f, 4.0f);
         },
         [] {
             glMatrixMode(GL_TEXTURE);
             glLoadIdentity();
             glMatrixMode(GL_MODELVIEW);
         }},
        {"model-view stack full",
         [] { fillStack(GL_MODELVIEW, GL_MODELVIEW_STACK_DEPTH, GL_MAX_MODELVIEW_STACK_DEPTH); },
         [] { emptyStack(GL_MODELVIEW, GL_MODELVIEW_STACK_DEPTH); }},
        {"projection stack full, projection selected",
         [] {
             fillStack(GL_PROJECTION, GL_PROJECTION_STACK_DEPTH, GL_MAX_PROJECTION_STACK_DEPTH);
             glMatrixMode(GL_PROJECTION);
         },
         [] { emptyStack(GL_PROJECTION, GL_PROJECTION_STACK_DEPTH); }},
        {"depth test off", [] { glDisable(GL_DEPTH_TEST); }, [] {}},
        {"a pixel buffer bound for unpacking",
         [] { glBindBuffer(GL_PIXEL_UNPACK_BUFFER, stripedPixelBuffer()); },
         [] { glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        usePixelFrame();
        c.set();
        glColor4fv(yellow);
        const CallerSnapshot before = snapshotCaller();

        drawLabel();
        const CallerSnapshot after = snapshotCaller();
        const std::vector<Rgb> drawn = readBackBuffer(WINDOW_SIZE, WINDOW_SIZE);
        EXPECT_NO_GL_ERROR();

        int differing = 0;
        for (size_t i = 0; i < clean.size(); ++i) {
            differing += drawn[i] == clean[i] ? 0 : 1;
        }
        EXPECT_EQ(differing, 0) << c.name << ": pixels differ from the clean output; observed"
                                << pictureText(readPictureOfColour(30, 90, 90, 20, {255, 255, 0}))
                                << "\nexpected the clean picture";
        EXPECT_EQ(after, before) << c.name << "\n  before: " << describe(before)
                                 << "\n  after:  " << describe(after);
        c.undo();
        glMatrixMode(GL_MODELVIEW);
        EXPECT_NO_GL_ERROR();
    }
}

TEST_F(CallerStateTest, FontsCompiledUnderAnyUnpackStateDrawTheSameGlyphsAndKeepTheSettings) {
    glColor4fv(yellow);
    drawLabel();
    const std::vector<Rgb> clean = readBackBuffer(WINDOW_SIZE, WINDOW_SIZE);

    const struct {
        const char* name;
        GLenum setting;
        GLint value;
    } cases[] = {
        {"row length 64", GL_UNPACK_ROW_LENGTH, 64},
        {"skip 3 rows", GL_UNPACK_SKIP_ROWS, 3},
        {"skip 5 pixels", GL_UNPACK_SKIP_PIXELS, 5},
        {"least significant bit first", GL_UNPACK_LSB_FIRST, GL_TRUE},
        {"alignment 8", GL_UNPACK_ALIGNMENT, 8},
        {"bytes swapped", GL_UNPACK_SWAP_BYTES, GL_TRUE},
        {"a pixel buffer bound", GL_PIXEL_UNPACK_BUFFER, 0},
    };
    std::vector<int> opened;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window has no fonts yet: its first output compiles them.
        const int id = openTestWindow(c.name, WINDOW_SIZE, WINDOW_SIZE);
        opened.push_back(id);
        prepareCurrentWindow(WINDOW_SIZE, WINDOW_SIZE);
        if (c.setting == GL_PIXEL_UNPACK_BUFFER) {
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, stripedPixelBuffer());
        } else {
            glPixelStorei(c.setting, c.value);
        }
        glColor4fv(yellow);
        const CallerSnapshot before = snapshotCaller();

        drawLabel();
        ASSERT_TRUE(fontsBuiltHere()) << c.name;
        CallerSnapshot after = snapshotCaller();
        const std::vector<Rgb> drawn = readBackBuffer(WINDOW_SIZE, WINDOW_SIZE);
        EXPECT_NO_GL_ERROR();

        int differing = 0;
        for (size_t i = 0; i < clean.size(); ++i) {
            differing += drawn[i] == clean[i] ? 0 : 1;
        }
        EXPECT_EQ(differing, 0) << c.name << ": glyphs differ from a clean compile; observed"
                                << pictureText(readPictureOfColour(30, 90, 90, 20, {255, 255, 0}));
        // Everything comes back but the alignment, which the overlay leaves at 1.
        CallerSnapshot expected = before;
        for (size_t i = 0; i < std::size(UNPACK_SETTINGS); ++i) {
            if (UNPACK_SETTINGS[i] == GL_UNPACK_ALIGNMENT) {
                expected.unpack[i] = 1;
            }
        }
        EXPECT_EQ(after, expected) << c.name << "\n  expected: " << describe(expected)
                                   << "\n  after:    " << describe(after);
        if (c.setting == GL_PIXEL_UNPACK_BUFFER) {
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        } else {
            glPixelStorei(c.setting, c.setting == GL_UNPACK_ALIGNMENT ? 1 : 0);
        }
    }
    for (const int id : opened) {
        glutDestroyWindow(id);
    }
    glutSetWindow(window());
}
