/*
 * Holds the single sphere creator as a function-local static, built on first use.
 */
#include "numerics/geometry3d/creator/GbSphere3DCreator.h"

GbSphere3DCreator *GbSphere3DCreator::getInstance()
{
    static GbSphere3DCreator instance;
    return &instance;
}
