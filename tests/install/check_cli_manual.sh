#!/usr/bin/env bash
# The manual page of nodaria-cli describes the commands the program has: every command
# synopsis of 'nodaria-cli --help' is an entry of the page's COMMANDS, and the page has no
# entry the program lacks.
# Usage: check_cli_manual.sh NODARIA_CLI MANUAL_PAGE
set -euo pipefail
cli=$1 page=$2

# "  tree [--depth N]      the tree as ..." under "Commands:", up to the blank line.
from_help=$("$cli" --help | awk '/^Commands:/ {on = 1; next} on && /^$/ {exit}
    on {sub(/^ +/, ""); sub(/  .*/, ""); print}' | sort)
# The tag lines of the .TP entries of COMMANDS, font changes and escaped dashes undone.
from_page=$(awk '/^\.SH / {on = ($0 ~ /^\.SH COMMANDS/); next}
    on && prev == ".TP" {print} {prev = $0}' "$page" |
    sed -e 's/\\f[BIR]//g' -e 's/\\-/-/g' | sort)

[ -n "$from_help" ] || { echo "no commands in '$cli --help'" >&2; exit 1; }
if [ "$from_help" != "$from_page" ]; then
    echo "--help and $page list different commands:" >&2
    diff <(echo "$from_help") <(echo "$from_page") >&2 || true
    exit 1
fi
