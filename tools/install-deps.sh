#!/bin/sh
# Installs the Debian packages of the given lists (default: tools/debian-packages.txt) that
# are missing.
# As root it runs apt-get; otherwise it prints the exact command and stops, so that
# nobody is asked for a password by a build.
set -eu
here=$(dirname "$0")
missing=""
[ $# -gt 0 ] || set -- "$here/debian-packages.txt"
for pkg in $(cat "$@" | grep -v '^#' | grep -v '^$'); do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    case "$status" in
        *"install ok installed"*) ;;
        *) missing="$missing $pkg" ;;
    esac
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
    echo "Installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends $missing
else
    echo "These Debian packages are missing:$missing"
    echo "Install them with:"
    echo "  sudo apt-get install -y --no-install-recommends$missing"
    exit 1
fi
