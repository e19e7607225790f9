#include "numerics/geometry3d/creator/GbTriangularMesh3DCreator.h"

GbTriangularMesh3DCreator* GbTriangularMesh3DCreator::getInstance()
{
    static GbTriangularMesh3DCreator instance;
    return &instance;
}
