#pragma once

#include <string>
#include <vector>

#include <mpi.h>

#include "CoProcessors/CoProcessor.h"

class Communicator;
class GbLine3D;

/// Velocity and density at the nodes of one axis-parallel grid line on one level, from the
/// line's start node to its end node. At every due step the root appends four lines to the file
/// `path` (vx1, vx2, vx3, then rho, values separated by ";"). The line runs along the first of
/// x1, x2, x3 on which its ends fall on different nodes; the other two indexes are those of its
/// minimum corner.
class LineTimeSeriesCoProcessor final : public CoProcessor
{
public:
    LineTimeSeriesCoProcessor(SPtr<Grid3D> grid, SPtr<UbScheduler> s, const std::string &path, SPtr<GbLine3D> line,
                              int level, SPtr<Communicator> comm);
    ~LineTimeSeriesCoProcessor() override;

    void process(double step) override;
    /// Collective: the values now, summed on the root and appended to the file.
    void collectData();
    /// The line itself as a VTK line cell, for inspection.
    void writeLine(const std::string &path);

    /// Number of nodes along the line.
    int getLength() const { return length; }

private:
    std::string fname;
    bool root{ false };
    SPtr<GbLine3D> line;
    int level{ 0 };
    int axis{ 0 };
    int nodesPerBlock{ 0 };
    int start[3]{ 0, 0, 0 };
    int length{ 0 };
    MPI_Comm mpiComm{ MPI_COMM_NULL };
};
