#pragma once

#include <string>

#include "Grid/Block3DVisitor.h"
#include "LBM/D3Q27System.h"
#include "PointerDefinitions.h"
#include "basics/container/CbArray4D.h"

class Grid3D;
class Block3D;

//! Sets every node of the active blocks of this process to the equilibrium, at the density
//! deviation rho, of the velocity that a text file gives at the node's place (periodic beyond
//! the file's points); an InitDensityLBMKernel also gets that velocity. The file's points are the
//! level-0 nodes; a node of a finer level, which lies between them, gets the trilinear blend of
//! the eight around it. File: nx1 nx2 nx3, then nx1 * nx2 * nx3 triples vx1 vx2 vx3, x1 fastest.
class InitDistributionsFromFileBlockVisitor final : public Block3DVisitor
{
public:
    //! reads the whole file; nu is kept and takes no part in the initialisation
    InitDistributionsFromFileBlockVisitor(LBMReal nu, LBMReal rho, std::string file);
    ~InitDistributionsFromFileBlockVisitor() override;

    void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) override;

    //! the file point read by the node of index g on its level (0 is the ghost node before the
    //! first point) when the file holds n points on that axis
    static int filePoint(int g, int n) { return ((g - 1) % n + n) % n; }

    //! the file points on either side of the place of node g of the given level and the weight
    //! of the upper one: on level 0 the node's own point (weight 0), on finer levels a place
    //! between two points
    struct FilePlace {
        int lower{ 0 }, upper{ 0 };
        double weight{ 0.0 };
    };
    static FilePlace filePlace(int g, int level, int n);

private:
    LBMReal nu;
    LBMReal rho;
    //! (component, i1, i2, i3), component fastest
    CbArray4D<double, IndexerX4X3X2X1> matrix;
};
