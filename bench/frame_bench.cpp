// A whole frame of the viewer against the floor: a frame of the same window that only clears
// and presents; heap allocations per frame in the steady state for both.
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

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
    toravel.view = ViewState{};
    loadCameraSetup(toravel, static_cast<int>(state.range(0)));
    for (int i = 0; i < 20; ++i) {
        onDisplay();
    }
    const long before = bench::heapAllocations();
    for (auto _ : state) {
        onDisplay();
    }
    glFinish();
    countAllocations(state, before);
    toravel.view = ViewState{};
}
BENCHMARK(BM_ViewerFrame)->DenseRange(0, CAMERA_SETUP_COUNT - 1)->UseRealTime();

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double>& values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The viewer's frame and the floor frame taken in turn, each timed alone, so that both meet the
// same machine: the ratio of their medians. Reported as counters (frame, floor, ratio).
void BM_FrameAgainstFloorInTurn(benchmark::State& state) {
    bench::benchWindow();
    toravel.view = ViewState{};
    loadCameraSetup(toravel, static_cast<int>(state.range(0)));
    for (int i = 0; i < 20; ++i) {
        onDisplay();
        floorFrame();
    }
    std::vector<double> frames;
    std::vector<double> floors;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        onDisplay();
        frames.push_back(secondsSince(start));
        start = std::chrono::steady_clock::now();
        floorFrame();
        floors.push_back(secondsSince(start));
    }
    const double frame = median(frames);
    const double floor = median(floors);
    state.counters["frame_us"] = frame * 1e6;
    state.counters["floor_us"] = floor * 1e6;
    state.counters["ratio"] = frame / floor;
    toravel.view = ViewState{};
}
BENCHMARK(BM_FrameAgainstFloorInTurn)
    ->DenseRange(0, CAMERA_SETUP_COUNT - 1)
    ->UseRealTime()
    ->MinTime(0.5);

}  // namespace
