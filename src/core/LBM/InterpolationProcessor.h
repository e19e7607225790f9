#pragma once

#include "BoundaryConditions/BCArray3D.h"
#include "Data/DistributionArray3D.h"
#include "LBM/D3Q27ICell.h"
#include "PointerDefinitions.h"

class InterpolationProcessor;
class LBMKernel;
using InterpolationProcessorPtr = SPtr<InterpolationProcessor>;

//! Interpolation between two refinement levels on cells of eight nodes.
//! A cell has its lowest corner at node (x1, x2, x3).
class InterpolationProcessor
{
public:
    InterpolationProcessor()          = default;
    virtual ~InterpolationProcessor() = default;

    virtual InterpolationProcessorPtr clone()                                                                       = 0;
    virtual void setOmegas(double omegaCoarse, double omegaFine)                                                    = 0;
    virtual void interpolateCoarseToFine(D3Q27ICell &icellC, D3Q27ICell &icellF)                                    = 0;
    virtual void interpolateCoarseToFine(D3Q27ICell &icellC, D3Q27ICell &icellF, double xoff, double yoff,
                                         double zoff)                                                               = 0;
    virtual void interpolateFineToCoarse(D3Q27ICell &icellF, double *icellC)                                        = 0;
    virtual void interpolateFineToCoarse(D3Q27ICell &icellF, double *icellC, double xoff, double yoff, double zoff) = 0;

    virtual void calcInterpolatedCoefficiets(const D3Q27ICell & /*icell*/, double /*omega*/, double /*eps_new*/) {}
    virtual void calcInterpolatedNodeFC(double * /*f*/, double /*omega*/) {}
    virtual void calcInterpolatedVelocity(double /*x*/, double /*y*/, double /*z*/, double & /*vx1*/, double & /*vx2*/,
                                          double & /*vx3*/)
    {}
    virtual void calcInterpolatedShearStress(double /*x*/, double /*y*/, double /*z*/, double & /*tauxx*/,
                                             double & /*tauyy*/, double & /*tauzz*/, double & /*tauxy*/,
                                             double & /*tauxz*/, double & /*tauyz*/)
    {}
    virtual void setOffsets(double /*xoff*/, double /*yoff*/, double /*zoff*/) {}
    //! the velocity half a step of a constant body force adds on the coarse and on the fine level
    //! (force times the level's time step over two): the stored distributions lack it, so a value
    //! moved between the levels gains the difference
    virtual void setHalfStepForce(const double /*coarse*/[3], const double /*fine*/[3]) {}
    //! the rates of the third-order central moments on the two levels (of the sums m_xxy + m_yzz
    //! and alike, of the differences, of m_xyz): the rebuilt nodes then carry the source's
    //! third-order non-equilibrium, rescaled; without them their third order is at equilibrium
    virtual void setThirdOrderRates(const double /*coarse*/[3], const double /*fine*/[3]) {}
    //! the kernel's bulk rates on the coarse and the fine level (LBMKernel::bulkRate); a processor
    //! without viscosities of its own (a clone) keeps them with a later setOmegas
    virtual void setBulkRates(double /*coarse*/, double /*fine*/) {}
    //! the half-step forces, the third-order and the bulk rates of the levels coarseLevel and
    //! coarseLevel + 1 from a kernel, nu being the viscosity of level 0; a force that depends on
    //! the node is not moved
    void setLevelsFromKernel(const LBMKernel &kernel, double nu, int coarseLevel);
    //! the same from the kernel of the coarse block or of one of the fine blocks (null where
    //! absent) that lives on this process; all blocks share the prototype's; none: left as it is.
    //! Compiled in the caller, which knows the block (Block3D).
    template <class Block>
    void setLevelsFromBlocks(const Block &coarse, const SPtr<Block> fine[4], double nu)
    {
        SPtr<LBMKernel> kernel = coarse.getKernel();
        for (int i = 0; i < 4 && !kernel; ++i)
            if (fine[i]) kernel = fine[i]->getKernel();
        if (kernel) setLevelsFromKernel(*kernel, nu, coarse.getLevel());
    }

    //! fills icell from the eight nodes of the cell (getDistribution)
    static void readICell(SPtr<DistributionArray3D> f, D3Q27ICell &icell, int x1, int x2, int x3);
    //! writes the cell back with setDistribution
    static void writeICell(SPtr<DistributionArray3D> f, const D3Q27ICell &icell, int x1, int x2, int x3);
    //! writes the cell with setDistributionInv: a later getDistribution returns it
    static void writeICellInv(SPtr<DistributionArray3D> f, const D3Q27ICell &icell, int x1, int x2, int x3);
    static void writeINode(SPtr<DistributionArray3D> f, const double *inode, int x1, int x2, int x3);
    static void writeINodeInv(SPtr<DistributionArray3D> f, const double *inode, int x1, int x2, int x3);
    //! true when a node of the cell is SOLID
    static bool iCellHasSolid(SPtr<BCArray3D> bcArray, int x1, int x2, int x3);
    //! number of SOLID nodes of the cell (0..8)
    static int iCellHowManySolids(SPtr<BCArray3D> bcArray, int x1, int x2, int x3);

    //! Reads the first solid-free neighbouring cell that lies inside the arrays (maxX = node
    //! counts) into icell; the offsets give the wanted cell relative to it. On false the
    //! outputs are unchanged.
    bool findNeighborICell(SPtr<BCArray3D> bcArray, SPtr<DistributionArray3D> f, D3Q27ICell &icell, int maxX1,
                           int maxX2, int maxX3, int x1, int x2, int x3, double &xoff, double &yoff, double &zoff);
    //! The lowest corner c of the cell that findNeighborICell reads; false when there is none.
    static bool neighborICell(const BCArray3D &bc, int maxX1, int maxX2, int maxX3, int x1, int x2, int x3, int c[3]);
};
