/*
 * Classifies block boxes against a geometric object, either through the object's own cell tests or
 * by sampling lattice points, as accuracy selects. setSolidBlock switches off and lists the blocks
 * that lie in the solid region, setBCBlock lists those the surface may cut, and initInteractor
 * later walks the second list. The solid test uses a box drawn in by the node offset, the boundary
 * test one extended by it. The grid is held only weakly, so it must still be alive whenever a
 * block is classified.
 */
#include "Interactors/Interactor3D.h"

#include <cmath>

#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "basics/utilities/UbException.h"
#include "numerics/geometry3d/GbObject3D.h"

// Grid and object stay empty here, yet setSolidBlock and setBCBlock dereference both, so they have
// to be supplied before any block is classified.
Interactor3D::Interactor3D() : type(SOLID) {}

Interactor3D::Interactor3D(SPtr<Grid3D> grid3D, int typeFlags) : type(typeFlags), grid(grid3D) {}

Interactor3D::Interactor3D(SPtr<GbObject3D> object, SPtr<Grid3D> grid3D, int typeFlags)
    : type(typeFlags), grid(grid3D), geoObject(object), accuracy(CELL_TEST)
{}

Interactor3D::Interactor3D(SPtr<GbObject3D> object, SPtr<Grid3D> grid3D, int typeFlags, Interactor3D::Accuracy a)
    : type(typeFlags), grid(grid3D), geoObject(object), accuracy(a)
{}

Interactor3D::~Interactor3D() = default;

//////////////////////////////////////////////////////////////////////////
long Interactor3D::pointCount(double min, double max, double delta)
{
    // Without this test a range inverted by less than half a delta would round to 0 and still
    // count one point.
    if (max < min) return 0;
    // Rounds to the nearest count because the quotient may fall just short: 0.3 / 0.1 gives
    // 2.9999999999999996, which truncation would turn into 3 points instead of 4. If the range is
    // no multiple of delta, the last point may lie up to half a delta beyond max or short of it.
    return std::lround((max - min) / delta) + 1;
}

bool Interactor3D::testPoints(double minX1, double minX2, double minX3, double maxX1, double maxX2, double maxX3,
                              double delta, bool inside)
{
    // One empty axis leaves no points at all, and the result is then true for either value of
    // inside.
    const long n1 = pointCount(minX1, maxX1, delta);
    const long n2 = pointCount(minX2, maxX2, delta);
    const long n3 = pointCount(minX3, maxX3, delta);

    GbObject3D &object = *geoObject;
    for (long i3 = 0; i3 < n3; i3++) {
        // Coordinates are computed from the index and not summed up step by step, so rounding
        // errors do not accumulate along the axis.
        const double x3 = minX3 + (double)i3 * delta;
        for (long i2 = 0; i2 < n2; i2++) {
            const double x2 = minX2 + (double)i2 * delta;
            for (long i1 = 0; i1 < n1; i1++) {
                const double x1 = minX1 + (double)i1 * delta;
                if (object.isPointInGbObject3D(x1, x2, x3) != inside) return false;
            }
        }
    }
    return true;
}

bool Interactor3D::arePointsInsideGeoObject(double minX1, double minX2, double minX3, double maxX1, double maxX2,
                                            double maxX3, double delta)
{
    return testPoints(minX1, minX2, minX3, maxX1, maxX2, maxX3, delta, true);
}

// Not the negation of arePointsInsideGeoObject: a box with points on both sides of the surface
// gives false in both.
bool Interactor3D::arePointsOutsideGeoObject(double minX1, double minX2, double minX3, double maxX1, double maxX2,
                                             double maxX3, double delta)
{
    return testPoints(minX1, minX2, minX3, maxX1, maxX2, maxX3, delta, false);
}

// Answers yes without sampling, so under the three point accuracies setBCBlock takes every block
// it is given. That can select too many blocks but misses none.
bool Interactor3D::arePointsCuttingGeoObject(double /*minX1*/, double /*minX2*/, double /*minX3*/, double /*maxX1*/,
                                             double /*maxX2*/, double /*maxX3*/, double /*delta*/)
{
    return true;
}

//////////////////////////////////////////////////////////////////////////
bool Interactor3D::testBlock(double minX1, double minX2, double minX3, double maxX1, double maxX2, double maxX3,
                             double delta, bool inside)
{
    const double lo[3] = { minX1, minX2, minX3 };
    const double hi[3] = { maxX1, maxX2, maxX3 };

    // Edges and faces leave the interior of the box unasked: an object that floats inside without
    // touching a sampled point passes as outside. setSolidBlock therefore asks surfaceCrossesBox
    // as well.
    if (accuracy == EDGE_POINTS) {
        // an edge runs along axis a with the two other coordinates at a min or a max
        for (int a = 0; a < 3; a++) {
            // For a = 1 the other axes are b = 2 and c = 0. The two bits of k choose their ends,
            // so k = 2 takes b at its min and c at its max; 3 axes with 4 values of k make the 12
            // edges.
            const int b = (a + 1) % 3, c = (a + 2) % 3;
            for (int k = 0; k < 4; k++) {
                double emin[3], emax[3];
                emin[a] = lo[a];
                emax[a] = hi[a];
                // Equal min and max give exactly one lattice point on that axis, which reduces the
                // box to a line.
                emin[b] = emax[b] = (k & 1) ? hi[b] : lo[b];
                emin[c] = emax[c] = (k & 2) ? hi[c] : lo[c];
                if (!testPoints(emin[0], emin[1], emin[2], emax[0], emax[1], emax[2], delta, inside)) return false;
            }
        }
        return true;
    }
    if (accuracy == FACE_POINTS) {
        for (int a = 0; a < 3; a++)
            for (int side = 0; side < 2; side++) {
                double fmin[3] = { lo[0], lo[1], lo[2] };
                double fmax[3] = { hi[0], hi[1], hi[2] };
                // Pinning one axis leaves a single plane of points. Neighbouring faces share their
                // edges, so those points may be asked more than once, which costs time but does
                // not change the result.
                fmin[a] = fmax[a] = side ? hi[a] : lo[a];
                if (!testPoints(fmin[0], fmin[1], fmin[2], fmax[0], fmax[1], fmax[2], delta, inside)) return false;
            }
        return true;
    }
    return testPoints(minX1, minX2, minX3, maxX1, maxX2, maxX3, delta, inside);
}

bool Interactor3D::isBlockInsideGeoObject(double minX1, double minX2, double minX3, double maxX1, double maxX2,
                                          double maxX3, double delta)
{
    switch (accuracy) {
        case CELL_TEST: return geoObject->isCellInsideGbObject3D(minX1, minX2, minX3, maxX1, maxX2, maxX3);
        case EDGE_POINTS:
        case FACE_POINTS:
        case ALL_POINTS: return testBlock(minX1, minX2, minX3, maxX1, maxX2, maxX3, delta, true);
    }
    // Reached only by an accuracy value outside the enumeration, since each listed case returns.
    throw UbException(UB_EXARGS, "Accuracy isn't correct");
}

bool Interactor3D::isBlockOutsideGeoObject(double minX1, double minX2, double minX3, double maxX1, double maxX2,
                                           double maxX3, double delta)
{
    switch (accuracy) {
        // A cut cell is not outside, so negating the inside test alone would let setSolidBlock
        // switch off cells that the surface of an inverse solid crosses.
        case CELL_TEST: return !geoObject->isCellInsideOrCuttingGbObject3D(minX1, minX2, minX3, maxX1, maxX2, maxX3);
        case EDGE_POINTS:
        case FACE_POINTS:
        case ALL_POINTS: return testBlock(minX1, minX2, minX3, maxX1, maxX2, maxX3, delta, false);
    }
    throw UbException(UB_EXARGS, "Accuracy isn't correct");
}

bool Interactor3D::isBlockCuttingGeoObject(double minX1, double minX2, double minX3, double maxX1, double maxX2,
                                           double maxX3, double delta)
{
    switch (accuracy) {
        case CELL_TEST: return geoObject->isCellCuttingGbObject3D(minX1, minX2, minX3, maxX1, maxX2, maxX3);
        case EDGE_POINTS:
        case FACE_POINTS:
        case ALL_POINTS: return arePointsCuttingGeoObject(minX1, minX2, minX3, maxX1, maxX2, maxX3, delta);
    }
    throw UbException(UB_EXARGS, "Accuracy isn't correct");
}

//////////////////////////////////////////////////////////////////////////
void Interactor3D::setSolidBlock(SPtr<Block3D> block)
{
    SPtr<Grid3D> g = grid.lock();

    const double deltaX    = g->getDeltaX(block);
    UbTupleDouble3 lengths = g->getBlockLengths(block);
    UbTupleDouble3 origin  = g->getBlockWorldCoordinates(block);
    UbTupleDouble3 offset  = g->getNodeOffset(block);

    // With origin 0, length 10, delta 1 and offset 0.5 the box is 0.5 to 9.5, which makes 10
    // points per axis.
    const double minX1 = val<1>(origin) + val<1>(offset);
    const double minX2 = val<2>(origin) + val<2>(offset);
    const double minX3 = val<3>(origin) + val<3>(offset);
    const double maxX1 = val<1>(origin) + val<1>(lengths) - val<1>(offset);
    const double maxX2 = val<2>(origin) + val<2>(lengths) - val<2>(offset);
    const double maxX3 = val<3>(origin) + val<3>(lengths) - val<3>(offset);

    bool solid;
    // INVERSESOLID decides alone: if it is set together with SOLID, the outside test is used, and
    // a type without it takes the inside test whether or not SOLID is set.
    if (isInverseSolid())
        solid = isBlockOutsideGeoObject(minX1, minX2, minX3, maxX1, maxX2, maxX3, deltaX);
    else
        solid = isBlockInsideGeoObject(minX1, minX2, minX3, maxX1, maxX2, maxX3, deltaX);
    // a thin object or a narrow gap may lie between the points that the block tests ask
    if (solid && surfaceCrossesBox(minX1, minX2, minX3, maxX1, maxX2, maxX3)) solid = false;

    // The block is only switched off and listed here; deleting it from the grid is left to whoever
    // reads the list, as InteractorsHelper does.
    if (solid) {
        block->setActive(false);
        solidBlocks.push_back(block);
    }
}

void Interactor3D::setBCBlock(SPtr<Block3D> block)
{
    SPtr<Grid3D> g = grid.lock();

    const double deltaX    = g->getDeltaX(block);
    UbTupleDouble3 lengths = g->getBlockLengths(block);
    UbTupleDouble3 origin  = g->getBlockWorldCoordinates(block);
    UbTupleDouble3 offset  = g->getNodeOffset(block);

    // With origin 0, length 10 and offset 0.5 the box is -0.5 to 10.5, so a surface just beyond
    // the block's own nodes still makes it a boundary block.
    const double minX1 = val<1>(origin) - val<1>(offset);
    const double minX2 = val<2>(origin) - val<2>(offset);
    const double minX3 = val<3>(origin) - val<3>(offset);
    const double maxX1 = val<1>(origin) + val<1>(lengths) + val<1>(offset);
    const double maxX2 = val<2>(origin) + val<2>(lengths) + val<2>(offset);
    const double maxX3 = val<3>(origin) + val<3>(lengths) + val<3>(offset);

    // Duplicates are not filtered: selecting again without removeBcBlocks lists a block twice, and
    // initInteractor then handles it twice.
    if (isBlockCuttingGeoObject(minX1, minX2, minX3, maxX1, maxX2, maxX3, deltaX)) bcBlocks.push_back(block);
}

//////////////////////////////////////////////////////////////////////////
void Interactor3D::initInteractor(const double & /*timeStep*/)
{
    // The call is virtual and its result is ignored; with the base version, which does nothing,
    // the loop has no effect.
    for (const SPtr<Block3D> &block : bcBlocks) setDifferencesToGbObject3D(block);
}

void Interactor3D::updateInteractor(const double & /*timeStep*/)
{
    throw UbException(UB_EXARGS, "Interactor3D::updateInteractor - toDo");
}

// Not pure virtual, so a derived class without its own version compiles and throws only when
// forces are requested.
UbTupleDouble3 Interactor3D::getForces()
{
    throw UbException(UB_EXARGS, "UbTupleDouble3 getForces() - gehoert in die abgeleitete klasse");
}

bool Interactor3D::setDifferencesToGbObject3D(SPtr<Block3D> /*block*/) { return false; }
