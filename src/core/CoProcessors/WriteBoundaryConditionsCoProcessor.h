#pragma once

#include <string>

#include "CoProcessors/CoProcessor.h"
#include "CoProcessors/CoProcessorBlocks.h"
#include "CoProcessors/PieceOutput.h"
#include "basics/writer/WbWriterVtkXmlASCII.h"

class Block3D;
class Communicator;
class WbWriter;

/// The boundary set-up for inspection: per node the kind of its boundary condition
/// (1 no-slip, 2 velocity, 3 density, 4 slip, else 0), whether it is solid, and its level;
/// ghost layers included, undefined nodes left out. Output below path/bc/bc<step>.
class WriteBoundaryConditionsCoProcessor final : public CoProcessor
{
public:
    WriteBoundaryConditionsCoProcessor() = default;
    WriteBoundaryConditionsCoProcessor(SPtr<Grid3D> grid, SPtr<UbScheduler> s, const std::string &path,
                                       WbWriter *const writer, SPtr<Communicator> comm);
    ~WriteBoundaryConditionsCoProcessor() override;

    void process(double step) override;
    void collectData(double step);
    void addDataGeo(SPtr<Block3D> block);
    void clearData();

    static const std::vector<std::string> &dataNames();

private:
    PieceOutput::Piece piece;
    std::string path;
    WbWriter *writer{ nullptr };
    CoProcessorBlocks blocks;
    int gridRank{ 0 };
    SPtr<Communicator> comm;
};
