#!/usr/bin/env bash
# Checks that no executable carries a library search path the loader would
# read as the working folder: an empty RUNPATH or RPATH entry, ".", or any
# other relative folder. Usage: check-search-path.sh EXECUTABLE...
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 EXECUTABLE..." >&2; exit 2; }
status=0
for executable in "$@"; do
    dynamic=$(readelf -d "$executable") || { echo "FAIL: readelf cannot read $executable" >&2; status=1; continue; }
    while IFS= read -r path; do
        [ -n "$path" ] || continue
        echo "$executable: $path"
        # Empty entries, as at the start, the end or between two colons.
        entries=$(sed -n 's/.*\[\(.*\)\]$/\1/p' <<<"$path")
        IFS=: read -r -a parts <<<"$entries:"
        [[ $entries == *: || $entries == :* || $entries == *::* || -z $entries ]] &&
            { echo "FAIL: $executable: an empty entry searches the working folder" >&2; status=1; }
        for part in "${parts[@]}"; do
            case $part in
                '' | /* | '$ORIGIN' | '$ORIGIN/'*) ;;
                *) echo "FAIL: $executable: \"$part\" is relative to the working folder" >&2; status=1 ;;
            esac
        done
    done < <(grep -E '\((RUNPATH|RPATH)\)' <<<"$dynamic" || true)
done
[ $status -eq 0 ] && echo "search path: no working-folder entry in $# executables"
exit $status
