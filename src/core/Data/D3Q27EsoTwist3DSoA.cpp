/*
 * Stores the 27 distributions of a block so that streaming copies no values: a result is written
 * to the slot of the opposite direction, and swap() then relabels the arrays. The accessors reach
 * the values through slot(), which adds the node shift. Until swap() is called, getDistributionInv
 * returns what setDistribution wrote, and setDistributionInv writes the slots that getDistribution
 * reads. The ForDirection setters that take an array expect a bit mask, those that take a single
 * value a direction index.
 */
#include "Data/D3Q27EsoTwist3DSoA.h"

#include "Data/EsoTwistD3Q27System.h"

using namespace D3Q27System;

D3Q27EsoTwist3DSoA::D3Q27EsoTwist3DSoA(size_t n1, size_t n2, size_t n3, LBMReal value) : nx1(n1), nx2(n2), nx3(n3)
{
    // The extra layer holds the shifted slots: with n1 = 4, a direction with DX1 < 0 at node x1 =
    // 3 lies at index 4. The rest direction is not shifted and needs no such layer.
    for (int dir = FSTARTDIR; dir <= FENDDIR; ++dir) d.f[dir] = std::make_shared<Array>(n1 + 1, n2 + 1, n3 + 1, value);
    d.f[ZERO] = std::make_shared<Array>(n1, n2, n3, value);
}

inline LBMReal &D3Q27EsoTwist3DSoA::slot(int dir, size_t x1, size_t x2, size_t x3)
{
    if (dir < 0 || dir > 26) throw UbException(UB_EXARGS, "Direction didn't find");
    // a moving direction sits one node further along each axis on which it points backwards
    return (*d.f[dir])(x1 + (DX1[dir] < 0), x2 + (DX2[dir] < 0), x3 + (DX3[dir] < 0));
}

void D3Q27EsoTwist3DSoA::getDistribution(LBMReal *const f, size_t x1, size_t x2, size_t x3)
{
    for (int dir = 0; dir < 27; ++dir) f[dir] = slot(dir, x1, x2, x3);
}

void D3Q27EsoTwist3DSoA::setDistribution(const LBMReal *const f, size_t x1, size_t x2, size_t x3)
{
    // For a direction (1, 0, 0) the value of node x1 = 2 goes to index 3 of the opposite array.
    // After swap() that array serves the direction itself, which has no shift, so node 3 reads the
    // value: it has moved one node.
    for (int dir = 0; dir < 27; ++dir) slot(EsoTwistD3Q27System::etINVDIR[dir], x1, x2, x3) = f[dir];
}

void D3Q27EsoTwist3DSoA::getDistributionInv(LBMReal *const f, size_t x1, size_t x2, size_t x3)
{
    for (int dir = 0; dir < 27; ++dir) f[dir] = slot(EsoTwistD3Q27System::etINVDIR[dir], x1, x2, x3);
}

void D3Q27EsoTwist3DSoA::setDistributionInv(const LBMReal *const f, size_t x1, size_t x2, size_t x3)
{
    for (int dir = 0; dir < 27; ++dir) slot(dir, x1, x2, x3) = f[dir];
}

void D3Q27EsoTwist3DSoA::setDistributionForDirection(const LBMReal *const f, size_t x1, size_t x2, size_t x3,
                                                     unsigned long int direction)
{
    for (int dir = 0; dir < 27; ++dir)
        if ((direction & EsoTwistD3Q27System::etDIR[dir]) == EsoTwistD3Q27System::etDIR[dir])
            slot(EsoTwistD3Q27System::etINVDIR[dir], x1, x2, x3) = f[dir];
}

void D3Q27EsoTwist3DSoA::setDistributionForDirection(LBMReal f, size_t x1, size_t x2, size_t x3, int direction)
{
    // Tested here because etINVDIR is indexed before slot() can make its own test.
    if (direction < 0 || direction > 26) throw UbException(UB_EXARGS, "Direction didn't find");
    slot(EsoTwistD3Q27System::etINVDIR[direction], x1, x2, x3) = f;
}

LBMReal D3Q27EsoTwist3DSoA::getDistributionInvForDirection(size_t x1, size_t x2, size_t x3, int direction)
{
    if (direction < 0 || direction > 26) throw UbException(UB_EXARGS, "Direction didn't find");
    return slot(EsoTwistD3Q27System::etINVDIR[direction], x1, x2, x3);
}

void D3Q27EsoTwist3DSoA::setDistributionInvForDirection(const LBMReal *const f, size_t x1, size_t x2, size_t x3,
                                                        unsigned long int direction)
{
    for (int dir = 0; dir < 27; ++dir)
        if ((direction & EsoTwistD3Q27System::etDIR[dir]) == EsoTwistD3Q27System::etDIR[dir])
            slot(dir, x1, x2, x3) = f[dir];
}

void D3Q27EsoTwist3DSoA::setDistributionInvForDirection(LBMReal f, size_t x1, size_t x2, size_t x3,
                                                        unsigned long int direction)
{
    // Tested before the cast, since narrowing to int could turn a huge value into a valid index.
    if (direction > 26ul) throw UbException(UB_EXARGS, "Direction didn't find");
    slot(static_cast<int>(direction), x1, x2, x3) = f;
}

LBMReal D3Q27EsoTwist3DSoA::getDistributionForDirection(size_t x1, size_t x2, size_t x3, int direction)
{
    return slot(direction, x1, x2, x3);
}

void D3Q27EsoTwist3DSoA::swap()
{
    // The comparison picks each opposite pair once; a second visit would undo the exchange. Only
    // pointers change places, so a copy taken earlier with getDistributions() keeps the old
    // assignment.
    for (int dir = FSTARTDIR; dir <= FENDDIR; ++dir)
        if (dir < INVDIR[dir]) std::swap(d.f[dir], d.f[INVDIR[dir]]);
}
