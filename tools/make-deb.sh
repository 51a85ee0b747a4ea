#!/bin/sh
# Builds the Debian package of the program from these sources and checks it with lintian:
#   tools/make-deb.sh TREE [JOBS]
# TREE is a release tree of its own: the game alone (no tests, no benchmarks, no JDK), built
# with Debian's flags and hardening, laid out as Debian wants a game (the program in
# /usr/games). CPack then makes the package from what `cmake --install` puts under /usr, and
# TREE/package-file names it. Run again, it rebuilds only what changed.
# lintian's errors fail the build, its warnings and notes are printed; the desktop entry and
# the AppStream metadata must pass their validators.
set -eu
[ $# -ge 1 ] || { echo "usage: tools/make-deb.sh TREE [JOBS]" >&2; exit 2; }
tree=$1
jobs=${2:-4}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$tree"
tree=$(cd "$tree" && pwd)

# From the source folder, so that the flags map its paths away (reproducible builds).
cd "$source_dir"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cflags="$(dpkg-buildflags --get CFLAGS) $cppflags"
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $cppflags"
ldflags=$(dpkg-buildflags --get LDFLAGS)

cmake -S "$source_dir" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCARWASH_BUILD_TESTS=OFF -DCARWASH_BUILD_BENCH=OFF -DCARWASH_NATIVE=OFF \
    -DCMAKE_INSTALL_BINDIR=games \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags"
cmake --build "$tree" -j "$jobs"

rm -f "$tree/package-file"
(cd "$tree" && cpack -G DEB) | tee "$tree/cpack.log"
package=$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' "$tree/cpack.log")
[ -f "$package" ] || { echo "make-deb: CPack made no package (see $tree/cpack.log)" >&2; exit 1; }

echo "lintian $package"
lintian --fail-on error --display-info "$package"
desktop-file-validate "$tree/packaging/org.carwash.game.desktop"
appstreamcli validate --no-net "$tree/packaging/org.carwash.game.metainfo.xml"
echo "$package" > "$tree/package-file"
echo "package: $package"
