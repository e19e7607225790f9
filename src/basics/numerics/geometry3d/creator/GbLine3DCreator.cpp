/*
 * Holds the single line creator as a function-local static, built on first use.
 */
#include "numerics/geometry3d/creator/GbLine3DCreator.h"

GbLine3DCreator *GbLine3DCreator::getInstance()
{
    static GbLine3DCreator instance;
    return &instance;
}
