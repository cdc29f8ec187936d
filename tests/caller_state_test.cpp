// Whatever state the caller leaves, an output draws exactly the pixels it draws from a clean
// state and leaves the caller's state as it found it: lighting, texturing on any unit, fog, the
// colour sum, colour material, GLSL and assembly fragment programs, pixel-transfer scales,
// biases and maps, matrix mode, full matrix stacks, and the pixel-store settings at the first
// output; in the built-in fonts and in a loaded one.
#define GL_GLEXT_PROTOTYPES  // buffer objects, OpenGL 1.5
#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>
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

// Pixel-transfer values that change what glDrawPixels draws.
constexpr GLenum TRANSFER_VALUES[] = {GL_RED_SCALE,   GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE,
                                      GL_RED_BIAS,    GL_GREEN_BIAS,  GL_BLUE_BIAS,  GL_ALPHA_BIAS,
                                      GL_INDEX_SHIFT, GL_INDEX_OFFSET};

// Switches of texture unit 1 and others that colour fragments.
constexpr GLenum UNIT_ONE_TARGETS[] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D,
                                       GL_TEXTURE_CUBE_MAP, GL_TEXTURE_RECTANGLE};
constexpr GLenum OTHER_SWITCHES[] = {GL_COLOR_SUM, GL_FRAGMENT_PROGRAM_ARB, GL_TEXTURE_RECTANGLE};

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
    GLint program = 0;
    GLint activeTexture = 0;
    std::vector<GLboolean> switches;  // unit 1's texture targets, then OTHER_SWITCHES
    std::vector<float> transfer;      // TRANSFER_VALUES, then GL_MAP_COLOR
    bool operator==(const CallerSnapshot&) const = default;
};

// Reads every value of CallerSnapshot in a fixed order, so two snapshots compare element by
// element. It briefly switches to unit 1 to read that unit's texture switches and then returns to
// the caller's unit, so taking a snapshot leaves the active unit as it found it.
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
    // The depth and matrix read here belong to the texture stack of whichever unit is active at
    // this point, which is the caller's unit.
    glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &snapshot.textureDepth);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &snapshot.unpackBuffer);
    glGetFloatv(GL_TEXTURE_MATRIX, snapshot.texture);
    glGetIntegerv(GL_CURRENT_PROGRAM, &snapshot.program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &snapshot.activeTexture);
    // The texture enables are per unit: glIsEnabled answers for the active unit only, so unit 1
    // must be made active to read its targets.
    glActiveTexture(GL_TEXTURE1);
    for (GLenum target : UNIT_ONE_TARGETS) {
        snapshot.switches.push_back(glIsEnabled(target));
    }
    // Restores the caller's unit before the OTHER_SWITCHES are read. GL_TEXTURE_RECTANGLE is
    // therefore recorded twice: once for unit 1 and once for the caller's active unit.
    glActiveTexture(static_cast<GLenum>(snapshot.activeTexture));
    for (GLenum capability : OTHER_SWITCHES) {
        snapshot.switches.push_back(glIsEnabled(capability));
    }
    for (GLenum value : TRANSFER_VALUES) {
        float number = 0.0f;
        glGetFloatv(value, &number);
        snapshot.transfer.push_back(number);
    }
    // GL_MAP_COLOR is a boolean, stored among the floats as 0 or 1 so that the transfer vector
    // stays a single list.
    GLboolean mapColour = GL_FALSE;
    glGetBooleanv(GL_MAP_COLOR, &mapColour);
    snapshot.transfer.push_back(mapColour);
    return snapshot;
}

// Prints each field in the order snapshotCaller fills it, so a failed comparison can be read
// position by position against the constant arrays.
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
        << snapshot.unpackBuffer << ", program " << snapshot.program << ", active texture 0x"
        << std::hex << snapshot.activeTexture << std::dec << ", switches [";
    for (GLboolean on : snapshot.switches) {
        out << " " << static_cast<int>(on);
    }
    out << " ], transfer [";
    for (float value : snapshot.transfer) {
        out << " " << value;
    }
    out << " ]";
    return out.str();
}

// A texture of black and white stripes bound to `target`, modulating what it textures.
void bindStripedTexture(GLenum target) {
    // A static buffer of 512 RGB texels, the size of the largest image (8x8x8 for the 3D case).
    // The 1D and 2D uploads use only its first 8 and 64 texels.
    static unsigned char texels[8 * 8 * 8 * 3];
    for (int i = 0; i < 8 * 8 * 8; ++i) {
        // Even texels are black and odd texels are white, so each row of 8 alternates 0, 255, 0, …
        // along s. Coordinate 0 lands on texel 0, which is black.
        const unsigned char value = (i % 2 == 0) ? 0 : 255;
        texels[3 * i] = texels[3 * i + 1] = texels[3 * i + 2] = value;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(target, name);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Each target gets an image of its own dimension. Any other target keeps a texture with no
    // image.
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
            // A cube map needs all six faces specified to be complete. Each face gets the same
            // striped image, in enumerant order from POSITIVE_X.
            for (int face = 0; face < 6; ++face) {
                glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGB, 8, 8, 0, GL_RGB,
                             GL_UNSIGNED_BYTE, texels);
            }
            break;
        default:
            break;
    }
    // With GL_MODULATE the fragment colour is multiplied by the texel, so yellow times a black
    // texel gives black. Any texturing that leaked into an output would therefore darken its
    // glyphs.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // A texture coordinate that falls on a black stripe.
    glTexCoord4f(0.0f, 0.0f, 0.0f, 1.0f);
    glEnable(target);
}

// A GLSL program that paints every fragment red, linked once.
GLuint redProgram() {
    // Static, so the program is compiled and linked only on the first call and the same name is
    // returned after that.
    static GLuint program = 0;
    if (program == 0) {
        const char* vertexSource = "void main() { gl_Position = ftransform(); }";
        const char* fragmentSource = "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }";
        const GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
        glShaderSource(vertex, 1, &vertexSource, nullptr);
        glCompileShader(vertex);
        const GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
        glShaderSource(fragment, 1, &fragmentSource, nullptr);
        glCompileShader(fragment);
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void, and this one returns the program.
        EXPECT_EQ(linked, GL_TRUE) << "the red program links";
    }
    return program;
}

// An assembly fragment program that paints every fragment green, bound and switched on.
void useGreenFragmentProgram() {
    static GLuint program = 0;
    if (program == 0) {
        // The source is a fixed ARB fragment program that writes a constant colour. Loading
        // happens only once; later calls only bind the program and enable it.
        static const char source[] = "!!ARBfp1.0\nMOV result.color, {0.0, 1.0, 0.0, 1.0};\nEND\n";
        glGenProgramsARB(1, &program);
        glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, program);
        // The length passed is sizeof source minus one, which leaves out the terminating null of
        // the string literal.
        glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                           static_cast<GLsizei>(sizeof source - 1), source);
    }
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, program);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
}

// A rectangle texture of black texels, bound and switched on on the active unit.
void useBlackRectangleTexture() {
    // An empty initializer zero-fills every texel, so the 4x4 texture is black and, under
    // GL_MODULATE, turns any textured fragment black.
    static const unsigned char texels[4 * 4 * 3] = {};
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_RECTANGLE, name);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGB, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_RECTANGLE);
}

// Pixel maps that send every red, green, blue and alpha to 0, in use or not.
void useZeroColourMaps(bool on) {
    // A map with a single entry sends every input value to that entry, so each of the four colour
    // maps outputs 0.
    const GLfloat zero[1] = {0.0f};
    for (GLenum map :
         {GL_PIXEL_MAP_R_TO_R, GL_PIXEL_MAP_G_TO_G, GL_PIXEL_MAP_B_TO_B, GL_PIXEL_MAP_A_TO_A}) {
        glPixelMapfv(map, 1, zero);
    }
    // Only GL_MAP_COLOR changes with on. The zero maps stay loaded even after the undo and are
    // harmless only while mapping is off.
    glPixelTransferi(GL_MAP_COLOR, on ? GL_TRUE : GL_FALSE);
}

constexpr const char* DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// What loading DejaVu Sans at 16 pixels gave: the font, or why not.
TextFont loadResult() {
    // Static, so the font file is loaded once per run. Later calls return the same TextFont, which
    // is either a font or a load result code.
    static const TextFont result = textoverlayLoadFont(DEJAVU_SANS, 16);
    return result;
}

// The loaded font for the cases; 0 where none loads.
TextFont loadedFont() {
    // Values at or above TEXTOVERLAY_FONT_LOADED_FIRST are fonts. Anything lower is a load result
    // and maps to 0, which drawLabel takes as no loaded font.
    return loadResult() >= TEXTOVERLAY_FONT_LOADED_FIRST ? loadResult() : 0;
}

// A pixel buffer of this context full of set bits, which glBitmap would read if it were bound
// while glyphs are read.
GLuint stripedPixelBuffer() {
    static unsigned char ones[4096];
    // Every byte is 0xff, so any bitmap read from this buffer would be fully set and would draw
    // solid blocks instead of glyphs.
    std::memset(ones, 0xff, sizeof ones);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, sizeof ones, ones, GL_STATIC_DRAW);
    // Unbinds the buffer before returning, so the caller chooses whether and when to bind it. Each
    // call generates a new buffer.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    return buffer;
}

// Fills the model-view or projection stack to its last level.
void fillStack(GLenum mode, GLenum depthQuery, GLenum maximumQuery) {
    GLint depth = 0;
    GLint maximum = 0;
    glGetIntegerv(maximumQuery, &maximum);
    glMatrixMode(mode);
    // Pushes from the current depth up to the maximum. For example, at depth 1 with a maximum of
    // 32 it makes 31 pushes, leaving no room for another push.
    for (glGetIntegerv(depthQuery, &depth); depth < maximum; ++depth) {
        glPushMatrix();
    }
    // Always returns to model-view, whatever mode the caller had. A case that wants another mode
    // selected must set it after this call.
    glMatrixMode(GL_MODELVIEW);
}

void emptyStack(GLenum mode, GLenum depthQuery) {
    GLint depth = 0;
    glMatrixMode(mode);
    // Pops down to depth 1, the bottom of the stack, which can never be popped, and then selects
    // model-view again.
    for (glGetIntegerv(depthQuery, &depth); depth > 1; --depth) {
        glPopMatrix();
    }
    glMatrixMode(GL_MODELVIEW);
}

// The outputs every case draws, in the current colour: a label with glyphs of every kind of stroke,
// anchored in the pixel frame, depth-tested.
void drawLabel() {
    // Anchors are in window pixels, so each line's rows are fixed. The loaded font's line at y 150
    // is the one the first test counts separately, in rows 140 to 169.
    setTextAnchor(40.0f, 100.0f, 0.0f);
    drawText("Fx1 %s", "yellow");
    // A single glyph, which is drawn from its display list.
    setTextAnchor(40.0f, 60.0f, 0.0f);
    drawText("%c", 'Q');
    // Codes beyond ASCII, which have no lists, and one alone.
    setTextAnchor(40.0f, 30.0f, 0.0f);
    // The literal is split after the first escape because a \x escape takes every hex digit that
    // follows it, and the next character, C, is a hex digit.
    drawText("%s",
             "23.5 \xC2\xB0"
             "C \xCE\xBB");
    setTextAnchor(150.0f, 30.0f, 0.0f);
    drawText("%s", "\xC2\xB5");
    // A line in a loaded font, drawn as an anti-aliased image.
    if (loadedFont() != 0) {
        setTextAnchor(40.0f, 150.0f, 0.0f);
        drawTextWith(loadedFont(), 1, "%s", "Loaded Fx1");
    }
}

}  // namespace

TEST_F(CallerStateTest, AnOutputDrawsTheSamePixelsAndRestoresWhateverTheCallerLeft) {
    // Draws the reference picture once from the fixture's clean state. Every case must reproduce
    // it pixel for pixel.
    glColor4fv(yellow);
    drawLabel();
    const std::vector<Rgb> clean = readBackBuffer(WINDOW_SIZE, WINDOW_SIZE);
    ASSERT_FALSE(ink().empty) << "the clean output draws";
    // A load failure counts as an error only when the file exists and the overlay does not report
    // loading as unavailable.
    if (std::filesystem::exists(DEJAVU_SANS) && loadResult() != TEXTOVERLAY_LOAD_UNAVAILABLE) {
        EXPECT_NE(loadedFont(), 0) << "DejaVu Sans loads: " << textoverlayLoadError();
    }

    // Each case pairs a change to the caller's state (set) with the steps that put it back (undo).
    // The undo must restore the clean state, because the next case starts from whatever this one
    // leaves.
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
             // Linear fog uses f = (end − c) / (end − start). With start 1 and end 0 this gives f
             // = c, the eye distance clamped to [0, 1], so fragments near the eye take almost all
             // of the red fog colour.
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
             // The scale stays in the texture matrix, so the snapshot's texture matrix differs
             // from identity. The undo loads identity so later cases start clean.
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
             // fillStack leaves model-view selected, so the projection mode has to be selected
             // again afterwards for this case.
             glMatrixMode(GL_PROJECTION);
         },
         [] { emptyStack(GL_PROJECTION, GL_PROJECTION_STACK_DEPTH); }},
        {"depth test off", [] { glDisable(GL_DEPTH_TEST); }, [] {}},
        {"a GLSL program painting red in use", [] { glUseProgram(redProgram()); },
         [] { glUseProgram(0); }},
        {"an assembly fragment program painting green on", [] { useGreenFragmentProgram(); },
         [] { glDisable(GL_FRAGMENT_PROGRAM_ARB); }},
        {"2D texture on unit 1, unit 0 active",
         [] {
             glActiveTexture(GL_TEXTURE1);
             bindStripedTexture(GL_TEXTURE_2D);
             glActiveTexture(GL_TEXTURE0);
         },
         [] {
             glActiveTexture(GL_TEXTURE1);
             glDisable(GL_TEXTURE_2D);
             glActiveTexture(GL_TEXTURE0);
         }},
        {"cube map on unit 3 and 1D texture on unit 1, unit 3 active",
         [] {
             glActiveTexture(GL_TEXTURE1);
             bindStripedTexture(GL_TEXTURE_1D);
             // Unit 3 is left active. Both bindStripedTexture calls set the texture coordinate and
             // environment of whichever unit is active at the time.
             glActiveTexture(GL_TEXTURE3);
             bindStripedTexture(GL_TEXTURE_CUBE_MAP);
         },
         [] {
             // Disables the cube map on unit 3, which is still active, before moving to unit 1.
             // The undo finishes with unit 0 active.
             glDisable(GL_TEXTURE_CUBE_MAP);
             glActiveTexture(GL_TEXTURE1);
             glDisable(GL_TEXTURE_1D);
             glActiveTexture(GL_TEXTURE0);
         }},
        {"a black rectangle texture on", [] { useBlackRectangleTexture(); },
         [] { glDisable(GL_TEXTURE_RECTANGLE); }},
        {"colour sum with a blue secondary colour",
         [] {
             glSecondaryColor3f(0.0f, 0.0f, 1.0f);
             glEnable(GL_COLOR_SUM);
         },
         [] {
             glDisable(GL_COLOR_SUM);
             // The secondary colour is reset to zero as well, because GL_COLOR_SUM would add any
             // non-zero value that was left behind.
             glSecondaryColor3f(0.0f, 0.0f, 0.0f);
         }},
        {"alpha bias 0.5", [] { glPixelTransferf(GL_ALPHA_BIAS, 0.5f); },
         [] { glPixelTransferf(GL_ALPHA_BIAS, 0.0f); }},
        {"colour scales and biases",
         [] {
             glPixelTransferf(GL_RED_SCALE, 0.0f);
             glPixelTransferf(GL_GREEN_BIAS, 0.5f);
             glPixelTransferf(GL_ALPHA_SCALE, 0.25f);
             glPixelTransferf(GL_BLUE_BIAS, -0.5f);
         },
         [] {
             glPixelTransferf(GL_RED_SCALE, 1.0f);
             glPixelTransferf(GL_GREEN_BIAS, 0.0f);
             glPixelTransferf(GL_ALPHA_SCALE, 1.0f);
             glPixelTransferf(GL_BLUE_BIAS, 0.0f);
         }},
        {"colour maps to 0 in use", [] { useZeroColourMaps(true); },
         [] { useZeroColourMaps(false); }},
        {"index shift and offset",
         [] {
             glPixelTransferi(GL_INDEX_SHIFT, 3);
             glPixelTransferi(GL_INDEX_OFFSET, 7);
         },
         [] {
             glPixelTransferi(GL_INDEX_SHIFT, 0);
             glPixelTransferi(GL_INDEX_OFFSET, 0);
         }},
        {"a pixel buffer bound for unpacking",
         [] { glBindBuffer(GL_PIXEL_UNPACK_BUFFER, stripedPixelBuffer()); },
         [] { glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a cleared buffer and the pixel frame, then applies its state. The
        // current colour is set after set() so that every case draws in yellow.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        usePixelFrame();
        c.set();
        glColor4fv(yellow);
        // The snapshot is taken after set(), so it records the caller's altered state, which the
        // output must leave untouched.
        const CallerSnapshot before = snapshotCaller();

        drawLabel();
        const CallerSnapshot after = snapshotCaller();
        EXPECT_NO_GL_ERROR();
        // Read back under a clean state: the pixel transfer changes what glReadPixels reads.
        c.undo();
        glMatrixMode(GL_MODELVIEW);
        const std::vector<Rgb> drawn = readBackBuffer(WINDOW_SIZE, WINDOW_SIZE);

        int differing = 0;
        int differingInLoaded = 0;  // in the loaded font's line, rows 140 to 169
        for (size_t i = 0; i < clean.size(); ++i) {
            // The comparison uses only operator== on Rgb, negated to mark a differing pixel.
            const bool differs = !(drawn[i] == clean[i]);
            differing += differs ? 1 : 0;
            // The index of a pixel in the buffer divided by the window width gives its row, which
            // decides whether a difference falls in the loaded font's line.
            const auto row = static_cast<int>(i) / WINDOW_SIZE;
            differingInLoaded += differs && row >= 140 && row < 170 ? 1 : 0;
        }
        // On failure, the message prints a text picture of the yellow pixels in a 90x20 region, so
        // the damaged glyphs can be seen in the log.
        EXPECT_EQ(differing, 0) << c.name << ": pixels differ from the clean output ("
                                << differingInLoaded << " in the loaded font's line); observed"
                                << pictureText(readPictureOfColour(30, 90, 90, 20, {255, 255, 0}))
                                << "\nexpected the clean picture";
        // The snapshot after the output must equal the one before it, field for field, including
        // the matrix stacks, the active unit and the pixel-transfer values.
        EXPECT_EQ(after, before) << c.name << "\n  before: " << describe(before)
                                 << "\n  after:  " << describe(after);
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
        // A pixel-unpack buffer is a binding, not a glPixelStorei setting, so that case binds the
        // buffer of set bits and its value is unused.
        if (c.setting == GL_PIXEL_UNPACK_BUFFER) {
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, stripedPixelBuffer());
        } else {
            glPixelStorei(c.setting, c.value);
        }
        glColor4fv(yellow);
        const CallerSnapshot before = snapshotCaller();

        drawLabel();
        // Confirms the glyphs were compiled in this window, so the case really exercised compiling
        // under the altered setting.
        ASSERT_TRUE(fontsBuiltHere()) << c.name;
        CallerSnapshot after = snapshotCaller();
        // The read-back needs no undo first, because glReadPixels follows the pack settings, not
        // the unpack settings this test alters.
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
        // Finds the alignment's position in the unpack vector, which follows the order of
        // UNPACK_SETTINGS, and expects 1 there instead of the caller's value.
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
            // Sets the altered value back to 0, or to 1 for the alignment, before this window is
            // left behind.
            glPixelStorei(c.setting, c.setting == GL_UNPACK_ALIGNMENT ? 1 : 0);
        }
    }
    // The windows stay open until all cases have run and are destroyed here. The fixture's window
    // is then made current again so that teardown and later tests act on it.
    for (const int id : opened) {
        glutDestroyWindow(id);
    }
    glutSetWindow(window());
}
