#!/usr/bin/env bash
# The format check on a small repository: a file as .clang-format says passes, one that is not
# fails and is named. Skipped (status 77) without clang-format.
# usage: check_format_test.sh <source tree>
set -u
command -v clang-format >/dev/null || { echo "SKIPPED: no clang-format"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/.ci" "$work/src"
cp "$1/.ci/check_format" "$work/.ci/"
cp "$1/.clang-format" "$work/"
printf 'int f(int a){return a+1;}\n' > "$work/src/raw.cpp"
(cd "$work" && clang-format src/raw.cpp > src/good.cpp && rm src/raw.cpp) || exit 1
git -C "$work" init -q && git -C "$work" add . || exit 1
out=$("$work/.ci/check_format" 2>&1) || { echo "FAILED: a formatted file is refused:"; echo "$out"; exit 1; }
printf 'int g(int a){return a+1;}\n' > "$work/src/bad.cpp"
git -C "$work" add src/bad.cpp
out=$("$work/.ci/check_format" 2>&1) && { echo "FAILED: an unformatted file passes:"; echo "$out"; exit 1; }
grep -q "^  src/bad.cpp$" <<< "$out" || { echo "FAILED: the file is not named:"; echo "$out"; exit 1; }
grep -q "good.cpp" <<< "$out" && { echo "FAILED: the formatted file is named:"; echo "$out"; exit 1; }
echo "PASSED"
