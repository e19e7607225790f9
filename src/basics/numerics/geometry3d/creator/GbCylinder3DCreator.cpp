/*
 * Holds the single cylinder creator as a function-local static, built on first use.
 */
#include "numerics/geometry3d/creator/GbCylinder3DCreator.h"

GbCylinder3DCreator *GbCylinder3DCreator::getInstance()
{
    static GbCylinder3DCreator instance;
    return &instance;
}
