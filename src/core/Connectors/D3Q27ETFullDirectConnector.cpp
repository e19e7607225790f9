/*
 * Copies distribution values from one block's array straight into that of an equally sized
 * neighbour. init() resolves both blocks to their arrays and prepares the copy, so it has to run
 * before any send. Two opposite connectors can then be served by one call, which falls back to two
 * single sends if they do not match.
 */
#include "Connectors/D3Q27ETFullDirectConnector.h"

#include "BoundaryConditions/BCArray3D.h"
#include "Data/EsoTwist3D.h"
#include "Grid/Block3D.h"
#include "basics/utilities/UbException.h"

D3Q27ETFullDirectConnector::D3Q27ETFullDirectConnector(SPtr<Block3D> fromBlock, SPtr<Block3D> toBlock, int dir,
                                                       D3Q27ETSameLevelCopy::Values ghostValues)
    : LocalBlock3DConnector(fromBlock, toBlock, dir), values(ghostValues)
{}

void D3Q27ETFullDirectConnector::init()
{
    SPtr<Block3D> fromBlock = from.lock();
    SPtr<Block3D> toBlock   = to.lock();
    fFrom                   = D3Q27ETSameLevelCopy::distributionsOf(fromBlock);
    fTo                     = D3Q27ETSameLevelCopy::distributionsOf(toBlock);

    // Last index on each axis, not the node count: 10 nodes give 9.
    maxX1 = static_cast<int>(fFrom->getNX1()) - 1;
    maxX2 = static_cast<int>(fFrom->getNX2()) - 1;
    maxX3 = static_cast<int>(fFrom->getNX3()) - 1;
    // The copy is built from one set of extents and applied to both arrays, so they must agree on
    // every axis.
    if (fTo->getNX1() != fFrom->getNX1() || fTo->getNX2() != fFrom->getNX2() || fTo->getNX3() != fFrom->getNX3())
        throw UbException(UB_EXARGS,
                          "blocks of unequal extents: " + fromBlock->toString() + " and " + toBlock->toString());

    validDir                    = sendDir >= D3Q27System::FSTARTDIR && sendDir <= D3Q27System::FENDDIR;
    const size_t n[3]           = { fFrom->getNX1(), fFrom->getNX2(), fFrom->getNX3() };
    const SPtr<BCArray3D> codes = D3Q27ETSameLevelCopy::codesOf(toBlock);
    // For a direction out of range, E only lets the object be built; sendVectors() throws before
    // using it.
    copy                        = D3Q27ETSameLevelCopy(validDir ? sendDir : D3Q27System::E, n, values, codes.get(),
                                D3Q27ETSameLevelCopy::GhostNodes);
}

void D3Q27ETFullDirectConnector::sendVectors()
{
    if (!validDir) throw UbException(UB_EXARGS, "unknown dir");
    copy.copy(D3Q27ETArrays::of(*fFrom), D3Q27ETArrays::of(*fTo), records);
}

bool D3Q27ETFullDirectConnector::pairsWith(const D3Q27ETFullDirectConnector &back) const
{
    // The other connector must run the inverse direction between the same two arrays, swapped. A
    // block linked to itself is refused, as is a connector whose arrays are still null.
    return validDir && back.validDir && back.sendDir == D3Q27System::INVDIR[sendDir] && fFrom && fTo &&
           back.fFrom == fTo && back.fTo == fFrom && fFrom != fTo && copy.runsAlong(back.copy);
}

void D3Q27ETFullDirectConnector::sendVectorsWith(D3Q27ETFullDirectConnector &back)
{
    if (!pairsWith(back)) {
        sendVectors();
        back.sendVectors();
        return;
    }
    copy.copyBoth(D3Q27ETArrays::of(*fFrom), D3Q27ETArrays::of(*fTo), records, back.copy, back.records);
}

void D3Q27ETFullDirectConnector::exchangeData(int x1From, int x2From, int x3From, int x1To, int x2To, int x3To)
{
    copy.copyNode(D3Q27ETArrays::of(*fFrom), x1From, x2From, x3From, D3Q27ETArrays::of(*fTo), x1To, x2To, x3To);
}
