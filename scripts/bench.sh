#!/usr/bin/env bash
# Builds the benchmarks in Release, runs them on a private virtual X server with Mesa's
# software renderer and prints the summary table: every figure beside its baseline from the
# same run, medians of the repetitions. Installs what it needs that is missing.
#     TORAVEL_BENCH_REPETITIONS=N   repetitions per benchmark (default 5)
# Other arguments go to the benchmark program (for instance --benchmark_filter=Frame).
# Writes build-bench/bench-summary.txt, build-bench/bench-summary.json (the table) and
# build-bench/bench.json (Google Benchmark's full report).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

ensure_packages "${TORAVEL_BUILD_PACKAGES[@]}" libbenchmark-dev libftgl-dev libx11-dev xvfb fonts-droid-fallback

build="$TORAVEL_ROOT/build-bench"
cmake -S "$TORAVEL_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTORAVEL_BUILD_TESTS=OFF \
    -DTORAVEL_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target toravel-bench --parallel "$(nproc)"

trap stop_private_xvfb EXIT
start_private_xvfb
export LIBGL_ALWAYS_SOFTWARE=1

cd "$build"
TORAVEL_BENCH_SUMMARY="$build/bench-summary" bin/toravel-bench \
    --benchmark_repetitions="${TORAVEL_BENCH_REPETITIONS:-5}" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$build/bench.json" --benchmark_out_format=json "$@"
echo
echo "Summary: $build/bench-summary.txt and $build/bench-summary.json"
