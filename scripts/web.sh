#!/usr/bin/env bash
# The web edition: builds the viewer's page (index.html, index.js, index.wasm) and the text
# overlay's own page (labels.html ...) with emscripten into a plain static folder, and serves it.
#     scripts/web.sh             builds, then serves at http://127.0.0.1:8000/ until stopped
#     scripts/web.sh --port N    serves at port N
#     scripts/web.sh --build     only builds
#     scripts/web.sh --test      builds and runs the web tests in headless Chromium
#     TORAVEL_WEB_DIR=DIR        the folder the page is built into (default build-web); the
#                                CMake tree goes beside it, in DIR-cmake
# Installs what it needs that is missing (emscripten, Node.js; Chromium for --test).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

mode=serve
port=8000
while [ $# -gt 0 ]; do
    case "$1" in
        --build) mode=build ;;
        --test) mode=test ;;
        --port)
            [ $# -ge 2 ] || { echo "web.sh: --port takes a port number" >&2; exit 2; }
            port=$2
            shift
            ;;
        --port=*) port=${1#--port=} ;;
        *)
            echo "web.sh: unknown option $1 (--build, --test, --port N)" >&2
            exit 2
            ;;
    esac
    shift
done
case "$port" in
    '' | *[!0-9]*) echo "web.sh: --port takes a port number, not $port" >&2; exit 2 ;;
esac

packages=(cmake make emscripten nodejs)
# The test compiles the code `w` shows as the desktop test does: a C compiler and GLUT.
[ "$mode" = test ] && packages+=(chromium gcc libglut-dev libglu1-mesa-dev)
ensure_packages "${packages[@]}"

site=${TORAVEL_WEB_DIR:-$TORAVEL_ROOT/build-web}
tree="$site-cmake"
# Debian's emscripten finds its own Node modules only through NODE_PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

echo "== Building the web pages into $site"
cmake -S "$TORAVEL_ROOT" -B "$tree" -DCMAKE_TOOLCHAIN_FILE="$TORAVEL_ROOT/cmake/web.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DTORAVEL_WEB_SITE_DIR="$site" >/dev/null
cmake --build "$tree" --parallel "$(nproc)"

case "$mode" in
    build)
        echo "Built: $site"
        ;;
    test)
        echo "== Running the web tests in headless Chromium"
        node "$TORAVEL_ROOT/tests/web/labels_page_test.mjs" --site "$site"
        exec node "$TORAVEL_ROOT/tests/web/viewer_page_test.mjs" --site "$site"
        ;;
    serve)
        echo "Serving $site at http://127.0.0.1:$port/ (Ctrl-C stops)"
        exec python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port"
        ;;
esac
