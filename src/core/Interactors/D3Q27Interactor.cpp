/*
 * Finds where the surface of a geometric object cuts the links between lattice nodes and turns the
 * cuts into boundary conditions. For each block, setDifferencesToGbObject3D marks nodes covered by
 * the object as solid and, by ray tracing or line clipping, computes for the other nodes the
 * fraction q of each link that lies before the wall. An accepted q goes through setLink, where the
 * nearest wall wins, and then to the adapters. The nodes and links found are kept per block ID;
 * time updates, the link cursor and the line output read these records later. The kernels must
 * exist before any of this runs.
 */
#include "Interactors/D3Q27Interactor.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "BoundaryConditions/BCAdapter.h"
#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/D3Q27System.h"
#include "LBM/LBMKernel.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbMath.h"
#include "basics/writer/WbWriter.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbLine3D.h"
#include "numerics/geometry3d/GbObject3D.h"

using namespace D3Q27System;

namespace
{
//! the block's node array; throws when the block has no kernel or processor
SPtr<BCArray3D> bcArrayOf(const SPtr<Block3D> &block)
{
    // The checks run from left to right and stop at the first missing piece, so no null pointer is
    // followed on the way to the array.
    SPtr<LBMKernel> kernel = block->getKernel();
    if (!kernel || !kernel->getBCProcessor() || !kernel->getBCProcessor()->getBCArray())
        throw UbException(UB_EXARGS, "no kernel, BC processor or BC array in " + block->toString() +
                                         ": the kernels come first (grid->accept(SetKernelBlockVisitor) after "
                                         "InteractorsHelper::selectBlocks, before InteractorsHelper::setBC)");
    return kernel->getBCProcessor()->getBCArray();
}

//! length of the lattice vector of a direction in node spacings
double latticeLength(int dir)
{
    // The components are -1, 0 or 1, so the sum counts the axes involved: (1, 0, 0) gives 1, (1,
    // 1, 0) gives 2 and length 1.414, (1, 1, 1) gives 3 and length 1.732.
    const int n = DX1[dir] * DX1[dir] + DX2[dir] * DX2[dir] + DX3[dir] * DX3[dir];
    return n == 1 ? 1.0 : (n == 2 ? UbMath::sqrt2 : UbMath::sqrt3);
}
} // namespace

// Starts without an adapter; until one is added, initInteractor and updateInteractor log a message
// and the interactor counts as not time dependent.
D3Q27Interactor::D3Q27Interactor() : Interactor3D() { initRayVectors(); }

D3Q27Interactor::D3Q27Interactor(SPtr<GbObject3D> object, SPtr<Grid3D> grid3D, int typeFlags)
    : Interactor3D(object, grid3D, typeFlags)
{
    initRayVectors();
}

// A null adapter makes addBCAdapter throw, so construction fails instead of leaving an interactor
// with an unusable entry.
D3Q27Interactor::D3Q27Interactor(SPtr<GbObject3D> object, SPtr<Grid3D> grid3D, SPtr<BCAdapter> bcAdapter, int typeFlags)
    : Interactor3D(object, grid3D, typeFlags)
{
    initRayVectors();
    this->addBCAdapter(bcAdapter);
}

D3Q27Interactor::D3Q27Interactor(SPtr<GbObject3D> object, SPtr<Grid3D> grid3D, SPtr<BCAdapter> bcAdapter, int typeFlags,
                                 Interactor3D::Accuracy a)
    : Interactor3D(object, grid3D, typeFlags, a)
{
    initRayVectors();
    this->addBCAdapter(bcAdapter);
}

D3Q27Interactor::~D3Q27Interactor() = default;

// Scales the lattice vectors to length 1, for example (1, 1, 0) to (0.707, 0.707, 0). With unit
// vectors the ray factor is a true distance, which setDifferencesByRaytracing can divide by the
// link length.
void D3Q27Interactor::initRayVectors()
{
    for (int d = FSTARTDIR; d <= FENDDIR; d++) {
        const int n    = DX1[d] * DX1[d] + DX2[d] * DX2[d] + DX3[d] * DX3[d];
        const double c = n == 1 ? 1.0 : (n == 2 ? UbMath::one_over_sqrt2 : UbMath::one_over_sqrt3);
        rayX1[d]       = (double)DX1[d] * c;
        rayX2[d]       = (double)DX2[d] * c;
        rayX3[d]       = (double)DX3[d] * c;
    }
}

// The order of adding matters. While links are set up, the adapters run from the last added to the
// first, so the first one added writes last; updateInteractor runs them in the order of adding.
void D3Q27Interactor::addBCAdapter(SPtr<BCAdapter> bcAdapter)
{
    if (!bcAdapter) throw UbException(UB_EXARGS, "D3Q27Interactor::addBCAdapter - the adapter is null");
    bcAdapters.push_back(bcAdapter);
}

// The node and link records describe the blocks dropped by the base class and must go with them,
// or updates would still work on those blocks. The solid nodes are kept separately and go in
// removeSolidBlocks.
void D3Q27Interactor::removeBcBlocks()
{
    Interactor3D::removeBcBlocks();
    bcNodeIndicesMap.clear();
    bcNodeLinksMap.clear();
}

// Null means the block was never processed; a processed block without cut links gives an empty
// record instead. The pointer refers into the map, so it must not be kept across removeBcBlocks.
const D3Q27Interactor::BcNodeLinksOfBlock *D3Q27Interactor::getBcNodeLinksOfBlock(int blockID) const
{
    auto block = bcNodeLinksMap.find(blockID);
    return block == bcNodeLinksMap.end() ? nullptr : &block->second;
}

// Reduces the recorded links to those still held by this interactor. If it recorded q = 0.5 and a
// nearer object later took the link with 0.3, the node now reports 0.3 and the bit is cleared. The
// comparison is exact, which is why setLink stores q as a float, the type getQ is read as.
unsigned D3Q27Interactor::BcNodeLinks::ownIn(const BoundaryConditions &bc) const
{
    unsigned own = links;
    for (int d = FSTARTDIR; d <= FENDDIR; d++)
        if ((links & (1u << d)) && bc.getQ(d) != q[d]) own &= ~(1u << d);
    return own;
}

// The cursor holds an iterator into the interactor's records, so it must not outlive them or a new
// run of setDifferencesToGbObject3D for the block.
BcNodeLinksCursor::BcNodeLinksCursor(const D3Q27Interactor &interactor, int blockID)
    : block(interactor.getBcNodeLinksOfBlock(blockID))
{
    if (block) next = block->begin();
}

// Moves only forward, so nodes have to be asked for in ascending order of x1, then x2, then x3. A
// node behind the current position is treated as if it had no record. Used this way, a whole block
// costs one pass over the records.
unsigned BcNodeLinksCursor::links(const std::vector<int> &node, const BoundaryConditions &bc)
{
    // All bits set means no restriction: a block or node without a record leaves every link to the
    // caller.
    if (!block) return ~0u;
    while (next != block->end() && next->first < node) ++next;
    if (next == block->end() || node < next->first) return ~0u;
    return next->second.ownIn(bc);
}

bool D3Q27Interactor::takeLink(BoundaryConditions &bc, int dir, double q)
{
    const int inv       = INVDIR[dir];
    const float current = bc.getQ(dir);
    if (bc.hasBoundaryConditionFlag(inv) && current >= 0.0f && current < (float)q) return false;
    // Each direction has its own two-bit slot, starting at bit 2 * inv. For inv = 25 that is bit
    // 50, so the mask has to be long long. Clearing the slot in all five kinds prevents a link
    // from keeping the kind of its former owner beside the new one.
    const long long keep = ~(BoundaryConditions::maxOptionVal << (2 * inv));
    bc.setNoSlipBoundary(bc.getNoSlipBoundary() & keep);
    bc.setSlipBoundary(bc.getSlipBoundary() & keep);
    bc.setVelocityBoundary(bc.getVelocityBoundary() & keep);
    bc.setDensityBoundary(bc.getDensityBoundary() & keep);
    bc.setExtraBoundary(bc.getExtraBoundary() & keep);
    return true;
}

// The order is fixed: claim the link, let the adapters write their condition, then record it. When
// the claim fails, neither the node's condition nor the record is touched.
bool D3Q27Interactor::setLink(const SPtr<BoundaryConditions> &bc, BcNodeLinks &links, double x1, double x2, double x3,
                              double q, int dir)
{
    if (!takeLink(*bc, dir, q)) return false;
    for (auto it = bcAdapters.rbegin(); it != bcAdapters.rend(); ++it)
        (*it)->adaptBCForDirection(*this, bc, x1, x2, x3, q, dir, 0.0);
    links.links |= 1u << dir;
    links.q[dir] = (float)q;
    return true;
}

// Runs once per node after all its links are set, so the adapters see the complete set of
// directions. The adapters run in the same reversed order as in setLink, with time 0.
void D3Q27Interactor::adaptNode(const SPtr<BoundaryConditions> &bc, double x1, double x2, double x3)
{
    for (auto it = bcAdapters.rbegin(); it != bcAdapters.rend(); ++it) (*it)->adaptBC(*this, bc, x1, x2, x3, 0.0);
}

void D3Q27Interactor::removeSolidBlocks()
{
    Interactor3D::removeSolidBlocks();
    solidNodeIndicesMap.clear();
}

// One time-dependent adapter is enough to make the interactor time dependent. The flag is worked
// out again after each init or update of the adapters, so it can also be withdrawn.
void D3Q27Interactor::updateTimeDependence()
{
    bool timeDependent = false;
    for (const SPtr<BCAdapter> &adapter : bcAdapters)
        if (adapter->isTimeDependent()) timeDependent = true;
    if (timeDependent)
        setTimeDependent();
    else
        unsetTimeDependent();
}

//////////////////////////////////////////////////////////////////////////
void D3Q27Interactor::initInteractor(const double &timeStep)
{
    UBLOG(logDEBUG5, "D3Q27Interactor::initInteractor - "
                         << " for timestep = " << timeStep);

    if (bcAdapters.empty()) {
        UBLOG(logWARNING, "WARNING - D3Q27Interactor::initInteractor Warning - no nodeAdapter available");
        unsetTimeDependent();
    } else {
        // The adapters are initialised before the base class takes over, because setLink and
        // adaptNode call them as soon as links are found.
        for (const SPtr<BCAdapter> &adapter : bcAdapters) adapter->init(this, timeStep);
        updateTimeDependence();
    }

    Interactor3D::initInteractor(timeStep);
}

// Refreshes only the values at nodes already recorded; the geometry isn't cut again and q stays as
// it is. An object that moves needs setDifferencesToGbObject3D for its blocks.
void D3Q27Interactor::updateInteractor(const double &timeStep)
{
    UBLOG(logDEBUG5, "D3Q27Interactor::updateInteractor - for timestep = " << timeStep);

    if (bcAdapters.empty()) {
        UBLOG(logERROR, "WARNING - D3Q27Interactor::updateInteractor Warning - no nodeAdapter available for ");
        unsetTimeDependent();
    } else {
        for (const SPtr<BCAdapter> &adapter : bcAdapters) adapter->update(this, timeStep);
        updateTimeDependence();
    }

    // The grid is held weakly; if it is gone there is nothing left to update.
    SPtr<Grid3D> grid3D = grid.lock();
    if (!grid3D) return;

    for (const auto &entry : bcNodeIndicesMap) {
        // The records are keyed by global ID and may name a block that was deleted or deactivated
        // since, so both cases are skipped.
        SPtr<Block3D> block = grid3D->getBlock(entry.first);
        if (!block || !block->isActive()) continue;

        SPtr<BCArray3D> bcArray = bcArrayOf(block);
        for (const std::vector<int> &node : entry.second) {
            const int x1                = node[0];
            const int x2                = node[1];
            const int x3                = node[2];
            Vector3D coords             = grid3D->getNodeCoordinates(block, x1, x2, x3);
            SPtr<BoundaryConditions> bc = bcArray->getBC((size_t)x1, (size_t)x2, (size_t)x3);
            if (!bc) continue;
            for (const SPtr<BCAdapter> &adapter : bcAdapters)
                adapter->adaptBC(*this, bc, coords[0], coords[1], coords[2], timeStep);
        }
    }
}

//////////////////////////////////////////////////////////////////////////
double D3Q27Interactor::acceptedQ(double q)
{
    // Values within 1e-11 of 1 become exactly 1, so 0.999999999995 gives 1.0. Then 0.4 passes
    // unchanged, while 1.2 (wall beyond the neighbour) and 0 (node on the wall) give -1. A NaN
    // fails both comparisons and is rejected too.
    if (q >= 0.99999999999 && q <= 1.00000000001) return 1.0;
    if (q > 1.0E-11 && q <= 1.00000000001) return q;
    return -1.0;
}

// Returns true if the block received at least one boundary node. A null or inactive block returns
// false and leaves the records alone.
bool D3Q27Interactor::setDifferencesToGbObject3D(SPtr<Block3D> block)
{
    if (!block || !block->isActive()) return false;

    const int blockID = block->getGlobalID();
    // Indexing creates the entry even when nothing is found later, and getQsLineSet throws for a
    // boundary block without one. Clearing keeps a second run from mixing old nodes with new ones;
    // conditions and solid marks already in the node array are not reset here.
    bcNodeIndicesMap[blockID].clear();
    bcNodeLinksMap[blockID].clear();
    solidNodeIndicesMap[blockID].clear();

    SPtr<Grid3D> grid3D     = grid.lock();
    SPtr<BCArray3D> bcArray = bcArrayOf(block);

    // a solid interactor traces rays from outside, an inverse-solid one from inside
    const bool useRaytracing =
        isInverseSolid() ? geoObject->raytracingSupportsPointsInside() : geoObject->hasRaytracing();

    if (useRaytracing) return setDifferencesByRaytracing(grid3D, block, bcArray);
    return setDifferencesByClippedLines(grid3D, block, bcArray);
}

// Classifies each node first and sends rays only from those that remain fluid. Nodes away from the
// object are skipped through an enlarged bounding box, since none of their links can reach it.
bool D3Q27Interactor::setDifferencesByRaytracing(SPtr<Grid3D> grid3D, SPtr<Block3D> block, SPtr<BCArray3D> bcArray)
{
    const int nx1 = (int)bcArray->getNX1();
    const int nx2 = (int)bcArray->getNX2();
    const int nx3 = (int)bcArray->getNX3();

    const double dx = grid3D->getDeltaX(block);
    GbObject3D &geo = *geoObject;

    // A link spans at most dx along each axis, diagonals included, so dx around the bounding box
    // catches all nodes that can touch the object. The extra 2 percent absorbs rounding: for dx =
    // 0.5 the margin is 0.51.
    const double margin = 1.02 * dx;
    GbCuboid3D validityBox(geo.getX1Minimum() - margin, geo.getX2Minimum() - margin, geo.getX3Minimum() - margin,
                           geo.getX1Maximum() + margin, geo.getX2Maximum() + margin, geo.getX3Maximum() + margin);

    // Link lengths in world units: with dx = 0.5 they are 0.5, 0.707 or 0.866.
    double distNeigh[26];
    for (int d = FSTARTDIR; d <= FENDDIR; d++) distNeigh[d] = latticeLength(d) * dx;

    const bool inverse              = isInverseSolid();
    BcNodeIndicesSet &bcNodes       = bcNodeIndicesMap[block->getGlobalID()];
    auto &bcLinks                   = bcNodeLinksMap[block->getGlobalID()];
    SolidNodeIndicesSet &solidNodes = solidNodeIndicesMap[block->getGlobalID()];
    bool blockGotBCs                = false;

    for (int ix3 = 0; ix3 < nx3; ix3++)
        for (int ix2 = 0; ix2 < nx2; ix2++)
            for (int ix1 = 0; ix1 < nx1; ix1++) {
                if (bcArray->isUndefined(ix1, ix2, ix3)) continue;

                Vector3D coords       = grid3D->getNodeCoordinates(block, ix1, ix2, ix3);
                const double internX1 = coords[0];
                const double internX2 = coords[1];
                const double internX3 = coords[2];

                if (validityBox.isPointInGbObject3D(internX1, internX2, internX3)) {
                    if (inverse) {
                        bool onBoundary   = false;
                        const bool inside = geo.isPointInGbObject3D(internX1, internX2, internX3, onBoundary);
                        // For an inverse solid the fluid is inside the object, so only strictly
                        // interior nodes stay fluid; a node exactly on the surface becomes solid.
                        if (!inside || onBoundary) {
                            solidNodes.insert(UbTupleInt3(ix1, ix2, ix3));
                            bcArray->setSolid(ix1, ix2, ix3);
                            continue;
                        }
                    } else if (geo.isPointInGbObject3D(internX1, internX2, internX3)) {
                        solidNodes.insert(UbTupleInt3(ix1, ix2, ix3));
                        bcArray->setSolid(ix1, ix2, ix3);
                        continue;
                    }

                    // Tested after the object's own check, so a node that another object made
                    // solid is still recorded here if this object covers it as well. Otherwise it
                    // needs no links.
                    if (bcArray->isSolid(ix1, ix2, ix3)) continue;

                    bool gotQs = false;
                    BcNodeLinks links;
                    SPtr<BoundaryConditions> bc;
                    for (int fdir = FSTARTDIR; fdir <= FENDDIR; fdir++) {
                        // Distance to the wall over link length: on a diagonal with dx = 0.5, a
                        // hit at 0.354 gives 0.354 / 0.707 = 0.5. The raw factor may lie far
                        // beyond the neighbour; acceptedQ sorts that out.
                        const double q =
                            acceptedQ(geo.getIntersectionRaytraceFactor(internX1, internX2, internX3, rayX1[fdir],
                                                                        rayX2[fdir], rayX3[fdir]) /
                                      distNeigh[fdir]);
                        if (q < 0.0) continue;

                        // The condition object is fetched or created at the first cut link, so
                        // nodes without cuts get none. An existing one is extended, as several
                        // interactors can share a node.
                        if (!bc) {
                            bc = bcArray->getBC(ix1, ix2, ix3);
                            if (!bc) {
                                bc = std::make_shared<BoundaryConditions>();
                                bcArray->setBC(ix1, ix2, ix3, bc);
                            }
                            // the values of a velocity or density boundary that shares the node stay
                            if (bc->hasNoSlipBoundary()) {
                                // Happens once per node and before setLink, so values the adapters
                                // write afterwards are not reset.
                                if (bc->getVelocityBoundary() == 0) {
                                    bc->setBoundaryVelocityX1(0.0f);
                                    bc->setBoundaryVelocityX2(0.0f);
                                    bc->setBoundaryVelocityX3(0.0f);
                                }
                                if (bc->getDensityBoundary() == 0) bc->setBoundaryDensity(0.0f);
                            }
                        }
                        if (setLink(bc, links, internX1, internX2, internX3, q, fdir)) gotQs = true;
                    }

                    // Only nodes where this interactor won a link are recorded. If nearer objects
                    // hold all the links, the node stays theirs and the adapters are not called
                    // for it.
                    if (gotQs) {
                        bcNodes.insert(std::vector<int>{ ix1, ix2, ix3 });
                        bcLinks[std::vector<int>{ ix1, ix2, ix3 }] = links;
                        adaptNode(bc, internX1, internX2, internX3);
                        blockGotBCs = true;
                    }
                } else if (inverse) {
                    // Nodes outside the box matter only for an inverse solid, where everything
                    // beyond the object is solid.
                    bool onBoundary   = false;
                    const bool inside = geo.isPointInGbObject3D(internX1, internX2, internX3, onBoundary);
                    if (!inside || onBoundary) {
                        solidNodes.insert(UbTupleInt3(ix1, ix2, ix3));
                        bcArray->setSolid(ix1, ix2, ix3);
                    }
                }
            }

    return blockGotBCs;
}

// Serves objects that can't be ray traced from the needed side. It clips the segment from each
// node to each neighbour against the object and derives q from the remaining piece; the records
// are filled as in setDifferencesByRaytracing.
bool D3Q27Interactor::setDifferencesByClippedLines(SPtr<Grid3D> grid3D, SPtr<Block3D> block, SPtr<BCArray3D> bcArray)
{
    const int nx1 = (int)bcArray->getNX1();
    const int nx2 = (int)bcArray->getNX2();
    const int nx3 = (int)bcArray->getNX3();

    const double dx = grid3D->getDeltaX(block);
    GbObject3D &geo = *geoObject;

    const double margin = 1.02 * dx;
    GbCuboid3D validityBox(geo.getX1Minimum() - margin, geo.getX2Minimum() - margin, geo.getX3Minimum() - margin,
                           geo.getX1Maximum() + margin, geo.getX2Maximum() + margin, geo.getX3Maximum() + margin);

    const bool inverse              = isInverseSolid();
    BcNodeIndicesSet &bcNodes       = bcNodeIndicesMap[block->getGlobalID()];
    auto &bcLinks                   = bcNodeLinksMap[block->getGlobalID()];
    SolidNodeIndicesSet &solidNodes = solidNodeIndicesMap[block->getGlobalID()];
    bool blockGotBCs                = false;

    for (int ix1 = 0; ix1 < nx1; ix1++)
        for (int ix2 = 0; ix2 < nx2; ix2++)
            for (int ix3 = 0; ix3 < nx3; ix3++) {
                // Solid nodes are left out before the object's own test, so a node that was
                // already solid does not enter solidNodes here.
                if (bcArray->isSolid(ix1, ix2, ix3) || bcArray->isUndefined(ix1, ix2, ix3)) continue;

                Vector3D coords       = grid3D->getNodeCoordinates(block, ix1, ix2, ix3);
                const double internX1 = coords[0];
                const double internX2 = coords[1];
                const double internX3 = coords[2];

                if (!validityBox.isPointInGbObject3D(internX1, internX2, internX3)) {
                    // beyond the validity box lies no point of the object: outside an inverse
                    // solid is solid
                    if (inverse) {
                        solidNodes.insert(UbTupleInt3(ix1, ix2, ix3));
                        bcArray->setSolid(ix1, ix2, ix3);
                    }
                    continue;
                }

                if (inverse) {
                    bool onBoundary   = false;
                    const bool inside = geo.isPointInGbObject3D(internX1, internX2, internX3, onBoundary);
                    if (!inside || onBoundary) {
                        solidNodes.insert(UbTupleInt3(ix1, ix2, ix3));
                        bcArray->setSolid(ix1, ix2, ix3);
                        continue;
                    }
                } else if (geo.isPointInGbObject3D(internX1, internX2, internX3)) {
                    solidNodes.insert(UbTupleInt3(ix1, ix2, ix3));
                    bcArray->setSolid(ix1, ix2, ix3);
                    continue;
                }

                GbPoint3D pointA(internX1, internX2, internX3);
                bool gotQs = false;
                BcNodeLinks links;
                SPtr<BoundaryConditions> bc;

                for (int fdir = FSTARTDIR; fdir <= FENDDIR; fdir++) {
                    // Point B is the neighbour node, so the segment from A to B is exactly one
                    // link.
                    const double x1B = internX1 + dx * (double)DX1[fdir];
                    const double x2B = internX2 + dx * (double)DX2[fdir];
                    const double x3B = internX3 + dx * (double)DX3[fdir];
                    GbPoint3D pointB(x1B, x2B, x3B);

                    // No line means the object doesn't touch this link. A returned line belongs to
                    // the caller and is deleted below.
                    GbLine3D *clippedLine = geo.createClippedLine3D(pointA, pointB);
                    if (!clippedLine) continue;

                    const double lengthAB = pointA.getDistance(&pointB);
                    double q              = -1.0;
                    GbPoint3D *p1         = clippedLine->getPoint1();
                    GbPoint3D *p2         = clippedLine->getPoint2();
                    if (inverse) {
                        // Point A is inside the object. If the clipped piece reaches B, the link
                        // never leaves the object and has no wall, unless B lies on the surface,
                        // which is q = 1. The 0.0 of the other case is rejected by acceptedQ.
                        if ((p1 && p1->equals(&pointB)) || (p2 && p2->equals(&pointB))) {
                            bool onBoundary   = false;
                            const bool inside = geo.isPointInGbObject3D(x1B, x2B, x3B, onBoundary);
                            q                 = (inside && onBoundary) ? 1.0 : 0.0;
                        } else
                            q = clippedLine->getLength() / lengthAB;
                    } else if (p1 && p2) {
                        // Point A is outside, so the nearer end of the piece is where the link
                        // enters the object. With ends at 0.3 and 0.5 on a link of 0.5, q is 0.3 /
                        // 0.5 = 0.6.
                        q = std::min(pointA.getDistance(p1), pointA.getDistance(p2)) / lengthAB;
                    }
                    // p1 and p2 come from this line, so q has to be complete before it is
                    // released.
                    clippedLine->finalize();
                    delete clippedLine;

                    q = acceptedQ(q);
                    if (q < 0.0) continue;

                    if (!bc) {
                        bc = bcArray->getBC(ix1, ix2, ix3);
                        if (!bc) {
                            bc = std::make_shared<BoundaryConditions>();
                            bcArray->setBC(ix1, ix2, ix3, bc);
                        }
                    }
                    if (setLink(bc, links, internX1, internX2, internX3, q, fdir)) gotQs = true;
                }

                if (gotQs) {
                    bcNodes.insert(std::vector<int>{ ix1, ix2, ix3 });
                    bcLinks[std::vector<int>{ ix1, ix2, ix3 }] = links;
                    adaptNode(bc, internX1, internX2, internX3);
                    blockGotBCs = true;
                }
            }

    return blockGotBCs;
}

//////////////////////////////////////////////////////////////////////////
std::vector<std::pair<GbPoint3D, GbPoint3D>> D3Q27Interactor::getQsLineSet()
{
    // Gives one line per cut link, from the node to the point on the wall. Without a grid the
    // result is empty.
    std::vector<std::pair<GbPoint3D, GbPoint3D>> lines;
    SPtr<Grid3D> grid3D = grid.lock();
    if (!grid3D) return lines;

    UbTupleInt3 blockNX = grid3D->getBlockNX();
    const int blocknx1  = val<1>(blockNX);
    const int blocknx2  = val<2>(blockNX);
    const int blocknx3  = val<3>(blockNX);

    for (const SPtr<Block3D> &block : bcBlocks) {
        auto entry = bcNodeIndicesMap.find(block->getGlobalID());
        if (entry == bcNodeIndicesMap.end()) throw UbException(UB_EXARGS, "block nicht in indizes map!!!");

        SPtr<BCArray3D> bcArray = bcArrayOf(block);
        double startX1, startX2, startX3, dx;
        grid3D->calcStartCoordinatesAndDelta(block, startX1, startX2, startX3, dx);
        UbTupleDouble3 offset = grid3D->getNodeOffset(block);

        // Only the positive sides are looked up, because the shared last layer lies at the highest
        // index of each axis.
        const bool noE  = !block->getConnector(E);
        const bool noN  = !block->getConnector(N);
        const bool noT  = !block->getConnector(T);
        const bool noNE = !block->getConnector(NE);
        const bool noTE = !block->getConnector(TE);
        const bool noTN = !block->getConnector(TN);

        for (const std::vector<int> &node : entry->second) {
            const int x1 = node[0];
            const int x2 = node[1];
            const int x3 = node[2];
            if (x1 > blocknx1 || x2 > blocknx2 || x3 > blocknx3) continue;
            // the last layer belongs to the neighbour unless there is none
            const bool onE = x1 == blocknx1, onN = x2 == blocknx2, onT = x3 == blocknx3;
            if (onE && !noE) continue;
            if (onN && !noN) continue;
            if (onT && !noT) continue;
            // An edge node also belongs to the diagonal neighbour, so it is skipped when that one
            // is connected, even if both face neighbours are missing.
            if (onE && onN && !noNE) continue;
            if (onE && onT && !noTE) continue;
            if (onN && onT && !noTN) continue;

            SPtr<BoundaryConditions> bc = bcArray->getBC((size_t)x1, (size_t)x2, (size_t)x3);
            if (!bc) continue;

            // With start 2.0, offset 0.5 and dx = 1.0, node 3 lies at 2.0 - 0.5 + 3.0 = 4.5.
            const double px1 = startX1 - val<1>(offset) + (double)x1 * dx;
            const double px2 = startX2 - val<2>(offset) + (double)x2 * dx;
            const double px3 = startX3 - val<3>(offset) + (double)x3 * dx;

            for (int dir = FSTARTDIR; dir <= FENDDIR; dir++) {
                // Reads the node's shared condition, not this interactor's link records, so links
                // that another object holds at the same node are drawn too. As in takeLink, the
                // flag is under the inverse direction and q under dir.
                if (!bc->hasBoundaryConditionFlag(INVDIR[dir])) continue;
                const double q = (double)bc->getQ(dir);
                lines.emplace_back(GbPoint3D(px1, px2, px3),
                                   GbPoint3D(px1 + q * dx * (double)DX1[dir], px2 + q * dx * (double)DX2[dir],
                                             px3 + q * dx * (double)DX3[dir]));
            }
        }
    }
    return lines;
}

// Appends to the vectors it is given, so several interactors can write into the same pair. Unlike
// getQsLineSet it skips blocks without records instead of throwing, and it keeps the nodes of the
// last layer.
void D3Q27Interactor::addQsLineSet(std::vector<UbTupleFloat3> &nodes, std::vector<UbTupleInt2> &lines)
{
    SPtr<Grid3D> grid3D = grid.lock();
    if (!grid3D) return;

    for (const SPtr<Block3D> &block : bcBlocks) {
        if (!block) continue;
        auto entry = bcNodeIndicesMap.find(block->getGlobalID());
        if (entry == bcNodeIndicesMap.end()) continue;

        const double dx         = grid3D->getDeltaX(block);
        SPtr<BCArray3D> bcArray = bcArrayOf(block);

        for (const std::vector<int> &node : entry->second) {
            SPtr<BoundaryConditions> bc = bcArray->getBC((size_t)node[0], (size_t)node[1], (size_t)node[2]);
            if (!bc) continue;

            Vector3D pos        = grid3D->getNodeCoordinates(block, node[0], node[1], node[2]);
            // Taken before the push, this is the zero-based index of the node itself. With 10
            // nodes present, the node becomes 10, its wall points 11 and 12, and the lines are
            // (10, 11) and (10, 12).
            const int nodeIndex = (int)nodes.size();
            nodes.push_back(makeUbTuple((float)pos[0], (float)pos[1], (float)pos[2]));

            for (int dir = FSTARTDIR; dir <= FENDDIR; dir++) {
                if (!bc->hasBoundaryConditionFlag(INVDIR[dir])) continue;
                const double q = (double)bc->getQ(dir);
                nodes.push_back(makeUbTuple((float)(pos[0] + q * dx * (double)DX1[dir]),
                                            (float)(pos[1] + q * dx * (double)DX2[dir]),
                                            (float)(pos[2] + q * dx * (double)DX3[dir])));
                lines.push_back(makeUbTuple(nodeIndex, (int)nodes.size() - 1));
            }
        }
    }
}

void D3Q27Interactor::writeValidationAVSFile(const std::string &filename)
{
    UBLOG(logINFO, "D3Q27Interactor::writeValidationAVSFile(" << filename << ") - start ");

    std::ofstream out(filename.c_str(), std::ios::out);
    // Checked before the lines are collected, so a bad path fails early.
    if (!out) throw UbException(UB_EXARGS, "couldn't open file " + filename);

    std::vector<std::pair<GbPoint3D, GbPoint3D>> lines = getQsLineSet();
    const int n                                        = (int)lines.size();

    out << "# UCD-File created by D3Q27Interactor\n";
    // Lines don't share points, so the header announces two points per line: 3 lines need 6
    // points.
    out << 2 * n << " " << n << " 0 0 0 \n";

    int nodeNr = 1;
    for (const auto &line : lines) {
        out << nodeNr++ << " " << line.first.getX1Coordinate() << " " << line.first.getX2Coordinate() << " "
            << line.first.getX3Coordinate() << " \n";
        out << nodeNr++ << " " << line.second.getX1Coordinate() << " " << line.second.getX2Coordinate() << " "
            << line.second.getX3Coordinate() << " \n";
    }
    for (int k = 1; k <= n; k++) out << k << " 2 line " << 2 * k - 1 << " " << 2 * k << " \n";
    WbWriter::closeOutputFile(out, filename);

    UBLOG(logINFO, "D3Q27Interactor::writeValidationAVSFile(" << filename << ") - end");
}
