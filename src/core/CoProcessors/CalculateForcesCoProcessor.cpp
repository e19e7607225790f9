/*
 * Adds up the momentum exchanged over the no-slip links of the registered interactors and turns it
 * into coefficients, written as one text line per due step. Each process sums the nodes of its own
 * blocks, a gather brings these partial sums to the root, and the root alone derives the
 * coefficients and writes. The force and coefficient members carry the values from stage to stage,
 * so calculateForces has to run before calculateCoefficients and write.
 */
#include "CoProcessors/CalculateForcesCoProcessor.h"
#include "CoProcessors/TextFile.h"

#include <iomanip>
#include <limits>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Interactors/D3Q27Interactor.h"
#include "LBM/D3Q27System.h"
#include "LBM/LBMKernel.h"
#include "Parallel/Communicator.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/utilities/UbSystem.h"

CalculateForcesCoProcessor::CalculateForcesCoProcessor(SPtr<Grid3D> g, SPtr<UbScheduler> s, const std::string &filePath,
                                                       SPtr<Communicator> c, double velocity, double area)
    : CoProcessor(g, s), path(filePath), comm(c), v(velocity), a(area)
{
    // Only the root touches the file. The titles follow the order in which collectData writes its
    // values, coefficients before forces, so a column changed here has to change there too.
    if (comm->getProcessID() == comm->getRoot()) {
        std::ofstream ostr;
        openFile(ostr);
        ostr << std::setw(12) << std::right << "step"
             << "\t";
        ostr << std::setw(12) << "Cx"
             << "\t" << std::setw(12) << "Cy"
             << "\t" << std::setw(12) << "Cz"
             << "\t";
        ostr << std::setw(12) << "Fx"
             << "\t" << std::setw(12) << "Fy"
             << "\t" << std::setw(12) << "Fz";
        ostr << std::endl;
        TextFile::close(ostr, path);
    }
}

CalculateForcesCoProcessor::~CalculateForcesCoProcessor() = default;

void CalculateForcesCoProcessor::openFile(std::ofstream &ostr) const { TextFile::open(ostr, path); }

// The schedule has to give the same answer on every process: one that alone found the step due
// would enter the gather without partners.
void CalculateForcesCoProcessor::process(double step)
{
    if (scheduler->isDue(step)) collectData(step);
    UBLOG(logDEBUG3, "D3Q27ForcesCoProcessor::update:" << step);
}

void CalculateForcesCoProcessor::collectData(double step)
{
    calculateForces();
    // The other processes may leave only after the gather inside calculateForces. They keep their
    // own partial sums, and their coefficients stay as they were.
    if (comm->getProcessID() != comm->getRoot()) return;

    calculateCoefficients();
    std::ofstream ostr;
    openFile(ostr);
    char tab[] = "\t";
    ostr << std::setw(12) << std::right << (int)step << tab;
    write(&ostr, C1, tab);
    write(&ostr, C2, tab);
    write(&ostr, C3, tab);
    write(&ostr, forceX1global, tab);
    write(&ostr, forceX2global, tab);
    write(&ostr, forceX3global, tab);
    ostr << std::endl;
    TextFile::close(ostr, path);
}

void CalculateForcesCoProcessor::calculateForces()
{
    forceX1global = forceX2global = forceX3global = 0.0;

    for (const SPtr<D3Q27Interactor> &interactor : interactors) {
        for (const auto &entry : interactor->getBcNodeIndicesMap()) {
            SPtr<Block3D> block = grid->getBlock(entry.first);
            if (!block) continue;
            SPtr<LBMKernel> kernel = block->getKernel();
            if (!kernel) continue; // a block of another process
            SPtr<BCArray3D> bcArray = kernel->getBCProcessor()->getBCArray();
            const int n1 = (int)bcArray->getNX1(), n2 = (int)bcArray->getNX2(), n3 = (int)bcArray->getNX3();
            SPtr<DistributionArray3D> distributions = kernel->getDataSet()->getFdistributions();
            const int ghostLayer                    = kernel->getGhostLayerWidth();
            // Nodes from ghostLayer to maxX1 are taken: 13 nodes with a ghost layer of 1 give 1 to
            // 11. Ghost nodes stand for nodes of neighbouring blocks and would count twice.
            const int maxX1                         = (int)bcArray->getNX1() - 1 - ghostLayer;
            const int maxX2                         = (int)bcArray->getNX2() - 1 - ghostLayer;
            const int maxX3                         = (int)bcArray->getNX3() - 1 - ghostLayer;

            BcNodeLinksCursor links(*interactor, entry.first);
            // getForces reads between this swap and the one after the node loop. The two must stay
            // paired: the block-level continues come before the first, and those in the node loop
            // cannot jump over the second.
            distributions->swap();
            double sx1 = 0.0, sx2 = 0.0, sx3 = 0.0;
            for (const std::vector<int> &node : entry.second) {
                const int x1 = node[0], x2 = node[1], x3 = node[2];
                if (x1 < ghostLayer || x1 > maxX1 || x2 < ghostLayer || x2 > maxX2 || x3 < ghostLayer || x3 > maxX3)
                    continue;
                // next to a refinement interface only the links that no other level carries
                const double share = block->wallForceShare(x1, x2, x3, n1, n2, n3);
                if (share == 0.0) continue;
                const int code = bcArray->getCode(x1, x2, x3);
                // a node without record (solid, fluid, interface, undefined) adds nothing
                if (code < 0) continue;
                SPtr<BoundaryConditions> bc = bcArray->getBC(x1, x2, x3);
                if (!bc) continue;
                // the node's record also holds the links of the other walls it is next to
                const UbTupleDouble3 f = getForces(x1, x2, x3, distributions, bc, links.links(node, *bc));
                sx1 += share * val<1>(f);
                sx2 += share * val<2>(f);
                sx3 += share * val<3>(f);
            }
            distributions->swap();

            // Sums are weighted by the area of a node's cell face in units of level 0: on level 1,
            // h is 0.5 and w is 0.25, so four fine nodes weigh as much as one coarse node.
            const double h = 1.0 / (double)(1 << block->getLevel());
            const double w = h * h;
            forceX1global += w * sx1;
            forceX2global += w * sx2;
            forceX3global += w * sx3;
        }
    }

    std::vector<double> values{ forceX1global, forceX2global, forceX3global };
    std::vector<double> all = comm->gather(values);
    if (comm->getProcessID() == comm->getRoot()) {
        // The gathered triples include the root's own, so the sums restart from zero. Triples (1,
        // 2, 3) and (4, 5, 6) give (5, 7, 9).
        forceX1global = forceX2global = forceX3global = 0.0;
        for (size_t i = 0; i + 2 < all.size(); i += 3) {
            forceX1global += all[i];
            forceX2global += all[i + 1];
            forceX3global += all[i + 2];
        }
    }
}

UbTupleDouble3 CalculateForcesCoProcessor::getForces(int x1, int x2, int x3, SPtr<DistributionArray3D> distributions,
                                                     SPtr<BoundaryConditions> bc)
{
    // All bits are set, so every no-slip link of the node counts, whichever wall it belongs to.
    return getForces(x1, x2, x3, distributions, bc, ~0u);
}

// A flag on fdir means that the wall lies the other way, along invDir, which is also the bit
// tested in links. The population running to the wall and the one coming back add up, because the
// link reverses the momentum: 0.03 and 0.02 along (1, 0, 0) give a force of 0.05 in x1. The
// neighbour towards the wall is read too, so the node must not lie on the outer edge of the array.
UbTupleDouble3 CalculateForcesCoProcessor::getForces(int x1, int x2, int x3, SPtr<DistributionArray3D> distributions,
                                                     SPtr<BoundaryConditions> bc, unsigned links)
{
    double fx1 = 0.0, fx2 = 0.0, fx3 = 0.0;
    if (bc) {
        for (int fdir = D3Q27System::FSTARTDIR; fdir <= D3Q27System::FENDDIR; fdir++) {
            if (!bc->hasNoSlipBoundaryFlag(fdir)) continue;
            const int invDir = D3Q27System::INVDIR[fdir];
            if ((links & (1u << invDir)) == 0) continue;
            const double f    = distributions->getDistributionInvForDirection(x1, x2, x3, invDir);
            const double fnbr = distributions->getDistributionInvForDirection(
                x1 + D3Q27System::DX1[invDir], x2 + D3Q27System::DX2[invDir], x3 + D3Q27System::DX3[invDir], fdir);
            fx1 += (double)D3Q27System::DX1[invDir] * (f + fnbr);
            fx2 += (double)D3Q27System::DX2[invDir] * (f + fnbr);
            fx3 += (double)D3Q27System::DX3[invDir] * (f + fnbr);
        }
    }
    return makeUbTuple(fx1, fx2, fx3);
}

// Needs the summed forces of the root, and v and a different from zero. A force of 0.5 with v =
// 0.1 and a = 100 gives 2 * 0.5 / (0.01 * 100) = 1.
void CalculateForcesCoProcessor::calculateCoefficients()
{
    C1 = 2.0 * forceX1global / (v * v * a);
    C2 = 2.0 * forceX2global / (v * v * a);
    C3 = 2.0 * forceX3global / (v * v * a);
}

// The stream drops the width after one insertion, so it is set on every call and does not pad the
// separator. A longer number is written whole; the tabs still separate the columns.
void CalculateForcesCoProcessor::write(std::ofstream *fileObject, double value, char *separator)
{
    // every digit of the double: small forces keep their precision, the values read back exactly
    (*fileObject).width(12);
    (*fileObject).precision(std::numeric_limits<double>::max_digits10);
    (*fileObject).unsetf(std::ios::floatfield);
    (*fileObject) << value;
    (*fileObject) << separator;
}

void CalculateForcesCoProcessor::addInteractor(SPtr<D3Q27Interactor> interactor) { interactors.push_back(interactor); }
