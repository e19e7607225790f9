/*
 * Holds the single triangle creator as a function-local static, built on first use.
 */
#include "numerics/geometry3d/creator/GbTriangle3DCreator.h"

GbTriangle3DCreator *GbTriangle3DCreator::getInstance()
{
    static GbTriangle3DCreator instance;
    return &instance;
}
