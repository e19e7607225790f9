#pragma once

#include "LBM/IncompressibleCumulantLBMKernel.h"

//! The incompressible cumulant kernel with a sponge layer: near one face of the domain the shear
//! rate of every node is scaled by a factor from 0.5 at the face to 1 at the inner edge of the
//! layer (array of the data set, built per block by initRelaxFactor). No forcing.
class IncompressibleCumulantWithSpongeLayerLBMKernel final : public IncompressibleCumulantLBMKernel
{
public:
    IncompressibleCumulantWithSpongeLayerLBMKernel();
    ~IncompressibleCumulantWithSpongeLayerLBMKernel() override;

    void calculate(int step) override;
    SPtr<LBMKernel> clone() override;

    //! face (0..5 as D3Q27System E, W, N, S, T, B), domain length L, node spacing dx and sponge
    //! length SP, in the units of L
    void setRelaxFactorParam(int dir, double L, double dx, double SP);
    //! stores the parameters and builds the factor array of the block
    void initRelaxFactor(int dir, double L, double dx, double SP);

    //! factor at distance d (in nodes of level 0) of a node from the face, sponge of s nodes
    static LBMReal factorAtDistance(double d, double s);

private:
    int spongeDirection{ 0 };
    double domainLength{ 0 };
    double nodeSpacing{ 1 };
    double spongeLength{ 0 };
};
