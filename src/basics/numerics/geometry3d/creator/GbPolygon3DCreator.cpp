/*
 * Holds the single polygon creator as a function-local static, built on first use.
 */
#include "numerics/geometry3d/creator/GbPolygon3DCreator.h"

GbPolygon3DCreator *GbPolygon3DCreator::getInstance()
{
    static GbPolygon3DCreator instance;
    return &instance;
}
