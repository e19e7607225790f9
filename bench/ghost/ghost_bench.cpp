// Ghost copies of the same-level connectors on one core: the values a face (normal to x1, x2 or
// x3) moves from its source layer into the ghost layer of the next block (local copy) or into a
// send vector (gather of a remote connector), on blocks of n^3 nodes far beyond the caches; time
// per value moved.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "Connectors/D3Q27ETSameLevelCopy.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "LBM/D3Q27System.h"

namespace
{
//! 256 MB of blocks or more: each copy reads and writes memory, as with many blocks per process
struct Blocks {
    std::vector<SPtr<D3Q27EsoTwist3DSplittedVector>> f;
    std::vector<D3Q27ETArrays> arrays;
    D3Q27ETSameLevelCopy copy;

    Blocks(int dir, int n)
    {
        const size_t nx[3] = { (size_t)n + 2, (size_t)n + 2, (size_t)n + 2 };
        const double bytes = 27.0 * 8.0 * nx[0] * nx[1] * nx[2];
        const int count    = (int)(256e6 / bytes) + 2;
        for (int i = 0; i < count; ++i) {
            f.push_back(std::make_shared<D3Q27EsoTwist3DSplittedVector>(nx[0], nx[1], nx[2], 0.01 * i));
            arrays.push_back(D3Q27ETArrays::of(*f.back()));
        }
        copy = D3Q27ETSameLevelCopy(dir, nx, D3Q27ETSameLevelCopy::CrossingPopulations);
    }
};

void setCounters(benchmark::State &state, const Blocks &b, double seconds)
{
    const double values        = (double)b.copy.valuesOfRecords() * b.arrays.size() * state.iterations();
    state.counters["ns/value"] = seconds > 0.0 ? seconds / values * 1e9 : 0.0;
    state.counters["values"]   = (double)b.copy.valuesOfRecords();
}

//! face of direction Arg 0 of every block into the ghost layer of the next one
void BM_LocalCopy(benchmark::State &state)
{
    Blocks b((int)state.range(0), (int)state.range(1));
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (size_t i = 0; i + 1 < b.arrays.size(); ++i) b.copy.copy(b.arrays[i], b.arrays[i + 1]);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::ClobberMemory();
    }
    setCounters(state, b, seconds * b.arrays.size() / (b.arrays.size() - 1));
}

//! face of direction Arg 0 of every block into a send vector
void BM_Gather(benchmark::State &state)
{
    Blocks b((int)state.range(0), (int)state.range(1));
    std::vector<LBMReal> v(b.copy.vectorLength());
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (const D3Q27ETArrays &a : b.arrays) b.copy.gather(a, v.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(v.data());
    }
    setCounters(state, b, seconds);
}

//! a send vector into the ghost layer of direction Arg 0 of every block
void BM_Scatter(benchmark::State &state)
{
    Blocks b((int)state.range(0), (int)state.range(1));
    std::vector<LBMReal> v(b.copy.vectorLength(), 0.5);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (const D3Q27ETArrays &a : b.arrays) b.copy.scatter(v.data(), a);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::ClobberMemory();
    }
    setCounters(state, b, seconds);
}

//! the copies of direction Arg 0 and of the opposite one between every two blocks, one after the
//! other (Arg 2 = 0) or in one walk (1)
void BM_LocalPair(benchmark::State &state)
{
    const int dir = (int)state.range(0);
    Blocks b(dir, (int)state.range(1));
    const size_t nx[3] = { (size_t)state.range(1) + 2, (size_t)state.range(1) + 2, (size_t)state.range(1) + 2 };
    const D3Q27ETSameLevelCopy back(D3Q27System::INVDIR[dir], nx, D3Q27ETSameLevelCopy::CrossingPopulations);
    const bool both = state.range(2) != 0;
    double seconds  = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (size_t i = 0; i + 1 < b.arrays.size(); ++i) {
            if (both)
                b.copy.copyBoth(b.arrays[i], b.arrays[i + 1], D3Q27ETSameLevelCopy::Readers, back,
                                D3Q27ETSameLevelCopy::Readers);
            else {
                b.copy.copy(b.arrays[i], b.arrays[i + 1]);
                back.copy(b.arrays[i + 1], b.arrays[i]);
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::ClobberMemory();
    }
    const double values =
        (double)(b.copy.valuesOfRecords() + back.valuesOfRecords()) * (b.arrays.size() - 1) * state.iterations();
    state.counters["ns/value"] = seconds > 0.0 ? seconds / values * 1e9 : 0.0;
}

// faces normal to x1 (E, W), x2 (N, S) and x3 (T, B) of 16^3 and 32^3 blocks
void faces(benchmark::internal::Benchmark *b)
{
    using namespace D3Q27System;
    for (int n : { 16, 32 })
        for (int dir : { E, W, N, S, T, B }) b->Args({ dir, n });
}
} // namespace

BENCHMARK(BM_LocalCopy)->Apply(faces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocalPair)
    ->ArgsProduct({ { D3Q27System::E, D3Q27System::N, D3Q27System::T }, { 16, 32 }, { 0, 1 } })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gather)->Apply(faces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scatter)->Apply(faces)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
