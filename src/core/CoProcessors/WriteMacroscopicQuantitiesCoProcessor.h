#pragma once

#include <string>
#include <vector>

#include "CoProcessors/CoProcessor.h"
#include "CoProcessors/CoProcessorBlocks.h"
#include "CoProcessors/PieceOutput.h"
#include "LBM/D3Q27System.h"
#include "basics/utilities/Vector3D.h"
#include "basics/writer/WbWriterVtkXmlASCII.h"

class Block3D;
class Communicator;
class LBMUnitConverter;
class WbWriter;

/// Density ("Rho", the deviation from 1), velocity ("Vx", "Vy", "Vz") and block level of every
/// node that is neither solid nor undefined, as hexahedra with node data: one piece per process
/// and step below path/mq/mq<step>, the parallel file and the collection on the root.
class WriteMacroscopicQuantitiesCoProcessor final : public CoProcessor
{
public:
    WriteMacroscopicQuantitiesCoProcessor() = default;
    WriteMacroscopicQuantitiesCoProcessor(SPtr<Grid3D> grid, SPtr<UbScheduler> s, const std::string &path,
                                          WbWriter *const writer, SPtr<LBMUnitConverter> conv, SPtr<Communicator> comm);
    ~WriteMacroscopicQuantitiesCoProcessor() override;

    void init() {}
    void process(double step) override;
    //! the output cells read the lower ghost layers
    bool readsGhostLayersAt(double step) override { return dueAt(step); }

    /// One collection and write, due or not. Collective over the communicator.
    void collectData(double step);
    void addDataMQ(SPtr<Block3D> block);
    void clearData();

    /// The arrays every piece carries, also a piece without nodes.
    static const std::vector<std::string> &dataNames();

    using CalcMacrosFct = void (*)(const LBMReal *const &, LBMReal &, LBMReal &, LBMReal &, LBMReal &);
    /// Appends the node at x with the values of `dataNames` from its distributions; throws when
    /// the density or a velocity component is not finite.
    static void addNode(PieceOutput::Piece &piece, CalcMacrosFct calcMacros, const LBMReal *f, const Vector3D &x,
                        const Block3D &block, int ix1, int ix2, int ix3);

private:
    PieceOutput::Piece piece;
    std::string path;
    WbWriter *writer{ nullptr };
    SPtr<LBMUnitConverter> conv;
    CoProcessorBlocks blocks;
    int gridRank{ 0 };
    SPtr<Communicator> comm;
    CalcMacrosFct calcMacros{ nullptr };
};
