#!/bin/sh
# Which deb-src entry install-web-deps.sh would add, for apt source folders of the shapes Debian
# machines come with. Each case is a folder of fixture files and the entry expected from them;
# apt is pointed at the fixtures through APT_CONFIG, so nothing of the machine is read or changed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
script="$here/../install-web-deps.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# check NAME EXPECTED: runs the script on $work/NAME (sources.list and sources.list.d/).
check() {
    mkdir -p "$work/$1/sources.list.d"
    printf 'Dir::Etc::sourcelist "%s/sources.list";\nDir::Etc::sourceparts "%s/sources.list.d";\n' \
        "$work/$1" "$work/$1" >"$work/$1/apt.conf"
    got=$(APT_CONFIG="$work/$1/apt.conf" sh "$script" --show-src-entry 2>&1 | grep -v '^#' || true)
    if [ "$got" = "$2" ]; then
        echo "ok    $1"
    else
        echo "FAIL  $1"
        echo "  expected:"; printf '%s\n' "$2" | sed 's/^/    /'
        echo "  got:"; printf '%s\n' "$got" | sed 's/^/    /'
        failures=$((failures + 1))
    fi
}

# Debian 12's own layout: main and updates in one stanza, security in another.
mkdir -p "$work/deb822/sources.list.d"
cat >"$work/deb822/sources.list.d/debian.sources" <<'X'
Types: deb
# a comment inside the stanza
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
X
cat >"$work/deb822.expected" <<'X'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
X
check deb822 "$(cat "$work/deb822.expected")"

# The classic one-line form, with options, a mirror, a third-party repository and security.
mkdir -p "$work/classic"
cat >"$work/classic/sources.list" <<'X'
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://ftp.de.debian.org/debian/ bookworm main
deb http://ftp.de.debian.org/debian/ bookworm-updates main # trailing comment
#deb http://ftp.de.debian.org/debian/ bookworm-backports main
deb http://security.debian.org/debian-security bookworm-security main
deb [ signed-by=/usr/share/keyrings/vendor.gpg ] https://vendor.example/apt bookworm stable
X
check classic "Types: deb-src
URIs: http://ftp.de.debian.org/debian/
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://ftp.de.debian.org/debian/
Suites: bookworm-updates
Components: main"

# Sources already there for one suite (deb and deb-src in one stanza), a disabled stanza.
mkdir -p "$work/partly/sources.list.d"
cat >"$work/partly/sources.list.d/debian.sources" <<'X'
Types: deb deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main

Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm-updates
Components: main

Enabled: no
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm-backports
Components: main
X
check partly "Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm-updates
Components: main"

# Every suite has its deb-src already: nothing to add.
mkdir -p "$work/complete"
cat >"$work/complete/sources.list" <<'X'
deb http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian/ bookworm main
X
check complete ""

# An inline key keeps its continuation lines.
mkdir -p "$work/inline-key/sources.list.d"
cat >"$work/inline-key/sources.list.d/debian.sources" <<'X'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mDMEZ
 -----END PGP PUBLIC KEY BLOCK-----
X
check inline-key "Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mDMEZ
 -----END PGP PUBLIC KEY BLOCK-----"

# What the script wrote last time is no deb-src entry "elsewhere", though it sorts first.
mkdir -p "$work/own-file/sources.list.d"
cp "$work/deb822/sources.list.d/debian.sources" "$work/own-file/sources.list.d/"
printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\n' \
    >"$work/own-file/sources.list.d/carwash-web-src.sources"
check own-file "$(cat "$work/deb822.expected")"

# No Debian entry at all: nothing added, and the reason is said.
mkdir -p "$work/none"
printf 'deb https://vendor.example/apt bookworm stable\n' >"$work/none/sources.list"
check none "No Debian entry among apt sources: add a deb-src entry for your Debian mirror by hand."

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
