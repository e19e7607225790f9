#include "Connectors/CoarseToFineNodeSetBlock3DConnector.h"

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

CoarseToFineNodeSetBlock3DConnector::CoarseToFineNodeSetBlock3DConnector(
    SPtr<Block3D> ownBlock, VectorTransmitterPtr s00, VectorTransmitterPtr r00, VectorTransmitterPtr s01,
    VectorTransmitterPtr r01, VectorTransmitterPtr s10, VectorTransmitterPtr r10, VectorTransmitterPtr s11,
    VectorTransmitterPtr r11, int dir, InterpolationProcessorPtr processor)
    : CoarseToFineBlock3DConnector(ownBlock, s00, r00, s01, r01, s10, r10, s11, r11, dir, processor)
{}

bool CoarseToFineNodeSetBlock3DConnector::subLinkUsed(int subLink) const
{
    const Kind kind = kindOf(sendDir);
    return kind == Kind::Face || (kind == Kind::Edge && (subLink & 1) == 0) || subLink == 0;
}

void CoarseToFineNodeSetBlock3DConnector::init()
{
    for (int s = 0; s < 4; ++s) {
        cfCells[s].clear();
        fcCells[s].clear();
    }
    SPtr<Block3D> b        = block.lock();
    SPtr<LBMKernel> kernel = b ? b->getKernel() : SPtr<LBMKernel>();
    participates           = b && b->isActive() && kernel;
    if (participates) {
        SPtr<DistributionArray3D> f = kernel->getDataSet()->getFdistributions();
        nx[0]                       = (int)f->getNX1();
        nx[1]                       = (int)f->getNX2();
        nx[2]                       = (int)f->getNX3();
        for (int a = 0; a < 3; ++a) {
            maxX[a]          = nx[a] - 1;
            lowHalfEnd[a]    = nx[a] / 2 - 1;
            highHalfStart[a] = nx[a] % 2 == 0 ? nx[a] / 2 - 1 : nx[a] / 2;
        }
        findCFCells();
        findFCCells();
    }
    for (int s = 0; s < 4; ++s) {
        VectorTransmitterPtr &t = *senders[s];
        if (t)
            t->getData().resize(216 * (cfCells[s].size() / 6), -999.0);
        else
            t.reset(new TbLocalTransmitter<CbVector<double>>());
        if (!*receivers[s]) receivers[s]->reset(new TbLocalTransmitter<CbVector<double>>());
    }
}

void CoarseToFineNodeSetBlock3DConnector::findCFCells()
{
    int c[3];
    components(sendDir, c);
    int fixed[3], spanLo[3], spanHi[3];
    for (int a = 0; a < 3; ++a) {
        fixed[a]  = c[a] > 0 ? maxX[a] - 2 : 1;
        spanLo[a] = c[a] > 0 ? maxX[a] - 2 : 0;
        spanHi[a] = c[a] > 0 ? maxX[a] - 1 : 1;
    }
    SPtr<LBMKernel> kernel      = block.lock()->getKernel();
    SPtr<BCArray3D> bc          = kernel->getBCProcessor()->getBCArray();
    SPtr<DistributionArray3D> f = kernel->getDataSet()->getFdistributions();
    for (int s = 0; s < 4; ++s) {
        if (!*senders[s] || !subLinkUsed(s)) continue;
        bool upper[3];
        halves(sendDir, s >> 1, s & 1, upper);
        int freeLo[3], freeHi[3];
        for (int a = 0; a < 3; ++a) {
            freeLo[a] = upper[a] ? highHalfStart[a] : 0;
            freeHi[a] = upper[a] ? maxX[a] - 1 : lowHalfEnd[a];
        }
        for (const Box &box : boxes(sendDir, fixed, spanLo, spanHi, freeLo, freeHi, false))
            findCFCells(box, cfCells[s], bc, f);
    }
}

void CoarseToFineNodeSetBlock3DConnector::findCFCells(const Box &box, std::vector<int> &cells,
                                                      const SPtr<BCArray3D> &bc, const SPtr<DistributionArray3D> &f)
{
    int bad[3];
    if (!appendCells(box, 1, bc, f, *iprocessor, icellC, nx, cells, bad))
        throw UbException("Connectors/CoarseToFineNodeSetBlock3DConnector", __LINE__,
                          "CoarseToFineNodeSetBlock3DConnector::findCFCells",
                          noNeighbourMessage(block.lock()->toString(), bad, typeid(*this).name()));
}

void CoarseToFineNodeSetBlock3DConnector::findFCCells()
{
    int c[3];
    components(sendDir, c);
    int fixed[3], spanLo[3], spanHi[3];
    for (int a = 0; a < 3; ++a) {
        fixed[a]  = c[a] > 0 ? maxX[a] - 3 : 3;
        spanLo[a] = c[a] > 0 ? maxX[a] - 3 : 1;
        spanHi[a] = c[a] > 0 ? maxX[a] - 1 : 3;
    }
    for (int s = 0; s < 4; ++s) {
        if (!*receivers[s] || !subLinkUsed(s)) continue;
        bool upper[3], upperChild[3];
        halves(sendDir, s >> 1, s & 1, upper);
        int freeLo[3], freeHi[3];
        for (int a = 0; a < 3; ++a) {
            upperChild[a] = c[a] != 0 ? c[a] > 0 : upper[a];
            freeLo[a]     = upper[a] ? nx[a] / 2 : 1;
            freeHi[a]     = upper[a] ? nx[a] - 2 : nx[a] / 2 - 1;
        }
        for (const Box &box : boxes(sendDir, fixed, spanLo, spanHi, freeLo, freeHi, true))
            findFCCells(box, upperChild, fcCells[s]);
    }
}

void CoarseToFineNodeSetBlock3DConnector::findFCCells(const Box &box, const bool upperChild[3],
                                                      std::vector<int> &nodes) const
{
    SPtr<Block3D> b = block.lock();
    std::vector<int> flagged;
    for (int e = 0; e < 26; ++e)
        if (b->hasInterpolationFlagCF(e)) flagged.push_back(e);
    const int n[3] = { nx[0] - 2, nx[1] - 2, nx[2] - 2 };
    for (int x3 = box.min[2]; x3 <= box.max[2]; ++x3)
        for (int x2 = box.min[1]; x2 <= box.max[1]; ++x2)
            for (int x1 = box.min[0]; x1 <= box.max[0]; ++x1) {
                const int p[3] = { x1, x2, x3 };
                int written    = 1;
                for (int e : flagged)
                    if (reachesInterface(e, p, upperChild, n)) written = 0;
                nodes.insert(nodes.end(), { x1, x2, x3, written });
            }
}

void CoarseToFineNodeSetBlock3DConnector::fillSendVectors()
{
    if (!participates) return;
    SPtr<DistributionArray3D> f = block.lock()->getKernel()->getDataSet()->getFdistributions();
    for (int s = 0; s < 4; ++s) {
        const std::vector<int> &cells = cfCells[s];
        if (cells.empty()) continue;
        CbVector<double> &v = (*senders[s])->getData();
        if (v.size() != 216 * (cells.size() / 6))
            throw UbException(UB_EXARGS,
                              lengthMessage(v.size(), 216 * (cells.size() / 6), sendDir, block.lock()->toString()));
        int index = 0;
        for (size_t k = 0; k < cells.size(); k += 6) {
            const int *cell = &cells[k];
            InterpolationProcessor::readICell(f, icellC, cell[0], cell[1], cell[2]);
            iprocessor->interpolateCoarseToFine(icellC, icellF, (double)cell[3], (double)cell[4], (double)cell[5]);
            writeICellFtoData(v, index, icellF);
        }
    }
}

void CoarseToFineNodeSetBlock3DConnector::distributeReceiveVectors()
{
    if (!participates) return;
    SPtr<LBMKernel> kernel = block.lock()->getKernel();
    DistributionArray3D &f = *kernel->getDataSet()->getFdistributions();
    // a solid node's slots hold what its fluid neighbours sent into the wall, which their wall
    // forces read
    BCArray3D &bc    = *kernel->getBCProcessor()->getBCArray();
    const int *codes = bc.getBcindexmatrixDataVector().data();
    const size_t n1 = bc.getNX1(), n12 = bc.getNX1() * bc.getNX2();
    for (int s = 0; s < 4; ++s) {
        const std::vector<int> &nodes = fcCells[s];
        if (nodes.empty()) continue;
        const CbVector<double> &v = (*receivers[s])->getData();
        // an empty vector: the fine block stays out (inactive)
        if (v.size() == 0) continue;
        if (v.size() != 27 * (nodes.size() / 4))
            throw UbException(UB_EXARGS,
                              lengthMessage(v.size(), 27 * (nodes.size() / 4), sendDir, block.lock()->toString()));
        const double *in = v.data();
        for (size_t k = 0; k < nodes.size(); k += 4, in += 27) {
            const int *n = &nodes[k];
            if (n[3] && codes[n[0] + n1 * n[1] + n12 * n[2]] != BCArray3D::SOLID)
                f.setDistributionInv(in, n[0], n[1], n[2]);
        }
    }
}

void CoarseToFineNodeSetBlock3DConnector::writeICellFtoData(CbVector<double> &v, int &index, const D3Q27ICell &icell)
{
    double *out = v.data() + index;
    for (const double *node :
         { icell.BSW, icell.BSE, icell.BNW, icell.BNE, icell.TSW, icell.TSE, icell.TNW, icell.TNE }) {
        std::copy(node, node + 27, out);
        out += 27;
    }
    index += 216;
}

void CoarseToFineNodeSetBlock3DConnector::readICellCfromData(const CbVector<double> &v, int &index, double *node)
{
    std::copy(v.data() + index, v.data() + index + 27, node);
    index += 27;
}

void CoarseToFineNodeSetBlock3DConnector::writeNodeToVector(CbVector<double> &v, int &index, const double *node)
{
    std::copy(node, node + 27, v.data() + index);
    index += 27;
}
