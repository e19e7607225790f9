#pragma once

#include <array>
#include <string>
#include <vector>

#include "CoProcessors/CoProcessor.h"
#include "CoProcessors/PieceOutput.h"
#include "basics/utilities/UbTuple.h"

class BCArray3D;
class Block3D;
class D3Q27Interactor;
class WbWriter;

/// Wall shear stress at the boundary nodes of registered walls. A plane fitted through three
/// wall points near each wall node gives its normal and wall distance; every call updates running
/// means of the velocity and of the scaled deviatoric non-equilibrium second moments; due output
/// steps write u_tau and y^plus (wall distance in lattice units of the node's level) as points
/// below path/shs/shs<step>.
///
/// Array per block (CbArray4D, value index fastest, then x1, x2, x3): extents
/// (14, nx1 + 1, nx2 + 1, nx3 + 2) with (nx1, nx2, nx3) the block's node counts. Values 0..2 the
/// mean velocity, 3..8 the means of Sxx, Syy, Szz, Sxy, Syz, Sxz, 9..11 the plane normal, 12 the
/// distance of the node from the plane, 13 the number of fit points; node (i, j, l) is slot
/// (v, i, j, l). The extra x3 layer holds the number of samples since the last reset at
/// (0, 0, 0, nx3 + 1), so that a checkpoint carries the weights with the means.
class ShearStressCoProcessor final : public CoProcessor
{
public:
    /// s: output schedule, rs: reset schedule (used by reset()). Gives every active local block an
    /// array unless it already holds one of the right shape (a restored checkpoint).
    ShearStressCoProcessor(SPtr<Grid3D> grid, const std::string &path, WbWriter *const writer, SPtr<UbScheduler> s,
                           SPtr<UbScheduler> rs);
    ~ShearStressCoProcessor() override;

    /// Collective. Fits the wall planes at step 0 and on the first call of a process whose arrays
    /// hold no plane yet; a failure on one process throws on all of them.
    void process(double step) override;
    /// Zeroes the means (not the planes) of every defined, non-solid node when rs is due.
    void reset(double step);
    /// Walls must be added before the first call of process.
    void addInteractor(SPtr<D3Q27Interactor> interactor);

    static constexpr int values    = 14;
    static constexpr int fitPoints = 13;
    static constexpr int distance  = 12;

protected:
    void initDistance();
    void calculateShearStress(double step);
    void collectData(double step);
    void addData();
    void clearData();
    void resetData(double step);
    /// Plane A x + B y + C z + D = 0 through up to three wall points of the first cell around the
    /// node that holds a solid node; ii counts the points (0 on entry).
    void findPlane(int ix1, int ix2, int ix3, SPtr<Grid3D> grid, SPtr<Block3D> block, double &A, double &B, double &C,
                   double &D, double &ii);
    /// true when a node of the cell with lower corner (ix1, ix2, ix3) is undefined or lies outside
    /// the array
    bool checkUndefindedNodes(SPtr<BCArray3D> bcArray, int ix1, int ix2, int ix3);

private:
    bool hasPlanes() const;
    /// the evaluated wall nodes of every block, each once, in the order of the first walk
    void collectWallNodes();

    struct WallNodes {
        SPtr<Block3D> block;
        std::vector<std::array<int, 3>> nodes;
    };
    std::vector<WallNodes> wallNodes;

    PieceOutput::Piece piece;
    std::string path;
    std::vector<SPtr<D3Q27Interactor>> interactors;
    std::vector<double> normals;
    int root{ 0 };
    WbWriter *writer{ nullptr };
    SPtr<UbScheduler> resetScheduler;
    int minInitLevel{ 0 };
    int maxInitLevel{ -1 };
    std::vector<std::vector<SPtr<Block3D>>> blockVector;
    bool firstCall{ true };
};
