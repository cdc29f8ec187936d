# Shared by the project's scripts: package installation and a private virtual X server.
# Source it from bash; it sets nothing until a function is called.

TORAVEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# What every build needs: compiler, CMake, OpenGL (GLVND's libOpenGL), GLU, GLUT and Xlib
# headers, Mesa's drivers, libpng, GLFW for the GLFW example and tests, FreeType and
# fontconfig for the overlay's loaded fonts, and the DejaVu fonts the examples and tests load.
TORAVEL_BUILD_PACKAGES=(cmake g++ make libgl-dev libopengl-dev libglu1-mesa-dev libglut-dev libgl1-mesa-dri libx11-dev libpng-dev libglfw3-dev
    libfreetype-dev libfontconfig-dev fonts-dejavu-core)

# Installs the Debian packages among the arguments that are not installed yet, saying which.
ensure_packages() {
    local missing=() package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local run_as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        run_as_root=(sudo)
    fi
    if [ -z "${TORAVEL_APT_UPDATED:-}" ]; then
        "${run_as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
        TORAVEL_APT_UPDATED=1
    fi
    "${run_as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Starts a private Xvfb on a free display number and points DISPLAY at it.
# Sets XVFB_PID; stop_private_xvfb ends the server. With TORAVEL_XVFB_RESET=1 the server resets
# whenever its last client leaves, as a user's own X server does. Its screen is 1280 by 1024,
# or the WIDTHxHEIGHTxDEPTH given as the first argument.
start_private_xvfb() {
    local fifo number="" reset=(-noreset) screen=${1:-1280x1024x24}
    [ -n "${TORAVEL_XVFB_RESET:-}" ] && reset=()
    fifo=$(mktemp -u "${TMPDIR:-/tmp}/toravel-xvfb.XXXXXX")
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp "${reset[@]}" 3>"$fifo" >/dev/null 2>&1 &
    XVFB_PID=$!
    read -r -t 20 number <"$fifo" || true
    rm -f "$fifo"
    if [ -z "$number" ]; then
        echo "error: the virtual X server did not start" >&2
        stop_private_xvfb
        return 1
    fi
    export DISPLAY=":$number"
}

stop_private_xvfb() {
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=""
    fi
}

# Whether an X display can be opened with the current DISPLAY.
display_is_usable() {
    [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

# Configures and builds the viewer in Release in build/ (incrementally); prints its path.
build_viewer() {
    local build="$TORAVEL_ROOT/build"
    cmake -S "$TORAVEL_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTORAVEL_BUILD_TESTS=OFF \
        >/dev/null
    cmake --build "$build" --target toravel-viewer --parallel "$(nproc)" >&2
    echo "$build/bin/toravel-viewer"
}

# Prints the id of the top-level window with this title once it exists (10 s at most).
find_window() {
    local title=$1 window="" _
    for _ in $(seq 100); do
        window=$(xwininfo -root -children 2>/dev/null |
            awk -v title="\"$title\"" 'index($0, title) { print $1; exit }')
        if [ -n "$window" ]; then
            echo "$window"
            return 0
        fi
        sleep 0.1
    done
    return 1
}
