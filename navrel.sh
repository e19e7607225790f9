#!/usr/bin/env bash
# One entry point for a fresh machine:
#   ./navrel.sh run    install what is missing, build, run borvik on the example case
#   ./navrel.sh test   install what is missing, build, run every test
#   ./navrel.sh build  install what is missing, build
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-build}
BUILD_DIR=${NAVREL_BUILD_DIR:-build}
JOBS=${NAVREL_JOBS:-$(nproc)}

packages=(cmake g++ make pkg-config libopenmpi-dev openmpi-bin libmetis-dev libmuparser-dev
          libgtest-dev libgmock-dev libbenchmark-dev python3-vtk9 python3-numpy)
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

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" -j "$JOBS"

case "$mode" in
  build) ;;
  test)
    cd "$BUILD_DIR"
    ctest --output-on-failure -j "$JOBS" --timeout 600
    ;;
  run)
    cfg=apps/borvik/pipe.cfg
    np=${NAVREL_NP:-2}
    if [ -f "$cfg" ]; then
      flags=()
      [ "$(id -u)" -eq 0 ] && flags+=(--allow-run-as-root)
      mpiexec -n "$np" --oversubscribe "${flags[@]}" "$BUILD_DIR/apps/borvik/borvik" "$cfg"
    else
      echo "navrel.sh: the example configuration $cfg is missing" >&2
      exit 1
    fi
    ;;
  *) echo "usage: $0 run|test|build" >&2; exit 2 ;;
esac
