// The text overlay against drawing the same glyphs one call at a time: the viewer's three
// labels against freeglut's bitmap characters, strings of 10, 80 and 1999 characters against
// a loop of glBitmap calls and freeglut's bitmap string, and compiling the fonts.
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_support.h"
#include "glyphs.h"
#include "textoverlay/textoverlay.h"

namespace {

using textoverlay_detail::glyphBitmap;

// A printable text of `length` characters, cycling through the letters and digits.
const char* sampleText(int length) {
    static char text[TEXT_BUFFER_SIZE];
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < length; ++i) {
        text[i] = alphabet[i % (sizeof alphabet - 1)];
    }
    text[length] = '\0';
    return text;
}

// A projection in window pixels, so the text starts inside the window.
void usePixelFrame() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 200, 0, 200, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 1, 0);
}

// The viewer's orthographic set-up with its initial model transform.
void useLabelFrame() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.2, 1.2, -1.2, 1.2, -5, 5);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(20, 1, 0, 0);
    glRotatef(-35, 0, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
}

const float labelAnchors[3][3] = {
    {1.05f, 0.05f, 0.05f}, {0.05f, 1.05f, 0.05f}, {0.05f, 0.05f, 1.05f}};
const char labelLetters[3] = {'x', 'y', 'z'};

void BM_AxisLabels(benchmark::State& state) {
    bench::benchWindow();
    useLabelFrame();
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            setTextAnchor(labelAnchors[i][0], labelAnchors[i][1], labelAnchors[i][2]);
            drawText("%c", labelLetters[i]);
        }
        glFinish();
    }
    glDisable(GL_DEPTH_TEST);
}
BENCHMARK(BM_AxisLabels)->UseRealTime();

void BM_GlutBitmapLabels(benchmark::State& state) {
    bench::benchWindow();
    useLabelFrame();
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            glRasterPos3f(labelAnchors[i][0], labelAnchors[i][1], labelAnchors[i][2]);
            glutBitmapCharacter(GLUT_BITMAP_8_BY_13, labelLetters[i]);
        }
        glFinish();
    }
    glDisable(GL_DEPTH_TEST);
}
BENCHMARK(BM_GlutBitmapLabels)->UseRealTime();

void BM_DrawText(benchmark::State& state) {
    bench::benchWindow();
    usePixelFrame();
    const int length = static_cast<int>(state.range(0));
    const char* text = sampleText(length);
    for (auto _ : state) {
        setTextAnchor(2, 100, 0);
        drawText("%s", text);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * length);
}
BENCHMARK(BM_DrawText)->Arg(10)->Arg(80)->Arg(1999)->UseRealTime();

void BM_GlBitmapLoop(benchmark::State& state) {
    bench::benchWindow();
    usePixelFrame();
    const int length = static_cast<int>(state.range(0));
    const char* text = sampleText(length);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (auto _ : state) {
        glRasterPos3f(2, 100, 0);
        for (int i = 0; i < length; ++i) {
            glBitmap(8, 13, 0, 2, 10, 0, glyphBitmap(FONT_NORMAL, text[i]));
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * length);
}
BENCHMARK(BM_GlBitmapLoop)->Arg(10)->Arg(80)->Arg(1999)->UseRealTime();

void BM_GlutBitmapString(benchmark::State& state) {
    bench::benchWindow();
    usePixelFrame();
    const int length = static_cast<int>(state.range(0));
    const auto* text = reinterpret_cast<const unsigned char*>(sampleText(length));
    for (auto _ : state) {
        glRasterPos3f(2, 100, 0);
        glutBitmapString(GLUT_BITMAP_8_BY_13, text);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * length);
}
BENCHMARK(BM_GlutBitmapString)->Arg(10)->Arg(80)->Arg(1999)->UseRealTime();

void BM_BuildFonts(benchmark::State& state) {
    const int window = bench::benchWindow();
    for (auto _ : state) {
        buildFonts(window);
        glFinish();
        state.PauseTiming();
        for (const unsigned int base : textState.fontSets[window].base) {
            glDeleteLists(base, FONT_BLOCK_SIZE);
        }
        state.ResumeTiming();
    }
    textState.fontsBuilt[window] = 0;  // the next output compiles the fonts afresh
}
BENCHMARK(BM_BuildFonts)->UseRealTime();

// What compiling saves: the same 376 glyphs drawn once, straight from the tables.
void BM_DrawEveryGlyphOnce(benchmark::State& state) {
    bench::benchWindow();
    usePixelFrame();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (auto _ : state) {
        for (int font = FONT_NORMAL; font <= FONT_MARKS; ++font) {
            glRasterPos3f(2, 100, 0);
            for (int code = textoverlay_detail::FIRST_GLYPH_CODE;
                 code <= textoverlay_detail::LAST_GLYPH_CODE; ++code) {
                glBitmap(8, textoverlay_detail::glyphHeight(font), 0, 2,
                         textoverlay_detail::glyphAdvance(font, code), 0, glyphBitmap(font, code));
            }
        }
        glFinish();
    }
}
BENCHMARK(BM_DrawEveryGlyphOnce)->UseRealTime();

}  // namespace
