/*
 * Answers geometric queries on a voxel grid, moves and turns the grid, fills closed cavities and
 * exchanges voxels with VTK files. Point and ray queries turn coordinates into indices with
 * nearestIndex and look the voxel up through isSolidVoxel, while cell queries compare bounding
 * boxes without looking at voxels. Rotations and mirrors build a second matrix and swap it in; the
 * quarter turns also update origin, spacing and node counts. Node counts are stored beside the
 * matrix, so counting and cavity fill first check that both agree. Loading must set counts and
 * thresholds before the VTI file is read.
 */
#include "numerics/geometry3d/GbVoxelMatrix3D.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <utility>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbFileInput.h"
#include "basics/utilities/UbFileInputASCII.h"
#include "basics/utilities/UbFileOutput.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbMath.h"
#include "basics/utilities/UbSystem.h"
#include "numerics/geometry3d/creator/GbObject3DFactory.h"
#include "numerics/geometry3d/creator/GbVoxelMatrix3DCreator.h"

// Both values are exactly representable as float, so the direct == and != comparisons in the
// counting, the fill and rotateAroundY are reliable for voxels set from these constants.
const float GbVoxelMatrix3D::SOLID = 1.0f;
const float GbVoxelMatrix3D::FLUID = 0.0f;

namespace
{
/// 1.0 or one of its single-precision neighbours (0.9999999f is 1 - 2^-23).
bool nearSolid(const float &value) { return std::fabs(value - 1.0f) <= FLT_EPSILON; }

/// Voxel count of the three dimensions, refused when negative or beyond 64 bits.
std::uint64_t voxelCount(long long n1, long long n2, long long n3)
{
    if (n1 < 0 || n2 < 0 || n3 < 0) throw UbException(UB_EXARGS, "negative voxel count");
    const std::uint64_t a = static_cast<std::uint64_t>(n1), b = static_cast<std::uint64_t>(n2),
                        c = static_cast<std::uint64_t>(n3);
    // Dividing instead of multiplying detects the overflow before it happens, and the test for a
    // != 0 keeps the division defined.
    if (a != 0 && b > UINT64_MAX / a) throw UbException(UB_EXARGS, "voxel count too large");
    // The product a * b cannot wrap here because the line above has already bounded it. With a = b
    // = 2147483647 the product still fits, but the quotient is then 4, so any c above 4 is
    // refused.
    if (a * b != 0 && c > UINT64_MAX / (a * b)) throw UbException(UB_EXARGS, "voxel count too large");
    return a * b * c;
}
} // namespace

GbVoxelMatrix3D::GbVoxelMatrix3D() { name = "VoxelMatrix3D"; }

GbVoxelMatrix3D::GbVoxelMatrix3D(int nx1, int nx2, int nx3, float initVal, double lowerThreshold_,
                                 double upperThreshold_)
    : nodesX1(nx1), nodesX2(nx2), nodesX3(nx3), lowerThreshold(lowerThreshold_), upperThreshold(upperThreshold_)
{
    // Called for its exceptions alone, the result is dropped. It has to precede the resize, which
    // would otherwise receive negative or overflowing dimensions.
    voxelCount(nx1, nx2, nx3);
    name = "VoxelMatrix3D";
    voxelMatrix.resize(nx1, nx2, nx3, initVal);
}

// The node counts are taken from the parameter and not from the member voxelMatrix, which is
// declared after them and therefore not yet constructed when they are initialised.
GbVoxelMatrix3D::GbVoxelMatrix3D(const Matrix3D &matrix, double lowerThreshold_, double upperThreshold_)
    : nodesX1(static_cast<int>(matrix.getNX1())), nodesX2(static_cast<int>(matrix.getNX2())),
      nodesX3(static_cast<int>(matrix.getNX3())), lowerThreshold(lowerThreshold_), upperThreshold(upperThreshold_),
      voxelMatrix(matrix)
{
    name = "VoxelMatrix3D";
}

// Copies voxels, thresholds, origin and spacing into a new object that the caller owns. The
// transfer file name, the two flags and the solid and fluid counts start at their defaults in the
// clone, so setTransferViaFilename is needed before the clone can be written.
GbVoxelMatrix3D *GbVoxelMatrix3D::clone()
{
    auto *vm = new GbVoxelMatrix3D(voxelMatrix, lowerThreshold, upperThreshold);
    vm->setVoxelMatrixMininum(minX1, minX2, minX3);
    vm->setVoxelMatrixDelta(deltaX1, deltaX2, deltaX3);
    return vm;
}

GbObject3DCreator *GbVoxelMatrix3D::getCreator() { return GbVoxelMatrix3DCreator::getInstance(); }

void GbVoxelMatrix3D::setVoxelMatrixMininum(double x1, double x2, double x3)
{
    minX1 = x1;
    minX2 = x2;
    minX3 = x3;
}

void GbVoxelMatrix3D::setVoxelMatrixDelta(double dx1, double dx2, double dx3)
{
    deltaX1 = dx1;
    deltaX2 = dx2;
    deltaX3 = dx3;
}

// The name is used verbatim by write and read, so it must include the suffix that the VTI writer
// appends: a file written with the name geo is called geo.ascii.vti.
void GbVoxelMatrix3D::setTransferViaFilename(bool transfer, const std::string &vtiFile)
{
    transferViaFilename = transfer;
    vtiFileName         = vtiFile;
}

// Needed after a change that alters the matrix dimensions. Without it checkNodeCounts would throw
// after a quarter turn of a grid with unequal sides.
void GbVoxelMatrix3D::syncNodeCounts()
{
    nodesX1 = static_cast<int>(voxelMatrix.getNX1());
    nodesX2 = static_cast<int>(voxelMatrix.getNX2());
    nodesX3 = static_cast<int>(voxelMatrix.getNX3());
}

// ---------------------------------------------------------------------------------------------
// geometry

void GbVoxelMatrix3D::translate(const double &x1, const double &x2, const double &x3)
{
    // Moving the origin is enough, because voxel positions are derived from it and the indices
    // stay as they are.
    minX1 += x1;
    minX2 += x2;
    minX3 += x3;
    notifyObserversObjectChanged();
}

// Shifts by the distance between the wanted and the present centroid. With origin 0, spacing 1 and
// 10 voxels the centroid is 5, so a target of 7 translates by 2. Observers are notified through
// translate.
void GbVoxelMatrix3D::setCenterCoordinates(const double &x1, const double &x2, const double &x3)
{
    translate(x1 - getX1Centroid(), x2 - getX2Centroid(), x3 - getX3Centroid());
}

// Index 0 covers the points less than half a spacing to either side of min. With min 0 and delta
// 0.5 the point 1.3 gives t = 2.6 and index 3. The result may lie outside the grid; callers leave
// that decision to isSolidVoxel or do their own range check. The spacing must not be 0.
int GbVoxelMatrix3D::nearestIndex(const double &x, const double &min, const double &delta)
{
    const double t = (x - min) / delta;
    if (std::fabs(t) < 1e-11) return 0;
    // clamp before the conversion so that far points stay outside instead of overflowing
    if (t >= static_cast<double>(INT_MAX)) return INT_MAX;
    // The two int limits double as markers for points far outside, which
    // getIntersectionRaytraceFactor tests before it steps to a neighbour.
    if (t <= static_cast<double>(INT_MIN)) return INT_MIN;
    // The cast truncates towards zero, so the half must carry the sign of t. For t = -0.6 this
    // gives -1, outside the grid, whereas adding 0.5 would give 0 and pull the point into the
    // first voxel.
    return static_cast<int>(t < 0.0 ? t - 0.5 : t + 0.5);
}

// Indices outside the grid count as not solid, so callers may pass the result of nearestIndex or a
// neighbour index unchecked.
bool GbVoxelMatrix3D::isSolidVoxel(int i1, int i2, int i3) const
{
    if (i1 < 0 || i2 < 0 || i3 < 0) return false;
    if (static_cast<std::uint64_t>(i1) >= voxelMatrix.getNX1() ||
        static_cast<std::uint64_t>(i2) >= voxelMatrix.getNX2() ||
        static_cast<std::uint64_t>(i3) >= voxelMatrix.getNX3())
        return false;
    // Accepts values next to 1 as well, unlike the counting and the fill, which compare exactly.
    return nearSolid(voxelMatrix(i1, i2, i3));
}

bool GbVoxelMatrix3D::isPointInGbObject3D(const double &x1p, const double &x2p, const double &x3p)
{
    return isSolidVoxel(nearestIndex(x1p, minX1, deltaX1), nearestIndex(x2p, minX2, deltaX2),
                        nearestIndex(x3p, minX3, deltaX3));
}

bool GbVoxelMatrix3D::isPointInGbObject3D(const double &x1p, const double &x2p, const double &x3p,
                                          bool &pointIsOnBoundary)
{
    // No boundary is distinguished on the voxel grid: the flag is false for inside and outside
    // points alike.
    pointIsOnBoundary = false;
    return isPointInGbObject3D(x1p, x2p, x3p);
}

// Never claims that a cell is completely inside. As a result isCellCuttingGbObject3D gives the
// same answer as isCellInsideOrCuttingGbObject3D, and a cell surrounded by solid voxels is
// reported as cutting.
bool GbVoxelMatrix3D::isCellInsideGbObject3D(const double &, const double &, const double &, const double &,
                                             const double &, const double &)
{
    return false;
}

bool GbVoxelMatrix3D::isCellCuttingGbObject3D(const double &x1a, const double &x2a, const double &x3a,
                                              const double &x1b, const double &x2b, const double &x3b)
{
    if (isCellInsideGbObject3D(x1a, x2a, x3a, x1b, x2b, x3b)) return false;
    return isCellInsideOrCuttingGbObject3D(x1a, x2a, x3a, x1b, x2b, x3b);
}

// Tests whether the cell overlaps the bounding box, one axis at a time: the boxes are apart as
// soon as the distance of their centres exceeds half the sum of their widths. Voxel values are not
// consulted, so a cell over fluid voxels is reported too. The corners may be given in either order
// because the widths are taken as absolute values.
bool GbVoxelMatrix3D::isCellInsideOrCuttingGbObject3D(const double &x1a, const double &x2a, const double &x3a,
                                                      const double &x1b, const double &x2b, const double &x3b)
{
    // The tolerance lets touching boxes count as overlapping. For a box from 0 to 4 and a cell
    // from 4 to 5 the centres are 2.5 apart and half the widths sum to 2.5, so the axis does not
    // separate them.
    if (std::fabs(getX1Centroid() - 0.5 * (x1a + x1b)) >
        0.5 * (std::fabs(x1b - x1a) + (getX1Maximum() - getX1Minimum())) + 1e-11)
        return false;
    if (std::fabs(getX2Centroid() - 0.5 * (x2a + x2b)) >
        0.5 * (std::fabs(x2b - x2a) + (getX2Maximum() - getX2Minimum())) + 1e-11)
        return false;
    if (std::fabs(getX3Centroid() - 0.5 * (x3a + x3b)) >
        0.5 * (std::fabs(x3b - x3a) + (getX3Maximum() - getX3Minimum())) + 1e-11)
        return false;
    return true;
}

// Looks at exactly one neighbour, the voxel one step away along the signs of the direction, and
// does not follow the ray further. The distance is measured between voxel centres, so the position
// of the point within its own voxel has no influence.
double GbVoxelMatrix3D::getIntersectionRaytraceFactor(const double &x1, const double &x2, const double &x3,
                                                      const double &rx1, const double &rx2, const double &rx3)
{
    const double r[3] = { rx1, rx2, rx3 };
    for (double c : r) {
        const double a = std::fabs(c);
        // Each component is checked by itself against 0, 1 and the two diagonal factors. The
        // negated form also refuses NaN, for which each comparison inside the brackets is false.
        if (!(a < 1e-11 || std::fabs(a - 1.0) < 1e-11 || std::fabs(a - UbMath::one_over_sqrt2) < 1e-11 ||
              std::fabs(a - UbMath::one_over_sqrt3) < 1e-11))
            throw UbException(UB_EXARGS, "nur fuer diskrete Boltzmannrichungen implementiert!!!");
    }
    int s[3];
    // Reduces the normalised direction to index steps, so (0.7071, -0.7071, 0) becomes (1, -1, 0).
    // The threshold matches the one that accepted a component as zero above.
    for (int i = 0; i < 3; ++i) s[i] = r[i] > 1e-11 ? 1 : (r[i] < -1e-11 ? -1 : 0);

    const int n1 = nearestIndex(x1, minX1, deltaX1);
    const int n2 = nearestIndex(x2, minX2, deltaX2);
    const int n3 = nearestIndex(x3, minX3, deltaX3);
    // the neighbour of an index at the int range's end lies outside anyway
    if (n1 == INT_MAX || n2 == INT_MAX || n3 == INT_MAX || n1 == INT_MIN || n2 == INT_MIN || n3 == INT_MIN) return 0.0;
    if (!isSolidVoxel(n1 + s[0], n2 + s[1], n3 + s[2])) return 0.0;

    // The link length comes from the spacings and not from the direction vector. For steps (1, 1,
    // 0) and a spacing of 0.5 it is the root of 0.5, about 0.707, and the result is about 0.354. A
    // zero direction yields 0 even inside a solid voxel.
    const double d1 = s[0] * deltaX1, d2 = s[1] * deltaX2, d3 = s[2] * deltaX3;
    return 0.5 * std::sqrt(d1 * d1 + d2 * d2 + d3 * d3);
}

GbLine3D *GbVoxelMatrix3D::createClippedLine3D(GbPoint3D &, GbPoint3D &)
{
    throw UbException(UB_EXARGS, "not implemented");
}

std::vector<GbTriangle3D *> GbVoxelMatrix3D::getSurfaceTriangleSet()
{
    std::cerr << "vector<GbTriangle3D*> GbVoxelMatrix3D::getSurfaceTriangleSet() - benoetigt MARCHING_CUBE paket aus "
                 "3rdParty"
              << std::endl;
    return std::vector<GbTriangle3D *>();
}

void GbVoxelMatrix3D::addSurfaceTriangleSet(std::vector<UbTupleFloat3> &, std::vector<UbTupleInt3> &)
{
    UBLOG(logINFO, " GbVoxelMatrix3D addSurfaceTriangleSet start");
    if (!addSurfaceTriangleSetFlag) {
        UBLOG(logINFO, " GbVoxelMatrix3D addSurfaceTriangleSet end without TriangleSetCreation");
        return;
    }
    std::cerr << "void GbVoxelMatrix3D.addSurfaceTriangleSet  - benoetigt MARCHING_CUBE paket aus 3rdParty"
              << std::endl;
    UBLOG(logINFO, " GbVoxelMatrix3D addSurfaceTriangleSet end");
}

// ---------------------------------------------------------------------------------------------
// counting and cavity fill

void GbVoxelMatrix3D::checkNodeCounts() const
{
    // The two can drift apart: getVoxelMatrix hands out a writable reference, and a load that
    // throws while reading the VTI file leaves new counts beside the old matrix. Passing this
    // check guarantees that loops over the node counts stay inside the matrix.
    if (static_cast<std::uint64_t>(nodesX1) != voxelMatrix.getNX1() ||
        static_cast<std::uint64_t>(nodesX2) != voxelMatrix.getNX2() ||
        static_cast<std::uint64_t>(nodesX3) != voxelMatrix.getNX3())
        throw UbException(UB_EXARGS, "node counts differ from the dimensions of the voxel matrix");
}

// Counts the voxels that equal SOLID exactly and derives the fluid number by subtraction, so
// intermediate values such as 0.5 are counted as fluid. The results are a snapshot and must be
// recomputed after the voxels change.
void GbVoxelMatrix3D::calculateNumberOfSolidAndFluid()
{
    checkNodeCounts();
    numberOfSolid = 0;
    for (int x3 = 0; x3 < nodesX3; ++x3)
        for (int x2 = 0; x2 < nodesX2; ++x2)
            for (int x1 = 0; x1 < nodesX1; ++x1)
                if (voxelMatrix(x1, x2, x3) == SOLID) ++numberOfSolid;
    // Widening the first factor makes the whole product 64 bits wide. A grid of 2000 voxels per
    // side holds 8000000000 of them, which an int cannot represent.
    numberOfFluid = static_cast<std::int64_t>(nodesX1) * nodesX2 * nodesX3 - numberOfSolid;
}

// Flood fill in waves: tempMatrix starts fully solid, and the region reachable from the seed is
// carved out of it as fluid. Fluid voxels that are not reached keep the solid value, and so do
// voxels with values other than FLUID, because the fill does not enter them.
void GbVoxelMatrix3D::setClosedVoidSpaceToSolid()
{
    checkNodeCounts();
    tempMatrix = Matrix3D(nodesX1, nodesX2, nodesX3, SOLID);
    // Marks the voxels already carved, so that the waves do not run back and the loop ends.
    flagMatrix = CbArray3D<char, IndexerX3X2X1>(nodesX1, nodesX2, nodesX3, 0);

    // The seed is the first fluid voxel with x1 running fastest and x3 slowest. It decides which
    // region survives, so it has to belong to the fluid that shall be kept. A seed[0] that is no
    // longer negative also stops the two outer loops.
    int seed[3] = { -1, -1, -1 };
    for (int x3 = 0; x3 < nodesX3 && seed[0] < 0; ++x3)
        for (int x2 = 0; x2 < nodesX2 && seed[0] < 0; ++x2)
            for (int x1 = 0; x1 < nodesX1; ++x1)
                if (voxelMatrix(x1, x2, x3) == FLUID) {
                    seed[0] = x1;
                    seed[1] = x2;
                    seed[2] = x3;
                    break;
                }
    // Without a fluid voxel there is nothing to fill, and the matrix keeps its values, including
    // any that are neither SOLID nor FLUID.
    if (seed[0] < 0) return;

    UBLOG(logINFO, "setClosedVoidSpaceToSolid:start");
    x1Nbr.push_back(seed[0]);
    x2Nbr.push_back(seed[1]);
    x3Nbr.push_back(seed[2]);

    while (!x1Nbr.empty()) {
        // findFluidNeighbor appends to the Temp lists and leaves the lists walked here alone, so
        // their size and elements stay valid during the loop.
        for (std::size_t i = 0; i < x1Nbr.size(); ++i) findFluidNeighbor(x1Nbr[i], x2Nbr[i], x3Nbr[i]);
        // The voxels just found become the next wave. The old wave ends up in the Temp lists and
        // must be cleared, or it would be processed again and the loop would not end.
        x1Nbr.swap(x1NbrTemp);
        x2Nbr.swap(x2NbrTemp);
        x3Nbr.swap(x3NbrTemp);
        x1NbrTemp.clear();
        x2NbrTemp.clear();
        x3NbrTemp.clear();
    }
    UBLOG(logINFO, "setClosedVoidSpaceToSolid:end");
    // Replaces the matrix once the fill is complete; until then findFluidNeighbor needs the
    // original values to tell fluid from wall.
    voxelMatrix = tempMatrix;
}

void GbVoxelMatrix3D::findFluidNeighbor(int cx1, int cx2, int cx3)
{
    // The offsets include 0, 0, 0 on purpose: the seed is not marked beforehand and is carved here
    // by its own visit. Skipping the centre would leave an isolated seed voxel solid. Diagonal
    // steps count as connected, so fluid also passes between two solids that touch at an edge.
    for (int k3 = -1; k3 <= 1; ++k3)
        for (int k2 = -1; k2 <= 1; ++k2)
            for (int k1 = -1; k1 <= 1; ++k1) {
                const int j1 = cx1 + k1, j2 = cx2 + k2, j3 = cx3 + k3;
                // Must come before the accesses below, since voxels at the rim have neighbours
                // outside the matrix.
                if (j1 < 0 || j2 < 0 || j3 < 0 || j1 >= nodesX1 || j2 >= nodesX2 || j3 >= nodesX3) continue;
                if (voxelMatrix(j1, j2, j3) != FLUID || flagMatrix(j1, j2, j3)) continue;
                tempMatrix(j1, j2, j3) = FLUID;
                // Setting the flag when the voxel is queued, not when it is processed, keeps
                // several voxels of one wave from queuing the same neighbour.
                flagMatrix(j1, j2, j3) = 1;
                x1NbrTemp.push_back(j1);
                x2NbrTemp.push_back(j2);
                x3NbrTemp.push_back(j3);
            }
}

// ---------------------------------------------------------------------------------------------
// rotations and mirrors

void GbVoxelMatrix3D::rotate90aroundX() { rotate90aroundX(getX1Centroid(), getX2Centroid(), getX3Centroid()); }
// A turn about its own centroid keeps the centre of the box in place, even though the side lengths
// are exchanged.
void GbVoxelMatrix3D::rotate90aroundY() { rotate90aroundY(getX1Centroid(), getX2Centroid(), getX3Centroid()); }
void GbVoxelMatrix3D::rotate90aroundZ() { rotate90aroundZ(getX1Centroid(), getX2Centroid(), getX3Centroid()); }

// Turns the grid by 90 degrees from x2 towards x3 about the axis through (cX2, cX3): an offset (a,
// b) from the axis becomes (-b, a). The x1 coordinate of the axis has no effect on the result and
// is left unnamed.
void GbVoxelMatrix3D::rotate90aroundX(double /*cX1*/, double cX2, double cX3)
{
    const int N1 = static_cast<int>(voxelMatrix.getNX1()), N2 = static_cast<int>(voxelMatrix.getNX2()),
              N3          = static_cast<int>(voxelMatrix.getNX3());
    // Both origins must be computed before the swap, because getX3Maximum reads the present matrix
    // size and spacing. The old upper end of x3 becomes the lower end of x2. For x2 from 0 to 4,
    // x3 from 0 to 2 and the centre (2, 1) the new origin is (1, -1).
    const double newMinX2 = cX2 - (getX3Maximum() - cX3);
    const double newMinX3 = cX3 + (minX2 - cX2);

    // A separate matrix is needed since the sizes of x2 and x3 change places. Reversing the i3
    // index matches the sign change in the turn: with N3 = 4 the layer 0 moves to index 3.
    Matrix3D rotated(N1, N3, N2);
    for (int i3 = 0; i3 < N3; ++i3)
        for (int i2 = 0; i2 < N2; ++i2)
            for (int i1 = 0; i1 < N1; ++i1) rotated(i1, N3 - 1 - i3, i2) = voxelMatrix(i1, i2, i3);
    std::swap(voxelMatrix, rotated);

    minX2 = newMinX2;
    minX3 = newMinX3;
    // Spacing belongs to the axis that was turned, so it has to follow the voxels or the box would
    // be stretched.
    std::swap(deltaX2, deltaX3);
    syncNodeCounts();
}

// Turns from x3 towards x1, so an offset (a, b) in (x1, x3) becomes (b, -a). This is the same
// sense as rotateAroundY with a positive angle, but it is exact and moves the box along with the
// voxels.
void GbVoxelMatrix3D::rotate90aroundY(double cX1, double /*cX2*/, double cX3)
{
    const int N1 = static_cast<int>(voxelMatrix.getNX1()), N2 = static_cast<int>(voxelMatrix.getNX2()),
              N3          = static_cast<int>(voxelMatrix.getNX3());
    // The lower end of x3 becomes the lower end of x1, while the upper end of x1 becomes the lower
    // end of x3. As in the other quarter turns, the old extents must still be in place here.
    const double newMinX1 = cX1 + (minX3 - cX3);
    const double newMinX3 = cX3 - (getX1Maximum() - cX1);

    Matrix3D rotated(N3, N2, N1);
    for (int i3 = 0; i3 < N3; ++i3)
        for (int i2 = 0; i2 < N2; ++i2)
            for (int i1 = 0; i1 < N1; ++i1) rotated(i3, i2, N1 - 1 - i1) = voxelMatrix(i1, i2, i3);
    std::swap(voxelMatrix, rotated);

    minX1 = newMinX1;
    minX3 = newMinX3;
    std::swap(deltaX1, deltaX3);
    syncNodeCounts();
}

// Turns from x1 towards x2: an offset (a, b) becomes (-b, a), which is why the i2 index is
// reversed and i1 is taken over unchanged.
void GbVoxelMatrix3D::rotate90aroundZ(double cX1, double cX2, double /*cX3*/)
{
    const int N1 = static_cast<int>(voxelMatrix.getNX1()), N2 = static_cast<int>(voxelMatrix.getNX2()),
              N3          = static_cast<int>(voxelMatrix.getNX3());
    const double newMinX1 = cX1 - (getX2Maximum() - cX2);
    const double newMinX2 = cX2 + (minX1 - cX1);

    Matrix3D rotated(N2, N1, N3);
    for (int i3 = 0; i3 < N3; ++i3)
        for (int i2 = 0; i2 < N2; ++i2)
            for (int i1 = 0; i1 < N1; ++i1) rotated(N2 - 1 - i2, i1, i3) = voxelMatrix(i1, i2, i3);
    std::swap(voxelMatrix, rotated);

    minX1 = newMinX1;
    minX2 = newMinX2;
    std::swap(deltaX1, deltaX2);
    syncNodeCounts();
}

// Reverses the voxel order along x1 and leaves origin, spacing and sizes alone, so the box stays
// in place and no syncNodeCounts is needed. With N1 = 4 the indices 0, 1, 2, 3 become 3, 2, 1, 0;
// a second call restores the matrix.
void GbVoxelMatrix3D::mirrorX()
{
    const int N1 = static_cast<int>(voxelMatrix.getNX1()), N2 = static_cast<int>(voxelMatrix.getNX2()),
              N3 = static_cast<int>(voxelMatrix.getNX3());
    Matrix3D m(N1, N2, N3);
    for (int i3 = 0; i3 < N3; ++i3)
        for (int i2 = 0; i2 < N2; ++i2)
            for (int i1 = 0; i1 < N1; ++i1) m(N1 - 1 - i1, i2, i3) = voxelMatrix(i1, i2, i3);
    std::swap(voxelMatrix, m);
}

void GbVoxelMatrix3D::mirrorY()
{
    const int N1 = static_cast<int>(voxelMatrix.getNX1()), N2 = static_cast<int>(voxelMatrix.getNX2()),
              N3 = static_cast<int>(voxelMatrix.getNX3());
    Matrix3D m(N1, N2, N3);
    for (int i3 = 0; i3 < N3; ++i3)
        for (int i2 = 0; i2 < N2; ++i2)
            for (int i1 = 0; i1 < N1; ++i1) m(i1, N2 - 1 - i2, i3) = voxelMatrix(i1, i2, i3);
    std::swap(voxelMatrix, m);
}

void GbVoxelMatrix3D::mirrorZ()
{
    const int N1 = static_cast<int>(voxelMatrix.getNX1()), N2 = static_cast<int>(voxelMatrix.getNX2()),
              N3 = static_cast<int>(voxelMatrix.getNX3());
    Matrix3D m(N1, N2, N3);
    for (int i3 = 0; i3 < N3; ++i3)
        for (int i2 = 0; i2 < N2; ++i2)
            for (int i1 = 0; i1 < N1; ++i1) m(i1, i2, N3 - 1 - i3) = voxelMatrix(i1, i2, i3);
    std::swap(voxelMatrix, m);
}

// Sends each solid voxel forward to its nearest target index while the grid itself stays where it
// is. The axis runs through the coordinate origin, not the centroid, so solid parts can leave the
// grid and are lost. The grid should therefore be placed around the axis first.
void GbVoxelMatrix3D::rotateAroundY(double theta)
{
    const int N1 = static_cast<int>(voxelMatrix.getNX1()), N2 = static_cast<int>(voxelMatrix.getNX2()),
              N3 = static_cast<int>(voxelMatrix.getNX3());
    // Starting from fluid means that targets hit by no voxel stay fluid, and source values other
    // than SOLID are not carried over.
    Matrix3D m(N1, N2, N3, FLUID);
    const double c = std::cos(theta), s = std::sin(theta);
    for (int i3 = 0; i3 < N3; ++i3)
        for (int i2 = 0; i2 < N2; ++i2)
            for (int i1 = 0; i1 < N1; ++i1) {
                if (voxelMatrix(i1, i2, i3) != SOLID) continue;
                const double X = minX1 + i1 * deltaX1, Z = minX3 + i3 * deltaX3;
                // With origin -5 and spacing 1 on both axes, voxel (7, 6) lies at X = 2, Z = 1. A
                // turn by 90 degrees takes it to Xr = 1, Zr = -2, which is voxel (6, 3).
                const double Xr = c * X + s * Z, Zr = c * Z - s * X;
                const int j1 = nearestIndex(Xr, minX1, deltaX1), j3 = nearestIndex(Zr, minX3, deltaX3);
                if (j1 >= 1 && j1 < N1 && j3 >= 1 && j3 < N3) m(j1, i2, j3) = voxelMatrix(i1, i2, i3);
            }
    std::swap(voxelMatrix, m);

    // close single-voxel holes left by the re-sampling
    for (int i3 = 0; i3 < N3 - 1; ++i3)
        for (int i2 = 0; i2 < N2; ++i2)
            for (int cx = 0; cx < N1; ++cx) {
                // Counts the 3 by 3 block in the x1-x3 plane, centre included. A count of 8 is
                // either a hole with eight solid neighbours or a solid centre, for which the
                // assignment changes nothing. Rim voxels reach 6 at most and are not filled.
                // Filling in place does not influence later counts that matter, since the
                // neighbours of a filled hole are already solid.
                int count = 0;
                for (int k3 = i3 - 1; k3 <= i3 + 1; ++k3)
                    for (int k1 = cx - 1; k1 <= cx + 1; ++k1)
                        if (k1 >= 0 && k3 >= 0 && k1 < N1 && k3 < N3 && voxelMatrix(k1, i2, k3) == SOLID) ++count;
                if (count == 8) voxelMatrix(cx, i2, i3) = SOLID;
            }
}

// ---------------------------------------------------------------------------------------------
// files

namespace
{
// Creates the directory only after a first failed attempt, then tries once more. The returned
// handle is not null and must be handed to closeChecked by the caller.
FILE *openForWriting(const std::string &fn, const char *mode)
{
    FILE *file = std::fopen(fn.c_str(), mode);
    if (!file) {
        const std::string path = UbSystem::getPathFromString(fn);
        if (!path.empty()) {
            UbSystem::makeDirectory(path, 3);
            file = std::fopen(fn.c_str(), mode);
        }
    }
    if (!file) throw UbException(UB_EXARGS, "can not open " + fn);
    return file;
}

FILE *reopen(const std::string &fn, const char *mode)
{
    FILE *file = std::fopen(fn.c_str(), mode);
    if (!file) throw UbException(UB_EXARGS, "can not open " + fn);
    return file;
}

// Lets the writers skip checks on each single output call, because the stream remembers an earlier
// error.
void closeChecked(FILE *file, const std::string &fn)
{
    // The error state has to be read before fclose, after which the handle is invalid. Buffered
    // data is flushed by fclose, so a full disk may show up just there; the file is closed before
    // the exception is thrown.
    const bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || failed) throw UbException(UB_EXARGS, "couldn't write file " + fn);
}
} // namespace

void GbVoxelMatrix3D::writeToLegacyVTKASCII(const std::string &fileName)
{
    const std::string fn = fileName + ".ascii.vtk";
    FILE *file           = openForWriting(fn, "w");
    const int N1 = static_cast<int>(voxelMatrix.getNX1()), N2 = static_cast<int>(voxelMatrix.getNX2()),
              N3 = static_cast<int>(voxelMatrix.getNX3());
    std::fprintf(file, "# vtk DataFile Version 2.0\n");
    std::fprintf(file, "vtk output\n");
    std::fprintf(file, "ASCII\n");
    std::fprintf(file, "DATASET STRUCTURED_POINTS\n");
    std::fprintf(file, "DIMENSIONS %d %d %d\n", N1, N2, N3);
    std::fprintf(file, "ORIGIN %g %g %g\n", minX1, minX2, minX3);
    std::fprintf(file, "SPACING %g %g %g\n", deltaX1, deltaX2, deltaX3);
    // Voxels are written as point data, which places each value at origin + i * spacing, the voxel
    // centre used by nearestIndex.
    std::fprintf(file, "POINT_DATA %llu\n", static_cast<unsigned long long>(voxelMatrix.getDataVector().size()));
    std::fprintf(file, "SCALARS Geo float\n");
    std::fprintf(file, "LOOKUP_TABLE default\n");
    // Values leave in storage order, while VTK expects x1 to run fastest; the output thus depends
    // on the layout given by IndexerX3X2X1.
    for (const float v : voxelMatrix.getDataVector()) std::fprintf(file, "%g ", v);
    std::fprintf(file, "\n");
    closeChecked(file, fn);
}

void GbVoxelMatrix3D::writeToLegacyVTKBinary(const std::string &fileName)
{
    const std::string fn = fileName + ".binary.vtk";
    FILE *file           = openForWriting(fn, "w");
    const int N1 = static_cast<int>(voxelMatrix.getNX1()), N2 = static_cast<int>(voxelMatrix.getNX2()),
              N3 = static_cast<int>(voxelMatrix.getNX3());
    std::fprintf(file, "# vtk DataFile Version 3.0\n");
    std::fprintf(file, "vtk output\n");
    std::fprintf(file, "BINARY\n");
    std::fprintf(file, "DATASET STRUCTURED_POINTS\n");
    std::fprintf(file, "DIMENSIONS %d %d %d\n", N1, N2, N3);
    std::fprintf(file, "ORIGIN %g %g %g\n", minX1, minX2, minX3);
    std::fprintf(file, "SPACING %g %g %g\n", deltaX1, deltaX2, deltaX3);
    std::fprintf(file, "POINT_DATA %llu\n", static_cast<unsigned long long>(voxelMatrix.getDataVector().size()));
    std::fprintf(file, "SCALARS Geo float\n");
    // The line break is missing here deliberately: it is written after reopening in binary mode,
    // so that exactly one byte separates the header from the data.
    std::fprintf(file, "LOOKUP_TABLE default");
    closeChecked(file, fn);

    // Binary mode matters on Windows, where text mode would expand each byte of value 10 into two
    // and shift the floats behind it.
    file = reopen(fn, "ab");
    std::fputc('\n', file);
    for (const float v : voxelMatrix.getDataVector()) { // big-endian
        unsigned char b[4];
        std::memcpy(b, &v, 4);
        // Reversing the bytes presumes a little-endian host. The value 1.0f lies in memory as 00
        // 00 80 3F and is written as 3F 80 00 00.
        const unsigned char r[4] = { b[3], b[2], b[1], b[0] };
        std::fwrite(r, 1, 4, file);
    }
    std::fputc('\n', file);
    closeChecked(file, fn);
}

void GbVoxelMatrix3D::writeToVTKImageDataASCII(const std::string &fileName)
{
    const std::string fn = fileName + ".ascii.vti";
    FILE *file           = openForWriting(fn, "w");
    const int N1 = static_cast<int>(voxelMatrix.getNX1()), N2 = static_cast<int>(voxelMatrix.getNX2()),
              N3 = static_cast<int>(voxelMatrix.getNX3());
    std::fprintf(file,
                 "<VTKFile type=\"ImageData\" version=\"1.0\" byte_order=\"LittleEndian\" header_type=\"UInt64\">\n");
    // Extents are inclusive indices, so 10 voxels are written as 0 to 9.
    std::fprintf(file, "  <ImageData WholeExtent=\"%d %d %d %d %d %d\" Origin=\"%g %g %g\" Spacing=\"%g %g %g\">\n", 0,
                 N1 - 1, 0, N2 - 1, 0, N3 - 1, minX1, minX2, minX3, deltaX1, deltaX2, deltaX3);
    std::fprintf(file, "  <Piece Extent=\"%d %d %d %d %d %d\">\n", 0, N1 - 1, 0, N2 - 1, 0, N3 - 1);
    std::fprintf(file, "    <PointData Scalars=\"VoxelMatrix\">\n");
    // This ends the fifth header line, and the values begin on the sixth.
    // readMatrixFromVtiASCIIFile skips exactly five lines, so a line added or removed above has to
    // be matched there.
    std::fprintf(file, "      <DataArray type=\"Float32\" Name=\"VoxelMatrix\" format=\"ascii\" RangeMin=\"0\" "
                       "RangeMax=\"1\">\n        ");
    for (const float v : voxelMatrix.getDataVector()) std::fprintf(file, "%g ", v);
    std::fprintf(file, "\n      </DataArray>\n");
    std::fprintf(file, "    </PointData>\n");
    std::fprintf(file, "    <CellData>\n");
    std::fprintf(file, "    </CellData>\n");
    std::fprintf(file, "  </Piece>\n");
    std::fprintf(file, "  </ImageData>\n");
    std::fprintf(file, "</VTKFile>\n");
    closeChecked(file, fn);
}

void GbVoxelMatrix3D::writeToVTKImageDataAppended(const std::string &fileName)
{
    const std::string fn = fileName + ".appended.vti";
    FILE *file           = openForWriting(fn, "w");
    const int N1         = static_cast<int>(static_cast<std::uint32_t>(voxelMatrix.getNX1()));
    const int N2         = static_cast<int>(static_cast<std::uint32_t>(voxelMatrix.getNX2()));
    const int N3         = static_cast<int>(static_cast<std::uint32_t>(voxelMatrix.getNX3()));
    std::fprintf(file,
                 "<VTKFile type=\"ImageData\" version=\"1.0\" byte_order=\"LittleEndian\" header_type=\"UInt64\">\n");
    std::fprintf(file, "  <ImageData WholeExtent=\"%d %d %d %d %d %d\" Origin=\"%g %g %g\" Spacing=\"%g %g %g\">\n", 0,
                 N1 - 1, 0, N2 - 1, 0, N3 - 1, minX1, minX2, minX3, deltaX1, deltaX2, deltaX3);
    std::fprintf(file, "  <Piece Extent=\"%d %d %d %d %d %d\">\n", 0, N1 - 1, 0, N2 - 1, 0, N3 - 1);
    std::fprintf(file, "    <PointData Scalars=\"VoxelMatrix\">\n");
    std::fprintf(file, "      <DataArray type=\"Float32\" Name=\"VoxelMatrix\" format=\"appended\" RangeMin=\"0\" "
                       "RangeMax=\"1\" offset=\"0\" />\n");
    std::fprintf(file, "    </PointData>\n");
    std::fprintf(file, "    <CellData>\n");
    std::fprintf(file, "    </CellData>\n");
    std::fprintf(file, "  </Piece>\n");
    std::fprintf(file, "  </ImageData>\n");
    std::fprintf(file, "  <AppendedData encoding=\"raw\">\n");
    // The underscore marks the start of the raw block, and offset 0 refers to the byte right after
    // it. No line break may follow.
    std::fprintf(file, "   _");
    closeChecked(file, fn);

    file                      = reopen(fn, "ab");
    const auto &data          = voxelMatrix.getDataVector();
    // The block begins with its length in bytes, in the 64-bit form announced by header_type: 1000
    // voxels give 4000. Length and floats are written in the byte order of the host, which must
    // agree with the LittleEndian attribute.
    const std::uint64_t bytes = 4ull * data.size();
    std::fwrite(&bytes, sizeof(bytes), 1, file);
    if (!data.empty()) std::fwrite(data.data(), sizeof(float), data.size(), file);
    closeChecked(file, fn);

    file = reopen(fn, "a");
    std::fprintf(file, "\n  </AppendedData>\n");
    std::fprintf(file, "</VTKFile>\n");
    closeChecked(file, fn);
}

// Needs node counts and thresholds to be set, as the sizes in the file header are skipped and not
// compared. The voxels are collected in a local matrix, so an exception leaves the present one
// untouched.
void GbVoxelMatrix3D::readMatrixFromVtiASCIIFile(std::string filename)
{
    UbFileInputASCII in(filename);
    if (!in.isOpen()) throw UbException(UB_EXARGS, "could not open file " + filename);

    // every value takes at least two characters: refuse counts the file cannot hold before allocating
    const std::uint64_t count = voxelCount(nodesX1, nodesX2, nodesX3);
    // Opening at the end makes tellg return the file size. This second stream leaves the read
    // position of the first one alone.
    std::ifstream sizeProbe(filename.c_str(), std::ios::binary | std::ios::ate);
    const std::uint64_t fileSize = static_cast<std::uint64_t>(sizeProbe.tellg());
    // A value needs at least a digit and a separator. For 1000 voxels a file of 1500 bytes is
    // refused, since 1000 exceeds 750.
    if (count > fileSize / 2)
        throw UbException(UB_EXARGS, "file " + filename + " is too short for " + UbSystem::toString(count) + " values");

    for (int i = 0; i < 5; ++i) in.readLine();

    Matrix3D values(nodesX1, nodesX2, nodesX3, FLUID);
    for (int x3 = 0; x3 < nodesX3; ++x3)
        for (int x2 = 0; x2 < nodesX2; ++x2)
            for (int x1 = 0; x1 < nodesX1; ++x1) {
                const double v = in.readDouble();
                if (!in.isOpen())
                    throw UbException(UB_EXARGS, "file " + filename + " holds fewer than " + UbSystem::toString(count) +
                                                     " readable values");
                // Both limits are inclusive. Limits of 0.5 and 1.5 restore a matrix of zeros and
                // ones written by writeToVTKImageDataASCII; with both limits 0 it is the zeros
                // that become solid.
                if (v >= lowerThreshold && v <= upperThreshold) values(x1, x2, x3) = SOLID;
            }
    std::swap(voxelMatrix, values);
}

void GbVoxelMatrix3D::write(UbFileOutput *out)
{
    // read does not consume this type ID, so whoever calls read must have taken it from the stream
    // already. The fields after it must keep the order in which read expects them.
    out->writeString(getCreator()->getTypeID());
    out->writeDouble(minX1);
    out->writeDouble(minX2);
    out->writeDouble(minX3);
    out->writeDouble(deltaX1);
    out->writeDouble(deltaX2);
    out->writeDouble(deltaX3);
    out->writeInteger(nodesX1);
    out->writeInteger(nodesX2);
    out->writeInteger(nodesX3);
    out->writeDouble(lowerThreshold);
    out->writeDouble(upperThreshold);
    out->writeBool(addSurfaceTriangleSetFlag);
    out->writeBool(transferViaFilename);
    // The voxel values have no place in this stream, so writing without a VTI file is refused.
    if (!transferViaFilename)
        throw UbException(UB_EXARGS, "void GbVoxelMatrix3D::write(UbFileOutput* out)  - geht ned");
    // Just the name is stored. The VTI file has to be written separately and must exist when read
    // runs.
    out->writeString(vtiFileName);
}

void GbVoxelMatrix3D::read(UbFileInput *in)
{
    minX1          = in->readDouble();
    minX2          = in->readDouble();
    minX3          = in->readDouble();
    deltaX1        = in->readDouble();
    deltaX2        = in->readDouble();
    deltaX3        = in->readDouble();
    // The counts stay in locals until voxelCount has accepted them, so negative sizes do not reach
    // the node counts.
    const int n1   = in->readInteger();
    const int n2   = in->readInteger();
    const int n3   = in->readInteger();
    lowerThreshold = in->readDouble();
    upperThreshold = in->readDouble();
    if (!in->isOpen()) throw UbException(UB_EXARGS, "could not read voxel matrix from " + in->getFileName());
    voxelCount(n1, n2, n3);
    nodesX1                   = n1;
    nodesX2                   = n2;
    nodesX3                   = n3;
    addSurfaceTriangleSetFlag = in->readBool();
    transferViaFilename       = in->readBool();
    if (!transferViaFilename) throw UbException(UB_EXARGS, "void GbVoxelMatrix3D::read(UbFileOutput* out)  - geht ned");
    vtiFileName = in->readString();
    // Has to come last, because it relies on the node counts and thresholds set above.
    readMatrixFromVtiASCIIFile(vtiFileName);
}
