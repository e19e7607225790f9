/*
 * Chooses the fine cells of a coarse/fine interface once in init, then packs one restricted coarse
 * node per send cell and unpacks eight fine nodes per receive cell on each exchange. The vectors
 * carry no cell positions, so the order of the two flat cell lists is the data layout, and a
 * changed loop order needs the same change at the coarse end. init has to run before the lengths
 * are exchanged, and again when the block's activity or array size changes. The set-up and the
 * packing share icellF as scratch space, so they must not run at the same time on one connector.
 */
#include "Connectors/FineToCoarseNodeSetBlock3DConnector.h"

#include <algorithm>
#include <string>
#include <typeinfo>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/Block3D.h"
#include "LBM/LBMKernel.h"
#include "basics/transmitter/TbLocalTransmitter.h"
#include "basics/utilities/UbException.h"

using namespace InterfaceCellBoxes;

FineToCoarseNodeSetBlock3DConnector::FineToCoarseNodeSetBlock3DConnector(SPtr<Block3D> ownBlock, VectorTransmitterPtr s,
                                                                         VectorTransmitterPtr r, int dir,
                                                                         InterpolationProcessorPtr processor,
                                                                         CFconnectorType type)
    : FineToCoarseBlock3DConnector(ownBlock, s, r, dir, processor, type)
{}

void FineToCoarseNodeSetBlock3DConnector::halves(bool upper[3]) const
{
    const Kind kind = kindOf(sendDir);
    // An edge has one free axis, so only bit 0 counts: OddOddNE (3) becomes 1. On a face,
    // OddEvenSE (1) gives the upper half of the first free axis and the lower half of the second.
    const int type  = kind == Kind::Corner ? 0 : (kind == Kind::Edge ? (connType & 1) : connType);
    InterfaceCellBoxes::halves(sendDir, type & 1, type >> 1, upper);
}

void FineToCoarseNodeSetBlock3DConnector::init()
{
    // Clearing first keeps a repeated init from appending the same cells twice.
    iNodeSetSender.clear();
    iNodeSetReceiver.clear();
    SPtr<Block3D> b        = block.lock();
    SPtr<LBMKernel> kernel = b ? b->getKernel() : SPtr<LBMKernel>();
    // Stored for the exchanges, which do not look at the block's activity again.
    participates           = b && b->isActive() && kernel;
    if (participates) {
        SPtr<DistributionArray3D> f = kernel->getDataSet()->getFdistributions();
        N[0]                        = (int)f->getNX1();
        N[1]                        = (int)f->getNX2();
        N[2]                        = (int)f->getNX3();
        for (int a = 0; a < 3; ++a) {
            maxX[a]   = N[a] - 1;
            parity[a] = N[a] % 2;
        }
        findFCCells();
        findCFCells();
    }
    // Six ints describe a send cell and 27 values leave for it: 4 cells are 24 ints and 108
    // values. Without participation the list is empty and so is the vector. The fill value lasts
    // only until fillSendVectors overwrites every slot.
    if (sender)
        sender->getData().resize(27 * (iNodeSetSender.size() / 6), -999.0);
    else
        sender.reset(new TbLocalTransmitter<CbVector<double>>());
    // The receive vector gets no size here; distributeReceiveVectors checks the length that
    // arrives.
    if (!receiver) receiver.reset(new TbLocalTransmitter<CbVector<double>>());
}

void FineToCoarseNodeSetBlock3DConnector::findFCCells()
{
    int c[3];
    components(sendDir, c);
    bool upper[3];
    halves(upper);
    int fixed[3], spanLo[3], spanHi[3], freeLo[3], freeHi[3];
    for (int a = 0; a < 3; ++a) {
        // The fixed position is the inner end of the span. For N = 11 the upper side has 4 and the
        // span 4 to 8, the lower side 5 and the span 1 to 5.
        fixed[a]  = c[a] > 0 ? N[a] - 7 : 5;
        spanLo[a] = c[a] > 0 ? N[a] - 7 : 1;
        spanHi[a] = c[a] > 0 ? N[a] - 3 : 5;
        // cells centred on coarse nodes: odd in the lower half, of parity n + 1 in
        // the upper
        freeLo[a] = upper[a] ? 1 - parity[a] : 1;
        // For N = 11 the lower half runs from 1 to 7 and the upper from 0 to 8; for N = 10 both
        // run from 1 to 7.
        freeHi[a] = upper[a] ? N[a] - 3 : 2 * (N[a] / 2) - 3;
    }
    SPtr<LBMKernel> kernel      = block.lock()->getKernel();
    SPtr<BCArray3D> bc          = kernel->getBCProcessor()->getBCArray();
    SPtr<DistributionArray3D> f = kernel->getDataSet()->getFdistributions();
    for (const Box &box : boxes(sendDir, fixed, spanLo, spanHi, freeLo, freeHi, true))
        findFCCells(box, iNodeSetSender, bc, f);
}

void FineToCoarseNodeSetBlock3DConnector::findFCCells(const Box &box, std::vector<int> &cells,
                                                      const SPtr<BCArray3D> &bc, const SPtr<DistributionArray3D> &f)
{
    // Filled for the message when a cell cannot be used; the exception then ends the set-up.
    int bad[3];
    if (!appendCells(box, 2, bc, f, *iprocessor, icellF, N, cells, bad))
        throw UbException("Connectors/FineToCoarseNodeSetBlock3DConnector", __LINE__,
                          "FineToCoarseNodeSetBlock3DConnector::findFCCells",
                          noNeighbourMessage(block.lock()->toString(), bad, typeid(*this).name()));
}

void FineToCoarseNodeSetBlock3DConnector::findCFCells()
{
    int c[3];
    components(sendDir, c);
    bool upper[3];
    halves(upper);
    int fixed[3], spanLo[3], spanHi[3], freeLo[3], freeHi[3];
    for (int a = 0; a < 3; ++a) {
        // These are lower corners of cells two nodes wide. For N = 11 the upper span 7 to 9 covers
        // nodes 7 to 10, and the lower span 0 to 2 covers nodes 0 to 3.
        fixed[a]  = c[a] > 0 ? N[a] - 4 : 2;
        spanLo[a] = c[a] > 0 ? N[a] - 4 : 0;
        spanHi[a] = c[a] > 0 ? N[a] - 2 : 2;
        // Cells must tile the axis in steps of two, so an odd N leaves out one node at the far end
        // of the half: for N = 11 the lower half starts cells at 0 to 8 and the upper at 1 to 9.
        // An even N gives both the same range.
        freeLo[a] = upper[a] ? parity[a] : 0;
        freeHi[a] = upper[a] ? N[a] - 2 : N[a] - 2 - parity[a];
    }
    for (const Box &box : boxes(sendDir, fixed, spanLo, spanHi, freeLo, freeHi, false))
        findCFCells(box, iNodeSetReceiver);
}

void FineToCoarseNodeSetBlock3DConnector::findCFCells(const Box &box, std::vector<int> &cells)
{
    // Solid nodes are not sorted out here but skipped on writing, so the expected length depends
    // only on the array size, the direction and the half.
    for (int x3 = box.min[2]; x3 <= box.max[2]; x3 += 2)
        for (int x2 = box.min[1]; x2 <= box.max[1]; x2 += 2)
            for (int x1 = box.min[0]; x1 <= box.max[0]; x1 += 2) cells.insert(cells.end(), { x1, x2, x3 });
}

void FineToCoarseNodeSetBlock3DConnector::fillSendVectors()
{
    if (!participates || iNodeSetSender.empty()) return;
    SPtr<DistributionArray3D> f = block.lock()->getKernel()->getDataSet()->getFdistributions();
    CbVector<double> &v         = sender->getData();
    const size_t cells          = iNodeSetSender.size() / 6;
    // writeICellCtoData copies without a bounds check, so the length has to be right before the
    // loop starts.
    if (v.size() != 27 * cells)
        throw UbException(UB_EXARGS, lengthMessage(v.size(), 27 * cells, sendDir, block.lock()->toString()));
    int index = 0;
    double node[27];
    for (size_t k = 0; k < iNodeSetSender.size(); k += 6) {
        const int *cell = &iNodeSetSender[k];
        InterpolationProcessor::readICell(f, icellF, cell[0], cell[1], cell[2]);
        // The last three ints of a cell are the offsets handed to the interpolation along with the
        // values just read into icellF.
        iprocessor->interpolateFineToCoarse(icellF, node, (double)cell[3], (double)cell[4], (double)cell[5]);
        writeICellCtoData(v, index, node);
    }
}

void FineToCoarseNodeSetBlock3DConnector::distributeReceiveVectors()
{
    if (!participates || iNodeSetReceiver.empty()) return;
    const CbVector<double> &v = receiver->getData();
    // an empty vector: the coarse block stays out (inactive)
    if (v.size() == 0) return;
    const size_t cells = iNodeSetReceiver.size() / 3;
    // A cell has 8 nodes of 27 values, so 216; the loop below walks a raw pointer and relies on
    // this check.
    if (v.size() != 216 * cells)
        throw UbException(UB_EXARGS, lengthMessage(v.size(), 216 * cells, sendDir, block.lock()->toString()));
    SPtr<LBMKernel> kernel = block.lock()->getKernel();
    DistributionArray3D &f = *kernel->getDataSet()->getFdistributions();
    // a solid node's slots hold what its fluid neighbours sent into the wall, which their wall
    // forces read
    BCArray3D &bc    = *kernel->getBCProcessor()->getBCArray();
    // Codes are addressed directly with x1 running fastest: with 10 nodes along x1 and x2, node
    // (1, 2, 3) is entry 1 + 20 + 300 = 321.
    const int *codes = bc.getBcindexmatrixDataVector().data();
    const size_t n1 = bc.getNX1(), n12 = bc.getNX1() * bc.getNX2();
    const double *in = v.data();
    // The read pointer moves on in the header of the innermost loop, so a solid node still uses up
    // its 27 values and the nodes after it stay aligned.
    for (size_t c = 0; c < iNodeSetReceiver.size(); c += 3) {
        const int x1 = iNodeSetReceiver[c], x2 = iNodeSetReceiver[c + 1], x3 = iNodeSetReceiver[c + 2];
        // BSW, BSE, BNW, BNE, TSW, TSE, TNW, TNE
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i, in += 27)
                    if (codes[(x1 + i) + n1 * (x2 + j) + n12 * (x3 + k)] != BCArray3D::SOLID)
                        f.setDistributionInv(in, x1 + i, x2 + j, x3 + k);
    }
}

// Moves index on by the 27 values written, so successive calls fill the vector without gaps; the
// caller makes sure there is room.
void FineToCoarseNodeSetBlock3DConnector::writeICellCtoData(CbVector<double> &v, int &index, const double *node)
{
    std::copy(node, node + 27, v.data() + index);
    index += 27;
}

void FineToCoarseNodeSetBlock3DConnector::readICellFfromData(const CbVector<double> &v, int &index, D3Q27ICell &icell)
{
    const double *in = v.data() + index;
    // The corner order, x1 fastest and then x2 and x3, must stay the one distributeReceiveVectors
    // uses.
    for (double *node : { icell.BSW, icell.BSE, icell.BNW, icell.BNE, icell.TSW, icell.TSE, icell.TNW, icell.TNE }) {
        std::copy(in, in + 27, node);
        in += 27;
    }
    index += 216;
}

void FineToCoarseNodeSetBlock3DConnector::readNodeFromVector(const CbVector<double> &v, int &index, double *node)
{
    std::copy(v.data() + index, v.data() + index + 27, node);
    index += 27;
}
