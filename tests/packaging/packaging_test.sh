#!/usr/bin/env bash
# What a user of the project does with it, checked from outside:
#     packaging_test.sh installed-static|installed-shared SOURCE BUILD WORK
#         builds the library alone, installs it into a prefix, checks the files, then builds
#         and runs against it with find_package a GLUT program, a program with its own
#         renderText and drawText and a C99 program in a C-only project, and the README's
#         pkg-config lines for a C++ and a C program exactly as written
#     packaging_test.sh full-install SOURCE BUILD WORK
#         installs the whole top-level build tree BUILD and checks every installed file
#     packaging_test.sh subproject SOURCE BUILD WORK
#         adds the tree to a parent project in Debug with a `viewer` target of its own and no
#         GoogleTest, Google Benchmark, X11 or libpng to be found
#     packaging_test.sh deb SOURCE BUILD WORK
#         makes the Debian package from BUILD and checks its control fields and files
# The programs that open a window need DISPLAY.
set -euo pipefail

case_name=$1
source_dir=$(realpath "$2")
build_dir=$(realpath "$3")
work=$(realpath -m "$4")/$case_name
rm -rf "$work"
mkdir -p "$work"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

expect_file() {
    [ -e "$1" ] || fail "missing $1"
    echo "  found ${1#"$work"/}"
}

# Builds the library alone (static or shared) and installs it into $work/prefix.
install_library() {
    local shared=$1
    cmake -S "$source_dir" -B "$work/library" -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_SHARED_LIBS="$shared" -DTORAVEL_BUILD_VIEWER=OFF -DTORAVEL_BUILD_TESTS=OFF \
        -DTORAVEL_BUILD_EXAMPLES=OFF -DTORAVEL_BUILD_GLYPH_SHEET=OFF \
        -DCMAKE_INSTALL_PREFIX=/usr/local >/dev/null
    cmake --build "$work/library" --parallel 2 >/dev/null
    cmake --install "$work/library" --prefix "$work/prefix" >/dev/null
}

# The library directory of a prefix, whichever GNUInstallDirs chose.
library_dir() {
    dirname "$(find "$1" -name 'textoverlayConfig.cmake' -printf '%h\n' | head -n 1)" |
        xargs dirname
}

check_library_files() {
    local prefix=$1 shared=$2 libdir
    expect_file "$prefix/include/textoverlay/textoverlay.h"
    expect_file "$prefix/include/textoverlay/version.h"
    libdir=$(library_dir "$prefix")
    expect_file "$libdir/cmake/textoverlay/textoverlayConfig.cmake"
    expect_file "$libdir/cmake/textoverlay/textoverlayConfigVersion.cmake"
    expect_file "$libdir/cmake/textoverlay/textoverlayTargets.cmake"
    expect_file "$libdir/pkgconfig/textoverlay.pc"
    # Only the public header and the version header are installed.
    local headers
    headers=$(find "$prefix/include" -type f | sort | tr '\n' ' ')
    [ "$headers" = "$prefix/include/textoverlay/textoverlay.h $prefix/include/textoverlay/version.h " ] ||
        fail "installed headers: $headers"
    if [ "$shared" = ON ]; then
        expect_file "$libdir/libtextoverlay.so.2.3.0"
        [ "$(readlink "$libdir/libtextoverlay.so.2")" = libtextoverlay.so.2.3.0 ] ||
            fail "libtextoverlay.so.2 does not point at libtextoverlay.so.2.3.0"
        [ "$(readlink "$libdir/libtextoverlay.so")" = libtextoverlay.so.2 ] ||
            fail "libtextoverlay.so does not point at libtextoverlay.so.2"
        local soname exported unexpected
        soname=$(readelf -d "$libdir/libtextoverlay.so.2.3.0" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
        [ "$soname" = libtextoverlay.so.2 ] || fail "SONAME is '$soname'"
        readelf -d "$libdir/libtextoverlay.so.2.3.0" | grep -q TEXTREL && fail "not position-independent"
        readelf -d "$libdir/libtextoverlay.so.2.3.0" | grep -q -i glut && fail "the library links GLUT"
        # No window system: OpenGL through libOpenGL, GLX and EGL found at run time.
        local needed
        needed=$(readelf -d "$libdir/libtextoverlay.so.2.3.0" | sed -n 's/.*NEEDED.*\[\(.*\)\]/\1/p' | tr '\n' ' ')
        echo "  needs: $needed"
        grep -q -E '(^| )libOpenGL\.so\.0 ' <<<"$needed" || fail "the library does not link libOpenGL"
        unexpected=$(printf '%s\n' $needed | grep -E '^lib(GL|GLX|EGL|X11|xcb)[.-]' || true)
        [ -z "$unexpected" ] || fail "the library links a window system: $unexpected"
        # Every exported name: C functions with the library's prefix, and no data.
        exported=$(nm -D --defined-only "$libdir/libtextoverlay.so.2.3.0" | awk '$2 ~ /[TDBV]/ { print $2 " " $3 }' |
            grep -v -E ' (_edata|_end|__bss_start)$' | sort | tr '\n' ' ')
        echo "  exported: $exported"
        unexpected=$(printf '%s %s\n' $exported | grep -v -x -E 'T textoverlay[A-Z][A-Za-z]*' || true)
        [ -z "$unexpected" ] || fail "exports names beyond the prefixed functions: $unexpected"
    else
        expect_file "$libdir/libtextoverlay.a"
    fi
}

# Holds a connection to the X display while the consumer runs: an X server started without
# -noreset resets when its last client leaves and refuses connections meanwhile.
keeper=""
hold_display() {
    local _
    for _ in $(seq 100); do
        xprop -root -spy >/dev/null 2>&1 &
        keeper=$!
        sleep 0.05
        kill -0 "$keeper" 2>/dev/null && return 0
    done
    return 1
}
trap '[ -n "$keeper" ] && kill "$keeper" 2>/dev/null' EXIT

run_consumer() {
    local program=$1 output
    [ -n "$keeper" ] || hold_display || fail "the X display does not answer"
    output=$("$program") || { echo "$output"; fail "$program failed"; }
    echo "$output"
    grep -q "${2:-textoverlay 2.3.0: glyph ok}" <<<"$output" || fail "$program did not draw as expected"
}

case "$case_name" in
installed-static | installed-shared)
    shared=OFF
    [ "$case_name" = installed-shared ] && shared=ON
    install_library "$shared"
    check_library_files "$work/prefix" "$shared"

    echo "find_package(textoverlay 2.0 REQUIRED):"
    cmake -S "$source_dir/tests/packaging/consumer" -B "$work/consumer" \
        -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
    cmake --build "$work/consumer" >/dev/null
    run_consumer "$work/consumer/consumer"
    echo "a program with its own renderText and drawText:"
    run_consumer "$work/consumer/clash" "clash ok"

    echo "a C99 program in a project that enables C alone:"
    cmake -S "$source_dir/tests/packaging/c-consumer" -B "$work/c-consumer" \
        -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
    cmake --build "$work/c-consumer" >/dev/null
    run_consumer "$work/c-consumer/consumer-c" "textoverlay 2.3.0: c consumer ok"

    libdir=$(library_dir "$work/prefix")
    export PKG_CONFIG_PATH="$libdir/pkgconfig"
    pkg-config --print-requires textoverlay | grep -q glut && fail "the pkg-config file requires GLUT"
    [ "$(pkg-config --print-requires textoverlay | awk 'NR == 1 { print $1 }')" = opengl ] ||
        fail "the pkg-config file does not require opengl first: $(pkg-config --print-requires textoverlay)"
    echo "  pkg-config --cflags --libs textoverlay: $(pkg-config --cflags --libs textoverlay)"
    # The README's lines as a user copies them, static or shared alike, no --static.
    mkdir "$work/readme"
    cp "$source_dir/tests/packaging/consumer/consumer.cpp" "$work/readme/my-program.cpp"
    cp "$source_dir/tests/packaging/consumer/consumer.c" "$work/readme/my-program.c"
    for case_line in 'g++:glyph ok' 'gcc:c consumer ok'; do
        compiler=${case_line%%:*} expected=${case_line#*:}
        line=$(awk -v start="$compiler " 'index($0, start) == 1 && /pkg-config/' "$source_dir/README.md")
        [ "$(grep -c . <<<"$line")" = 1 ] || fail "the README has not one $compiler line with pkg-config"
        echo "$line"
        (cd "$work/readme" && bash -c "$line") || fail "the README's $compiler line does not build"
        LD_LIBRARY_PATH="$libdir" run_consumer "$work/readme/my-program" "textoverlay 2.3.0: $expected"
        rm "$work/readme/my-program"
    done

    # Another major version is refused: same-major compatibility.
    for wanted in 1.0 3.0; do
        if cmake -S "$source_dir/tests/packaging/consumer" -B "$work/consumer-$wanted" \
            -DCMAKE_PREFIX_PATH="$work/prefix" -DTEXTOVERLAY_WANTED=$wanted >/dev/null 2>&1; then
            fail "find_package(textoverlay $wanted) accepted version 2.3.0"
        fi
        echo "  find_package(textoverlay $wanted) refuses 2.3.0"
    done
    ;;
full-install)
    cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
    check_library_files "$work/prefix" OFF
    expect_file "$work/prefix/bin/toravel-viewer"
    expect_file "$work/prefix/share/man/man1/toravel-viewer.1.gz"
    expect_file "$work/prefix/share/applications/toravel-viewer.desktop"
    expect_file "$work/prefix/share/icons/hicolor/128x128/apps/toravel-viewer.png"
    expect_file "$work/prefix/share/doc/toravel/LICENSE"
    desktop-file-validate "$work/prefix/share/applications/toravel-viewer.desktop" ||
        fail "the desktop entry does not validate"
    identify -format '%w x %h %m\n' "$work/prefix/share/icons/hicolor/128x128/apps/toravel-viewer.png" |
        grep -q '^128 x 128 PNG$' || fail "the icon is not a 128 by 128 PNG"
    man_text=$(MANWIDTH=100 man -l "$work/prefix/share/man/man1/toravel-viewer.1.gz" 2>/dev/null)
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS MOUSE "CAMERA SET-UPS" "EXIT STATUS" ENVIRONMENT; do
        grep -q "^$section" <<<"$man_text" || fail "the man page has no $section section"
    done
    grep -q 'gluPerspective(66, 1, 0.5, 10)' <<<"$man_text" || fail "the man page lacks set-up 6"
    version=$(env -u DISPLAY "$work/prefix/bin/toravel-viewer" --version)
    [ "$version" = "toravel-viewer 1.0.0" ] || fail "--version printed '$version'"
    echo "  the installed program says: $version"
    usage=$(env -u DISPLAY "$work/prefix/bin/toravel-viewer" --help) || fail "--help failed"
    for expected in "--version" "Page Up" "gluPerspective(66, 1, 0.5, 10)" "left-button drag" "Esc"; do
        grep -q -F -- "$expected" <<<"$usage" || fail "--help does not mention $expected"
    done
    echo "  --help and --version answer without a display"
    ;;
subproject)
    cmake -S "$source_dir/tests/packaging/parent" -B "$work/parent" -DCMAKE_BUILD_TYPE=Debug \
        -DTORAVEL_SOURCE_DIR="$source_dir" \
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON \
        --no-warn-unused-cli >"$work/configure.log" ||
        { cat "$work/configure.log"; fail "the parent project does not configure"; }
    cmake --build "$work/parent" --parallel 2 >"$work/build.log" ||
        { cat "$work/build.log"; fail "the parent project does not build"; }
    built=$(cmake --build "$work/parent" --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p' |
        grep -v -E '^(all|clean|depend|edit_cache|rebuild_cache|install|install/local|install/strip|list_install_components|test)$' |
        grep -v -E '\.(o|i|s)$' | sort | tr '\n' ' ')
    echo "  targets: $built"
    [ "$built" = "textoverlay viewer " ] || fail "targets beyond the overlay and the parent's: $built"
    "$work/parent/viewer"
    ;;
deb)
    (cd "$work" && cpack --config "$build_dir/CPackConfig.cmake" -B "$work" >cpack.log) ||
        { cat "$work/cpack.log"; fail "cpack failed"; }
    package=$(find "$work" -maxdepth 1 -name 'toravel-viewer_*.deb' | head -n 1)
    [ -n "$package" ] || fail "no package was made"
    echo "  $package"
    field() { dpkg-deb -f "$package" "$1"; }
    [ "$(field Package)" = toravel-viewer ] || fail "Package: $(field Package)"
    [ "$(field Version)" = 1.0.0 ] || fail "Version: $(field Version)"
    [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
    [ -n "$(field Maintainer)" ] || fail "no Maintainer"
    [ -n "$(field Description)" ] || fail "no Description"
    depends=$(field Depends)
    echo "  Depends: $depends"
    for library in 'libglut3\.12' 'libgl1' 'libglu1-mesa' 'libc6'; do
        grep -q -E "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library"
    done
    files=$(dpkg-deb -c "$package" | awk '{ print $6 }')
    for path in ./usr/bin/toravel-viewer ./usr/share/man/man1/toravel-viewer.1.gz \
        ./usr/share/applications/toravel-viewer.desktop \
        ./usr/share/icons/hicolor/128x128/apps/toravel-viewer.png ./usr/share/doc/toravel/LICENSE; do
        grep -q -x -F "$path" <<<"$files" || fail "the package lacks $path"
    done
    if grep -q -E '\.(a|h)$|cmake/|pkgconfig/' <<<"$files"; then
        fail "the program's package carries the library's development files"
    fi
    echo "  $(grep -c . <<<"$files") paths, the program and its data among them"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "passed: $case_name"
