#!/usr/bin/env bash
# check_lint_cache.sh RUN_LINT CLANG_TIDY CONFIG
# The lint runs on a small project of one source file and its headers, built with ninja: a
# fault planted in a header is found, whether the build has seen the header or not; a file that
# passed is not checked again; a source file the build does not compile is refused.
set -euo pipefail
run_lint=$1 clang_tidy=$2 config=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"
cp "$config" "$work/.clang-tidy"
cat >"$work/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(lint_fixture CXX)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
add_library(fixture STATIC src/words.cpp)
target_compile_features(fixture PRIVATE cxx_std_20)
EOF
cat >"$work/src/words.cpp" <<'EOF'
#include "words.h"

std::string Twice(const std::string& word) { return Joined(word, word); }
EOF

# An inline join; the faulty one uses its argument after moving from it.
joiner() {
    local use=b
    [ "$2" = faulty ] && use="b + a"
    printf '%s\n' "inline std::string $1(std::string a, const std::string& b) {" \
        "    std::string out = std::move(a);" "    return out + \" \" + $use;" "}"
}
# words.h [clean|faulty] [a line before the join, such as an include]
words_h() {
    { printf '#pragma once\n#include <string>\n%s\n' "${2:-}"; joiner Joined "$1"; } \
        >"$work/src/words.h"
}
extra_h() {
    { printf '#pragma once\n#include <string>\n'; joiner Again "$1"; } >"$work/src/extra.h"
}

build() { cmake --build "$work/build" >/dev/null; }
lint() {
    "$run_lint" --clang-tidy "$clang_tidy" --source-dir "$work" "$work/build" >"$work/out" 2>&1
}
fail() {
    echo "FAILED: $1"
    cat "$work/out"
    exit 1
}
expect() { grep -q -- "$1" "$work/out" || fail "$2 (no '$1' in the output)"; }

words_h clean
cmake -G Ninja -S "$work" -B "$work/build" >/dev/null
build
lint || fail "a clean project"
expect "1 file, 1 checked" "the clean file is checked"
lint || fail "a clean project again"
expect "0 checked, 1 unchanged" "the file that passed is not checked again"

words_h faulty
build
lint && fail "a fault planted in the header"
expect "use-after-move" "the planted fault is named"
expect "findings in src/words.cpp" "the file is named"

words_h clean
build
lint || fail "the header made clean again"

# A header the build has not seen yet: until a build records it, its changes count all the same.
extra_h clean
words_h clean '#include "extra.h"'
lint || fail "a new header, clean"
extra_h faulty
lint && fail "a fault planted in a header the build has not seen"
expect "use-after-move" "the fault in the new header is named"
extra_h clean

echo 'int Unbuilt() { return 0; }' >"$work/src/unbuilt.cpp"
lint && fail "a source file the build does not compile"
expect "src/unbuilt.cpp: not in the build's compile commands" "the uncompiled file is named"
echo "the lint's cache is sound"
