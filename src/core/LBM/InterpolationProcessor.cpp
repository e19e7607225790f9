/*
 * Copies cells of eight nodes between a distribution array and a D3Q27ICell, looks for a
 * solid-free cell to stand in for a blocked one, and passes a kernel's forces and rates to a
 * processor. The methods that take arrays keep no state: the lowest corner (x1, x2, x3) fixes the
 * other seven nodes. The substitute search picks a corner first, then reads that cell and reports
 * how far the wanted cell lies from it. Setting up the levels ends in virtual setters, so what is
 * kept depends on the derived processor.
 */
#include "LBM/InterpolationProcessor.h"

#include "LBM/LBMKernel.h"

namespace
{
inline bool isSolid(const BCArray3D &bc, int x1, int x2, int x3)
{
    // The cast turns a negative index into a huge one, so callers must check the range before they
    // ask.
    return bc.getCode(static_cast<size_t>(x1), static_cast<size_t>(x2), static_cast<size_t>(x3)) == BCArray3D::SOLID;
}

// nodes along x1 at (x2, x3), (x2+1, x3), (x2, x3+1), (x2+1, x3+1); stops at the first solid one
inline bool hasSolid(const BCArray3D &bc, int x1, int x2, int x3)
{
    for (int k = x3; k <= x3 + 1; ++k)
        for (int j = x2; j <= x2 + 1; ++j)
            if (isSolid(bc, x1, j, k) || isSolid(bc, x1 + 1, j, k)) return true;
    return false;
}

// candidate cells of the substitute search, displacement of the lowest corner
const int neighborDisplacement[26][3] = { { -1, 0, 0 },  { 1, 0, 0 },   { 0, -1, 0 },  { 0, 1, 0 },   { 0, 0, -1 },
                                          { 0, 0, 1 },   { -1, 1, 0 },  { 1, 1, 0 },   { -1, -1, 0 }, { 1, -1, 0 },
                                          { -1, 0, -1 }, { 1, 0, -1 },  { 0, -1, -1 }, { 0, 1, -1 },  { -1, 0, 1 },
                                          { 1, 0, 1 },   { 0, -1, 1 },  { 0, 1, 1 },   { -1, 1, 1 },  { 1, 1, 1 },
                                          { 1, -1, 1 },  { -1, -1, 1 }, { -1, 1, -1 }, { 1, 1, -1 },  { 1, -1, -1 },
                                          { -1, -1, -1 } };

// the index a candidate needs valid on one axis
inline bool insideAxis(int x, int d, int maxX)
{
    // The wanted cell itself must lie inside the array, so one new node per axis is enough to
    // test. With maxX = 10 and x = 8, d = 1 needs node 10 and is refused, while d = -1 needs node
    // 7 and passes; with d = 0 node x + 1 is taken as given.
    const int index = d < 0 ? x - 1 : (d > 0 ? x + 2 : x);
    return index >= 0 && index < maxX;
}
} // namespace

// In the node names E means x1 + 1, N means x2 + 1 and T means x3 + 1, so TSE is node (x1 + 1, x2,
// x3 + 1). The write methods use the same mapping and must change together with this one. No index
// is checked here.
void InterpolationProcessor::readICell(SPtr<DistributionArray3D> f, D3Q27ICell &icell, int x1, int x2, int x3)
{
    DistributionArray3D &d = *f;
    d.getDistribution(icell.BSW, x1, x2, x3);
    d.getDistribution(icell.BSE, x1 + 1, x2, x3);
    d.getDistribution(icell.BNW, x1, x2 + 1, x3);
    d.getDistribution(icell.BNE, x1 + 1, x2 + 1, x3);
    d.getDistribution(icell.TSW, x1, x2, x3 + 1);
    d.getDistribution(icell.TSE, x1 + 1, x2, x3 + 1);
    d.getDistribution(icell.TNW, x1, x2 + 1, x3 + 1);
    d.getDistribution(icell.TNE, x1 + 1, x2 + 1, x3 + 1);
}

void InterpolationProcessor::writeICell(SPtr<DistributionArray3D> f, const D3Q27ICell &icell, int x1, int x2, int x3)
{
    DistributionArray3D &d = *f;
    d.setDistribution(icell.BSW, x1, x2, x3);
    d.setDistribution(icell.BSE, x1 + 1, x2, x3);
    d.setDistribution(icell.BNW, x1, x2 + 1, x3);
    d.setDistribution(icell.BNE, x1 + 1, x2 + 1, x3);
    d.setDistribution(icell.TSW, x1, x2, x3 + 1);
    d.setDistribution(icell.TSE, x1 + 1, x2, x3 + 1);
    d.setDistribution(icell.TNW, x1, x2 + 1, x3 + 1);
    d.setDistribution(icell.TNE, x1 + 1, x2 + 1, x3 + 1);
}

void InterpolationProcessor::writeICellInv(SPtr<DistributionArray3D> f, const D3Q27ICell &icell, int x1, int x2, int x3)
{
    DistributionArray3D &d = *f;
    d.setDistributionInv(icell.BSW, x1, x2, x3);
    d.setDistributionInv(icell.BSE, x1 + 1, x2, x3);
    d.setDistributionInv(icell.BNW, x1, x2 + 1, x3);
    d.setDistributionInv(icell.BNE, x1 + 1, x2 + 1, x3);
    d.setDistributionInv(icell.TSW, x1, x2, x3 + 1);
    d.setDistributionInv(icell.TSE, x1 + 1, x2, x3 + 1);
    d.setDistributionInv(icell.TNW, x1, x2 + 1, x3 + 1);
    d.setDistributionInv(icell.TNE, x1 + 1, x2 + 1, x3 + 1);
}

void InterpolationProcessor::writeINode(SPtr<DistributionArray3D> f, const double *inode, int x1, int x2, int x3)
{
    f->setDistribution(inode, x1, x2, x3);
}

void InterpolationProcessor::writeINodeInv(SPtr<DistributionArray3D> f, const double *inode, int x1, int x2, int x3)
{
    f->setDistributionInv(inode, x1, x2, x3);
}

bool InterpolationProcessor::iCellHasSolid(SPtr<BCArray3D> bcArray, int x1, int x2, int x3)
{
    return hasSolid(*bcArray, x1, x2, x3);
}

int InterpolationProcessor::iCellHowManySolids(SPtr<BCArray3D> bcArray, int x1, int x2, int x3)
{
    // Unlike hasSolid this visits all eight nodes, since the number itself is wanted.
    const BCArray3D &bc = *bcArray;
    int count           = 0;
    for (int k = x3; k <= x3 + 1; ++k)
        for (int j = x2; j <= x2 + 1; ++j)
            for (int i = x1; i <= x1 + 1; ++i)
                if (isSolid(bc, i, j, k)) ++count;
    return count;
}

bool InterpolationProcessor::findNeighborICell(SPtr<BCArray3D> bcArray, SPtr<DistributionArray3D> f, D3Q27ICell &icell,
                                               int maxX1, int maxX2, int maxX3, int x1, int x2, int x3, double &xoff,
                                               double &yoff, double &zoff)
{
    int c[3];
    if (!neighborICell(*bcArray, maxX1, maxX2, maxX3, x1, x2, x3, c)) return false;
    readICell(f, icell, c[0], c[1], c[2]);
    // Wanted minus found: for a wanted corner 5 and a substitute at 4, xoff is 1.
    xoff = x1 - c[0];
    yoff = x2 - c[1];
    zoff = x3 - c[2];
    return true;
}

bool InterpolationProcessor::neighborICell(const BCArray3D &bc, int maxX1, int maxX2, int maxX3, int x1, int x2, int x3,
                                           int c[3])
{
    // The first match wins, so the table's order is the preference: six face neighbours, then
    // twelve across edges, then eight across corners. The wanted cell itself is not a candidate.
    for (const int *d : neighborDisplacement) {
        if (!insideAxis(x1, d[0], maxX1) || !insideAxis(x2, d[1], maxX2) || !insideAxis(x3, d[2], maxX3)) continue;
        // Must follow the range test, because it reads the nodes of the candidate cell.
        if (hasSolid(bc, x1 + d[0], x2 + d[1], x3 + d[2])) continue;
        c[0] = x1 + d[0];
        c[1] = x2 + d[1];
        c[2] = x3 + d[2];
        return true;
    }
    return false;
}

void InterpolationProcessor::setLevelsFromKernel(const LBMKernel &kernel, double nu, int coarseLevel)
{
    double shift[2][3], rates[2][3];
    bool known = true;
    for (int l = 0; l < 2; ++l) {
        // Level n has time step 1 / 2^n and lattice viscosity nu * 2^n; for coarseLevel 1 the two
        // scales are 2 and 4, the time steps 0.5 and 0.25.
        const double scale = (double)(1 << (coarseLevel + l));
        if (!kernel.halfStepForce(1.0 / scale, nu * scale, shift[l])) {
            // Both levels are cleared, since a force known on one level alone would give a false
            // difference between them.
            for (double *s : shift) s[0] = s[1] = s[2] = 0.0;
            break;
        }
    }
    // The collision factor follows from the level's viscosity: nu = 0.01 on level 1 gives 1 /
    // (0.06 + 0.5), about 1.786. The loop ends at the first level without rates.
    for (int l = 0; l < 2 && known; ++l)
        known = kernel.thirdOrderRates(1.0 / (3.0 * nu * (double)(1 << (coarseLevel + l)) + 0.5), coarseLevel + l,
                                       rates[l]);
    // Called even with zeros, so a shift set earlier does not survive.
    setHalfStepForce(shift[0], shift[1]);
    // Rates go in as a pair or not at all; otherwise the setter is not called and the processor
    // stays as it was.
    if (known) setThirdOrderRates(rates[0], rates[1]);
    double bulk[2];
    if (kernel.bulkRate(coarseLevel, bulk[0]) && kernel.bulkRate(coarseLevel + 1, bulk[1]))
        setBulkRates(bulk[0], bulk[1]);
}
