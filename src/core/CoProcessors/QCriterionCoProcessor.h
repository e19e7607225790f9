#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CoProcessors/CoProcessor.h"
#include "CoProcessors/CoProcessorBlocks.h"
#include "CoProcessors/PieceOutput.h"

class Block3D;
class Communicator;
class WbWriter;

/// The Q-criterion "q" of the velocity gradients (central differences in lattice units of the
/// coarsest level) and the level factor "scaleFactor" = 2^(level - coarsest level) at every node
/// that is neither solid nor undefined nor a ghost node beyond the domain: hexahedra with node data, one piece per
/// process named path<rank>_<step>, the parallel file path_<step> and the collection path_collection on the root.
class QCriterionCoProcessor final : public CoProcessor
{
public:
    QCriterionCoProcessor(SPtr<Grid3D> grid, const std::string &path, WbWriter *writer, SPtr<UbScheduler> s,
                          SPtr<Communicator> comm);
    ~QCriterionCoProcessor() override;

    void process(double step) override;

    /// Collective: one output of the current fields, due or not.
    void collectData(double step);
    void addData(SPtr<Block3D> block);
    void clearData();

    /// The velocities of the nodes one step up (vPlus) and one step down (vMinus) along the axis
    /// whose offset is 1, so that (vPlus - vMinus) / 2 is the derivative there. Beyond the array the
    /// node comes from the neighbour block (across a periodic border too) when that block is active
    /// on this process. A neighbour without flow (solid, undefined, a ghost node beyond the domain
    /// or one that no exchange fills) is extrapolated from the other side, v(-1) = 3 v0 - 3 v1 + v2
    /// (the one-sided difference of second order, exact for quadratic fields), or 2 v0 - v1 when
    /// v2 is missing too; without either neighbour the derivative is 0. The neighbourhood of the
    /// block is read at the first call for it and kept for the calls on the same block that follow
    /// (until another block or the next output).
    void getNeighborVelocities(int offx, int offy, int offz, int ix1, int ix2, int ix3, SPtr<Block3D> block,
                               double *vPlus, double *vMinus);

private:
    struct Stencil;
    void init();

    //! of the block of the last getNeighborVelocities
    std::unique_ptr<Stencil> lastStencil;
    PieceOutput::Piece piece;
    CoProcessorBlocks blocks;
    int gridRank{ 0 };
    std::string path;
    WbWriter *writer{ nullptr };
    SPtr<Communicator> comm;
};
