/*
 * Starts a flow from a velocity field kept in a text file. The constructor loads the complete
 * field into matrix and throws if the counts or numbers do not hold, so visit works on full data
 * and merely reads it. For each active block of this process visit first works out, axis by axis
 * through filePlace, which two file points surround a node and how they are weighted. It then
 * blends up to eight points per node and writes the equilibrium of the result.
 */
#include "Visitors/InitDistributionsFromFileBlockVisitor.h"

#include <fstream>
#include <limits>
#include <vector>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/InitDensityLBMKernel.h"
#include "LBM/LBMKernel.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbFileInputASCII.h"
#include "basics/utilities/UbSystem.h"

namespace
{
std::streamoff fileSize(const std::string &name)
{
    // Opening at the end makes tellg return the size in bytes; a file that cannot be opened counts
    // as empty.
    std::ifstream f(name, std::ios::binary | std::ios::ate);
    return f ? (std::streamoff)f.tellg() : (std::streamoff)0;
}
} // namespace

InitDistributionsFromFileBlockVisitor::InitDistributionsFromFileBlockVisitor(LBMReal viscosity, LBMReal density,
                                                                             std::string filename)
    : Block3DVisitor(0, Grid3D::MAXLEVEL), nu(viscosity), rho(density)
{
    UbFileInputASCII in(filename);
    if (!in) throw UbException(UB_EXARGS, "could not open file " + filename);

    const int nx1 = in.readInteger();
    const int nx2 = in.readInteger();
    const int nx3 = in.readInteger();
    if (!in || nx1 < 1 || nx2 < 1 || nx3 < 1)
        throw UbException(UB_EXARGS, "file " + filename + " has no valid point counts");

    // every number takes at least one character and one separator: refuse counts the file cannot hold
    // before the field is allocated
    const unsigned long long maxNumbers = (unsigned long long)fileSize(filename) / 2 + 1;
    // Starts at 3 for the three velocity components of a point.
    unsigned long long numbers          = 3;
    for (int n : { nx1, nx2, nx3 }) {
        // Comparing against the quotient keeps the product from overflowing, as it is formed only
        // when it stays within maxNumbers. A file of 100 bytes gives maxNumbers = 51: counts 2 2 4
        // pass with 48 numbers, while 2 2 5 fail at the last count, since 12 > 51 / 5 = 10. The
        // earlier test for counts below 1 rules out a division by zero.
        if (numbers > maxNumbers / (unsigned long long)n)
            throw UbException(UB_EXARGS, "file " + filename + " is too short for " + UbSystem::toString(nx1) + " x " +
                                             UbSystem::toString(nx2) + " x " + UbSystem::toString(nx3) + " points");
        numbers *= (unsigned long long)n;
    }

    matrix.resize(3, nx1, nx2, nx3, 0.0);
    for (int i3 = 0; i3 < nx3; i3++)
        for (int i2 = 0; i2 < nx2; i2++)
            for (int i1 = 0; i1 < nx1; i1++) {
                matrix(0, i1, i2, i3) = in.readDouble();
                matrix(1, i1, i2, i3) = in.readDouble();
                matrix(2, i1, i2, i3) = in.readDouble();
            }
    // One test after the loops stands for all reads; it relies on the input staying in its failed
    // state after the first bad one.
    if (!in)
        throw UbException(UB_EXARGS, "file " + filename +
                                         " ends before its last point or holds a word that is not "
                                         "a number");
}

InitDistributionsFromFileBlockVisitor::~InitDistributionsFromFileBlockVisitor() = default;

// Node g of level L lies at (g - 1/2) / 2^L level-0 spacings from the domain's origin, file point
// i at i + 1/2: the node's place in file points is p = (2 g - 1 - 2^L) / 2^(L+1), exact in
// integers.
InitDistributionsFromFileBlockVisitor::FilePlace InitDistributionsFromFileBlockVisitor::filePlace(int g, int level,
                                                                                                  int n)
{
    // Node 1 of level 1 gives num = -1 and den = 4, a place of -0.25. Then below = -1 and weight =
    // 0.75, so the node takes a quarter of the last file point and three quarters of the first.
    const long long num = 2LL * g - 1 - (1LL << level), den = 1LL << (level + 1);
    // Integer division in C++ rounds toward zero; negative places need rounding down instead, or
    // the weight would leave the range from 0 to below 1.
    const long long below = num >= 0 ? num / den : -((-num + den - 1) / den);
    FilePlace place;
    // filePoint counts from the ghost node before the first point
    place.lower  = filePoint((int)(below + 1), n);
    place.upper  = filePoint((int)(below + 2), n);
    place.weight = (double)(num - below * den) / (double)den;
    return place;
}

void InitDistributionsFromFileBlockVisitor::visit(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    if (!block) throw UbException(UB_EXARGS, "block is not exist");
    if (block->getRank() != grid->getRank() || !block->isActive()) return;

    SPtr<LBMKernel> kernel = block->getKernel();
    if (!kernel) throw UbException(UB_EXARGS, "The LBM kernel isn't exist in block: " + block->toString());

    using CalcFeq = void (*)(LBMReal *const &, const LBMReal &, const LBMReal &, const LBMReal &, const LBMReal &);
    const CalcFeq calcFeqsFct = kernel->getCompressible() ? &D3Q27System::calcCompFeq : &D3Q27System::calcIncompFeq;

    SPtr<DistributionArray3D> distributions = kernel->getDataSet()->getFdistributions();
    SPtr<BCArray3D> bcArray                 = kernel->getBCProcessor()->getBCArray();
    // Empty for any other kernel type, in which case the velocity is not handed on below.
    SPtr<InitDensityLBMKernel> initKernel   = std::dynamic_pointer_cast<InitDensityLBMKernel>(kernel);

    const int NX[3]     = { (int)bcArray->getNX1(), (int)bcArray->getNX2(), (int)bcArray->getNX3() };
    UbTupleInt3 blockNX = grid->getBlockNX();
    const int m[3]      = { val<1>(blockNX), val<2>(blockNX), val<3>(blockNX) };
    const int b[3]      = { block->getX1(), block->getX2(), block->getX3() };
    const int n[3]      = { (int)matrix.getNX2(), (int)matrix.getNX3(), (int)matrix.getNX4() };
    // The level scales the file's extent in the next check: with 40 points and 10 nodes per block,
    // level 1 has room for 80 nodes, so block index 7 passes and 8 is refused.
    const int level     = block->getLevel();

    // the block's inner nodes must lie within the file's points (the points are level-0 nodes)
    for (int axis = 0; axis < 3; axis++)
        if (((long long)b[axis] + 1) * m[axis] > ((long long)n[axis] << level))
            throw UbException(UB_EXARGS, "the velocity file has " + UbSystem::toString(n[axis]) +
                                             " points along axis " + UbSystem::toString(axis + 1) +
                                             ", too few for block: " + block->toString());

    // per axis and node index: the two file points around the node's place and the weight of
    // the upper one (0 on level 0, where every node is a file point)
    std::vector<FilePlace> places[3];
    // The index runs on across blocks: with 10 nodes per block, x = 0 of block 1 is node 10, the
    // last inner node of block 0, so ghost nodes get the same velocity as the inner nodes they
    // mirror.
    for (int axis = 0; axis < 3; axis++)
        for (int x = 0; x < NX[axis]; x++) places[axis].push_back(filePlace(b[axis] * m[axis] + x, level, n[axis]));

    LBMReal f[27];
    for (int x3 = 0; x3 < NX[2]; x3++)
        for (int x2 = 0; x2 < NX[1]; x2++)
            for (int x1 = 0; x1 < NX[0]; x1++) {
                const FilePlace *p[3] = { &places[0][x1], &places[1][x2], &places[2][x3] };
                double v[3]           = { 0.0, 0.0, 0.0 };
                for (int corner = 0; corner < 8; corner++) {
                    double w = 1.0;
                    int i[3];
                    for (int axis = 0; axis < 3; axis++) {
                        // Each bit of corner picks the side on one axis: corner 5, binary 101,
                        // takes the upper point on x1 and x3 and the lower one on x2. The eight
                        // weights add up to 1.
                        const bool upper = (corner >> axis) & 1;
                        w *= upper ? p[axis]->weight : 1.0 - p[axis]->weight;
                        i[axis] = upper ? p[axis]->upper : p[axis]->lower;
                    }
                    // On level 0 only corner 0 remains, with weight 1, so the file's value is used
                    // as it is.
                    if (w == 0.0) continue;
                    for (int c = 0; c < 3; c++) v[c] += w * matrix(c, i[0], i[1], i[2]);
                }
                calcFeqsFct(f, rho, v[0], v[1], v[2]);
                distributions->setDistribution(f, (size_t)x1, (size_t)x2, (size_t)x3);
                distributions->setDistributionInv(f, (size_t)x1, (size_t)x2, (size_t)x3);
                if (initKernel) initKernel->setVelocity(x1, x2, x3, v[0], v[1], v[2]);
            }
}
