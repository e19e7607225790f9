// Kernel benchmark on one process: calculate + swap on periodic blocks, MLUPS and the
// memory bandwidth they imply (432 bytes per node update), against a STREAM-style copy.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "PeriodicKernelBlock.h"

namespace
{
const double bytesPerNodeUpdate = 432.0;
double copyBandwidth            = 0.0;

void BM_StreamCopy(benchmark::State& state)
{
   std::vector<double> a(state.range(0), 1.0), b(state.range(0), 0.0);
   double bw = 0.0;
   for (auto _ : state) {
      bw = std::max(bw, streamCopyBandwidth(a, b, 1));
      benchmark::DoNotOptimize(b.data());
   }
   copyBandwidth                  = std::max(copyBandwidth, bw);
   state.counters["GB/s"]         = bw * 1e-9;
   state.counters["attainable_MLUPS"] = bw / bytesPerNodeUpdate * 1e-6;
}

void BM_CumulantKernel(benchmark::State& state)
{
   const int n = (int)state.range(0);
   PeriodicKernelBlock block(n);
   int step = 0;
   for (auto _ : state) {
      block.calculate(step++);
      block.swap();
      state.PauseTiming();
      block.exchange();
      state.ResumeTiming();
   }
   const double updates = block.nodes() * (double)state.iterations();
   state.counters["MLUPS"] = benchmark::Counter(updates * 1e-6, benchmark::Counter::kIsRate);
   state.counters["GB/s"] =
       benchmark::Counter(updates * bytesPerNodeUpdate * 1e-9, benchmark::Counter::kIsRate);
   if (copyBandwidth > 0.0)
      state.counters["of_attainable"] = benchmark::Counter(
          updates * bytesPerNodeUpdate / copyBandwidth, benchmark::Counter::kIsRate);
}
} // namespace

// copy first: 2 x 256 MB, far beyond the caches
BENCHMARK(BM_StreamCopy)->Arg(32 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CumulantKernel)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
