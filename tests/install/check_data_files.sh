#!/usr/bin/env bash
# The desktop entry, the software-centre metadata and the manual pages pass their
# validators; exit 77 (skipped) where the validator is not installed.
# Usage: check_data_files.sh desktop|metainfo|man DATA_DIR VERSION
set -euo pipefail
what=$1 data=$2 version=$3
id=org.nodaria.Nodaria
need() { command -v "$1" >/dev/null || { echo "$1 is not installed"; exit 77; }; }
fail() { echo "$*" >&2; exit 1; }

case $what in
desktop)
    grep -qx "Icon=$id" "$data/$id.desktop" || fail "the desktop entry names another icon"
    [ -f "$data/$id.svg" ] || fail "no icon $id.svg"
    need desktop-file-validate
    desktop-file-validate "$data/$id.desktop"
    ;;
metainfo)
    # The newest release listed is the one being built.
    newest=$(grep -o '<release version="[^"]*"' "$data/$id.metainfo.xml" | head -n1 | cut -d'"' -f2)
    [ "$newest" = "$version" ] || fail "metainfo's newest release is '$newest', not $version"
    need appstreamcli
    appstreamcli validate --no-net --pedantic "$data/$id.metainfo.xml"
    ;;
man)
    need man
    for page in "$data"/*.1; do
        grep -q "\"nodaria $version\"" "$page" || fail "$page is not of version $version"
        warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
                   man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "$page: $warnings"
    done
    ;;
*) fail "unknown check $what" ;;
esac
