#!/bin/sh
# Installs what the web build needs and the desktop build does not: the Debian packages of
# tools/web/debian-packages.txt, and a deb-src entry for the machine's own Debian suites, so
# that tools/web/build-deps.sh can fetch the source of the very library versions the desktop
# links. As root it changes the system; otherwise it prints the exact command and stops, so that
# nobody is asked for a password by a build.
#
# The deb-src entry copies the URIs, Suites, Components and Signed-By of the machine's Debian
# entries (deb822 .sources or classic one-line .list) into a file of its own, and only for the
# suites that have no deb-src entry yet. The security suite is left out on purpose: its source
# index has been seen naming versions whose files its pool did not hold, and apt-get source
# then fails with a 404 for a library the main suite serves whole.
#
# --show-src-entry prints what that file should hold and changes nothing.
set -eu
here=$(dirname "$0")
show_only=""
[ "${1:-}" = --show-src-entry ] && show_only=yes
src_file_name=carwash-web-src.sources

missing_packages() {
    for pkg in $(grep -v '^#' "$here/debian-packages.txt" | grep -v '^$'); do
        status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
        case "$status" in
            *"install ok installed"*) ;;
            *) printf ' %s' "$pkg" ;;
        esac
    done
}

# Prints the deb822 text our own file should hold: one deb-src stanza per Debian URI whose
# suites lack a deb-src entry elsewhere. Prints nothing when every suite already has one.
wanted_src_entries() {
    own=$1
    shift
    awk -v own="$own" '
        function reset() {
            f_types = ""; f_uris = ""; f_suites = ""; f_components = ""; f_signed = ""
            f_enabled = ""; has_fields = 0; in_field = ""
        }
        function norm(uri) { sub(/\/+$/, "", uri); return uri }
        # Takes in one entry, whichever format it came in.
        function entry(types, uris, suites, components, signed,    nt, t, nu, u, i, j) {
            nt = split(types, t, " ")
            nu = split(uris, u, " ")
            for (i = 1; i <= nt; i++) {
                if (t[i] == "deb-src" && file != own)
                    for (j = 1; j <= nu; j++)
                        src_suites[norm(u[j])] = src_suites[norm(u[j])] " " suites " "
                if (t[i] == "deb") {
                    n++
                    e_uris[n] = uris; e_suites[n] = suites
                    e_components[n] = components; e_signed[n] = signed
                }
            }
        }
        function flush_stanza() {
            if (has_fields && tolower(f_enabled) != "no")
                entry(f_types, f_uris, f_suites, f_components, f_signed)
            reset()
        }
        function is_debian(uri, signed) {
            if (uri ~ /security/) return 0
            return norm(uri) ~ /\/debian$/ || signed ~ /debian-archive-keyring/
        }
        function is_security_suite(suite) { return suite ~ /-security$/ || suite ~ /\/updates$/ }
        # The last stanza of a file ends with the file: take it in before FILENAME moves on.
        FNR == 1 { flush_stanza(); file = FILENAME; deb822 = file ~ /\.sources$/ }
        deb822 && /^#/ { next }
        deb822 && /^[ \t]*$/ { flush_stanza(); next }
        deb822 && /^[ \t]/ {
            if (in_field == "signed-by") f_signed = f_signed "\n" $0
            else if (in_field != "") fields_append(in_field, $0)
            next
        }
        deb822 {
            name = tolower(substr($0, 1, index($0, ":") - 1))
            value = substr($0, index($0, ":") + 1)
            sub(/^[ \t]+/, "", value); sub(/[ \t]+$/, "", value)
            in_field = name; has_fields = 1
            if (name == "signed-by") f_signed = value
            else fields_append(name, value)
            next
        }
        # A classic one-line entry: TYPE [ OPTIONS ] URI SUITE COMPONENT...
        {
            sub(/#.*/, "")
            nw = split($0, w, " ")
            if (nw < 3) next
            signed = ""; k = 2
            if (w[2] ~ /^\[/) {
                options = ""
                for (; k <= nw; k++) {
                    options = options " " w[k]
                    if (w[k] ~ /\]$/) break
                }
                k++
                gsub(/[\[\]]/, " ", options)
                no = split(options, o, " ")
                for (i = 1; i <= no; i++)
                    if (o[i] ~ /^signed-by=/) signed = substr(o[i], 11)
            }
            if (k + 1 > nw) next
            components = ""
            for (i = k + 2; i <= nw; i++) components = components (components == "" ? "" : " ") w[i]
            entry(w[1], w[k], w[k + 1], components, signed)
        }
        function fields_append(name, value) {
            if (name == "types") f_types = f_types " " value
            else if (name == "uris") f_uris = f_uris " " value
            else if (name == "suites") f_suites = f_suites " " value
            else if (name == "components") f_components = f_components " " value
            else if (name == "enabled") f_enabled = value
        }
        END {
            flush_stanza()
            for (i = 1; i <= n; i++) {
                nu = split(e_uris[i], u, " ")
                for (j = 1; j <= nu; j++) {
                    if (!is_debian(u[j], e_signed[i])) continue
                    debian_uris++
                    ns = split(e_suites[i], s, " ")
                    suites = ""
                    for (k = 1; k <= ns; k++) {
                        if (is_security_suite(s[k])) continue
                        if (index(src_suites[norm(u[j])], " " s[k] " ")) continue
                        if (index(" " done[norm(u[j])] " ", " " s[k] " ")) continue
                        done[norm(u[j])] = done[norm(u[j])] " " s[k]
                        suites = suites (suites == "" ? "" : " ") s[k]
                    }
                    if (suites == "") continue
                    components = e_components[i]
                    sub(/^ +/, "", components)
                    if (printed++) print ""
                    print "Types: deb-src"
                    print "URIs: " u[j]
                    print "Suites: " suites
                    print "Components: " components
                    if (e_signed[i] != "")
                        print "Signed-By:" (e_signed[i] ~ /^\n/ ? "" : " ") e_signed[i]
                }
            }
            if (!debian_uris)
                print "No Debian entry among apt sources: add a deb-src entry for your Debian " \
                      "mirror by hand." > "/dev/stderr"
        }
    ' "$@"
}

# The files apt reads, in apt's own words, so a moved sources folder is followed too.
eval "$(apt-config shell source_list Dir::Etc::sourcelist/f source_parts Dir::Etc::sourceparts/d)"
src_file="${source_parts%/}/$src_file_name"
set --
[ -f "$source_list" ] && set -- "$source_list"
for f in "${source_parts%/}"/*.list "${source_parts%/}"/*.sources; do
    [ -f "$f" ] && set -- "$@" "$f"
done

entries=""
[ $# -gt 0 ] && entries=$(wanted_src_entries "$src_file" "$@")
wanted=""
if [ -n "$entries" ]; then
    wanted="# Source packages of this machine's own Debian suites, for the web build's libraries.
# Written by tools/web/install-web-deps.sh; the security suite is left out on purpose.
$entries"
fi
if [ -n "$show_only" ]; then
    [ -n "$wanted" ] && printf '%s\n' "$wanted"
    exit 0
fi
current=$(cat "$src_file" 2>/dev/null || true)
sources_change=""
[ "$wanted" != "$current" ] && sources_change=yes
missing=$(missing_packages)

[ -z "$missing" ] && [ -z "$sources_change" ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
    [ -n "$missing" ] && echo "These Debian packages are missing:$missing"
    if [ -n "$sources_change" ]; then
        echo "The deb-src entry for this machine's Debian suites ($src_file) is missing or"
        echo "out of date. Write it and install what is missing with:"
        echo "  sudo sh $here/install-web-deps.sh"
    else
        echo "Install them with:"
        echo "  sudo apt-get install -y --no-install-recommends$missing"
    fi
    exit 1
fi

if [ -n "$sources_change" ]; then
    if [ -n "$wanted" ]; then
        echo "Adding deb-src entries for the Debian suites in $src_file"
        printf '%s\n' "$wanted" >"$src_file.tmp"
        mv "$src_file.tmp" "$src_file"
    else
        echo "Every Debian suite has a deb-src entry elsewhere: removing $src_file"
        rm -f "$src_file"
    fi
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    apt-get install -y -qq --no-install-recommends $missing
fi
