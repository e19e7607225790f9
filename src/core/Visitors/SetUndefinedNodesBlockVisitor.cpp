/*
 * Takes nodes near refinement interfaces out of the computation by marking them undefined in the
 * block's boundary condition array. visit combines the part of a coarse block away from its
 * flagged sides, the outermost layer at each flagged side and two layers at fine-to-coarse sides.
 * The marks only add up, as no step here makes a node defined again. The interpolation flags and
 * the kernels with their boundary condition processors must be set before.
 */
#include "Visitors/SetUndefinedNodesBlockVisitor.h"

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/D3Q27System.h"
#include "LBM/LBMKernel.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"

#include <algorithm>
#include <vector>

SetUndefinedNodesBlockVisitor::SetUndefinedNodesBlockVisitor(bool check)
    : Block3DVisitor(0, Grid3D::MAXLEVEL), twoTypeOfConnectorsCheck(check)
{}

SetUndefinedNodesBlockVisitor::~SetUndefinedNodesBlockVisitor() = default;

// Marks depth layers inwards from the side of dir and the full extent on axes where dir has no
// component. For 12 nodes and depth 2 a positive component gives 10 to 11, a negative one 0 to 1.
void SetUndefinedNodesBlockVisitor::markSide(int dir, int depth, BCArray3D &bcArray)
{
    const int n[3] = { (int)bcArray.getNX1(), (int)bcArray.getNX2(), (int)bcArray.getNX3() };
    const int c[3] = { D3Q27System::DX1[dir], D3Q27System::DX2[dir], D3Q27System::DX3[dir] };
    int start[3], end[3];
    for (int a = 0; a < 3; a++) {
        const int max = n[a] - 1;
        if (c[a] > 0) {
            start[a] = max - depth + 1;
            end[a]   = max;
        } else if (c[a] < 0) {
            start[a] = 0;
            end[a]   = depth - 1;
        } else {
            start[a] = 0;
            end[a]   = max;
        }
        // Keeps the range inside the array when depth exceeds the number of nodes.
        if (start[a] < 0) start[a] = 0;
        if (end[a] > max) end[a] = max;
    }
    for (int x3 = start[2]; x3 <= end[2]; x3++)
        for (int x2 = start[1]; x2 <= end[1]; x2++)
            for (int x1 = start[0]; x1 <= end[0]; x1++) bcArray.setUndefined(x1, x2, x3);
}

// Collects the four layers at each flagged side in linked and marks the nodes that are in none of
// them. With 12 nodes, E keeps 8 to 11 and W keeps 0 to 3. Without a coarse-to-fine flag the whole
// block would be marked, so visit calls this only when there is one.
void SetUndefinedNodesBlockVisitor::markUnderFineRegion(const Block3D &block, BCArray3D &bcArray)
{
    const int n[3] = { (int)bcArray.getNX1(), (int)bcArray.getNX2(), (int)bcArray.getNX3() };
    std::vector<char> linked((size_t)n[0] * n[1] * n[2], 0);
    for (int dir = D3Q27System::FSTARTDIR; dir <= D3Q27System::FENDDIR; dir++) {
        if (!block.hasInterpolationFlagCF(dir)) continue;
        const int c[3] = { D3Q27System::DX1[dir], D3Q27System::DX2[dir], D3Q27System::DX3[dir] };
        int start[3], end[3];
        for (int a = 0; a < 3; a++) {
            start[a] = c[a] > 0 ? std::max(0, n[a] - 4) : 0;
            end[a]   = c[a] < 0 ? std::min(n[a] - 1, 3) : n[a] - 1;
        }
        for (int x3 = start[2]; x3 <= end[2]; x3++)
            for (int x2 = start[1]; x2 <= end[1]; x2++)
                for (int x1 = start[0]; x1 <= end[0]; x1++) linked[((size_t)x3 * n[1] + x2) * n[0] + x1] = 1;
    }
    for (int x3 = 0; x3 < n[2]; x3++)
        for (int x2 = 0; x2 < n[1]; x2++)
            for (int x1 = 0; x1 < n[0]; x1++)
                if (!linked[((size_t)x3 * n[1] + x2) * n[0] + x1]) bcArray.setUndefined(x1, x2, x3);
}

void SetUndefinedNodesBlockVisitor::visit(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    if (!block->hasInterpolationFlag()) return;

    SPtr<LBMKernel> kernel = block->getKernel();
    if (!kernel) {
        // A block of another process may lack a kernel here and is passed over; for a local one
        // that is an error.
        if (block->getRank() != grid->getRank()) return;
        throw UbException(UB_EXARGS, "no kernel in " + block->toString());
    }
    SPtr<BCProcessor> bcProcessor = kernel->getBCProcessor();
    if (!bcProcessor || !bcProcessor->getBCArray())
        throw UbException(UB_EXARGS, "no BC processor in " + block->toString());
    BCArray3D &bcArray = *bcProcessor->getBCArray();

    // A node that a connector writes must collide: on the esoteric-twist storage only the
    // collision streams what was written into it. On a coarse-to-fine side the coarse-to-fine
    // cells read the layers 1, 2 (n-3, n-2) and the fine-to-coarse records are written into
    // layer 3 (n-4); the rest of such a block lies under the fine region and is read by nobody,
    // so it leaves the collision. On a fine-to-coarse side the coarse-to-fine values go into
    // the layers 2, 3 (n-4, n-3); the layers 0, 1 (n-2, n-1) stay out.
    if (block->hasInterpolationFlagCF()) markUnderFineRegion(*block, bcArray);
    for (int dir = D3Q27System::FSTARTDIR; dir <= D3Q27System::FENDDIR; dir++)
        if (block->hasInterpolationFlag(dir)) markSide(dir, 1, bcArray);

    for (int dir = D3Q27System::FSTARTDIR; dir <= D3Q27System::FENDDIR; dir++)
        if (block->hasInterpolationFlagFC(dir)) markSide(dir, 2, bcArray);

    // If the check was asked for, a block that is coarse on one side and fine on another is an
    // error. Its nodes are already marked when this throws.
    if (block->hasInterpolationFlagCF() && block->hasInterpolationFlagFC() && twoTypeOfConnectorsCheck) {
        for (int i = D3Q27System::FSTARTDIR; i <= D3Q27System::FENDDIR; i++)
            UBLOG(logINFO, "FC in dir=" << i << " " << block->hasInterpolationFlagFC(i));
        for (int j = D3Q27System::FSTARTDIR; j <= D3Q27System::FENDDIR; j++)
            UBLOG(logINFO, "CF in dir=" << j << " " << block->hasInterpolationFlagCF(j));
        throw UbException(UB_EXARGS, "block " + block->toString() + " has CF and FC");
    }
}

// Both ends of each range are included, an end below its start marks nothing, and the bounds are
// not clamped as in markSide, so the caller must keep them inside the array.
void SetUndefinedNodesBlockVisitor::setNodesUndefined(int startix1, int endix1, int startix2, int endix2, int startix3,
                                                      int endix3, SPtr<BCArray3D> bcMatrix)
{
    for (int ix3 = startix3; ix3 <= endix3; ix3++)
        for (int ix2 = startix2; ix2 <= endix2; ix2++)
            for (int ix1 = startix1; ix1 <= endix1; ix1++) bcMatrix->setUndefined(ix1, ix2, ix3);
}
