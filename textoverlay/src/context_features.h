// What the current OpenGL context offers, read from its version and extension strings, and the
// parts of it that can reach an output's fragments.
#pragma once

namespace textoverlay_detail {

// Whether the current context's version is at least major.minor (OpenGL ES counts as its
// own version).
bool contextVersionAtLeast(int major, int minor);

// What of the current context could colour an output's glyphs unless switched off: found once
// per context, at its first output.
struct FragmentFeatures {
    bool known = false;
    bool programs = false;           // GLSL programs, OpenGL 2.0
    int textureUnits = 1;            // fixed-function texture units, each with its enables
    bool rectangleTextures = false;  // GL_TEXTURE_RECTANGLE enables
    bool fragmentPrograms = false;   // assembly fragment programs, GL_FRAGMENT_PROGRAM_ARB
};

// Fills `features` from the current context.
void findFragmentFeatures(FragmentFeatures& features);

}  // namespace textoverlay_detail
