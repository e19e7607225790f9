/*
 * Gives the interactor tests a boundary adapter that logs the calls it receives, a builder for
 * small uniform grids and a way to list a grid's blocks. A test hands the adapter a pointer to its
 * own vector, runs an interactor over the grid and then compares the logged calls with expected
 * ones. Adapters may share one vector, which makes their relative order visible; it must outlive
 * them, since they keep a bare pointer.
 */
#pragma once

#include <string>
#include <vector>

#include "BoundaryConditions/BCAdapter.h"
#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/D3Q27System.h"
#include "Visitors/GenBlocksGridVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "numerics/geometry3d/GbCuboid3D.h"

//! One adapter call as the interactor made it.
struct AdapterCall {
    std::string what; // "init", "update", "dir", "bc"
    int adapter;
    double x1, x2, x3, q;
    // -1 for the calls that concern no single link.
    int dir;
    double time;
};

//! Records every call and marks the links as no-slip walls.
class RecordingAdapter final : public BCAdapter
{
public:
    RecordingAdapter(int adapterId, std::vector<AdapterCall> *callLog, bool timeDependent = false)
        : id(adapterId), log(callLog), timeDep(timeDependent)
    {
        algorithmType = (unsigned char)(10 + adapterId);
    }
    void init(const D3Q27Interactor *const &, const double &time) override
    {
        log->push_back({ "init", id, 0, 0, 0, 0, -1, time });
        // Set here and not in the constructor, so the flag appears only once init has run.
        if (timeDep) flags |= TIMEDEPENDENT;
    }
    void update(const D3Q27Interactor *const &, const double &time) override
    {
        log->push_back({ "update", id, 0, 0, 0, 0, -1, time });
    }
    void adaptBCForDirection(const D3Q27Interactor &, SPtr<BoundaryConditions> bc, const double &x1, const double &x2,
                             const double &x3, const double &q, const int &dir, const double &time) override
    {
        log->push_back({ "dir", id, x1, x2, x3, q, dir, time });
        // The flag goes under the inverse direction but the distance under dir itself: a wall
        // towards E is flagged at W and has its q at E.
        bc->setNoSlipBoundaryFlag(D3Q27System::INVDIR[dir]);
        bc->setQ((float)q, dir);
    }
    void adaptBC(const D3Q27Interactor &, SPtr<BoundaryConditions> bc, const double &x1, const double &x2,
                 const double &x3, const double &time) override
    {
        log->push_back({ "bc", id, x1, x2, x3, 0, -1, time });
        bc->setBcAlgorithmType(algorithmType);
    }

private:
    int id;
    std::vector<AdapterCall> *log;
    bool timeDep;
};

//! n1 x n2 x n3 blocks of nx nodes from org with spacing dx, with kernels when asked
inline SPtr<Grid3D> makeInteractorGrid(int n1, int n2, int n3, int nx, double dx, bool kernels, double org = 0.0)
{
    auto grid = std::make_shared<Grid3D>();
    grid->setDeltaX(dx);
    grid->setBlockNX(nx, nx, nx);
    // Edge length of a block: 8 nodes at 0.125 give 1.0, so two blocks from 0 reach 2.
    const double L = nx * dx;
    GenBlocksGridVisitor gen(std::make_shared<GbCuboid3D>(org, org, org, org + n1 * L, org + n2 * L, org + n3 * L));
    grid->accept(gen);
    if (kernels) {
        auto prototype = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
        prototype->setBCProcessor(std::make_shared<BCProcessor>());
        SetKernelBlockVisitor kv(prototype, 0.01, 1.0, 0.0);
        grid->accept(kv);
    }
    return grid;
}

inline std::vector<SPtr<Block3D>> allBlocks(SPtr<Grid3D> grid)
{
    std::vector<SPtr<Block3D>> blocks;
    // One vector goes through the levels, so the blocks of a level are added behind those already
    // found.
    for (int level = 0; level <= Grid3D::MAXLEVEL; level++) grid->getBlocks(level, blocks);
    return blocks;
}
