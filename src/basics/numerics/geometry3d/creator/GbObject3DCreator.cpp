/*
 * Lets code that knows just ObObject create geometry; the upcast needs the full GbObject3D
 * definition, which the header merely forward-declares.
 */
#include "numerics/geometry3d/creator/GbObject3DCreator.h"

#include "numerics/geometry3d/GbObject3D.h"

ObObject *GbObject3DCreator::createObObject() { return createGbObject3D(); }
