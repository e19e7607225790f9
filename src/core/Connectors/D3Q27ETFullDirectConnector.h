#pragma once

#include <cstddef>

#include "Connectors/LocalBlock3DConnector.h"
#include "LBM/D3Q27System.h"
#include "PointerDefinitions.h"

class D3Q27EsoTwist3DSplittedVector;
class EsoTwist3D;

//! Copies all 27 distributions of the sending block's outermost interior layer towards the
//! send direction straight into the ghost layer of a neighbour of the same level and process.
class D3Q27ETFullDirectConnector final : public LocalBlock3DConnector
{
public:
    D3Q27ETFullDirectConnector(SPtr<Block3D> fromBlock, SPtr<Block3D> toBlock, int dir);

    //! Throws UbException (with the block's text) for a block without kernel or distributions
    //! of another layout, and for blocks of unequal extents.
    void init() override;
    void sendVectors() override;

    //! Copies the 27 distributions of one node (source in from, target in to).
    void exchangeData(int x1From, int x2From, int x3From, int x1To, int x2To, int x3To);

private:
    void refreshArrays();

    int maxX1{ 0 }, maxX2{ 0 }, maxX3{ 0 };

    SPtr<EsoTwist3D> fFrom;
    SPtr<EsoTwist3D> fTo;

    // set by init: the copy geometry in linear node positions
    bool validDir{ false };
    int nInner{ 0 }, nOuter{ 0 };
    size_t srcStartL{ 0 }, srcInnerL{ 0 }, srcOuterL{ 0 };
    size_t dstStartL{ 0 }, dstInnerL{ 0 }, dstOuterL{ 0 };
    size_t srcStartZ{ 0 }, srcInnerZ{ 0 }, srcOuterZ{ 0 };
    size_t dstStartZ{ 0 }, dstInnerZ{ 0 }, dstOuterZ{ 0 };
    size_t strideL[3]{ 0, 0, 0 };
    size_t strideZ[3]{ 0, 0, 0 };
    size_t offLocal[13]{};
    size_t offNonLocal[13]{};

    // refreshed at every sendVectors
    LBMReal *localFrom{ nullptr }, *nonLocalFrom{ nullptr }, *zeroFrom{ nullptr };
    LBMReal *localTo{ nullptr }, *nonLocalTo{ nullptr }, *zeroTo{ nullptr };
};
