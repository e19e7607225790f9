#include "Visitors/InitDistributionsFromFileBlockVisitor.h"

#include <fstream>
#include <limits>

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
    unsigned long long numbers          = 3;
    for (int n : { nx1, nx2, nx3 }) {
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
    if (!in)
        throw UbException(UB_EXARGS, "file " + filename +
                                         " ends before its last point or holds a word that is not "
                                         "a number");
}

InitDistributionsFromFileBlockVisitor::~InitDistributionsFromFileBlockVisitor() = default;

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
    SPtr<InitDensityLBMKernel> initKernel   = std::dynamic_pointer_cast<InitDensityLBMKernel>(kernel);

    const int NX1 = (int)bcArray->getNX1(), NX2 = (int)bcArray->getNX2(), NX3 = (int)bcArray->getNX3();
    UbTupleInt3 blockNX = grid->getBlockNX();
    const int m[3]      = { val<1>(blockNX), val<2>(blockNX), val<3>(blockNX) };
    const int b[3]      = { block->getX1(), block->getX2(), block->getX3() };
    const int n[3]      = { (int)matrix.getNX2(), (int)matrix.getNX3(), (int)matrix.getNX4() };

    // the block's inner nodes must lie within the file's points
    for (int axis = 0; axis < 3; axis++)
        if ((long long)b[axis] * m[axis] + m[axis] > (long long)n[axis])
            throw UbException(UB_EXARGS, "the velocity file has " + UbSystem::toString(n[axis]) +
                                             " points along axis " + UbSystem::toString(axis + 1) +
                                             ", too few for block: " + block->toString());

    LBMReal f[27];
    for (int x3 = 0; x3 < NX3; x3++) {
        const int f3 = filePoint(b[2] * m[2] + x3, n[2]);
        for (int x2 = 0; x2 < NX2; x2++) {
            const int f2 = filePoint(b[1] * m[1] + x2, n[1]);
            for (int x1 = 0; x1 < NX1; x1++) {
                const int f1     = filePoint(b[0] * m[0] + x1, n[0]);
                const double vx1 = matrix(0, f1, f2, f3);
                const double vx2 = matrix(1, f1, f2, f3);
                const double vx3 = matrix(2, f1, f2, f3);
                calcFeqsFct(f, rho, vx1, vx2, vx3);
                distributions->setDistribution(f, (size_t)x1, (size_t)x2, (size_t)x3);
                distributions->setDistributionInv(f, (size_t)x1, (size_t)x2, (size_t)x3);
                if (initKernel) initKernel->setVelocity(x1, x2, x3, vx1, vx2, vx3);
            }
        }
    }
}
