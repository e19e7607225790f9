#!/bin/sh
# Throughput of the whole time loop against the bare kernel, from an existing build:
#   bench/pipe/run.sh BUILD_DIR [CONFIG [PROCESSES...]]
# CONFIG defaults to pipe.cfg beside this script, PROCESSES to 1 and `nproc` (several counts, such
# as 1 2 4 8 15, give a strong-scaling table). RUNS=n (default 1) repeats the kernel and pipe pair
# n times per count and reports the pair with the median counter/kernel ratio, beside the range
# of the ratios (on a shared machine the bandwidth moves from run to run). For each count it runs the kernel benchmark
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
runs=${RUNS:-1}
case "$runs" in ''|*[!0-9]*|0) echo "RUNS must be a positive number" >&2; exit 1 ;; esac

borvik=$build/apps/borvik/borvik
kernel=$build/bench/kernel/kernel_mpi_bench
for exe in "$borvik" "$kernel"; do
    [ -x "$exe" ] || { echo "missing $exe (build the targets borvik and kernel_mpi_bench)" >&2; exit 1; }
done

value() { sed -n "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*//p" "$config" | sed 's/[[:space:]]*#.*//' | head -n 1; }
blocknx=$(value blocknx | awk '{print $1}')
endTime=$(value endTime)

mpiflags="--bind-to none"
# PMIx keeps the job data in its own table: on a full TMPDIR the launcher then ends, never hangs
export PMIX_MCA_gds=${PMIX_MCA_gds:-hash}
[ "$(id -u)" = 0 ] && mpiflags="$mpiflags --allow-run-as-root"
[ "$maxProcs" -gt "$(nproc)" ] && mpiflags="$mpiflags --oversubscribe"

work=$(mktemp -d "${TMPDIR:-/tmp}/pipe-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$config" "$work/pipe.cfg"

# kernel: one line per block size; picks the copy bandwidth and the MLUPS of blocks of blocknx^3
runKernel() {
    mpiexec -n "$1" $mpiflags "$kernel" "$kernelSeconds" > "$work/kernel$1.$2.txt" 2>&1 ||
        { cat "$work/kernel$1.$2.txt" >&2; exit 1; }
}
kernelMlups() { awk -v n="$blocknx" '$0 ~ "^ *"n"\\^3 blocks" { for (i = 1; i < NF; i++) if ($(i+1) == "MLUPS" && $(i+2) == "total,") print $i }' "$1"; }
bandwidth() { sed -n 's/^copy bandwidth (all ranks) \([0-9.]*\) GB\/s, attainable \([0-9.]*\) MLUPS.*/\1 \2/p' "$1"; }

# borvik: mean of the counter's reports after the first (the first also holds the start-up of the loop)
runPipe() {
    (cd "$work" && mpiexec -n "$1" $mpiflags "$borvik" pipe.cfg) > "$work/pipe$1.$2.txt" 2>&1 ||
        { tail -n 30 "$work/pipe$1.$2.txt" >&2; exit 1; }
}
pipeMnups() {
    sed -n 's/.*Total performance = \([0-9.e+-]*\) NUPS.*/\1/p' "$1" |
        awk '{ v[NR] = $1 } END { s = 0; n = 0; for (i = (NR > 1 ? 2 : 1); i <= NR; i++) { s += v[i]; n++ }
               if (n) printf "%.1f", s / n / 1e6; else printf "n/a" }'
}

echo "pipe benchmark: $(basename "$config"), blocks of ${blocknx}^3, $endTime steps, $(nproc) cores"
# 1-minute load average of the machine before a run
load() { sed 's/ .*//' /proc/loadavg; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0 && a != "n/a") printf "%.0f", 100 * a / b; else print "n/a" }'; }

# kernel and pipe interleaved per process count; of several runs the one of the median ratio
for p in $procs; do
    r=1
    : > "$work/ratios$p.txt"
    while [ "$r" -le "$runs" ]; do
        eval "kload${p}_$r=\$(load)"; runKernel "$p" "$r"
        eval "pload${p}_$r=\$(load)"; runPipe "$p" "$r"
        echo "$(ratio "$(pipeMnups "$work/pipe$p.$r.txt")" "$(kernelMlups "$work/kernel$p.$r.txt")") $r" >> "$work/ratios$p.txt"
        r=$((r + 1))
    done
    median=$(sort -n "$work/ratios$p.txt" | awk '{ v[NR] = $2 } END { print v[int((NR + 1) / 2)] }')
    range=$(sort -n "$work/ratios$p.txt" | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "-" hi "%" }')
    eval "range$p=$range"
    mv "$work/kernel$p.$median.txt" "$work/kernel$p.txt"
    mv "$work/pipe$p.$median.txt" "$work/pipe$p.txt"
    eval "kload$p=\$kload${p}_$median; pload$p=\$pload${p}_$median"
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
printf "%-10s %16s %8s %14s %14s %8s %10s %10s %8s" "processes" "kernel MLUPS" "(load)" "counter MNUPS" "fluid MNUPS" \
    "(load)" "counter/k" "fluid/k" "speed-up"
[ "$runs" -gt 1 ] && printf " %14s" "counter/k of $runs runs"
echo
base=""
for p in $procs; do
    k=$(kernelMlups "$work/kernel$p.txt")
    n=$(pipeMnups "$work/pipe$p.txt")
    f=$(awk -v n="$n" -v a="$fluid" -v b="$nodes" 'BEGIN { if (b > 0 && n != "n/a") printf "%.1f", n * a / b; else print "n/a" }')
    [ -z "$base" ] && base=$f
    eval "kl=\$kload$p; pl=\$pload$p"
    printf "%-10s %16s %8s %14s %14s %8s %9s%% %9s%% %8s" "$p" "$k" "($kl)" "$n" "$f" "($pl)" \
        "$(ratio "$n" "$k")" "$(ratio "$f" "$k")" \
        "$(awk -v a="$f" -v b="$base" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }')"
    [ "$runs" -gt 1 ] && eval "printf ' %14s' \$range$p"
    echo
done
echo "kernel: bare kernel on ${blocknx}^3 blocks (all fluid); counter: block nodes per second (the"
echo "program's counter); fluid: fluid-node updates per second; speed-up: fluid figure against the first count."
echo "(load): the machine's 1-minute load average before the run"
