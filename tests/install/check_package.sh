#!/usr/bin/env bash
# Packs this build tree into a Debian package in a temporary directory and checks the
# package; exit 77 (skipped) where the Debian tools are not installed.
# Usage: check_package.sh CPACK BUILD_DIR CHECK_SCRIPT PROGRAM...
set -euo pipefail
cpack=$1 build=$2 check=$3
shift 3
for tool in dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$cpack" --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log" >&2; exit 1; }
debs=("$out"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "cpack made no single package" >&2; exit 1; }
"$check" "${debs[0]}" "$@"
