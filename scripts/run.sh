#!/usr/bin/env bash
# Builds the viewer in Release (incrementally after the first time) and starts it
# (`scripts/run.sh --explain` opens its explaining windows too). Installs what it needs that is
# missing. Without a usable X display it runs the viewer on a private virtual X server, saves
# the picture gallery of scripts/screenshots.sh (with the explaining windows) in
# build/gallery/ and stops everything again.
# Command-line words are handed to the viewer (GLUT takes the options it knows).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

ensure_packages "${TORAVEL_BUILD_PACKAGES[@]}" x11-utils

build="$TORAVEL_ROOT/build"
viewer=$(build_viewer)

if display_is_usable; then
    exec "$viewer" "$@"
fi

echo "No usable X display: running headless on a private virtual X server."
gallery="$build/gallery"
bash "$TORAVEL_ROOT/scripts/screenshots.sh" "$gallery" "$@"
echo "Ran headless: the viewer was driven through its seven camera set-ups, lighting off and"
echo "two window sizes, then with --explain; the pictures are in $gallery"
