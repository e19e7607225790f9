#pragma once

#include <string>
#include <vector>

#include "CoProcessors/CoProcessor.h"
#include "CoProcessors/CoProcessorBlocks.h"
#include "CoProcessors/PieceOutput.h"

class Block3D;
class Communicator;
class GbObject3D;
class LBMUnitConverter;
class WbWriter;

/// Density deviation, velocity and level ("Rho", "Vx", "Vy", "Vz", "Level") of the fluid nodes
/// inside one geometric object, as points with node data: a piece per process below
/// path/mqSelect/mqSelect<step>, the parallel file and path/mqSelect/mq_collection on the root.
/// A density or velocity that is not finite on one process fails the output on every process.
class WriteMQFromSelectionCoProcessor final : public CoProcessor
{
public:
    WriteMQFromSelectionCoProcessor() = default;
    WriteMQFromSelectionCoProcessor(SPtr<Grid3D> grid, SPtr<UbScheduler> s, SPtr<GbObject3D> gbObject,
                                    const std::string &path, WbWriter *const writer, SPtr<LBMUnitConverter> conv,
                                    SPtr<Communicator> comm);
    ~WriteMQFromSelectionCoProcessor() override;

    void init() {}
    void process(double step) override;

    /// Collective: one output of the current fields, due or not.
    void collectData(double step);
    void addDataMQ(SPtr<Block3D> block);
    void clearData();

private:
    PieceOutput::Piece piece;
    CoProcessorBlocks blocks;
    int gridRank{ 0 };
    std::string path;
    WbWriter *writer{ nullptr };
    SPtr<GbObject3D> gbObject;
    SPtr<Communicator> comm;
};
