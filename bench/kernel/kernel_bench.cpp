// Kernel benchmark on one process: calculate + swap on periodic blocks, MLUPS and the
// memory bandwidth they imply (432 bytes per node update), against a STREAM-style copy and the
// one-core and all-core triad bandwidths measured in the same run; the label names the variant
// of the block loop that ran.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "LBM/BGKLBMKernel.h"
#include "LBM/CompressibleCumulantLBMKernel.h"
#include "LBM/EsoTwistSweep.h"
#include "LBM/IncompressibleCumulantLBMKernel.h"
#include "LBM/IncompressibleCumulantWithSpongeLayerLBMKernel.h"
#include "PeriodicKernelBlock.h"

namespace
{
const double bytesPerNodeUpdate = 432.0;
double copyBandwidth            = 0.0;
//! triad bandwidth of one core and of all cores
double triadBandwidth[2] = { 0.0, 0.0 };

//! the triad on one thread (Arg 0) or on one thread per core (Arg 1), 3 x 64 MB per thread
//! on one core, 3 x 16 MB per thread on all: beyond the caches
void BM_StreamTriad(benchmark::State &state)
{
    const bool all     = state.range(0) != 0;
    const int threads  = all ? (int)std::max(1u, std::thread::hardware_concurrency()) : 1;
    const size_t count = all ? (size_t)2 << 20 : (size_t)8 << 20;
    double bw          = 0.0;
    for (auto _ : state) bw = std::max(bw, streamTriadBandwidth(count, threads, 3));
    triadBandwidth[all]           = std::max(triadBandwidth[all], bw);
    state.counters["threads"]     = threads;
    state.counters["GB/s"]        = bw * 1e-9;
    state.counters["limit_MLUPS"] = bw / bytesPerNodeUpdate * 1e-6;
}

void BM_StreamCopy(benchmark::State &state)
{
    std::vector<double> a(state.range(0), 1.0), b(state.range(0), 0.0);
    double bw = 0.0;
    for (auto _ : state) {
        bw = std::max(bw, streamCopyBandwidth(a, b, 1));
        benchmark::DoNotOptimize(b.data());
    }
    copyBandwidth                      = std::max(copyBandwidth, bw);
    state.counters["GB/s"]             = bw * 1e-9;
    state.counters["attainable_MLUPS"] = bw / bytesPerNodeUpdate * 1e-6;
}

//! calculate + swap of one periodic block, timed by hand; the periodic closure between them
//! is not timed. The counters are plain values: MLUPS, the bandwidth the updates imply and the
//! fraction of the copy bandwidth; "in_L2"/"in_L3" say whether the block's distributions fit.
void runKernel(benchmark::State &state, PeriodicKernelBlock &block)
{
    int step     = 0;
    double timed = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        block.calculate(step++);
        const auto t1 = std::chrono::steady_clock::now();
        block.exchange();
        const auto t2 = std::chrono::steady_clock::now();
        block.swap();
        const auto t3  = std::chrono::steady_clock::now();
        const double s = std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count();
        state.SetIterationTime(s);
        timed += s;
    }
    const double updates    = block.nodes() * (double)state.iterations();
    const double rate       = timed > 0.0 ? updates / timed : 0.0;
    state.counters["MLUPS"] = rate * 1e-6;
    state.counters["GB/s"]  = rate * bytesPerNodeUpdate * 1e-9;
    if (copyBandwidth > 0.0) state.counters["of_attainable"] = rate * bytesPerNodeUpdate / copyBandwidth;
    // the rates the triad bandwidths allow at the kernel's bytes per node update
    state.counters["limit1_MLUPS"]   = triadBandwidth[0] / bytesPerNodeUpdate * 1e-6;
    state.counters["limitAll_MLUPS"] = triadBandwidth[1] / bytesPerNodeUpdate * 1e-6;
    state.SetLabel(EsoTwistSweep::pathName(EsoTwistSweep::activePath()));
    const double bytes      = blockBytes(block.size());
    state.counters["in_L2"] = bytes <= cacheBytes(2) ? 1 : 0;
    state.counters["in_L3"] = bytes <= cacheBytes(3) ? 1 : 0;
}

const double omega = 1.7;

//! the cumulant kernel with fourth-order viscosity, as the program runs it
void BM_CumulantKernel(benchmark::State &state)
{
    PeriodicKernelBlock block((int)state.range(0), omega);
    runKernel(state, block);
}

void BM_CompressibleCumulantKernel(benchmark::State &state)
{
    auto proto = std::make_shared<CompressibleCumulantLBMKernel>();
    proto->setCollisionFactor(omega);
    PeriodicKernelBlock block((int)state.range(0), proto);
    runKernel(state, block);
}

//! with a constant body force (evaluated once per call)
void BM_CompressibleCumulantKernelForced(benchmark::State &state)
{
    auto proto = std::make_shared<CompressibleCumulantLBMKernel>();
    proto->setCollisionFactor(omega);
    proto->setWithForcing(true);
    proto->setForcingX1(1e-6);
    PeriodicKernelBlock block((int)state.range(0), proto);
    runKernel(state, block);
}

void BM_IncompressibleCumulantKernel(benchmark::State &state)
{
    auto proto = std::make_shared<IncompressibleCumulantLBMKernel>();
    proto->setCollisionFactor(omega);
    PeriodicKernelBlock block((int)state.range(0), proto);
    runKernel(state, block);
}

//! sponge along x1 over half the block
void BM_SpongeLayerKernel(benchmark::State &state)
{
    const int n = (int)state.range(0);
    auto proto  = std::make_shared<IncompressibleCumulantWithSpongeLayerLBMKernel>();
    proto->setCollisionFactor(omega);
    proto->setWithSpongeLayer(true);
    proto->setRelaxFactorParam(0, n, 1.0, 0.5 * n);
    PeriodicKernelBlock block(n, proto);
    runKernel(state, block);
}

void BM_BGKKernel(benchmark::State &state)
{
    auto proto = std::make_shared<BGKLBMKernel>();
    proto->setCollisionFactor(omega);
    PeriodicKernelBlock block((int)state.range(0), proto);
    runKernel(state, block);
}
} // namespace

// copy first: 2 x 256 MB, far beyond the caches
BENCHMARK(BM_StreamCopy)->Arg(32 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamTriad)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CumulantKernel)->Arg(16)->Arg(32)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressibleCumulantKernel)->Arg(16)->Arg(32)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressibleCumulantKernelForced)->Arg(32)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncompressibleCumulantKernel)->Arg(16)->Arg(32)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpongeLayerKernel)->Arg(16)->Arg(32)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BGKKernel)->Arg(16)->Arg(32)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
