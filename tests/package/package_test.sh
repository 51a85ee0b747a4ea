#!/bin/sh
# The Debian package as a player gets it: unpacked into a fresh folder, its program plays the
# demo script headless from there, finding its own asset pack, and writes the same trace as
# the program of the release tree the package was made from and as the program of this build
# tree. Then the validators read the installed desktop entry and AppStream metadata.
#   package_test.sh SOURCE_DIR PACKAGE_TREE PROGRAM WORK_DIR
# PACKAGE_TREE is where tools/make-deb.sh made the package; PROGRAM is this build's carwash.
# Exit status 77: a tool is missing.
set -eu
source_dir=$1
tree=$2
program=$3
work=$4

for tool in dpkg-deb desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "package_test: $tool is missing; install tools/debian-packages-package.txt"
        exit 77
    }
done
package=$(cat "$tree/package-file")
app_id=org.carwash.game

rm -rf "$work"
mkdir -p "$work/root" "$work/installed" "$work/release" "$work/built"
dpkg-deb -x "$package" "$work/root"
echo "unpacked $package into $work/root"

# No --assets: each program finds its pack from where it is.
play() {
    "$1" --headless --script "$source_dir/desktop/demo.script" --trace "$2/trace.txt" \
        --shots "$2/shots" --store "$2/store.sqlite" --probe-url http://127.0.0.1:9/ \
        2>"$2/stderr.txt" || {
        echo "package_test: $1 failed:"
        cat "$2/stderr.txt"
        exit 1
    }
}
play "$work/root/usr/games/carwash" "$work/installed"
play "$tree/desktop/carwash" "$work/release"
play "$program" "$work/built"
for run in release built; do
    if ! cmp "$work/installed/trace.txt" "$work/$run/trace.txt"; then
        echo "package_test: the installed program's trace differs from the $run program's:"
        diff "$work/installed/trace.txt" "$work/$run/trace.txt" | head -20
        exit 1
    fi
    # The same pictures drawn the same way.
    diff -r "$work/installed/shots" "$work/$run/shots"
done
echo "the installed program's trace and $(ls "$work/installed/shots" | wc -l) screenshots" \
    "are the build trees' ($(wc -l <"$work/built/trace.txt") trace lines)"
for run in installed release built; do
    if [ -e "$work/$run/window.conf" ]; then
        echo "package_test: a headless run wrote $work/$run/window.conf"
        exit 1
    fi
done

desktop-file-validate "$work/root/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net --explain "$work/root/usr/share/metainfo/$app_id.metainfo.xml"
# The whole tree: the entry the metadata launches and the icon it names are there.
appstreamcli validate-tree --no-net --explain "$work/root"
echo "package_test: fine"
