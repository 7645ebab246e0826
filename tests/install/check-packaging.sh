#!/usr/bin/env bash
# Checks what `cmake --install` and the Debian package deliver.
# Usage: check-packaging.sh files|deb BUILD_DIR VERSION APP_ID
#   files: installs into a scratch DESTDIR under an unusual prefix, checks the
#          file list and modes, and runs desktop-file-validate and
#          appstreamcli validate on the installed files;
#   deb:   builds the package with cpack, checks its contents and control
#          fields, and runs lintian on it.
set -euo pipefail
mode=$1 build_dir=$(cd "$2" && pwd) version=$3 app_id=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

# What a plain install holds, relative to the prefix, with each file's mode.
installed=(
    "755 bin/tintwell"
    "644 share/applications/$app_id.desktop"
    "644 share/doc/tintwell/copyright"
    "644 share/icons/hicolor/32x32/apps/$app_id.png"
    "644 share/icons/hicolor/48x48/apps/$app_id.png"
    "644 share/icons/hicolor/64x64/apps/$app_id.png"
    "644 share/icons/hicolor/128x128/apps/$app_id.png"
    "644 share/icons/hicolor/scalable/apps/$app_id.svg"
    "644 share/man/man1/tintwell.1.gz"
    "644 share/metainfo/$app_id.metainfo.xml"
)

# Compares two sorted lists, showing the difference when they differ.
same_list() { # what expected actual
    if [ "$2" != "$3" ]; then
        fail "$1 differ (< expected, > actual)"
        diff <(echo "$2") <(echo "$3") >&2 || true
    fi
}

# Fails when a validator exits non-zero or prints a line matching the pattern.
validate() { # pattern command...
    local pattern=$1 output rc=0
    shift
    output=$("$@" 2>&1) || rc=$?
    echo "\$ $*"
    echo "$output"
    if [ $rc -ne 0 ] || grep -E -q "$pattern" <<<"$output"; then
        fail "$1 reports a problem (exit status $rc)"
    fi
}

# The program finds its libraries in the system's folders alone.
no_search_path() { # executable
    local paths
    paths=$(readelf -d "$1" | grep -E '\((RUNPATH|RPATH)\)' || true)
    [ -z "$paths" ] || fail "$1 carries a library search path: $paths"
}

check_files() {
    local prefix=/opt/tintwell-check
    DESTDIR=$scratch cmake --install "$build_dir" --prefix "$prefix" >/dev/null
    local root=$scratch$prefix

    # Listing the whole DESTDIR also catches files put outside the prefix.
    same_list "installed files" \
        "$(printf "%s\n" "${installed[@]}" | sed "s|^\([0-7]*\) |\1 ${prefix#/}/|" | sort)" \
        "$(cd "$scratch" && find . ! -type d -printf '%m %P\n' | sort)"

    local icon
    for icon in "32x32/apps/$app_id.png:PNG image data, 32 x 32," \
                "48x48/apps/$app_id.png:PNG image data, 48 x 48," \
                "64x64/apps/$app_id.png:PNG image data, 64 x 64," \
                "128x128/apps/$app_id.png:PNG image data, 128 x 128," \
                "scalable/apps/$app_id.svg:SVG Scalable Vector Graphics image"; do
        file -b "$root/share/icons/hicolor/${icon%%:*}" | grep -q -F "${icon#*:}" ||
            fail "icon ${icon%%:*} is not ${icon#*:}"
    done

    no_search_path "$root/bin/tintwell"

    local desktop=$root/share/applications/$app_id.desktop
    local metainfo=$root/share/metainfo/$app_id.metainfo.xml
    # A hint names a real fault too: more than one main category lists it twice.
    validate '(error|warning|hint):' desktop-file-validate "$desktop"
    validate '^[EW]:' appstreamcli validate --no-net "$metainfo"

    # What the validators leave alone: that the entry starts this program with
    # this icon, sits in the menus meant for it and is found by what people type.
    local line
    # One main category (Development), so that menus list it once.
    for line in '^Exec=tintwell %f$' '^MimeType=text/html;text/css;$' "^Icon=$app_id\$" '^Categories=Development;WebDevelopment;$' '^Comment=.+' \
                '^Keywords=(.*;)?colour;' '^Keywords=(.*;)?HTML;' '^Keywords=(.*;)?hex;'; do
        grep -E -q "$line" "$desktop" || fail "desktop entry has no line matching $line"
    done
    for line in "<id>$app_id</id>" "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" \
                "<release version=\"$version\"" '<caption>[^<]+</caption>' '<summary>[^<]+</summary>' \
                '<description>' '<binary>tintwell</binary>'; do
        grep -E -q "$line" "$metainfo" || fail "metainfo has nothing matching $line"
    done
}

check_deb() {
    (cd "$scratch" && cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$scratch") >"$scratch/cpack.log" 2>&1 ||
        { cat "$scratch/cpack.log" >&2; fail "cpack failed"; return; }
    local arch deb
    arch=$(dpkg --print-architecture)
    deb=$scratch/tintwell_${version}_$arch.deb
    if [ ! -f "$deb" ]; then
        fail "no $(basename "$deb"); cpack made: $(cd "$scratch" && echo *.deb)"
        return
    fi

    # The package holds the plain install under /usr, and Debian's changelog.
    same_list "package files" \
        "$( (printf "%s\n" "${installed[@]}"; echo "644 share/doc/tintwell/changelog.gz") |
            sed 's|^\([0-7]*\) |\1 root/root ./usr/|' | sort)" \
        "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {
               mode = 0
               for (i = 2; i <= 10; i++) mode = mode * 2 + (substr($1, i, 1) != "-")
               printf "%o %s %s\n", mode, $2, $6
           }' | sort)"

    local field
    for field in "Package:^tintwell$" "Version:^$version$" "Architecture:^$arch$" "Section:^web$" \
                 "Priority:^optional$" "Maintainer:^Tintwell developers <tintwell@example.org>$" \
                 "Depends:(^|, )libqt6widgets6 \(>= [0-9.]+\)" "Depends:(^|, )libc6 \(>= [0-9.]+\)" \
                 "Depends:(^|, )fonts-liberation2(,|$)" "Depends:(^|, )libmicrohttpd12(,|$)" \
                 "Depends:(^|, )xdg-utils(,|$)" "Recommends:^qt6-wayland$"; do
        dpkg-deb -f "$deb" "${field%%:*}" | grep -E -q "${field#*:}" ||
            fail "${field%%:*} is \"$(dpkg-deb -f "$deb" "${field%%:*}")\", expected to match ${field#*:}"
    done

    dpkg-deb -x "$deb" "$scratch/unpacked"
    no_search_path "$scratch/unpacked/usr/bin/tintwell"

    validate '^[EW]:' lintian --tag-display-limit 0 --fail-on error,warning "$deb"
}

case $mode in
    files) check_files ;;
    deb) check_deb ;;
    *) echo "usage: $0 files|deb BUILD_DIR VERSION APP_ID" >&2; exit 2 ;;
esac
[ $status -eq 0 ] && echo "$mode: all checks passed"
exit $status
