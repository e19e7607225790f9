/*
 * Answers whole-node reads by overwriting all 27 entries of f with zero, whatever the node index.
 */
#include "Data/VoidData3D.h"

#include <algorithm>

VoidData3D::VoidData3D(size_t n1, size_t n2, size_t n3) : nx1(n1), nx2(n2), nx3(n3) {}

void VoidData3D::getDistribution(LBMReal *const f, size_t, size_t, size_t) { std::fill(f, f + 27, 0.0); }

void VoidData3D::getDistributionInv(LBMReal *const f, size_t, size_t, size_t) { std::fill(f, f + 27, 0.0); }
