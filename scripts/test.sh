#!/usr/bin/env bash
# Builds the tests and runs the whole suite on a private virtual X server with Mesa's software
# renderer. Installs what it needs that is missing. Exits with ctest's status.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

ensure_packages "${TORAVEL_BUILD_PACKAGES[@]}" libgtest-dev libx11-dev libxtst-dev xvfb

build="$TORAVEL_ROOT/build-tests"
jobs=$(nproc)
cmake -S "$TORAVEL_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTORAVEL_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --parallel "$jobs"

trap stop_private_xvfb EXIT
start_private_xvfb
export LIBGL_ALWAYS_SOFTWARE=1

status=0
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" || status=$?
exit "$status"
