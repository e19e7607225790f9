#pragma once

#include "Data/D3Q27EsoTwist3DSplittedVector.h"

//! The split esoteric-twist storage built from signed node counts. The local and non-local
//! arrays hold one node more along each axis, the place the upward neighbours of the last
//! node layer are read from and written to.
class D3Q27EsoTwist3DSplittedVectorEx final : public D3Q27EsoTwist3DSplittedVector
{
public:
    D3Q27EsoTwist3DSplittedVectorEx(int nx1, int nx2, int nx3, LBMReal value);
};
