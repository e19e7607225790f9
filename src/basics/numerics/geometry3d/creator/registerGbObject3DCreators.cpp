/*
 * Fills the geometry object factory with one creator for each geometry type listed here. The
 * creators come from their own getInstance methods, so this function neither builds nor frees
 * them. A new geometry type needs both its include above and its call below.
 */
#include "numerics/geometry3d/creator/registerGbObject3DCreators.h"

#include "numerics/geometry3d/creator/GbCuboid3DCreator.h"
#include "numerics/geometry3d/creator/GbCylinder3DCreator.h"
#include "numerics/geometry3d/creator/GbLine3DCreator.h"
#include "numerics/geometry3d/creator/GbObject3DFactory.h"
#include "numerics/geometry3d/creator/GbPoint3DCreator.h"
#include "numerics/geometry3d/creator/GbPolygon3DCreator.h"
#include "numerics/geometry3d/creator/GbQuadFaceMesh3DCreator.h"
#include "numerics/geometry3d/creator/GbSphere3DCreator.h"
#include "numerics/geometry3d/creator/GbTriangle3DCreator.h"
#include "numerics/geometry3d/creator/GbTriFaceMesh3DCreator.h"
#include "numerics/geometry3d/creator/GbTriangularMesh3DCreator.h"
#include "numerics/geometry3d/creator/GbVoxelMatrix3DCreator.h"

void registerGbObject3DCreators()
{
    // Every registration goes to this one shared factory, so its effect outlasts the function.
    GbObject3DFactory *factory = GbObject3DFactory::getInstance();
    factory->addObObjectCreator(GbCuboid3DCreator::getInstance());
    factory->addObObjectCreator(GbCylinder3DCreator::getInstance());
    factory->addObObjectCreator(GbLine3DCreator::getInstance());
    factory->addObObjectCreator(GbPoint3DCreator::getInstance());
    factory->addObObjectCreator(GbPolygon3DCreator::getInstance());
    // surface meshes and voxel matrices register here, in this order:
    factory->addObObjectCreator(GbQuadFaceMesh3DCreator::getInstance());
    factory->addObObjectCreator(GbSphere3DCreator::getInstance());
    factory->addObObjectCreator(GbTriangle3DCreator::getInstance());
    factory->addObObjectCreator(GbTriangularMesh3DCreator::getInstance());
    // The order of these calls is what counts, not that of the includes, where this creator stands
    // before the triangular mesh.
    factory->addObObjectCreator(GbTriFaceMesh3DCreator::getInstance());
    factory->addObObjectCreator(GbVoxelMatrix3DCreator::getInstance());
}
