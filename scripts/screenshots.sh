#!/usr/bin/env bash
# Photographs the viewer for the README's gallery: starts the real program on a private
# virtual X server, drives it with real key presses and saves one PNG per camera set-up, one
# with lighting off and one for each stretched window size.
#     scripts/screenshots.sh [output-folder]      (default: docs/)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

output=$(realpath -m "${1:-$TORAVEL_ROOT/docs}")
shift || true
ensure_packages "${TORAVEL_BUILD_PACKAGES[@]}" x11-utils xvfb xdotool imagemagick
viewer=$(build_viewer)
mkdir -p "$output"

scratch=$(mktemp -d)
viewer_pid=""
cleanup() {
    if [ -n "$viewer_pid" ]; then
        kill "$viewer_pid" 2>/dev/null || true
        wait "$viewer_pid" 2>/dev/null || true
    fi
    stop_private_xvfb
    rm -rf "$scratch"
}
trap cleanup EXIT
start_private_xvfb
export LIBGL_ALWAYS_SOFTWARE=1

"$viewer" "$@" >"$scratch/viewer.out" &
viewer_pid=$!
if ! window=$(find_window "Toravel OpenGL"); then
    echo "error: the viewer's window did not appear" >&2
    exit 1
fi

# A fingerprint of what the window shows now, kept in $scratch/now.png.
picture_hash() {
    import -window "$window" "$scratch/now.png" 2>/dev/null &&
        convert "$scratch/now.png" rgb:- | md5sum | cut -d' ' -f1
}

# Waits until the window shows a picture other than the one with hash $1 that stays the
# same for a moment; leaves it in $scratch/now.png and its hash in $last_hash.
last_hash=""
wait_for_new_picture() {
    local previous=$1 hash="" steady="" _
    for _ in $(seq 100); do
        sleep 0.1
        hash=$(picture_hash) || continue
        if [ "$hash" != "$previous" ] && [ "$hash" = "$steady" ]; then
            last_hash=$hash
            return 0
        fi
        steady=$hash
    done
    echo "error: the viewer's picture did not change" >&2
    exit 1
}

save() {
    cp "$scratch/now.png" "$output/$1.png"
    echo "  $output/$1.png"
}

press() {
    xdotool windowfocus --sync "$window" key "$1"
}

echo "Saving the gallery to $output:"
wait_for_new_picture none
save camera-0
for mode in 1 2 3 4 5 6; do
    press space
    wait_for_new_picture "$last_hash"
    save "camera-$mode"
done
press space
wait_for_new_picture "$last_hash"
press Return
wait_for_new_picture "$last_hash"
save lighting-off
press Return
wait_for_new_picture "$last_hash"
press r
wait_for_new_picture "$last_hash"
save window-400x150
press r
wait_for_new_picture "$last_hash"
save window-100x300

press Escape
wait "$viewer_pid" && status=0 || status=$?
viewer_pid=""
if [ "$status" -ne 0 ] || [ -s "$scratch/viewer.out" ]; then
    echo "error: the viewer ended with status $status and printed:" >&2
    cat "$scratch/viewer.out" >&2
    exit 1
fi
