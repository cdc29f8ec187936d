#!/usr/bin/env bash
# Builds the viewer in Release for /usr and makes its Debian package with CPack: the program,
# its man page, desktop entry, icon and licence, with the dependencies dpkg-shlibdeps finds
# for the libraries it links. Installs what it needs that is missing. Prints the package's
# path as its last line.
#     scripts/package.sh [output-folder]      (default: build-package/)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

ensure_packages "${TORAVEL_BUILD_PACKAGES[@]}" libpng-dev dpkg-dev file

build="$TORAVEL_ROOT/build-package"
output=$(realpath -m "${1:-$build}")
mkdir -p "$output"
cmake -S "$TORAVEL_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DTORAVEL_BUILD_TESTS=OFF -DTORAVEL_BUILD_BENCHMARKS=OFF -DTORAVEL_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" >&2
(cd "$build" && cpack -G DEB -B "$output" >&2)
package=$(find "$output" -maxdepth 1 -name 'toravel-viewer_*.deb' -newer "$build/CPackConfig.cmake" |
    head -n 1)
if [ -z "$package" ]; then
    echo "error: CPack made no package" >&2
    exit 1
fi
dpkg-deb --info "$package" | sed -n 's/^ \(Package\|Version\|Depends\):/\1:/p' >&2
echo "$package"
