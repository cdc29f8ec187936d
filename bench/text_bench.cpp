// The text overlay against what a user would call instead (glRasterPos, then freeglut's bitmap
// string): the viewer's three labels, 200 short labels at 3D points, texts of 10, 70 and 1999
// characters (also against a loop of glBitmap calls over the same glyphs), a label with a halo
// against the same label plain; and compiling the fonts.
#include <GL/freeglut.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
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

// A projection in window pixels of the text window, so the text starts inside it.
void usePixelFrame() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, bench::TEXT_WINDOW_WIDTH, 0, bench::TEXT_WINDOW_HEIGHT, -1, 1);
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

// A perspective view of a cube of side 2 around the origin, eye at 5, depth test on.
void useScatterFrame() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(40, 1, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -5);
    glRotatef(20, 1, 0, 0);
    glRotatef(-35, 0, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glColor3f(0, 1, 1);
}

const float labelAnchors[3][3] = {
    {1.05f, 0.05f, 0.05f}, {0.05f, 1.05f, 0.05f}, {0.05f, 0.05f, 1.05f}};
const char* const labelLetters[3] = {"x", "y", "z"};

constexpr int SCATTER_COUNT = 200;

// 200 points spread through the cube, with labels "10" to "209" (two and three characters).
struct ScatterLabel {
    float point[3];
    char text[4];
};

const ScatterLabel* scatterLabels() {
    static ScatterLabel labels[SCATTER_COUNT];
    static bool made = false;
    if (!made) {
        for (int i = 0; i < SCATTER_COUNT; ++i) {
            // A fixed, even spread: the integer lattice of 7 steps, walked with a stride.
            const int k = (i * 37) % 343;
            labels[i].point[0] = -1.0f + static_cast<float>(k % 7) / 3.0f;
            labels[i].point[1] = -1.0f + static_cast<float>(k / 7 % 7) / 3.0f;
            labels[i].point[2] = -1.0f + static_cast<float>(k / 49) / 3.0f;
            std::snprintf(labels[i].text, sizeof labels[i].text, "%d", i + 10);
        }
        made = true;
    }
    return labels;
}

void BM_AxisLabels(benchmark::State& state) {
    bench::benchWindow();
    useLabelFrame();
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            textoverlaySetAnchor(labelAnchors[i][0], labelAnchors[i][1], labelAnchors[i][2]);
            textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 1, "%s", labelLetters[i]);
        }
        glFinish();
    }
    glDisable(GL_DEPTH_TEST);
}
BENCHMARK(BM_AxisLabels)->UseRealTime();

// What a user would write instead: the raster position at the point, then freeglut's string.
void BM_GlutStringAxisLabels(benchmark::State& state) {
    bench::benchWindow();
    useLabelFrame();
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            glRasterPos3f(labelAnchors[i][0], labelAnchors[i][1], labelAnchors[i][2]);
            glutBitmapString(GLUT_BITMAP_8_BY_13,
                             reinterpret_cast<const unsigned char*>(labelLetters[i]));
        }
        glFinish();
    }
    glDisable(GL_DEPTH_TEST);
}
BENCHMARK(BM_GlutStringAxisLabels)->UseRealTime();

void BM_ScatterLabels(benchmark::State& state) {
    bench::benchWindow();
    useScatterFrame();
    const ScatterLabel* labels = scatterLabels();
    for (auto _ : state) {
        for (int i = 0; i < SCATTER_COUNT; ++i) {
            textoverlaySetAnchor(labels[i].point[0], labels[i].point[1], labels[i].point[2]);
            textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 1, "%s", labels[i].text);
        }
        glFinish();
    }
    glDisable(GL_DEPTH_TEST);
}
BENCHMARK(BM_ScatterLabels)->UseRealTime();

void BM_GlutStringScatterLabels(benchmark::State& state) {
    bench::benchWindow();
    useScatterFrame();
    const ScatterLabel* labels = scatterLabels();
    for (auto _ : state) {
        for (int i = 0; i < SCATTER_COUNT; ++i) {
            glRasterPos3f(labels[i].point[0], labels[i].point[1], labels[i].point[2]);
            glutBitmapString(GLUT_BITMAP_8_BY_13,
                             reinterpret_cast<const unsigned char*>(labels[i].text));
        }
        glFinish();
    }
    glDisable(GL_DEPTH_TEST);
}
BENCHMARK(BM_GlutStringScatterLabels)->UseRealTime();

// The same 200 labels in a 3.3 core context (the glyph textures), its viewport the bench
// window's 200 by 200 pixels and the same matrices given with textoverlaySetMatrices, drawn
// one by one (argument 0) or in a batch (1).
void BM_ScatterLabelsCore(benchmark::State& state) {
    float modelView[16];
    float projection[16];
    bench::benchWindow();
    useScatterFrame();
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glDisable(GL_DEPTH_TEST);
    bench::coreTextWindow();
    glViewport(0, 0, 200, 200);
    glEnable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const float cyan[4] = {0.0f, 1.0f, 1.0f, 1.0f};
    textoverlaySetColour(cyan);
    textoverlaySetMatrices(modelView, projection);
    const bool batch = state.range(0) != 0;
    const ScatterLabel* labels = scatterLabels();
    for (auto _ : state) {
        if (batch) {
            textoverlayBeginBatch();
        }
        for (int i = 0; i < SCATTER_COUNT; ++i) {
            textoverlaySetAnchor(labels[i].point[0], labels[i].point[1], labels[i].point[2]);
            textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 1, "%s", labels[i].text);
        }
        if (batch) {
            textoverlayEndBatch();
        }
        glFinish();
    }
    textoverlaySetMatrices(nullptr, nullptr);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, bench::TEXT_WINDOW_WIDTH, bench::TEXT_WINDOW_HEIGHT);
}
BENCHMARK(BM_ScatterLabelsCore)->Arg(0)->Arg(1)->UseRealTime();

// Texts of 10, 70 and 1999 characters from the left edge of an 800 by 200 window: 10 and 70
// characters all show, 1999 run far past the right edge (80 show).
void BM_DrawText(benchmark::State& state) {
    bench::textWindow();
    usePixelFrame();
    const int length = static_cast<int>(state.range(0));
    const char* text = sampleText(length);
    for (auto _ : state) {
        textoverlaySetAnchor(2, 100, 0);
        textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 1, "%s", text);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * length);
}
BENCHMARK(BM_DrawText)->Arg(10)->Arg(70)->Arg(1999)->UseRealTime();

// A 70-character line in the normal font drawn at a pixel, alternately in a 3.3 core context
// (textured quads from the glyph texture) and in the compatibility context (its bitmaps), 20
// outputs of each per iteration; the time is both, and the counters give each path's time per
// output and the ratio of the two, measured in the same run.
void BM_DrawText70CoreAgainstBitmaps(benchmark::State& state) {
    constexpr int OUTPUTS = 20;
    const char* text = sampleText(70);
    const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    bench::coreTextWindow();
    glViewport(0, 0, bench::TEXT_WINDOW_WIDTH, bench::TEXT_WINDOW_HEIGHT);
    textoverlaySetColour(yellow);
    bench::textWindow();
    usePixelFrame();
    double atlasSeconds = 0.0;
    double bitmapSeconds = 0.0;
    for (auto _ : state) {
        for (const bool core : {true, false}) {
            if (core) {
                bench::coreTextWindow();
            } else {
                bench::textWindow();
            }
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < OUTPUTS; ++i) {
                textoverlayDrawAt(2, 100, TEXTOVERLAY_FONT_NORMAL, "%s", text);
            }
            glFinish();
            const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
            (core ? atlasSeconds : bitmapSeconds) += spent.count();
        }
    }
    const double outputs = static_cast<double>(state.iterations()) * OUTPUTS;
    state.counters["atlas_us"] = atlasSeconds / outputs * 1e6;
    state.counters["bitmaps_us"] = bitmapSeconds / outputs * 1e6;
    state.counters["atlas_over_bitmaps"] = bitmapSeconds > 0.0 ? atlasSeconds / bitmapSeconds : 0.0;
}
BENCHMARK(BM_DrawText70CoreAgainstBitmaps)->UseRealTime();

// A label of 10 or 70 characters with a halo against the same label plain, both timed in each
// iteration, in the normal font (second argument 0) or DejaVu Sans at 16 pixels (1): the
// counter halo_per_plain is the halo's time over the plain text's.
void BM_HaloAgainstPlain(benchmark::State& state) {
    bench::textWindow();
    usePixelFrame();
    const int length = static_cast<int>(state.range(0));
    const char* text = sampleText(length);
    static const TextoverlayFont dejavu = textoverlayLoadFont("DejaVu Sans", 16);
    const TextoverlayFont font = state.range(1) == 0 ? TEXTOVERLAY_FONT_NORMAL : dejavu;
    if (font < 0) {
        state.SkipWithError("DejaVu Sans does not load");
        return;
    }
    static constexpr float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    double plainSeconds = 0.0;
    double haloSeconds = 0.0;
    for (auto _ : state) {
        for (const int style : {TEXTOVERLAY_STYLE_PLAIN, TEXTOVERLAY_STYLE_HALO}) {
            const auto begin = std::chrono::steady_clock::now();
            textoverlaySetTextStyle(style, blue, 0);
            textoverlaySetAnchor(2, 100, 0);
            textoverlayDraw(font, 1, "%s", text);
            glFinish();
            const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - begin;
            (style == TEXTOVERLAY_STYLE_HALO ? haloSeconds : plainSeconds) += spent.count();
        }
    }
    textoverlaySetTextStyle(TEXTOVERLAY_STYLE_PLAIN, nullptr, 0);
    state.counters["halo_per_plain"] = plainSeconds > 0.0 ? haloSeconds / plainSeconds : 0.0;
}
BENCHMARK(BM_HaloAgainstPlain)
    ->Args({10, 0})
    ->Args({70, 0})
    ->Args({10, 1})
    ->Args({70, 1})
    ->UseRealTime();

// The same glyphs from the overlay's own tables, one glBitmap call each.
void BM_GlBitmapLoop(benchmark::State& state) {
    bench::textWindow();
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
BENCHMARK(BM_GlBitmapLoop)->Arg(10)->Arg(70)->Arg(1999)->UseRealTime();

// What a user would write instead: the raster position, then freeglut's bitmap string.
void BM_GlutBitmapString(benchmark::State& state) {
    bench::textWindow();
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
BENCHMARK(BM_GlutBitmapString)->Arg(10)->Arg(70)->Arg(1999)->UseRealTime();

void BM_BuildFonts(benchmark::State& state) {
    bench::benchWindow();
    for (auto _ : state) {
        textoverlayBuildFonts();
        glFinish();
        state.PauseTiming();
        textoverlayReleaseFonts();  // the next build compiles the fonts afresh
        state.ResumeTiming();
    }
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

// A window of the text window's size with an OpenGL 3.3 core context, made once; later windows
// get freeglut's usual contexts again.
int bench::coreTextWindow() {
    static const int window = [] {
        glutInitContextVersion(3, 3);
        glutInitContextProfile(GLUT_CORE_PROFILE);
        glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
        glutInitWindowSize(bench::TEXT_WINDOW_WIDTH, bench::TEXT_WINDOW_HEIGHT);
        const int created = glutCreateWindow("Toravel OpenGL text benchmarks, core");
        glutDisplayFunc([] {});
        glutInitContextVersion(1, 0);
        glutInitContextProfile(GLUT_COMPATIBILITY_PROFILE);
        for (int i = 0; i < 50; ++i) {
            glutMainLoopEvent();
        }
        return created;
    }();
    glutSetWindow(window);
    return window;
}
