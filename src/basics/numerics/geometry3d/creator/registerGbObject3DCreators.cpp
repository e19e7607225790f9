#include "numerics/geometry3d/creator/registerGbObject3DCreators.h"

#include "numerics/geometry3d/creator/GbCuboid3DCreator.h"
#include "numerics/geometry3d/creator/GbLine3DCreator.h"
#include "numerics/geometry3d/creator/GbObject3DFactory.h"
#include "numerics/geometry3d/creator/GbPoint3DCreator.h"
#include "numerics/geometry3d/creator/GbPolygon3DCreator.h"

void registerGbObject3DCreators()
{
    GbObject3DFactory* factory = GbObject3DFactory::getInstance();
    factory->addObObjectCreator(GbCuboid3DCreator::getInstance());
    // GbCylinder3D
    factory->addObObjectCreator(GbLine3DCreator::getInstance());
    factory->addObObjectCreator(GbPoint3DCreator::getInstance());
    factory->addObObjectCreator(GbPolygon3DCreator::getInstance());
    // GbQuadFaceMesh3D (surface meshes)
    // GbSphere3D
    // GbTriangle3D
    // GbTriangularMesh3D, GbTriFaceMesh3D, GbVoxelMatrix3D (surface meshes and voxel matrices)
}
