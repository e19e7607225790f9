#!/usr/bin/env bash
# One entry point for a fresh machine:
#   ./navrel.sh run    install what is missing, build borvik, run it on the example case
#   ./navrel.sh test   install what is missing, build, run every test
#   ./navrel.sh build  install what is missing, build
#   ./navrel.sh check  install clang-format if missing, check the layers of the includes and the
#                      formatting of the sources (no build)
#   ./navrel.sh sanitize  install what is missing, build with AddressSanitizer and
#                      UndefinedBehaviorSanitizer in build-sanitize, run the unit and MPI tests
#                      (not those labelled app or long)
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-build}
BUILD_DIR=${NAVREL_BUILD_DIR:-build}
JOBS=${NAVREL_JOBS:-$(nproc)}

packages=(cmake g++ make pkg-config libopenmpi-dev openmpi-bin libmetis-dev libmuparser-dev
          zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev python3-vtk9 python3-numpy)
[ "$mode" = check ] && packages=(python3 clang-format)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

cfg=apps/borvik/pipe.cfg
if [ "$mode" = run ] && [ ! -f "$cfg" ]; then
  echo "navrel.sh: the example configuration $cfg is missing" >&2
  exit 1
fi

if [ "$mode" != sanitize ] && [ "$mode" != check ]; then
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release
  # a run needs the program only, not the tests
  targets=()
  [ "$mode" = run ] && targets=(--target borvik)
  cmake --build "$BUILD_DIR" -j "$JOBS" ${targets[@]+"${targets[@]}"}
fi

case "$mode" in
  build) ;;
  check)
    .ci/check_layers
    .ci/check_format
    ;;
  test)
    cd "$BUILD_DIR"
    ctest --output-on-failure -j "$JOBS" --timeout 600
    ;;
  run)
    np=${NAVREL_NP:-2}
    flags=()
    [ "$(id -u)" -eq 0 ] && flags+=(--allow-run-as-root)
    # PMIx keeps the job data in its own table: on a full TMPDIR the launcher then ends, never hangs
    PMIX_MCA_gds=${PMIX_MCA_gds:-hash} mpiexec -n "$np" --oversubscribe "${flags[@]}" "$BUILD_DIR/apps/borvik/borvik" "$cfg"
    ;;
  sanitize)
    dir=${NAVREL_SANITIZE_DIR:-build-sanitize}
    flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNAVREL_BUILD_BENCH=OFF -DNAVREL_TEST_TIMEOUT_FACTOR=5 \
          -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
          -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
    cmake --build "$dir" -j "$JOBS"
    # leaks are reported for the project's code only: the suppressions name the MPI library,
    # whose frames are found only by the slow unwinder (it has no frame pointers)
    export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0
    export LSAN_OPTIONS="suppressions=$PWD/.ci/lsan.supp:print_suppressions=0:fast_unwind_on_malloc=0"
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    cd "$dir"
    # the program's end-to-end runs (label app) and the long physics tables (label long) stay
    # with the optimised build
    ctest --output-on-failure -j "$JOBS" --timeout 900 -LE "app|long"
    ;;
  *) echo "usage: $0 run|test|build|check|sanitize" >&2; exit 2 ;;
esac
