#!/bin/sh
# Throughput of the whole time loop against the bare kernel, from an existing build:
#   bench/pipe/run.sh BUILD_DIR [CONFIG [PROCESSES...]]
# CONFIG defaults to pipe.cfg beside this script, PROCESSES to 1 and `nproc` (several counts, such
# as 1 2 4 8 15, give a strong-scaling table). For each count it runs the kernel benchmark
# (kernel_mpi_bench) and borvik, and prints the node-update counter's figure (all nodes of every
# block, solid ones of wall blocks too) and the fluid-node updates per second beside the kernel's
# MLUPS on blocks of the same size. Builds nothing; needs borvik and kernel_mpi_bench in BUILD_DIR.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: run.sh BUILD_DIR [CONFIG [PROCESSES]]}
build=$(cd "$build" && pwd)
config=${2:-$here/pipe.cfg}
config=$(cd "$(dirname "$config")" && pwd)/$(basename "$config")
shift $(($# < 2 ? $# : 2))
procs=${*:-1 $(nproc)}
maxProcs=0
for p in $procs; do [ "$p" -gt "$maxProcs" ] && maxProcs=$p; done
kernelSeconds=${KERNEL_SECONDS:-2}

borvik=$build/apps/borvik/borvik
kernel=$build/bench/kernel/kernel_mpi_bench
for exe in "$borvik" "$kernel"; do
    [ -x "$exe" ] || { echo "missing $exe (build the targets borvik and kernel_mpi_bench)" >&2; exit 1; }
done

value() { sed -n "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*//p" "$config" | sed 's/[[:space:]]*#.*//' | head -n 1; }
blocknx=$(value blocknx | awk '{print $1}')
endTime=$(value endTime)

mpiflags="--bind-to none"
[ "$(id -u)" = 0 ] && mpiflags="$mpiflags --allow-run-as-root"
[ "$maxProcs" -gt "$(nproc)" ] && mpiflags="$mpiflags --oversubscribe"

work=$(mktemp -d "${TMPDIR:-/tmp}/pipe-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$config" "$work/pipe.cfg"

# kernel: one line per block size; picks the copy bandwidth and the MLUPS of blocks of blocknx^3
runKernel() {
    mpiexec -n "$1" $mpiflags "$kernel" "$kernelSeconds" > "$work/kernel$1.txt" 2>&1 ||
        { cat "$work/kernel$1.txt" >&2; exit 1; }
}
kernelMlups() { awk -v n="$blocknx" '$0 ~ "^ *"n"\\^3 blocks" { for (i = 1; i < NF; i++) if ($(i+1) == "MLUPS" && $(i+2) == "total,") print $i }' "$1"; }
bandwidth() { sed -n 's/^copy bandwidth (all ranks) \([0-9.]*\) GB\/s, attainable \([0-9.]*\) MLUPS.*/\1 \2/p' "$1"; }

# borvik: mean of the counter's reports after the first (the first also holds the start-up of the loop)
runPipe() {
    (cd "$work" && mpiexec -n "$1" $mpiflags "$borvik" pipe.cfg) > "$work/pipe$1.txt" 2>&1 ||
        { tail -n 30 "$work/pipe$1.txt" >&2; exit 1; }
}
pipeMnups() {
    sed -n 's/.*Total performance = \([0-9.e+-]*\) NUPS.*/\1/p' "$1" |
        awk '{ v[NR] = $1 } END { s = 0; n = 0; for (i = (NR > 1 ? 2 : 1); i <= NR; i++) { s += v[i]; n++ }
               if (n) printf "%.1f", s / n / 1e6; else printf "n/a" }'
}

echo "pipe benchmark: $(basename "$config"), blocks of ${blocknx}^3, $endTime steps, $(nproc) cores"
# 1-minute load average of the machine before a run
load() { sed 's/ .*//' /proc/loadavg; }

# kernel and pipe interleaved per process count
for p in $procs; do
    eval "kload$p=\$(load)"; runKernel "$p"
    eval "pload$p=\$(load)"; runPipe "$p"
done
first=$(echo $procs | awk '{print $1}')
nodes=$(sed -n 's/.*Number of nodes  = \([0-9]*\).*/\1/p' "$work/pipe$first.txt" | head -n 1)
blocks=$(sed -n 's/.*Number of blocks = \([0-9]*\).*/\1/p' "$work/pipe$first.txt" | head -n 1)
fluid=$(sed -n 's/.*Number of fluid nodes = \([0-9]*\).*/\1/p' "$work/pipe$first.txt" | head -n 1)
echo "pipe: $blocks blocks, $nodes block nodes (what the counter counts), $fluid fluid nodes"
echo
for p in $procs; do
    set -- $(bandwidth "$work/kernel$p.txt")
    printf "memory bandwidth (copy, %2d processes): %6.1f GB/s, attainable %7.1f MLUPS at 432 B per node update\n" "$p" "$1" "$2"
done
for p in $procs; do
    echo "kernel_mpi_bench, $p processes:"
    grep '^ *[0-9]*^3 blocks' "$work/kernel$p.txt" | sed 's/^/  /'
done
echo
printf "%-10s %16s %8s %14s %14s %8s %10s %10s %8s\n" "processes" "kernel MLUPS" "(load)" "counter MNUPS" "fluid MNUPS" \
    "(load)" "counter/k" "fluid/k" "speed-up"
base=""
for p in $procs; do
    k=$(kernelMlups "$work/kernel$p.txt")
    n=$(pipeMnups "$work/pipe$p.txt")
    f=$(awk -v n="$n" -v a="$fluid" -v b="$nodes" 'BEGIN { if (b > 0 && n != "n/a") printf "%.1f", n * a / b; else print "n/a" }')
    [ -z "$base" ] && base=$f
    eval "kl=\$kload$p; pl=\$pload$p"
    printf "%-10s %16s %8s %14s %14s %8s %9s%% %9s%% %8s\n" "$p" "$k" "($kl)" "$n" "$f" "($pl)" \
        "$(awk -v a="$n" -v b="$k" 'BEGIN { if (b > 0) printf "%.0f", 100 * a / b; else print "n/a" }')" \
        "$(awk -v a="$f" -v b="$k" 'BEGIN { if (b > 0) printf "%.0f", 100 * a / b; else print "n/a" }')" \
        "$(awk -v a="$f" -v b="$base" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }')"
done
echo "kernel: bare kernel on ${blocknx}^3 blocks (all fluid); counter: block nodes per second (the"
echo "program's counter); fluid: fluid-node updates per second; speed-up: fluid figure against the first count."
echo "(load): the machine's 1-minute load average before the run"
