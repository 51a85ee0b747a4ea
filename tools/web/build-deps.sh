#!/bin/sh
# Builds for wasm, with Debian's Emscripten, the libraries the desktop program links: SDL2,
# SDL2_image, SDL2_mixer, pugixml and SQLite, each from Debian's source package of exactly the version
# installed on this machine, so the page runs the same library code the window does. Headers
# and static libraries land in PREFIX; cmake/web-deps.cmake turns them into targets.
#
#   tools/web/build-deps.sh PREFIX [WORK]      (WORK defaults to PREFIX's parent folder)
#
# WORK/src keeps the downloaded and unpacked sources, WORK/build the build trees and
# WORK/logs what each step printed. PREFIX/share/web-deps holds one stamp per library naming
# the source version, the toolchain and the options it was built with: when all three are
# unchanged the library is not built again, so a second run takes seconds.
#
# Only the package archives are used (apt-get source needs the deb-src entry that
# tools/web/install-web-deps.sh adds). Nothing of these libraries is copied into our tree.
set -eu

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 PREFIX [WORK]" >&2
    exit 2
fi
mkdir -p "$1"
prefix=$(cd "$1" && pwd)
work=${2:-$(dirname "$prefix")}
mkdir -p "$work/src" "$work/build" "$work/logs" "$prefix/share/web-deps"
work=$(cd "$work" && pwd)
jobs=${JOBS:-$(nproc)}

# Debian's node packages (acorn, for emcc's JavaScript passes) are not on the path of a node
# that did not come from Debian.
NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export NODE_PATH

fail() {
    echo "build-deps: $*" >&2
    exit 1
}

for tool in emcc emcmake emar cmake ninja make tclsh apt-get dpkg-source; do
    command -v "$tool" >/dev/null 2>&1 ||
        fail "$tool is missing: run 'make web-deps' (or tools/web/install-web-deps.sh) first."
done
toolchain=$(emcc --version | head -n 1)

# The source package and version behind an installed -dev package of the desktop build.
linked_source() {
    status=$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)
    case "$status" in
        *"install ok installed"*) ;;
        *) fail "$1 is not installed, so there is no desktop version to match: run 'make deps'." ;;
    esac
    dpkg-query -W -f='${source:Package} ${source:Version}' "$1"
}

# Runs a step with its output in a log; on failure shows the end of the log.
logged() {
    log=$1
    shift
    if ! "$@" >>"$log" 2>&1; then
        tail -n 30 "$log" >&2
        fail "failed: $* (whole output in $log)"
    fi
}

# Fetches and unpacks one source package (Debian's patches applied, as Debian builds it);
# prints the folder. A folder is only ever complete: it is unpacked aside and then renamed.
unpacked_source() {
    package=$1 version=$2
    dir="$work/src/$package-$version"
    if [ ! -d "$dir" ]; then
        downloads="$work/src/download"
        mkdir -p "$downloads"
        log="$work/logs/$package-source.log"
        : >"$log"
        # As root apt hands the download to its unprivileged user, who cannot write into a
        # folder of ours; it would fall back to root anyway, only with a warning.
        sandbox=""
        [ "$(id -u)" -eq 0 ] && sandbox="-oAPT::Sandbox::User=root"
        if ! (cd "$downloads" && apt-get source --download-only -q $sandbox \
            "$package=$version") >>"$log" 2>&1; then
            tail -n 5 "$log" >&2
            fail "apt-get source could not fetch $package $version, the version the desktop" \
                "links. Its deb-src entry comes from 'make web-deps' run as root" \
                "(tools/web/install-web-deps.sh), which leaves out the security suite's" \
                "sources: if the version came from there, or the archive no longer has it," \
                "install a version of $package whose source the main suites serve."
        fi
        rm -rf "$dir.partial"
        # apt has checked every file against the archive's signed index; the .dsc signature
        # itself needs a keyring we do not install, which dpkg-source only warns about.
        logged "$log" dpkg-source -x "$downloads/${package}_${version#*:}.dsc" "$dir.partial"
        mv "$dir.partial" "$dir"
    fi
    echo "$dir"
}

# prepare_build NAME DEV_PACKAGE OUTPUT OPTIONS EXTRA
# Sets $up_to_date to yes, and says so, when NAME's stamp shows this very source version,
# toolchain and OPTIONS (with EXTRA, its dependency's stamp) already built PREFIX/lib/OUTPUT.
# Otherwise unpacks the source into $src and gives an empty $build folder and $log for the
# build; `built` then writes the stamp, so that a build cut short is never taken for a whole
# one. (Not a test to use with ||: the shell would not stop on a failure inside it.)
prepare_build() {
    name=$1 output=$3
    source=$(linked_source "$2")
    stamp="$prefix/share/web-deps/$name.stamp"
    wanted="source $source
toolchain $toolchain
options $4$5"
    if [ -f "$stamp" ] && [ -f "$prefix/lib/$output" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
        echo "$name ${source#* }: up to date"
        up_to_date=yes
        return
    fi
    up_to_date=no
    echo "$name ${source#* }: building"
    began=$(date +%s)
    rm -f "$stamp"
    src=$(unpacked_source "${source% *}" "${source#* }")
    build="$work/build/$name"
    log="$work/logs/$name.log"
    rm -rf "$build"
    : >"$log"
}

built() {
    printf '%s\n' "$wanted" >"$stamp"
    echo "$name ${source#* }: built in $(($(date +%s) - began)) s"
}

# build_library NAME DEV_PACKAGE OUTPUT DEPENDS_ON -- CMAKE_ARGS...
# Builds one library with emcmake and installs it into PREFIX, unless its stamp shows that
# this very version, toolchain, option set and dependency are already there.
build_library() {
    name=$1 dev_package=$2 output=$3 depends_on=$4
    shift 5
    set -- -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_INSTALL_PREFIX=$prefix" \
        -DBUILD_SHARED_LIBS=OFF "$@"
    depends=""
    if [ -n "$depends_on" ]; then
        depends="
$(sed 's/^/depends /' "$prefix/share/web-deps/$depends_on.stamp")"
    fi
    prepare_build "$name" "$dev_package" "$output" "$*" "$depends"
    [ "$up_to_date" = no ] || return 0
    logged "$log" emcmake cmake -S "$src" -B "$build" "$@"
    logged "$log" cmake --build "$build" -j "$jobs"
    logged "$log" cmake --install "$build"
    [ -f "$prefix/lib/$output" ] || fail "$name built, but $prefix/lib/$output is not there."
    built
}

start=$(date +%s)

# No threads: a page gets them only with cross-origin isolation headers from its server.
# SDL's own iconv, not the C library's: SDL converts only between the UTF and Latin-1
# encodings its own handles, and the C library's brings 126 KB (gzip) of other encodings'
# tables into the page. No joysticks, haptics, sensors, HID devices or power readings: the
# game reads none, and a page pays for every byte before its first frame. No YUV pictures
# (SDL's own switch for them): the game has none, and SDL's GLES2 renderer would otherwise
# compile eleven shaders for them when it is made, a wait of the page's start.
build_library SDL2 libsdl2-dev libSDL2.a "" -- \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF \
    -DSDL_SYSTEM_ICONV=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
    -DSDL_POWER=OFF -DCMAKE_C_FLAGS=-DSDL_HAVE_YUV=0

# PNG only, through the library's own stb_image (loading) and miniz (saving): no libpng, no
# zlib to build. The library always asks stb_image for JPEG as well; STBI_NO_JPEG leaves
# that decoder out.
build_library SDL2_image libsdl2-image-dev libSDL2_image.a SDL2 -- \
    "-DSDL2_DIR=$prefix/lib/cmake/SDL2" "-DCMAKE_C_FLAGS=-DSTBI_NO_JPEG" \
    -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_SAMPLES=OFF \
    -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_PNG_SAVE=ON \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JPG=OFF \
    -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF \
    -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_TIF=OFF \
    -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF

# MP3 only, through the library's own dr_mp3: no libmpg123 to build.
build_library SDL2_mixer libsdl2-mixer-dev libSDL2_mixer.a SDL2 -- \
    "-DSDL2_DIR=$prefix/lib/cmake/SDL2" \
    -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF \
    -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=OFF

# C++: built with exceptions, as the game is, so that what pugixml throws can be caught.
build_library pugixml libpugixml-dev libpugixml.a "" -- \
    -DPUGIXML_BUILD_TESTS=OFF "-DCMAKE_CXX_FLAGS=-fexceptions"

# SQLite, for the desktop program built for Node (a page keeps its store in the browser). Not
# a CMake project: the one-file amalgamation is made from the full source by its own makefile
# (which needs tclsh), then compiled without threads, as everything here is.
build_sqlite() {
    options="-O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION"
    prepare_build sqlite3 libsqlite3-dev libsqlite3.a "$options" ""
    [ "$up_to_date" = no ] || return 0
    mkdir -p "$build"
    logged "$log" sh -c "cd '$build' && '$src/configure' --disable-tcl --disable-readline >/dev/null"
    logged "$log" make -C "$build" sqlite3.c sqlite3.h
    # shellcheck disable=SC2086
    logged "$log" emcc $options -c "$build/sqlite3.c" -o "$build/sqlite3.o"
    mkdir -p "$prefix/lib" "$prefix/include"
    rm -f "$prefix/lib/libsqlite3.a"
    logged "$log" emar rcs "$prefix/lib/libsqlite3.a" "$build/sqlite3.o"
    cp "$build/sqlite3.h" "$prefix/include/sqlite3.h"
    built
}
build_sqlite

echo "web libraries in $prefix ($(($(date +%s) - start)) s)"
