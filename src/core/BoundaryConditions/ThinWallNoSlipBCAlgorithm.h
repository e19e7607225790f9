#pragma once

#include "BoundaryConditions/BCAlgorithm.h"

//! No-slip at thin walls in two passes: pass 1 computes the returning values
//! from the post-collision state, pass 2 writes them (run by ThinWallBCProcessor).
class ThinWallNoSlipBCAlgorithm final : public BCAlgorithm
{
public:
    static constexpr unsigned char TYPE = 6;

    ThinWallNoSlipBCAlgorithm();
    ~ThinWallNoSlipBCAlgorithm() override;

    SPtr<BCAlgorithm> clone() override;
    void applyBC() override;

    //! 1 computes, any other value writes
    void setPass(int value) { pass = value; }

protected:
    int pass{ 1 };
    LBMReal passValues[27];
};
