/*
 * Holds the single point creator as a function-local static, built on first use.
 */
#include "numerics/geometry3d/creator/GbPoint3DCreator.h"

GbPoint3DCreator *GbPoint3DCreator::getInstance()
{
    static GbPoint3DCreator instance;
    return &instance;
}
