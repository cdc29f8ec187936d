// A whole frame of the viewer against the floor: a frame of the same window that only clears
// and presents; heap allocations per frame in the steady state for both.
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "viewer/viewer.h"

namespace {

void countAllocations(benchmark::State& state, long before) {
    state.counters["allocations_per_frame"] =
        benchmark::Counter(static_cast<double>(bench::heapAllocations() - before) /
                           static_cast<double>(state.iterations()));
}

// Drawing only the clear, the flush and the swap that every frame has.
void floorFrame() {
    glClearColor(0.6f, 0.6f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFlush();
    glutSwapBuffers();
}

void BM_FloorFrame(benchmark::State& state) {
    bench::benchWindow();
    for (int i = 0; i < 20; ++i) {
        floorFrame();
    }
    const long before = bench::heapAllocations();
    for (auto _ : state) {
        floorFrame();
    }
    glFinish();
    countAllocations(state, before);
}
BENCHMARK(BM_FloorFrame)->UseRealTime();

void BM_ViewerFrame(benchmark::State& state) {
    bench::benchWindow();
    viewState = ViewState{};
    viewState.cameraMode = static_cast<int>(state.range(0));
    for (int i = 0; i < 20; ++i) {
        onDisplay();
    }
    const long before = bench::heapAllocations();
    for (auto _ : state) {
        onDisplay();
    }
    glFinish();
    countAllocations(state, before);
    viewState = ViewState{};
}
BENCHMARK(BM_ViewerFrame)->DenseRange(0, CAMERA_SETUP_COUNT - 1)->UseRealTime();

}  // namespace
