/*
 * Holds the single triangle face mesh creator as a function-local static, built on first use.
 */
#include "numerics/geometry3d/creator/GbTriFaceMesh3DCreator.h"

GbTriFaceMesh3DCreator *GbTriFaceMesh3DCreator::getInstance()
{
    static GbTriFaceMesh3DCreator instance;
    return &instance;
}
