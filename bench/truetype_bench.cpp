// A 70-character UTF-8 line in DejaVu Sans at 20 pixels: the overlay's loaded fonts, one-bit
// and anti-aliased, against FTGL's bitmap and pixmap fonts on the same file, size and string.
// And 60 CJK codes whose values fall 512 apart against 60 consecutive ones, in one font.
#include <FTGL/ftgl.h>
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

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

// The same line in a 3.3 core context (glyph textures, at a pixel: no matrices needed).
void BM_LoadedFontLineCore(benchmark::State& state) {
    const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    bench::coreTextWindow();
    glViewport(0, 0, bench::TEXT_WINDOW_WIDTH, bench::TEXT_WINDOW_HEIGHT);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    textoverlaySetColour(yellow);
    const int rendering =
        state.range(0) == 0 ? TEXTOVERLAY_RENDER_ONE_BIT : TEXTOVERLAY_RENDER_ANTIALIASED;
    const TextoverlayFont font = textoverlayLoadFontRendered(FONT_FILE, PIXEL_SIZE, rendering);
    if (font < 0) {
        state.SkipWithError(textoverlayLoadError());
        return;
    }
    for (auto _ : state) {
        textoverlayDrawAt(2, 100, font, "%s", LINE);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * 70);
}
BENCHMARK(BM_LoadedFontLineCore)->Arg(0)->Arg(1)->UseRealTime();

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

// A CJK font, from fonts-droid-fallback.
constexpr const char* CJK_FONT_FILE = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

// The UTF-8 of a code from U+0800 to U+FFFF.
void appendUtf8(std::string& text, char32_t code) {
    text += static_cast<char>(0xE0 | code >> 12);
    text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
}

double medianOf(std::vector<double>& values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Measuring and drawing 60 CJK codes: 30 pairs of codes 512 apart (U+4E00 and U+5000, U+4E01
// and U+5001, ...) and 60 consecutive codes from U+4E00, taken in turn, each timed alone, so
// that both meet the same machine. The glyph cache is keyed by code, so the ratio of their
// medians stays near 1 whatever the values (a cache indexed by code modulo 512 rasterised every
// pair again at each output). Reported as counters (colliding, consecutive, ratio).
void BM_LoadedFontCollidingCodes(benchmark::State& state) {
    bench::textWindow();
    usePixelFrame();
    const TextoverlayFont font = textoverlayLoadFontFile(CJK_FONT_FILE, PIXEL_SIZE);
    if (font < 0) {
        state.SkipWithError(textoverlayLoadError());
        return;
    }
    std::string colliding;
    std::string consecutive;
    for (char32_t i = 0; i < 30; ++i) {
        appendUtf8(colliding, 0x4E00 + i);
        appendUtf8(colliding, 0x4E00 + i + 512);
    }
    for (char32_t i = 0; i < 60; ++i) {
        appendUtf8(consecutive, 0x4E00 + i);
    }
    const auto measureAndDraw = [font](const std::string& text) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(textoverlayTextWidth(font, "%s", text.c_str()));
        textoverlayDrawAt(2, 100, font, "%s", text.c_str());
        glFinish();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    measureAndDraw(colliding);
    measureAndDraw(consecutive);
    std::vector<double> collidingTimes;
    std::vector<double> consecutiveTimes;
    for (auto _ : state) {
        collidingTimes.push_back(measureAndDraw(colliding));
        consecutiveTimes.push_back(measureAndDraw(consecutive));
    }
    const double collidingMedian = medianOf(collidingTimes);
    const double consecutiveMedian = medianOf(consecutiveTimes);
    state.counters["colliding_us"] = collidingMedian * 1e6;
    state.counters["consecutive_us"] = consecutiveMedian * 1e6;
    state.counters["ratio"] = collidingMedian / consecutiveMedian;
    textoverlayUnloadFont(font);
}
BENCHMARK(BM_LoadedFontCollidingCodes)->UseRealTime()->MinTime(0.5);

}  // namespace
