/*
 * Fills one side of a computing block's ghost layer with zeros, standing in for a neighbour that
 * has no distributions to copy. init checks both blocks, builds the copy loops from the receiving
 * block alone and sizes the zero vector; sendVectors then only scatters that vector. init
 * therefore has to run before the first exchange, and again when the receiving block gets other
 * distributions or boundary codes.
 */
#include "Connectors/D3Q27ETVoidDirectConnector.h"

#include "BoundaryConditions/BCArray3D.h"
#include "Data/DataSet3D.h"
#include "Data/EsoTwist3D.h"
#include "Data/VoidData3D.h"
#include "Grid/Block3D.h"
#include "LBM/LBMKernel.h"
#include "basics/utilities/UbException.h"

D3Q27ETVoidDirectConnector::D3Q27ETVoidDirectConnector(SPtr<Block3D> voidBlock, SPtr<Block3D> toBlock, int dir,
                                                       D3Q27ETSameLevelCopy::Values ghostValues)
    : LocalBlock3DConnector(voidBlock, toBlock, dir), values(ghostValues)
{}

bool D3Q27ETVoidDirectConnector::storesNoDistributions(const SPtr<Block3D> &block)
{
    SPtr<LBMKernel> kernel = block ? block->getKernel() : SPtr<LBMKernel>();
    SPtr<DataSet3D> data   = kernel ? kernel->getDataSet() : SPtr<DataSet3D>();
    // A missing block, kernel or data set gives false, the same answer as for stored
    // distributions, so init refuses it too.
    return data && std::dynamic_pointer_cast<VoidData3D>(data->getFdistributions()) != nullptr;
}

void D3Q27ETVoidDirectConnector::init()
{
    SPtr<Block3D> fromBlock = from.lock();
    if (!storesNoDistributions(fromBlock))
        throw UbException(UB_EXARGS, "the source block stores distributions: " +
                                         (fromBlock ? fromBlock->toString() : std::string("none")));
    if (sendDir < D3Q27System::FSTARTDIR || sendDir > D3Q27System::FENDDIR)
        throw UbException(UB_EXARGS, "unknown sendDir");
    SPtr<Block3D> toBlock       = to.lock();
    fTo                         = D3Q27ETSameLevelCopy::distributionsOf(toBlock);
    const size_t n[3]           = { fTo->getNX1(), fTo->getNX2(), fTo->getNX3() };
    const SPtr<BCArray3D> codes = D3Q27ETSameLevelCopy::codesOf(toBlock);
    // The receiving block's codes decide which ghost nodes get whole records. They are read only
    // during this construction.
    copy = D3Q27ETSameLevelCopy(sendDir, n, values, codes.get(), D3Q27ETSameLevelCopy::GhostNodes);
    // scatter reads this many values without a bounds check, so both calls must name the same kind
    // of records.
    zeros.assign(copy.valuesOfRecords(D3Q27ETSameLevelCopy::Readers), 0.0);
}

// all the records every exchange: the computing block writes its outgoing populations into them
void D3Q27ETVoidDirectConnector::sendVectors()
{
    copy.scatter(zeros.data(), D3Q27ETArrays::of(*fTo), D3Q27ETSameLevelCopy::Readers);
}
