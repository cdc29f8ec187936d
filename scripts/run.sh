#!/usr/bin/env bash
# Builds the viewer in Release (incrementally after the first time) and starts it. Installs
# what it needs that is missing. Without a usable X display it runs the viewer on a private
# virtual X server, saves a screenshot of its window and stops everything again.
# Command-line words are handed to the viewer (GLUT takes the options it knows).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

ensure_packages "${TORAVEL_BUILD_PACKAGES[@]}" x11-utils

build="$TORAVEL_ROOT/build"
cmake -S "$TORAVEL_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTORAVEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target toravel-viewer --parallel "$(nproc)"
viewer="$build/bin/toravel-viewer"

if display_is_usable; then
    exec "$viewer" "$@"
fi

echo "No usable X display: running headless on a private virtual X server."
ensure_packages xvfb imagemagick
viewer_pid=""
cleanup() {
    if [ -n "$viewer_pid" ]; then
        kill "$viewer_pid" 2>/dev/null || true
        wait "$viewer_pid" 2>/dev/null || true
    fi
    stop_private_xvfb
}
trap cleanup EXIT
start_private_xvfb
export LIBGL_ALWAYS_SOFTWARE=1

"$viewer" "$@" &
viewer_pid=$!

window=""
for _ in $(seq 100); do
    window=$(xwininfo -root -children 2>/dev/null | awk '/"Toravel OpenGL"/ { print $1; exit }')
    [ -n "$window" ] && break
    sleep 0.1
done
if [ -z "$window" ]; then
    echo "error: the viewer's window did not appear" >&2
    exit 1
fi

screenshot="$build/toravel-viewer.png"
# The first frame has been presented once the window's corner shows the grey background.
shown=""
for _ in $(seq 50); do
    sleep 0.1
    import -window "$window" "$screenshot" 2>/dev/null || continue
    corner=$(convert "$screenshot" -format '%[pixel:p{0,0}]' info: 2>/dev/null || true)
    if [[ "$corner" == *"153,153,153"* ]]; then
        shown=1
        break
    fi
done
if [ -z "$shown" ]; then
    echo "error: the viewer presented no frame" >&2
    exit 1
fi
echo "Ran headless: screenshot of the first frame saved to $screenshot"
