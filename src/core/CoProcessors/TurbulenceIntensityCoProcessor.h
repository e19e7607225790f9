#pragma once

#include <map>
#include <string>
#include <vector>

#include "CoProcessors/CoProcessor.h"
#include "CoProcessors/CoProcessorBlocks.h"
#include "CoProcessors/PieceOutput.h"
#include "Data/DataSet3D.h"

class Block3D;
class Communicator;
class WbWriter;

/// Turbulence intensity: every call updates the running mean velocity and the running mean of
/// the squared deviation from it at every fluid node; due output steps write
/// TI = sqrt(deviation / |mean|^2) as the piece path<rank>_<step>, the parallel file path_<step>
/// and the collection path_collection. A node at rest (0 / 0) is written as NaN.
///
/// Array per block, held by the co-processor (not in the data set, whose average-values slot
/// belongs to the running averages; no checkpoint saves it): (nx1 + 1, nx2 + 1, nx3 + 1, 4), node
/// indexes first: 0..2 mean vx1..vx3, 3 mean squared deviation summed over the components. The
/// weight is the number of samples this object took.
class TurbulenceIntensityCoProcessor final : public CoProcessor
{
public:
    TurbulenceIntensityCoProcessor(SPtr<Grid3D> grid, const std::string &path, WbWriter *const writer,
                                   SPtr<UbScheduler> s, SPtr<Communicator> comm);
    ~TurbulenceIntensityCoProcessor() override;

    /// Collective at output steps.
    void process(double step) override;

private:
    void init();
    void calculateAverageValues(double t);
    void collectData(double step);
    void addData(const SPtr<Block3D> &block);
    void clearData();
    AverageValuesArray3D *arrayOf(const Block3D *block) const;

    PieceOutput::Piece piece;
    CoProcessorBlocks blocks;
    std::map<const Block3D *, SPtr<AverageValuesArray3D>> arrays;
    int gridRank{ 0 };
    double samples{ 0.0 };
    std::string path;
    WbWriter *writer{ nullptr };
    SPtr<Communicator> comm;
};
