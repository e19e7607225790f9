#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "Grid/Block3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/D3Q27System.h"

//! One block of n^3 nodes with the cumulant kernel, initialised with a shear wave and kept
//! periodic: between collision and swap, every slot of a ghost node that an inner node reads in
//! the next step (the populations that cross the block's faces, edges and corners) gets the value
//! the periodic image of the ghost node wrote into the same slot.
class PeriodicKernelBlock
{
public:
    //! bulk viscosity 3700 nu as in the program
    explicit PeriodicKernelBlock(int nodes, double omega = 1.7)
        : PeriodicKernelBlock(nodes, fourthOrderViscosityKernel(omega))
    {}

    //! the kernel cloned from a prototype with its collision factor set
    PeriodicKernelBlock(int nodes, SPtr<LBMKernel> proto) : n(nodes), block(std::make_shared<Block3D>(0, 0, 0, 0))
    {
        proto->setNX({ n, n, n });
        proto->setBlock(block);
        proto->setBCProcessor(std::make_shared<BCProcessor>());
        kernel = proto->clone();
        f      = std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(kernel->getDataSet()->getDistributionArray());
        const int NX = n + 2;
        LBMReal v[27];
        for (int x3 = 0; x3 < NX; ++x3)
            for (int x2 = 0; x2 < NX; ++x2)
                for (int x1 = 0; x1 < NX; ++x1) {
                    D3Q27System::calcCompFeq(v, 0.0, amplitude * std::sin(2.0 * M_PI * x2 / n), 0.0, 0.0);
                    f->setDistributionInv(v, x1, x2, x3);
                }
        buildCrossingSlots();
    }

    //! collision of all inner nodes
    void calculate(int step) { kernel->calculate(step); }
    void swap() { kernel->swapDistributions(); }
    //! the periodic closure, between calculate and swap
    void exchange()
    {
        LBMReal *const arrays[2] = { f->getLocalDistributions()->getDataVector().data(),
                                     f->getNonLocalDistributions()->getDataVector().data() };
        for (const Slot &s : crossing) arrays[s.array][s.ghost] = arrays[s.array][s.image];
    }

    double nodes() const { return (double)n * n * n; }
    int size() const { return n; }
    //! velocity x1 of an inner node (1..n), after the swap
    double velocityX1(int x1, int x2, int x3)
    {
        LBMReal v[27], rho, vx1, vx2, vx3;
        f->getDistribution(v, x1, x2, x3);
        D3Q27System::calcCompMacroscopicValues(v, rho, vx1, vx2, vx3);
        return vx1;
    }

    static constexpr double amplitude = 0.01;

private:
    static SPtr<LBMKernel> fourthOrderViscosityKernel(double omega)
    {
        auto proto = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
        proto->setCollisionFactor(omega);
        proto->setBulkViscosity(3700.0 * (1.0 / omega - 0.5) / 3.0);
        return proto;
    }

    int image(int x) const { return x == 0 ? n : (x == n + 1 ? 1 : x); }
    bool inner(int x) const { return x >= 1 && x <= n; }

    //! a slot: which of the two 13-slot arrays (0 local, 1 non-local, as they stand before the
    //! first swap; they trade places with each swap, the roles stay) and its indexes there
    struct Slot {
        int array;
        size_t ghost, image;
    };

    //! slot (array, index) of cell d of node x: the address where the kernel at x writes the
    //! population that the node x - c_d reads in the next step
    std::pair<int, size_t> cell(int x1, int x2, int x3, int d)
    {
        LBMReal *post[27], *link[27];
        f->nodeSlots(x1, x2, x3, post, link);
        LBMReal *const address = post[D3Q27System::INVDIR[d]];
        LBMReal *const local   = f->getLocalDistributions()->getDataVector().data();
        const size_t size      = f->getLocalDistributions()->getDataVector().size();
        if (address >= local && address < local + size) return { 0, (size_t)(address - local) };
        return { 1, (size_t)(address - f->getNonLocalDistributions()->getDataVector().data()) };
    }

    void buildCrossingSlots()
    {
        const int NX = n + 2;
        for (int x3 = 0; x3 < NX; ++x3)
            for (int x2 = 0; x2 < NX; ++x2)
                for (int x1 = 0; x1 < NX; ++x1) {
                    if (inner(x1) && inner(x2) && inner(x3)) continue;
                    for (int d = D3Q27System::FSTARTDIR; d <= D3Q27System::FENDDIR; ++d) {
                        if (!inner(x1 - D3Q27System::DX1[d]) || !inner(x2 - D3Q27System::DX2[d]) ||
                            !inner(x3 - D3Q27System::DX3[d]))
                            continue;
                        const auto ghost = cell(x1, x2, x3, d);
                        const auto src   = cell(image(x1), image(x2), image(x3), d);
                        crossing.push_back({ ghost.first, ghost.second, src.second });
                    }
                }
    }

    int n;
    SPtr<Block3D> block;
    SPtr<LBMKernel> kernel;
    SPtr<D3Q27EsoTwist3DSplittedVector> f;
    std::vector<Slot> crossing;
};

//! STREAM-style copy bandwidth in bytes per second (8 bytes read + 8 written per element)
inline double streamCopyBandwidth(std::vector<double> &a, std::vector<double> &b, int repetitions)
{
    double best = 0.0;
    for (int r = 0; r < repetitions; ++r) {
        const auto t0                = std::chrono::steady_clock::now();
        const size_t size            = a.size();
        const double *__restrict src = a.data();
        double *__restrict dst       = b.data();
        for (size_t i = 0; i < size; ++i) dst[i] = src[i];
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best           = std::max(best, 16.0 * size / s);
        a[r % size] += b[(r * 7) % size]; // keeps the copies from being merged
    }
    return best;
}

//! STREAM-style triad bandwidth a[i] = b[i] + s c[i] in bytes per second (24 bytes per element:
//! two read, one written) of `threads` threads at once, each on its own arrays of `elements`
//! values (first touched by that thread); the best of `repetitions` timed launches
inline double streamTriadBandwidth(size_t elements, int threads, int repetitions)
{
    std::vector<std::vector<double>> a(threads), b(threads), c(threads);
    auto launch = [&](auto work) {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) pool.emplace_back(work, t);
        for (auto &th : pool) th.join();
    };
    launch([&](int t) {
        a[t].assign(elements, 0.0);
        b[t].assign(elements, 1.0);
        c[t].assign(elements, 2.0);
    });
    double best = 0.0;
    for (int r = 0; r < repetitions; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        launch([&](int t) {
            double *__restrict x       = a[t].data();
            const double *__restrict y = b[t].data();
            const double *__restrict z = c[t].data();
            for (int k = 0; k < 4; ++k) {
                for (size_t i = 0; i < elements; ++i) x[i] = y[i] + 3.0 * z[i];
                x[k % elements] += 1.0; // keeps the rounds from being merged
            }
        });
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best           = std::max(best, 4.0 * 24.0 * elements * threads / s);
    }
    return best;
}

//! Size of a cache level of this machine in bytes (0 when unknown), from sysfs.
inline double cacheBytes(int level)
{
    for (int index = 0; index < 8; ++index) {
        const std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/";
        int l                 = 0;
        char type[32] = { 0 }, size[32] = { 0 };
        FILE *f = std::fopen((dir + "level").c_str(), "r");
        if (!f) break;
        const bool okLevel = std::fscanf(f, "%d", &l) == 1;
        std::fclose(f);
        f                 = std::fopen((dir + "type").c_str(), "r");
        const bool okType = f && std::fscanf(f, "%31s", type) == 1;
        if (f) std::fclose(f);
        f                 = std::fopen((dir + "size").c_str(), "r");
        const bool okSize = f && std::fscanf(f, "%31s", size) == 1;
        if (f) std::fclose(f);
        if (!okLevel || !okType || !okSize || l != level || std::string(type) == "Instruction") continue;
        double bytes    = std::atof(size);
        const char unit = size[std::string(size).size() - 1];
        if (unit == 'K')
            bytes *= 1024.0;
        else if (unit == 'M')
            bytes *= 1024.0 * 1024.0;
        return bytes;
    }
    return 0.0;
}

//! Bytes of the distributions of one n^3 block with its ghost layer (27 values a node).
inline double blockBytes(int n) { return 27.0 * 8.0 * (n + 2.0) * (n + 2.0) * (n + 2.0); }

//! Which cache the working set of one process fits in: "L2", "L3" (shared by `sharers`
//! processes) or "memory".
inline std::string fitsIn(double bytesPerProcess, int sharers)
{
    if (bytesPerProcess <= cacheBytes(2)) return "L2";
    if (bytesPerProcess * sharers <= cacheBytes(3)) return "L3";
    return "memory";
}
