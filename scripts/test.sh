#!/usr/bin/env bash
# Builds the tests and runs the whole suite on a private virtual X server with Mesa's software
# renderer (with one short pass of the benchmarks), then the web edition's tests in headless
# Chromium, then builds and runs the suite again with AddressSanitizer and
# UndefinedBehaviorSanitizer.
# Installs what it needs that is missing. Exits with the first failing ctest's status.
#     TORAVEL_SKIP_SANITIZED=1   runs the normal suite only (and the web edition's tests)
#     TORAVEL_SKIP_WEB=1         leaves out the web edition's tests
#     TORAVEL_SOAK_SECONDS=N     length of the soak of the real program (default 60)
#     TORAVEL_STORM_SEED=N       seed of the storm of random input (default a fixed one)
#     TORAVEL_XVFB_RESET=1       lets the X server reset when its last client leaves
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

# The EGL test makes its contexts through libEGL (libegl-dev), the headless example OpenGL ES
# ones (libgles-dev), the SDL test through SDL (libsdl2-dev). The benchmarks measure against
# FTGL (libftgl-dev). The packaging tests also need pkg-config, dpkg-shlibdeps (dpkg-dev, file),
# the desktop-entry validator, ImageMagick, man and xprop. The placement tests run openbox, a window manager, on private X servers. The
# loaded fonts' fallback tests draw CJK glyphs from fonts-droid-fallback.
ensure_packages "${TORAVEL_BUILD_PACKAGES[@]}" libegl-dev libgles-dev libsdl2-dev libgtest-dev libbenchmark-dev libftgl-dev libxtst-dev libxres-dev xvfb \
    pkg-config dpkg-dev file desktop-file-utils imagemagick man-db x11-utils openbox fonts-droid-fallback

jobs=$(nproc)
normal="$TORAVEL_ROOT/build-tests"
sanitized="$TORAVEL_ROOT/build-asan"

echo "== Building the test suite"
cmake -S "$TORAVEL_ROOT" -B "$normal" -DCMAKE_BUILD_TYPE=Release -DTORAVEL_BUILD_TESTS=ON \
    -DTORAVEL_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$normal" --parallel "$jobs"

trap stop_private_xvfb EXIT
start_private_xvfb
export LIBGL_ALWAYS_SOFTWARE=1

# The storm of random input runs with a fixed seed here, so that a failure repeats; by hand it
# takes a new seed each run unless TORAVEL_STORM_SEED names one.
export TORAVEL_STORM_SEED="${TORAVEL_STORM_SEED:-2026121604}"
echo "== Storm seed: $TORAVEL_STORM_SEED"

status=0
echo "== Running the test suite"
# The web tests (label "web") run below, on their own: scripts/web.sh --test.
ctest --test-dir "$normal" --output-on-failure --parallel "$jobs" -LE web || status=$?

if [ -z "${TORAVEL_SKIP_WEB:-}" ]; then
    echo "== The web edition: built with emscripten, tested in headless Chromium"
    web_status=0
    TORAVEL_WEB_DIR="$normal/web" bash "$TORAVEL_ROOT/scripts/web.sh" --test || web_status=$?
    if [ "$status" -eq 0 ]; then
        status=$web_status
    fi
fi

if [ -n "${TORAVEL_SKIP_SANITIZED:-}" ]; then
    exit "$status"
fi

echo "== Building the test suite with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$TORAVEL_ROOT" -B "$sanitized" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTORAVEL_BUILD_TESTS=ON -DTORAVEL_BUILD_BENCHMARKS=OFF -DTORAVEL_SANITIZE=ON >/dev/null
cmake --build "$sanitized" --parallel "$jobs"

echo "== Running the test suite with AddressSanitizer and UndefinedBehaviorSanitizer"
# Loading Mesa's driver with the program keeps it loaded until the leak check at exit, so
# leaks inside it are reported under its name and can be suppressed by that name.
asan_runtime=$(readlink -f "$(g++ -print-file-name=libasan.so)")
driver=$(find /usr/lib -name swrast_dri.so -path '*/dri/*' 2>/dev/null | head -n 1)
sanitized_status=0
env LD_PRELOAD="$asan_runtime${driver:+ $driver}" \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
    LSAN_OPTIONS="suppressions=$TORAVEL_ROOT/tests/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$sanitized" --output-on-failure --parallel "$jobs" -LE web || sanitized_status=$?

if [ "$status" -eq 0 ]; then
    status=$sanitized_status
fi
exit "$status"
