#!/usr/bin/env bash
# navrel.sh run on a tree without the example configuration: the message and a failing status.
# usage: navrel_run_test.sh <source tree>
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$1/navrel.sh" "$work/"
printf 'cmake_minimum_required(VERSION 3.16)\nproject(empty NONE)\n' > "$work/CMakeLists.txt"
out=$(cd "$work" && NAVREL_BUILD_DIR="$work/build" NAVREL_JOBS=1 ./navrel.sh run 2>&1)
rc=$?
if [ "$rc" -eq 0 ]; then
  echo "FAILED: navrel.sh run ended with status 0 without the example configuration"
  exit 1
fi
if ! grep -q "navrel.sh: the example configuration apps/borvik/pipe.cfg is missing" <<< "$out"; then
  echo "FAILED: message missing in:"
  echo "$out"
  exit 1
fi
echo "PASSED: status $rc"
