#!/usr/bin/env bash
# mpiexec with TMPDIR, where it keeps its session directory, on a file system with little or no
# room left: every run ends within a time limit, and a status 0 only after the program passed.
# Needs a private mount namespace with a small tmpfs (root); exit 77 (skipped) where there is none.
#   full_tmpdir_test.sh MPIEXEC PROGRAM [MPIEXEC FLAGS...]
set -u
source "$(dirname "$0")/../support/small_tmpfs.sh" full_tmpdir 2m "$@"
mpiexec=$1 program=$2
shift 2
for free in 0 8 16 64 256; do
  for np in 1 3; do
    fill_leaving $free
    out=$(TMPDIR=$dir timeout -s KILL 20 "$mpiexec" -n "$np" "$@" "$program" 2>&1)
    status=$?
    echo "$free kB free, $np processes: status $status"
    if [ $status -eq 137 ]; then
      echo "FAILED: no end within 20 s (hang)"
      echo "$out" | tail -20
      exit 1
    fi
    if [ $status -eq 0 ] && ! echo "$out" | grep -q PASSED; then
      echo "FAILED: status 0 without a passed run"
      echo "$out" | tail -20
      exit 1
    fi
  done
done
