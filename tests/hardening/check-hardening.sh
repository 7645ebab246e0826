#!/usr/bin/env bash
# Checks that the executable carries Debian's hardening. Usage: check-hardening.sh EXECUTABLE BUILD_DIR
set -euo pipefail
executable=$1
build_dir=$2
status=0

# On Debian 12 two of hardening-check's verdicts cannot be "yes" for any
# program: glibc's start files carry no IBT/SHSTK property (so the linker drops
# it from every executable), and fortify leaves no trace when every checked call
# has a size the compiler proves safe. Those two are checked from the build below.
if ! hardening-check --nofortify --nocfprotection "$executable"; then
    echo "FAIL: hardening-check" >&2
    status=1
fi

# Every compilation unit of ours must have been built with the flags.
producers=$(readelf --debug-dump=info "$executable" | grep DW_AT_producer | grep -v 'GNU AS' || true)
for flag in -fstack-protector-strong -fstack-clash-protection -fcf-protection=full; do
    missing=$(grep -c -v -- "$flag" <<<"$producers" || true)
    if [ "$missing" -ne 0 ]; then
        echo "FAIL: $missing compilation units built without $flag" >&2
        status=1
    fi
done
if ! objdump -d "$executable" | grep endbr64 >/dev/null; then
    echo "FAIL: no endbr64 landing pads: not built with -fcf-protection" >&2
    status=1
fi
unfortified=$(ninja -C "$build_dir" -t commands tintwell | grep -E ' -c [^ ]+\.cpp' | grep -v -c -- '-D_FORTIFY_SOURCE=2' || true)
if [ "$unfortified" -ne 0 ]; then
    echo "FAIL: $unfortified sources compiled without -D_FORTIFY_SOURCE=2" >&2
    status=1
fi
[ $status -eq 0 ] && echo "hardening: all checks passed"
exit $status
