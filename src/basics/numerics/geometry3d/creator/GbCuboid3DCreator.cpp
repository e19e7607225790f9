/*
 * Holds the single cuboid creator as a function-local static, built on first use.
 */
#include "numerics/geometry3d/creator/GbCuboid3DCreator.h"

GbCuboid3DCreator *GbCuboid3DCreator::getInstance()
{
    static GbCuboid3DCreator instance;
    return &instance;
}
