// The shader backend in an OpenGL 3.3 core context against the fixed backend in a
// compatibility context, on the same frames: the main window's frame and the explaining views'.
// Each backend draws in a window of its own, through a renderer of its own started in that
// window's context; each iteration draws the frame once with each, each timed alone up to
// glFinish, and the ratio of the medians is reported, with the heap allocations per frame of
// each backend.
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench_support.h"
#include "explain/explain.h"
#include "viewer/viewer.h"

namespace {

// What a benchmark times: the main window's frame or one of the explaining views.
enum class BackendView { Main, Outside, Clip, Numbers };
inline constexpr int BACKEND_VIEW_COUNT = 4;

// One window for each backend, of the view's size, with its renderer. Index 0 draws with the
// shaders, 1 with the fixed pipeline.
struct BackendPair {
    int windows[2] = {0, 0};
    Renderer renderers[2]{};
    bool started = false;
};

inline constexpr RendererBackend PAIR_BACKENDS[2] = {RendererBackend::Shaders,
                                                     RendererBackend::Fixed};

// The explaining views' state for the benchmarks: their sizes and choices as they open.
ExplainWorld benchExplainWorld;

// Opens a double-buffered window with a depth buffer and a context the backend runs in (3.3
// core for the shaders, freeglut's usual one for the fixed pipeline), starts `renderer` in it
// and gives it the viewer's light and material. Later windows get the usual contexts again.
int openBackendWindow(const char* title, int width, int height, RendererBackend backend,
                      Renderer& renderer) {
    if (backend == RendererBackend::Shaders) {
        glutInitContextVersion(3, 3);
        glutInitContextProfile(GLUT_CORE_PROFILE);
    }
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    const int window = glutCreateWindow(title);
    glutDisplayFunc([] {});  // the benchmarks draw when they choose
    glutInitContextVersion(1, 0);
    glutInitContextProfile(GLUT_COMPATIBILITY_PROFILE);
    for (int i = 0; i < 50; ++i) {
        glutMainLoopEvent();
    }
    if (!rendererStart(renderer, backend)) {
        return 0;
    }
    initLighting(renderer);
    return window;
}

// The pair of windows for a view, opened the first time it is asked for; false when a backend
// cannot run here.
BackendPair* backendPair(BackendView view) {
    static BackendPair pairs[BACKEND_VIEW_COUNT];
    BackendPair& pair = pairs[static_cast<int>(view)];
    if (!pair.started) {
        const ExplainState& sizes = benchExplainWorld.state;
        const int widths[BACKEND_VIEW_COUNT] = {toravel.window.width, sizes.outsideWidth,
                                                sizes.clipWidth, sizes.numbersWidth};
        const int heights[BACKEND_VIEW_COUNT] = {toravel.window.height, sizes.outsideHeight,
                                                 sizes.clipHeight, sizes.numbersHeight};
        const char* titles[2] = {"Toravel OpenGL benchmarks, shaders",
                                 "Toravel OpenGL benchmarks, fixed"};
        for (int i = 0; i < 2; ++i) {
            pair.windows[i] = openBackendWindow(titles[i], widths[static_cast<int>(view)],
                                                heights[static_cast<int>(view)], PAIR_BACKENDS[i],
                                                pair.renderers[i]);
        }
        pair.started = true;
    }
    if (pair.windows[0] == 0 || pair.windows[1] == 0) {
        return nullptr;
    }
    return &pair;
}

// Draws one frame of the view with `renderer` into the current window's back buffer and waits
// until OpenGL has drawn it; the explaining views with their text at its size, as their display
// callbacks draw them.
void drawViewFrame(BackendView view, Renderer& renderer) {
    const FrameSetup frame = frameSetup(renderer, toravel);
    if (view == BackendView::Main) {
        drawFrame(renderer, toravel, frame);
    } else {
        textoverlaySetTextScale(explainText().scale);
        if (view == BackendView::Outside) {
            drawOutsideView(renderer, toravel, frame);
        } else if (view == BackendView::Clip) {
            drawClipView(renderer, toravel, frame);
        } else {
            drawNumbersView(renderer, toravel, frame);
        }
        textoverlaySetTextScale(1);
    }
    rendererFlush(renderer);
    glFinish();
}

// The overlay keeps the matrices the shader backend gives it for the whole process, not for
// one context; the fixed backend leaves the overlay to read OpenGL's own. Forgotten before each
// frame, so that each backend's text takes the way it takes in its own program.
void forgetOverlayMatrices() {
    textoverlaySetMatrices(nullptr, nullptr);
}

double medianOf(std::vector<double>& values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Times the view's frame with each backend in turn, the backend drawn first changing from one
// iteration to the next. Counters: the medians (shaders_us, fixed_us), their ratio, and the
// heap allocations per frame of each backend.
void timeBackendsInTurn(benchmark::State& state, BackendView view) {
    BackendPair* pair = backendPair(view);
    if (pair == nullptr) {
        state.SkipWithError("a backend cannot run in this display's contexts");
        return;
    }
    for (int i = 0; i < 20; ++i) {
        for (int b = 0; b < 2; ++b) {
            glutSetWindow(pair->windows[b]);
            forgetOverlayMatrices();
            drawViewFrame(view, pair->renderers[b]);
        }
    }
    std::vector<double> seconds[2];
    for (std::vector<double>& list : seconds) {
        list.reserve(static_cast<size_t>(state.max_iterations));
    }
    long allocations[2] = {0, 0};
    int first = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const int b = (first + turn) % 2;
            glutSetWindow(pair->windows[b]);
            forgetOverlayMatrices();
            const long before = bench::heapAllocations();
            const auto start = std::chrono::steady_clock::now();
            drawViewFrame(view, pair->renderers[b]);
            const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
            allocations[b] += bench::heapAllocations() - before;
            seconds[b].push_back(spent.count());
        }
        first = 1 - first;
    }
    const double shaders = medianOf(seconds[0]);
    const double fixed = medianOf(seconds[1]);
    const double frames = static_cast<double>(state.iterations());
    state.counters["shaders_us"] = shaders * 1e6;
    state.counters["fixed_us"] = fixed * 1e6;
    state.counters["shaders_over_fixed"] = shaders / fixed;
    state.counters["shaders_allocations_per_frame"] = static_cast<double>(allocations[0]) / frames;
    state.counters["fixed_allocations_per_frame"] = static_cast<double>(allocations[1]) / frames;
}

// The main window's frame of camera set-up `range(0)`, lighting on, the cube and the axes.
void BM_MainFrameShadersAgainstFixed(benchmark::State& state) {
    toravel.view = ViewState{};
    loadCameraSetup(toravel, static_cast<int>(state.range(0)));
    timeBackendsInTurn(state, BackendView::Main);
    toravel.view = ViewState{};
}
BENCHMARK(BM_MainFrameShadersAgainstFixed)
    ->DenseRange(0, CAMERA_SETUP_COUNT - 1)
    ->UseRealTime()
    ->MinTime(0.5);

// An explaining view (range(0): 0 the outside view, 1 the clip-space view, 2 the numbers) of
// camera set-up 0, as the views open.
void BM_ExplainViewShadersAgainstFixed(benchmark::State& state) {
    toravel.view = ViewState{};
    benchExplainWorld = ExplainWorld{};
    ExplainWorld* before = toravel.explain;
    toravel.explain = &benchExplainWorld;
    const BackendView views[3] = {BackendView::Outside, BackendView::Clip, BackendView::Numbers};
    timeBackendsInTurn(state, views[state.range(0)]);
    toravel.explain = before;
    toravel.view = ViewState{};
}
BENCHMARK(BM_ExplainViewShadersAgainstFixed)->DenseRange(0, 2)->UseRealTime()->MinTime(0.5);

}  // namespace
