// A 70-character UTF-8 line in DejaVu Sans at 20 pixels: the overlay's loaded fonts, one-bit
// and anti-aliased, against FTGL's bitmap and pixmap fonts on the same file, size and string.
#include <FTGL/ftgl.h>
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "textoverlay/textoverlay.h"

namespace {

constexpr const char* FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int PIXEL_SIZE = 20;
// 70 characters, 83 bytes of UTF-8.
constexpr const char* LINE =
    "Température 23.5 °C, λ = 532 nm, 5 µm ±0.1, Ω≈3 kΩ, café, Δt ≤ 2 s, ok";

void usePixelFrame() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, bench::TEXT_WINDOW_WIDTH, 0, bench::TEXT_WINDOW_HEIGHT, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 1, 0);
}

// The overlay's line: argument 0 one-bit, 1 anti-aliased.
void BM_LoadedFontLine(benchmark::State& state) {
    bench::textWindow();
    usePixelFrame();
    const int rendering =
        state.range(0) == 0 ? TEXTOVERLAY_RENDER_ONE_BIT : TEXTOVERLAY_RENDER_ANTIALIASED;
    const TextoverlayFont font = textoverlayLoadFontRendered(FONT_FILE, PIXEL_SIZE, rendering);
    if (font < 0) {
        state.SkipWithError(textoverlayLoadError());
        return;
    }
    for (auto _ : state) {
        textoverlaySetAnchor(2, 100, 0);
        textoverlayDraw(font, 1, "%s", LINE);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * 70);
}
BENCHMARK(BM_LoadedFontLine)->Arg(0)->Arg(1)->UseRealTime();

// FTGL's fonts: the raster position at the same place, then its Render.
template <typename Font>
void renderWithFtgl(benchmark::State& state) {
    bench::textWindow();
    usePixelFrame();
    Font font(FONT_FILE);
    if (font.Error() != 0 || !font.FaceSize(PIXEL_SIZE)) {
        state.SkipWithError("FTGL cannot load the font");
        return;
    }
    glEnable(GL_DEPTH_TEST);
    for (auto _ : state) {
        glRasterPos3f(2, 100, 0);
        font.Render(LINE);
        glFinish();
    }
    glDisable(GL_DEPTH_TEST);
    state.SetItemsProcessed(state.iterations() * 70);
}

void BM_FtglBitmapLine(benchmark::State& state) {
    renderWithFtgl<FTBitmapFont>(state);
}
BENCHMARK(BM_FtglBitmapLine)->UseRealTime();

void BM_FtglPixmapLine(benchmark::State& state) {
    renderWithFtgl<FTPixmapFont>(state);
}
BENCHMARK(BM_FtglPixmapLine)->UseRealTime();

}  // namespace
