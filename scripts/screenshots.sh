#!/usr/bin/env bash
# Photographs the viewer for the README's gallery: starts the real program on a private
# virtual X server, drives it with real key presses and saves one PNG per camera set-up, one
# with lighting off and one for each stretched window size; then runs it with --explain and
# saves its outside and numbers windows for set-ups 0, 3 and 6 and the 400 by 150 window, with
# the stretch fixed there, and an edited asymmetric frustum; then the clip-space window in its
# three stages for set-ups 0, 3 and 6, the depth plot for set-ups 1, 3 and 5, the probe on a
# corner, and each model; then, started from the command line, the squares fighting in a 24-bit
# depth buffer and the eye placed by gluLookAt above the model; last, on a screen large enough,
# the numbers window with its text at the largest size.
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

# The words for the viewer, without --explain: the first run shows the main window alone.
plain_words=()
for word in "$@"; do
    [ "$word" = "--explain" ] || plain_words+=("$word")
done

"$viewer" "${plain_words[@]}" >"$scratch/viewer.out" &
viewer_pid=$!
if ! window=$(find_window "Toravel OpenGL"); then
    echo "error: the viewer's window did not appear" >&2
    exit 1
fi

# A fingerprint of what the window (default $window) shows now, kept in $scratch/now.png.
picture_hash() {
    import -window "${1:-$window}" "$scratch/now.png" 2>/dev/null &&
        convert "$scratch/now.png" rgb:- | md5sum | cut -d' ' -f1
}

# Waits until the window ($2, default $window) shows a picture other than the one with hash $1
# that stays the same for a moment; leaves it in $scratch/now.png and its hash in $last_hash.
last_hash=""
wait_for_new_picture() {
    local previous=$1 shown=${2:-$window} hash="" steady="" _
    for _ in $(seq 100); do
        sleep 0.1
        hash=$(picture_hash "$shown") || continue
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

# Ends the viewer with Esc; fails unless it ends with status 0 and has printed nothing.
quit_viewer() {
    press Escape
    wait "$viewer_pid" && status=0 || status=$?
    viewer_pid=""
    if [ "$status" -ne 0 ] || [ -s "$scratch/viewer.out" ]; then
        echo "error: the viewer ended with status $status and printed:" >&2
        cat "$scratch/viewer.out" >&2
        exit 1
    fi
}
quit_viewer

# The explaining windows, for set-ups 0, 3 and 6 and for the wide window.
"$viewer" --explain "${plain_words[@]}" >"$scratch/viewer.out" &
viewer_pid=$!
window=$(find_window "Toravel OpenGL") && outside=$(find_window "Toravel OpenGL: outside") &&
    numbers=$(find_window "Toravel OpenGL: numbers") || {
    echo "error: the explaining windows did not appear" >&2
    exit 1
}
save_explained() {
    wait_for_new_picture none "$outside"
    save "explain-outside-$1"
    wait_for_new_picture none "$numbers"
    save "explain-numbers-$1"
}
wait_for_new_picture none "$numbers"
save_explained 0
for mode in 1 2 3 4 5 6; do
    numbers_hash=$last_hash
    press space
    wait_for_new_picture "$numbers_hash" "$numbers"
    case $mode in 3 | 6) save_explained "$mode" ;; esac
done
numbers_hash=$last_hash
press space
wait_for_new_picture "$numbers_hash" "$numbers"
numbers_hash=$last_hash
press r
wait_for_new_picture "$numbers_hash" "$numbers"
save_explained 400x150

# f: the aspect ratio follows the 400 by 150 window.
numbers_hash=$last_hash
press f
wait_for_new_picture "$numbers_hash" "$numbers"
save_explained fixed-400x150
wait_for_new_picture none "$window"
save explain-main-fixed-400x150
numbers_hash=$last_hash
press f
press r
press r
wait_for_new_picture "$numbers_hash" "$numbers"

# Set-up 5 with left and right moved 0.1 to the right: an asymmetric frustum.
for _ in 1 2 3 4 5; do
    press space
done
press Tab
for _ in $(seq 10); do
    press plus
done
press Tab
for _ in $(seq 10); do
    press plus
done
sleep 0.5
save_explained asymmetric
wait_for_new_picture none "$window"
save explain-main-asymmetric
quit_viewer

# What the projection does: the clip-space window, the depth plot, the probe and the models.
"$viewer" --explain "${plain_words[@]}" >"$scratch/viewer.out" &
viewer_pid=$!
window=$(find_window "Toravel OpenGL") && numbers=$(find_window "Toravel OpenGL: numbers") &&
    clip=$(find_window "Toravel OpenGL: clip space") || {
    echo "error: the explaining windows did not appear" >&2
    exit 1
}
# The depth plot: the right part of the numbers window, below its first lines.
save_depth_plot() {
    convert "$scratch/now.png" -crop 210x250+570+80 +repage "$output/explain-depth-$1.png"
    echo "  $output/explain-depth-$1.png"
}
wait_for_new_picture none "$clip"
mode=0
for target in 0 1 3 5 6; do
    while [ "$mode" -lt "$target" ]; do
        clip_hash=$last_hash
        press space
        wait_for_new_picture "$clip_hash" "$clip"
        mode=$((mode + 1))
    done
    case $target in
        1 | 3 | 5)
            wait_for_new_picture none "$numbers"
            save_depth_plot "$target"
            ;;
    esac
    case $target in
        0 | 3 | 6)
            # Clip space, x against w, first, then c: y and z against w (not saved), device
            # coordinates, eye space, and x against w again.
            wait_for_new_picture none "$clip"
            for stage in clip y z device eye; do
                case $stage in
                    y | z) ;;
                    *) save "explain-clip-$target-$stage" ;;
                esac
                clip_hash=$last_hash
                press c
                wait_for_new_picture "$clip_hash" "$clip"
            done
            ;;
    esac
done

# Set-up 3 again (the seventh space shows set-up 0) and the probe on the cube's corner
# (+x, +y, +z), the eighth.
for _ in 1 2 3 4; do
    press space
done
for _ in 1 2 3 4 5 6 7 8; do
    press k
done
sleep 0.5
wait_for_new_picture none "$window"
save explain-probe-main
wait_for_new_picture none "$numbers"
save explain-probe-numbers
wait_for_new_picture none "$clip"
save explain-probe-clip
press k

# Each model, in the main and the clip-space window.
for model in 1 2 3 4; do
    clip_hash=$last_hash
    press m
    wait_for_new_picture "$clip_hash" "$clip"
    save "explain-model-$model-clip"
    wait_for_new_picture none "$window"
    save "explain-model-$model-main"
done
quit_viewer

# Started from the command line: the nearly coplanar squares in set-up 4 with a 24-bit depth
# buffer, near lowered to its bound, where the depth step passes their gap and they fight.
"$viewer" --explain --model squares --setup 4 --depth-bits 24 "${plain_words[@]}" \
    >"$scratch/viewer.out" &
viewer_pid=$!
window=$(find_window "Toravel OpenGL") && numbers=$(find_window "Toravel OpenGL: numbers") || {
    echo "error: the explaining windows did not appear" >&2
    exit 1
}
wait_for_new_picture none "$numbers"
numbers_hash=$last_hash
# Tab three times selects near (after the angle and the aspect); 24 presses of - bring it from
# 2 down to its bound, 0.01.
for _ in 1 2 3; do
    press Tab
done
for _ in $(seq 24); do
    press minus
done
wait_for_new_picture "$numbers_hash" "$numbers"
save explain-squares-numbers
wait_for_new_picture none "$window"
save explain-squares-main
quit_viewer

# The eye placed by gluLookAt (l) above the model looking down: set-up 3, then the look-at's
# eye typed into its fields, y 5 and z 0.001, as gluLookAt(0, 5, 0.001, 0, 0, 0, 0, 1, 0).
"$viewer" --explain --setup 3 "${plain_words[@]}" >"$scratch/viewer.out" &
viewer_pid=$!
window=$(find_window "Toravel OpenGL") && outside=$(find_window "Toravel OpenGL: outside") &&
    numbers=$(find_window "Toravel OpenGL: numbers") || {
    echo "error: the explaining windows did not appear" >&2
    exit 1
}
# Clicks the middle of a field of the numbers window: its first column and its length on line
# `line`, in 10-pixel characters from a 10-pixel margin, 15 pixels a line.
click_field() {
    xdotool mousemove --sync --window "$numbers" $((10 + 10 * $1 + 5 * $2)) $((17 + 15 * $3)) \
        click 1
}
# Clicks a field (column, length, line), types the keys after them and Enter, and waits for the
# numbers window to show the new value.
type_field() {
    local column=$1 length=$2 line=$3 key
    shift 3
    numbers_hash=$last_hash
    click_field "$column" "$length" "$line"
    for key in "$@"; do
        press "$key"
    done
    press Return
    wait_for_new_picture "$numbers_hash" "$numbers"
}
wait_for_new_picture none "$numbers"
numbers_hash=$last_hash
press l
wait_for_new_picture "$numbers_hash" "$numbers"
# Line 2 reads gluLookAt(0, 0, 5, ...): the eye's y at column 13, its z at 16 once y is 5.
type_field 13 1 2 5
type_field 16 1 2 0 period 0 0 1
wait_for_new_picture none "$outside"
save explain-lookat-outside
wait_for_new_picture none "$window"
save explain-lookat-main
quit_viewer

# Text for a projector: four presses of ] make the text three times as large, on a screen with
# room for every window grown with it.
stop_private_xvfb
start_private_xvfb 3300x3400x24
"$viewer" --explain "${plain_words[@]}" >"$scratch/viewer.out" &
viewer_pid=$!
window=$(find_window "Toravel OpenGL") && numbers=$(find_window "Toravel OpenGL: numbers") || {
    echo "error: the explaining windows did not appear" >&2
    exit 1
}
wait_for_new_picture none "$numbers"
for _ in 1 2 3 4; do
    numbers_hash=$last_hash
    press bracketright
    wait_for_new_picture "$numbers_hash" "$numbers"
done
save explain-numbers-text-3
quit_viewer
