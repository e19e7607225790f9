#pragma once

#include <string>
#include <vector>

#include "CoProcessors/CoProcessor.h"
#include "CoProcessors/CoProcessorBlocks.h"
#include "CoProcessors/PieceOutput.h"
#include "Data/DataSet3D.h"
#include "LBM/D3Q27System.h"

class Block3D;
class Communicator;
class WbWriter;

/// Time averages over a window of steps: from the smallest begin to the largest end of the
/// schedule, every due step adds the density, the velocity and its second and third products of
/// every fluid node to arrays of the block's data set; the first call at or after the end turns
/// the sums into means and central moments in place and writes them (VTK pieces below
/// path/tav/tav<step>, and optionally averages over x3 slabs in path/tav/tav<step>.csv).
///
/// Arrays (CbArray4D, value index fastest, then x1, x2, x3): extents (k, nx1 + 1, nx2 + 1, nx3 + 2)
/// with (nx1, nx2, nx3) the block's node counts; node (i, j, l) of the distributions (0 the lower
/// ghost layer) is slot (v, i, j, l) for l <= nx3. The extra x3 layer carries the window's state,
/// so that a checkpoint saves it with the sums: (0, 0, 0, nx3 + 1) the number of samples taken,
/// (1, 0, 0, nx3 + 1) 1 once the values are means and moments.
class TimeAveragedValuesCoProcessor final : public CoProcessor
{
public:
    enum Options { Density = 1, Velocity = 2, Fluctuations = 4, Triplecorrelations = 8 };

    TimeAveragedValuesCoProcessor();
    /// Options: the sum of the arrays wanted; fluctuations need velocity, triple correlations
    /// need both.
    TimeAveragedValuesCoProcessor(SPtr<Grid3D> grid, const std::string &path, WbWriter *const writer,
                                  SPtr<UbScheduler> s, SPtr<Communicator> comm, int options);
    /// With averages over x3 slabs of width dx(level): for entry i of levels, slabs from
    /// levelCoords[2i] below levelCoords[2i + 1], x1 and x2 in [bounds[0], bounds[3]] and
    /// [bounds[1], bounds[4]]; timeAveraging selects the VTK output as well.
    TimeAveragedValuesCoProcessor(SPtr<Grid3D> grid, const std::string &path, WbWriter *const writer,
                                  SPtr<UbScheduler> s, SPtr<Communicator> comm, int options, std::vector<int> levels,
                                  std::vector<double> &levelCoords, std::vector<double> &bounds,
                                  bool timeAveraging = true);
    ~TimeAveragedValuesCoProcessor() override;

    void process(double step) override;

    /// Include the lower ghost layer (index 0) in sums and output; the upper one never is.
    void setWithGhostLayer(bool val);
    bool getWithGhostLayer() const { return withGhostLayer; }

    /// Zeroes every array of every listed block (sums, number of samples and state).
    void reset();

    /// Names of the VTK arrays for the options, in output order.
    static std::vector<std::string> dataNames(int options);
    /// Values per node of the array of an option bit.
    static int valuesPerNode(int option);

    static constexpr int countSlot    = 0;
    static constexpr int finishedSlot = 1;

private:
    void init();
    void initData();
    void calculateSubtotal(double step);
    void calculateAverageValues();
    void collectData(double step);
    void addData(const SPtr<Block3D> &block);
    void clearData();
    void planarAverage(double step);
    /// Slabs of one entry of the plane description, numbered from first on over all entries:
    /// slab s holds the nodes with z0 + s dx <= x3 < z0 + (s + 1) dx.
    struct Slabs {
        int level;
        double z0, dx;
        int first, count;
    };
    /// Per block and slab with nodes: slab, level, block x3, x2, x1, node count, value sums.
    std::vector<double> slabRecords(const std::vector<Slabs> &entries, int nvalues) const;
    static constexpr int recordHeader = 6;
    /// Root: adds the records of all processes and writes the table.
    void writeTable(const std::string &fname, const std::vector<Slabs> &entries, int slabs, int nvalues,
                    const std::vector<double> &records) const;
    /// Throws on every process when one process found a value that is not finite.
    void checkFinite();

    SPtr<AverageValuesArray3D> newArray(int option) const;
    bool hasValidArrays(const Block3D &block, const DataSet3D &ds) const;

    SPtr<Communicator> comm;
    std::string path;
    WbWriter *writer{ nullptr };
    int options{ 0 };
    bool root{ false };
    int gridRank{ 0 };
    CoProcessorBlocks blocks;
    double firstBegin{ 0.0 };
    double lastEnd{ 0.0 };
    bool windowClosed{ false };
    int iMin{ 1 };
    bool withGhostLayer{ false };
    bool timeAveraging{ true };
    bool planarAveraging{ false };
    std::vector<int> levels;
    std::vector<double> levelCoords;
    std::vector<double> bounds;
    PieceOutput::Piece piece;
};
