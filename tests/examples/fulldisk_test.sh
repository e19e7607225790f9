#!/usr/bin/env bash
# The programs with their output on a file system that fills up, on 1 and 3 processes: each run
# ends within a time limit, with a non-zero status and the message naming the file. The room left
# decides which writer fails first (borvik: lock file, geometry, boundary and field output).
# Needs a private mount namespace with a small tmpfs (root); exit 77 (skipped) where there is none.
#   fulldisk_test.sh MPIEXEC CHANNEL_BOX BORVIK PIPE_CFG [MPIEXEC FLAGS...]
set -u
source "$(dirname "$0")/../support/small_tmpfs.sh" fulldisk 16m "$@"
mpiexec=$1 channel_box=$2 borvik=$3 cfg=$4
shift 4
# a short run of the pipe with its output below the tmpfs; the configuration itself outside it
sed -e "s|^pathname = .*|pathname = $dir/out|" -e 's/^endTime = .*/endTime = 40/' -e 's/^outTime = .*/outTime = 10/' \
    -e 's/^cpStart = .*/cpStart = 20/' -e 's/^cpStep = .*/cpStep = 20/' "$cfg" > pipe_fulldisk.cfg
failed=0
expect() { # free kB, processes, message, program and arguments
  local free=$1 np=$2 message=$3
  shift 3
  fill_leaving "$free"
  local out status
  out=$(timeout -s KILL 60 "$mpiexec" -n "$np" "${flags[@]}" "$@" 2>&1)
  status=$?
  echo "$(basename "$1"), $free kB free, $np processes: status $status"
  if [ $status -eq 137 ]; then
    echo "FAILED: no end within 60 s (hang)"
  elif [ $status -eq 0 ]; then
    echo "FAILED: status 0 on a full disk"
  elif ! echo "$out" | grep -qE "$message"; then
    echo "FAILED: no message \"$message\""
  else
    return
  fi
  echo "$out" | tail -20
  failed=1
}
flags=("$@")
for np in 1 3; do
  expect 0 "$np" "couldn't write file $dir/cb/mq/" "$channel_box" --steps 20 --output "$dir/cb"
  for free in 0 64 512 4096; do
    expect $free "$np" "couldn't write (the lock )?file $dir/out/" "$borvik" pipe_fulldisk.cfg
  done
done
exit $failed
