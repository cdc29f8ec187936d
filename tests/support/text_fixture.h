// The fixture of the text overlay's tests: a 200 by 200 window of their own, cleared to black,
// with a projection where one unit is one pixel, and the overlay's layout state fresh for
// every test (its fonts, once built in a context, stay built).
#pragma once

#include <gtest/gtest.h>

#include "gl_test_support.h"
#include "textoverlay/textoverlay.h"

// The current context's four font list bases, indexed by font - 1; 0 where it has none.
struct FontBases {
    unsigned int base[FONT_COUNT] = {};
    bool operator==(const FontBases&) const = default;
};

inline FontBases currentFontBases() {
    FontBases bases;
    for (int font = FONT_NORMAL; font <= FONT_MARKS; ++font) {
        bases.base[font - 1] = textoverlayFontBase(font);
    }
    return bases;
}

// Whether the current context has its fonts.
inline bool fontsBuiltHere() {
    return textoverlayFontBase(FONT_NORMAL) != 0;
}

// The raster position's window x, which every glyph drawn moves on by its advance.
inline float rasterX() {
    float position[4] = {};
    glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
    return position[0];
}

class TextOverlayTest : public ::testing::Test {
protected:
    static constexpr int WINDOW_SIZE = 200;
    static inline const testsupport::Rgb black{0, 0, 0};

    static int window() {
        static const int id =
            testsupport::openTestWindow("text overlay tests", WINDOW_SIZE, WINDOW_SIZE);
        return id;
    }

    void SetUp() override {
        glutSetWindow(window());
        textState = TextState{};
        prepareCurrentWindow(WINDOW_SIZE, WINDOW_SIZE);
        glColor3f(1.0f, 1.0f, 1.0f);
    }

    void TearDown() override {
        EXPECT_NO_GL_ERROR();
    }

    // A projection where model coordinates are window pixels and z from -1 to 1 is in view
    // (z = 1 nearest the eye, at window depth 0).
    static void usePixelFrame(int width = WINDOW_SIZE, int height = WINDOW_SIZE) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    // Readies the current window, width by height, for a test: the viewport over all of it,
    // colour and depth cleared, black, and the pixel frame.
    static void prepareCurrentWindow(int width, int height) {
        glViewport(0, 0, width, height);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        usePixelFrame(width, height);
    }

    // Puts `text` in the buffer and draws it at (x, y, z) of the current model frame.
    static void drawAt(float x, float y, const char* text, TextFont font = FONT_NORMAL,
                       int depthTest = 0, float z = 0.0f) {
        setTextAnchor(x, y, z);
        std::snprintf(textState.textBuffer, sizeof textState.textBuffer, "%s", text);
        renderText(depthTest, font);
    }

    // A grey rectangle of the pixel frame at depth z (1 nearest the eye).
    static void drawRectangle(float left, float bottom, float right, float top, float z) {
        glColor3f(0.5f, 0.5f, 0.5f);
        glBegin(GL_QUADS);
        glVertex3f(left, bottom, z);
        glVertex3f(right, bottom, z);
        glVertex3f(right, top, z);
        glVertex3f(left, top, z);
        glEnd();
    }

    static testsupport::PixelBox ink() {
        return testsupport::inkBox(WINDOW_SIZE, WINDOW_SIZE, black);
    }
};
