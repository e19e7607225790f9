#pragma once

#include <array>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>

#include <muParser.h>

#include "LBM/ILBMKernel.h"
#include "LBM/D3Q27System.h"
#include "PointerDefinitions.h"

class Block3D;

//! Base of the per-block kernels: data set, boundary-condition processor,
//! collision factor, ghost layer, block index and sizes, forcing expressions.
class LBMKernel : public ILBMKernel, public std::enable_shared_from_this<LBMKernel>
{
public:
    LBMKernel();
    ~LBMKernel() override;

    virtual SPtr<LBMKernel> clone() = 0;
    //! creates the distribution storage for the node counts set with setNX
    virtual void initDataSet() = 0;

    void swapDistributions() override;

    bool getCompressible() const override { return compressible; }
    void setCompressible(bool value) { compressible = value; }

    SPtr<BCProcessor> getBCProcessor() const override { return bcProcessor; }
    void setBCProcessor(SPtr<BCProcessor> bcp) override { bcProcessor = bcp; }

    SPtr<DataSet3D> getDataSet() const override { return dataSet; }
    void setDataSet(SPtr<DataSet3D> ds) { dataSet = ds; }

    double getCollisionFactor() const override { return collFactor; }
    void setCollisionFactor(double omega) override { collFactor = omega; }

    bool isInsideOfDomain(const int &x1, const int &x2, const int &x3) const override;

    int getGhostLayerWidth() const override { return ghostLayerWidth; }
    void setGhostLayerWidth(int witdh) { ghostLayerWidth = witdh; }

    double getDeltaT() const override { return deltaT; }
    void setDeltaT(double dt) { deltaT = dt; }

    bool getWithForcing() const override { return withForcing; }
    void setWithForcing(bool value) { withForcing = value; }

    bool getWithSpongeLayer() const { return withSpongeLayer; }
    void setWithSpongeLayer(bool value) { withSpongeLayer = value; }

    void setForcingX1(LBMReal fct);
    void setForcingX2(LBMReal fct);
    void setForcingX3(LBMReal fct);
    void setForcingX1(const std::string &fct);
    void setForcingX2(const std::string &fct);
    void setForcingX3(const std::string &fct);
    void setForcingX1(const mu::Parser &fct);
    void setForcingX2(const mu::Parser &fct);
    void setForcingX3(const mu::Parser &fct);

    //! the velocity that half a step of the body force adds on a level of time step dt and
    //! viscosity nu: force times dt/2, zero without forcing; false (and zero) where the force
    //! depends on the node
    bool halfStepForce(LBMReal dt, LBMReal nu, double shift[3]) const;
    //! the rates of the third-order central moments on a level of collision factor omega: of the
    //! sums (m_xxy + m_yzz and its two like pairs), of the differences and of m_xyz; false where
    //! the kernel does not tell
    virtual bool thirdOrderRates(LBMReal /*omega*/, int /*level*/, double /*rates*/[3]) const { return false; }
    //! the rate of the trace of the second moments (the bulk rate) on a level; false where the
    //! kernel does not tell
    virtual bool bulkRate(int /*level*/, double & /*rate*/) const { return false; }

    void setSpongeLayer(LBMReal fct);
    void setSpongeLayer(const std::string &fct);
    void setSpongeLayer(const mu::Parser &fct);

    void setIndex(int x1, int x2, int x3);
    void setNX(std::array<int, 3> n) { nx = n; }
    std::array<int, 3> getNX() const { return nx; }

    //! forcing coordinate of loop index x along axis (0, 1, 2) in a block of blockNodes inner nodes:
    //! the node's index on its level, 0 at the first inner node of block index 0, continuous across blocks
    LBMReal levelNodeIndex(int axis, int x, int blockNodes) const
    {
        return (LBMReal)(x - ghostLayerWidth + (axis == 0 ? ix1 : (axis == 1 ? ix2 : ix3)) * blockNodes);
    }

    //! stores a weak reference to the block. The kernel's messages and rates need the block's text
    //! and level; both are read through functions compiled here, in the caller, which knows the block.
    template <class B>
    void setBlock(const SPtr<B> &b)
    {
        static_assert(std::is_same<B, Block3D>::value, "a kernel's block is a Block3D");
        block        = b;
        blockTextOf  = [](const B &x) { return x.toString(); };
        blockLevelOf = [](const B &x) { return x.getLevel(); };
    }
    SPtr<Block3D> getBlock() const { return block.lock(); }
    //! the block's text (Block3D::toString), "no block" without one
    std::string blockText() const;
    //! the block's refinement level, 0 without one
    int blockLevel() const;

protected:
    //! the configuration every clone receives, in this order: node counts and a new data set,
    //! collision factor, a boundary-condition processor of its own, forcing flag and expressions,
    //! block index, time step and block
    void configureClone(LBMKernel &kernel) const;
    //! the clone refers to this kernel's block
    void shareBlock(LBMKernel &kernel) const;
    //! a calculation needs both; throws UbException naming the missing one
    void requireDataSetAndBCProcessor() const;
    //! evaluates the expression once with the forcing variables defined; parser errors become UbException
    void checkFunction(mu::Parser fct);
    //! checks a copy of the expression, stores it only when it passed
    void setFunction(mu::Parser &target, const std::string &expression);
    void setFunction(mu::Parser &target, const mu::Parser &fct);

    SPtr<DataSet3D> dataSet;
    SPtr<BCProcessor> bcProcessor;
    LBMReal collFactor{ 0.0 };
    int ghostLayerWidth{ 1 };
    bool compressible{ false };

    bool withForcing{ false };
    mu::Parser muForcingX1;
    mu::Parser muForcingX2;
    mu::Parser muForcingX3;
    int ix1{ 0 }, ix2{ 0 }, ix3{ 0 };
    LBMReal deltaT{ 1.0 };

    bool withSpongeLayer{ false };
    mu::Parser muSpongeLayer;

    std::weak_ptr<Block3D> block;
    std::string (*blockTextOf)(const Block3D &){ nullptr };
    int (*blockLevelOf)(const Block3D &){ nullptr };

    std::array<int, 3> nx{ { 0, 0, 0 } };
};
