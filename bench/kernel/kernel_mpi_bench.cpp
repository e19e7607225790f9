// Kernel benchmark on all cores: every MPI rank runs calculate + swap on its own set of
// periodic blocks; prints total MLUPS, the implied bandwidth (432 bytes per node update)
// and the ratio to the attainable rate from a STREAM-style copy run on all ranks at once.
//   mpiexec -n 15 kernel_mpi_bench [seconds per size]
#include <mpi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "PeriodicKernelBlock.h"

int main(int argc, char **argv)
{
    MPI_Init(&argc, &argv);
    int rank = 0, size = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    const double seconds            = argc > 1 ? std::atof(argv[1]) : 2.0;
    const double bytesPerNodeUpdate = 432.0;

    // STREAM-style copy on all ranks at once, 2 x 128 MB per rank
    double bw = 0.0;
    {
        std::vector<double> a(16 << 20, 1.0), b(16 << 20, 0.0);
        streamCopyBandwidth(a, b, 1);
        MPI_Barrier(MPI_COMM_WORLD);
        const double t0 = MPI_Wtime();
        const int reps  = 10;
        for (int r = 0; r < reps; ++r) {
            const double *__restrict src = a.data();
            double *__restrict dst       = b.data();
            for (size_t i = 0; i < a.size(); ++i) dst[i] = src[i];
            a[r] += b[a.size() - 1 - r];
        }
        double t = MPI_Wtime() - t0, tmax = 0.0;
        MPI_Allreduce(&t, &tmax, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
        bw = 16.0 * a.size() * reps * size / tmax;
    }
    if (rank == 0) {
        std::printf("ranks %d\n", size);
        std::printf("copy bandwidth (all ranks) %.1f GB/s, attainable %.1f MLUPS at %.0f B/node\n", bw * 1e-9,
                    bw / bytesPerNodeUpdate * 1e-6, bytesPerNodeUpdate);
    }

    for (int n : { 16, 32, 64 }) {
        // enough blocks per rank to leave the caches: 2^18 nodes per rank
        const int nblocks = std::max(1, (1 << 18) / (n * n * n));
        std::vector<std::unique_ptr<PeriodicKernelBlock>> blocks;
        for (int b = 0; b < nblocks; ++b) blocks.push_back(std::make_unique<PeriodicKernelBlock>(n));

        // time steps for the wanted duration, measured on rank 0 and broadcast
        int steps = 1;
        {
            const double t0 = MPI_Wtime();
            for (auto &b : blocks) {
                b->calculate(0);
                b->exchange();
                b->swap();
            }
            double t = MPI_Wtime() - t0;
            MPI_Bcast(&t, 1, MPI_DOUBLE, 0, MPI_COMM_WORLD);
            steps = std::max(3, (int)(seconds / std::max(t, 1e-9)));
        }

        double kernelTime = 0.0;
        MPI_Barrier(MPI_COMM_WORLD);
        // the periodic closure between collision and swap is not timed
        for (int s = 1; s <= steps; ++s) {
            double t0 = MPI_Wtime();
            for (auto &b : blocks) b->calculate(s);
            kernelTime += MPI_Wtime() - t0;
            for (auto &b : blocks) b->exchange();
            t0 = MPI_Wtime();
            for (auto &b : blocks) b->swap();
            kernelTime += MPI_Wtime() - t0;
        }
        double tmax = 0.0;
        MPI_Allreduce(&kernelTime, &tmax, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
        const double updates    = (double)n * n * n * nblocks * steps * size;
        const double mlups      = updates / tmax * 1e-6;
        const double bytes      = blockBytes(n) * nblocks;
        const std::string where = fitsIn(bytes, size);
        if (rank == 0)
            std::printf("%2d^3 blocks, %3d per rank, %5d steps: %8.1f MLUPS total, %6.2f MLUPS per rank, "
                        "%6.1f GB/s, %5.1f%% of attainable, %.1f MB per rank (%s)\n",
                        n, nblocks, steps, mlups, mlups / size, mlups * bytesPerNodeUpdate * 1e-3,
                        100.0 * mlups * 1e6 * bytesPerNodeUpdate / bw, bytes / 1048576.0,
                        where == "memory" ? "beyond the caches" : ("in " + where).c_str());
    }
    MPI_Finalize();
    return 0;
}
