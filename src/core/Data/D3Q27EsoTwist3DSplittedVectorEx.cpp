/*
 * Sizes the three arrays of the split storage from signed node counts and fills them all with one
 * start value.
 */
#include "Data/D3Q27EsoTwist3DSplittedVectorEx.h"

#include "basics/utilities/UbException.h"

D3Q27EsoTwist3DSplittedVectorEx::D3Q27EsoTwist3DSplittedVectorEx(int nx1, int nx2, int nx3, LBMReal value)
{
    // Tested before the casts, since -1 turned into size_t would ask for a gigantic array. A count
    // of 0 passes.
    if (nx1 < 0 || nx2 < 0 || nx3 < 0) throw UbException(UB_EXARGS, "node counts must not be negative");
    const size_t n1 = static_cast<size_t>(nx1), n2 = static_cast<size_t>(nx2), n3 = static_cast<size_t>(nx3);
    setNX1(n1);
    setNX2(n2);
    setNX3(n3);
    setLocalDistributions(std::make_shared<CbArray4D<LBMReal, IndexerX4X3X2X1>>(13, n1 + 1, n2 + 1, n3 + 1, value));
    setNonLocalDistributions(std::make_shared<CbArray4D<LBMReal, IndexerX4X3X2X1>>(13, n1 + 1, n2 + 1, n3 + 1, value));
    setZeroDistributions(std::make_shared<CbArray3D<LBMReal, IndexerX3X2X1>>(n1, n2, n3, value));
}
