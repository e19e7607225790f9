/*
 * Couples a voxel matrix to the grid as a solid interactor with a no-slip adapter, and has rank 0
 * write a picture of it. The interactor is built first, then handed to the block visitor that the
 * grid runs, and initialised last. The files are written in between and have no influence on the
 * boundary setup.
 */
#include "Utilities/VoxelMatrixUtil.h"

#include <vector>

#include "BoundaryConditions/NoSlipBCAdapter.h"
#include "Grid/Grid3D.h"
#include "Interactors/D3Q27Interactor.h"
#include "Interactors/Interactor3D.h"
#include "Visitors/SetBcBlocksBlockVisitor.h"
#include "basics/utilities/UbSystem.h"
#include "basics/writer/WbWriterVtkXmlASCII.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbVoxelMatrix3D.h"

namespace Utilities
{
void voxelMatrixDiscretisation(SPtr<GbVoxelMatrix3D> matrix, const std::string &pathname, int myid, int fileCounter,
                               SPtr<Grid3D> grid, int bcOption, bool vmFile)
{
    SPtr<BCAdapter> noSlip(new NoSlipBCAdapter(static_cast<short>(bcOption)));
    SPtr<D3Q27Interactor> interactor(new D3Q27Interactor(matrix, grid, noSlip, Interactor3D::SOLID));

    if (myid == 0) {
        if (vmFile)
            matrix->writeToVTKImageDataASCII(pathname + "/geo/vmatrix" + UbSystem::toString(fileCounter));
        else {
            // The box spans the minimum and maximum corners of the matrix, so this file shows
            // where the matrix lies, not its voxels.
            GbCuboid3D box(matrix->getX1Minimum(), matrix->getX2Minimum(), matrix->getX3Minimum(),
                           matrix->getX1Maximum(), matrix->getX2Maximum(), matrix->getX3Maximum());
            std::vector<UbTupleFloat3> nodes;
            std::vector<UbTupleInt3> triangles;
            box.addSurfaceTriangleSet(nodes, triangles);
            WbWriterVtkXmlASCII::getInstance()->writeTriangles(
                pathname + "/geo/vmbox" + UbSystem::toString(fileCounter), nodes, triangles);
        }
    }

    // Outside the rank test on purpose: every calling process has to run this part, whatever its
    // myid.
    SetBcBlocksBlockVisitor setBcBlocks(interactor);
    grid->accept(setBcBlocks);
    interactor->initInteractor(0.0);
}
} // namespace Utilities
